#pragma once

// A settings editor of the main window, made once per process without a
// display: the Scene on a fake core-side window whose open dialog answers
// the fuzz input's path and whose questions answer Yes.

#include <functional>

#include <QApplication>
#include <QMainWindow>

#include "draw/Drawing.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"

template <class Editor, class Fake = FakeApplicationWindow>
struct FuzzEditorFrame {
    Fake fake;
    Scene* scene = nullptr;
    QMainWindow* mainWindow = nullptr;
    Editor* editor = nullptr;

    // makeMain makes the editor's main window on the scene and fake; a bare
    // QMainWindow without it.
    explicit FuzzEditorFrame(const std::function<QMainWindow*(Scene*, Fake&)>& makeMain = nullptr)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        installDrawing();
        fake.defaultAnswer = 1;
        scene = new Scene(&fake);
        scene->applicationManager->buildOptionTable();
        mainWindow = makeMain ? makeMain(scene, fake) : new QMainWindow();
        editor = new Editor(mainWindow, scene);
        editor->onOpen();
    }

    // The open dialog answers path; no message from an earlier input stays.
    void answer(const std::string& path)
    {
        fake.openFileAnswer = path;
        fake.messageAnswers.clear();
        fake.messages.clear();
    }
};
