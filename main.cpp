/*
 * Starts the Qt program and runs its event loop. Attributes, plug-in paths and the default surface
 * format are set before the application object exists. If there is no user data folder, it reports
 * the error and returns 1 without opening a window. Otherwise the window is shown and the event
 * loop's result becomes the exit code.
 */
#include <cstdio>
#include <ctime>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QStyleFactory>
#include <QSurfaceFormat>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_UserDataFolder.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/Viewport.h"

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    std::srand(unsigned(std::time(nullptr)));

    // a "PlugIns" folder beside the program joins the toolkit's own plug-in
    // folders, which stay
    const QString plugIns = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/PlugIns");
    // Added before QApplication is constructed, because its constructor already loads the platform
    // plug-in and may have to find it here.
    if (QFileInfo(plugIns).isDir())
        QCoreApplication::addLibraryPath(plugIns);

    // OpenGL 2.1 with the fixed-function pipeline, no multisampling
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(0);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // Contexts created later without a format of their own take this one, so it must be set before
    // the window is built.
    QSurfaceFormat::setDefaultFormat(format);

    QApplication application(argc, argv);
    devicePixelRatio = float(application.devicePixelRatio());
    QGuiApplication::setDesktopSettingsAware(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));

    if (userDataFolderPath().isEmpty()) {
        const char* text = "Zarn cannot find a folder for its user data: the desktop names no data location.";
        std::fprintf(stderr, "%s\n", text);
        QMessageBox::critical(nullptr, QStringLiteral("Zarn"), QString::fromLatin1(text));
        return 1;
    }

    int result = 0;
    {
        // The inner block destroys the window while the application object still exists, since
        // widgets must not outlive it.
        QTZ_ApplicationWindow window(argc, argv);
        QApplication::setEffectEnabled(Qt::UI_General, false);
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
        window.show();
        window.scene->applicationManager->redrawViews();
        window.repaint();
        result = application.exec();
    }
    return result;
}
