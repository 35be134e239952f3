#pragma once

#include <QOpenGLWidget>

class QTZ_ApplicationWindow;

// The 3D view, the main window's central widget. So far it clears to the
// viewport background colour.
class QTZ_GLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    QTZ_ApplicationWindow* mainWindow;

    // Mouse tracking on, strong focus.
    explicit QTZ_GLWidget(QTZ_ApplicationWindow* mainWindow);

protected:
    // The first context makes the views ready (glReady).
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
};
