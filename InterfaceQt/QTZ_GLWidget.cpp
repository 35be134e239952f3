#include "InterfaceQt/QTZ_GLWidget.h"

#include <QtGui/qopengl.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "scene/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneDisplayManager.h"
#include "scene/Viewport.h"
#include "scene/ViewportLayout.h"

QTZ_GLWidget::QTZ_GLWidget(QTZ_ApplicationWindow* window) : QOpenGLWidget(window), mainWindow(window)
{
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void QTZ_GLWidget::initializeGL()
{
    glReady = true;
}

void QTZ_GLWidget::resizeGL(int width, int height)
{
    Scene* scene = mainWindow ? mainWindow->scene : nullptr;
    if (!scene || !scene->displayManager)
        return;
    SceneDisplayManager* display = scene->displayManager;
    display->viewWidth = int32_t(width * ::devicePixelRatio);
    display->viewHeight = int32_t(height * ::devicePixelRatio);
    if (display->currentLayout)
        display->currentLayout->layout(display->viewWidth, display->viewHeight);
    mainWindow->layoutFloatingButtons();
}

void QTZ_GLWidget::paintGL()
{
    const float* background = colorSettings.viewportBackground;
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
