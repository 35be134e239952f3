#pragma once

#include <cstdint>

#include <QObject>
#include <QOpenGLWidget>
#include <QPoint>

class QTZ_ApplicationWindow;
class Scene;

// The 3D view, the main window's central widget: the paint pass over every
// viewport of the current layout, and the one place where the toolkit's
// mouse, wheel, tablet and key events become the core's button, modifier and
// phase codes and go to the managers and the dispatcher. Every position
// handed on is in device pixels with y counted from the bottom of the view.
class QTZ_GLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    QTZ_ApplicationWindow* mainWindow;
    bool repeatStarted = false; // the held key has had its one auto-repeat step
    int32_t pointerX = 0;       // last mouse or wheel position, device pixels from the bottom
    int32_t pointerY = 0;
    bool tabHeld = false; // every ModifierCode is 8 while set

    // Mouse tracking on, strong focus.
    explicit QTZ_GLWidget(QTZ_ApplicationWindow* mainWindow);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The view's context is current only inside the toolkit's GL callbacks;
    // projection and picking in the handlers need it too.
    void makeViewCurrent();

signals:
    // At the end of every mouse release in the view.
    void signalMouseRelease();

protected:
    // Key presses go straight to keyPressEvent, so the toolkit never moves
    // the focus on Tab.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Keeps the pen pressure for the tools and leaves the event to the
    // mouse event the toolkit makes of it.
    void tabletEvent(QTabletEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // The first context makes the views ready (glReady).
    void initializeGL() override;
    // The display manager's view size and the layout follow the widget.
    void resizeGL(int width, int height) override;
    // Every viewport, then the names, frames and overlays (QTZ_GLWidgetPaint.cpp).
    void paintGL() override;

private:
    // Accepts the event and keeps its position as the pointer.
    void takePointer(QMouseEvent* event);
    Scene* scene() const;
    void refresh();
    // The comID of the first shortcut of key with modifier code, else -1.
    int shortcutCommand(int key, int code) const;
    // Offers the key to each active tool in order; true when one takes it.
    bool toolsTakeKey(int key, int code, int phase, int comID);
    // The dispatcher, every manager told, the refresh.
    void dispatch(int comID, int phase, int x, int y);
    // A release in phase 4 of the Scene's key command: to the tools, else to
    // the dispatcher; then no key command.
    void releaseKeyCommand(int key);
};

// The device-pixel, bottom-up position of a local position (logical pixels,
// y down) in a view height pixels high: rounded (truncated for the wheel),
// y flipped without taking one off, both scaled by ratio and truncated.
QPoint viewPointer(double x, double y, int height, float ratio, bool truncate);
// The ModifierCode of the toolkit's modifier word: 8 while Tab is held;
// with meta (the mouse and key rule) a word holding Meta counts as Ctrl
// alone; Ctrl+Shift+Alt gives 7 only for keys; any other bit gives 0.
int viewModifierCode(int modifiers, bool tabHeld, bool metaAsCtrl, bool forKey);
// The signed step of a wheel event: the pixel delta when it has one, else
// the angle delta in eighths of a degree (rounded), y before x; 0 when the
// event carries no usable step.
int wheelStep(QPoint pixelDelta, QPoint angleDelta);

// Opens a file that the desktop asks the application to open, as a scene
// added to the recent files; a pen leaving the tablet clears the pen
// pressure; every other event passes.
class QTZ_OpenFileEventFilter : public QObject
{
public:
    Scene* scene;
    explicit QTZ_OpenFileEventFilter(Scene* scene, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
