#pragma once

#include <QMainWindow>

#include "core/String.h"

class QResizeEvent;
class QTZ_StatusPopup;
class Scene;
class ZarnDialog;

// The main window. It holds the status popup and makes the option dialogs;
// the message box, the status popup and the colour style are shown through
// it.
class QTZ_ApplicationWindow : public QMainWindow
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_StatusPopup* statusPopup;

    // Makes the hidden status popup.
    explicit QTZ_ApplicationWindow(Scene* scene = nullptr);

    // A new option dialog titled with the command name of comID, bound to
    // the option group of comID (made empty when missing); with file
    // buttons it gets "Load" and "Save". The caller keeps the adapter.
    ZarnDialog* createPrefDialog(int comID, bool withFileButtons);

    // The modal message titled "Zarn": okOnly one "OK" button, answer 1;
    // otherwise "Yes" 1, "No" 0, "Cancel" or closed 2.
    int messageBox(const String& text, bool okOnly);
    // The text in the status popup for five seconds; nothing without a popup.
    void showStatusPopup(const String& text);
    // Palette, style sheet and shared colours from the eight interface
    // colours; the recoloured images go into the user data folder's "Temp/".
    void applyColorSettings(const float colours[8][3]);

protected:
    // The popup keeps its place above the bottom while it shows.
    void resizeEvent(QResizeEvent* event) override;
};
