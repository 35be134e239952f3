#pragma once

#include <QWidget>

#include "core/String.h"

class QLabel;
class QResizeEvent;
class QTimer;

// A short text over the bottom left of the main window for five seconds:
// 300 wide, as high as its wrapped lines, its bottom 39 above the window's
// bottom. A new text replaces the shown one and restarts the five seconds.
class QTZ_StatusPopup : public QWidget
{
    Q_OBJECT
public:
    int left = 14;
    int bottomMargin = 39;
    QLabel* label;
    QTimer* timer; // single-shot

    // A hidden child of the main window.
    explicit QTZ_StatusPopup(QWidget* mainWindow);

    // Shows text for five seconds.
    void showText(const String& text);
    // Places the popup above the bottom of the main window, whatever
    // window is active.
    void place();

    // The main window forwards its resize events here while the popup shows.
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void timeUp();
};
