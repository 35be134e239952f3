// The 3D view's input: pointer positions, button and modifier codes, the
// mouse, wheel and tablet handlers and the key phase machine.
#include "InterfaceQt/QTZ_GLWidget.h"

#include <cmath>
#include <initializer_list>

#include <QCoreApplication>
#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "scene/commands/ComID.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"

namespace {

// Both key handlers drop these keys, so pressing Shift alone looks up no shortcut, asks no tool
// and leaves the key phases as they are. A modifier acts only through the modifier word of the
// events that follow.
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
}

struct HeldCode {
    Qt::MouseButton button;
    int code;
};

// The code of the first entry whose button is held, else fallback.
int firstHeld(Qt::MouseButtons held, std::initializer_list<HeldCode> order, int fallback)
{
    // The list order is the priority: in mousePressEvent X1 and Right held together give X1,
    // because X1 comes first.
    for (const HeldCode& entry : order)
        if (held & entry.button)
            return entry.code;
    return fallback;
}

// The managers that see drags, hovers and releases, in their order.
template <typename Ask>
bool firstManagerTakes(Scene& scene, Ask ask)
{
    // The first manager that answers true ends the walk, so the later ones never see that event.
    // The selection gets only what the display and the tools both decline.
    SceneManager* order[3] = {scene.displayManager, scene.toolManager, scene.selectionManager};
    for (SceneManager* manager : order)
        if (ask(manager))
            return true;
    return false;
}

} // namespace

// Height 400, ratio 1.5 and position (10.4, 100.6): rounding gives 10 and 101, the flip gives 299,
// and scaling gives 15 and 448.5, so the result is (15, 448). With truncate the y is 100, then
// 300, then 450.
QPoint viewPointer(double x, double y, int height, float ratio, bool truncate)
{
    const int rx = truncate ? int(x) : qRound(x);
    const int ry = truncate ? int(y) : qRound(y);
    return QPoint(int(std::trunc(float(rx) * ratio)), int(std::trunc(float(height - ry) * ratio)));
}

int viewModifierCode(int modifiers, bool tabHeld, bool metaAsCtrl, bool forKey)
{
    int m = modifiers;
    if (metaAsCtrl && (m & Qt::MetaModifier))
        m = Qt::ControlModifier;
    if (tabHeld)
        return ModifierCode::TabHeld;
    // The whole word is compared, not single bits. Ctrl with a keypad key carries the keypad bit
    // as well, matches no case and gives None; so does Meta when metaAsCtrl is off.
    switch (m) {
    case Qt::NoModifier: return ModifierCode::None;
    case Qt::ControlModifier: return ModifierCode::Ctrl;
    case Qt::AltModifier: return ModifierCode::Alt;
    case Qt::ControlModifier | Qt::AltModifier: return ModifierCode::CtrlAlt;
    case Qt::ShiftModifier: return ModifierCode::Shift;
    case Qt::ControlModifier | Qt::ShiftModifier: return ModifierCode::CtrlShift;
    case Qt::ShiftModifier | Qt::AltModifier: return ModifierCode::ShiftAlt;
    case Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier:
        return forKey ? ModifierCode::CtrlShiftAlt : ModifierCode::None;
    default: return ModifierCode::None;
    }
}

int wheelStep(QPoint pixelDelta, QPoint angleDelta)
{
    // A vertical delta wins over a horizontal one: (3, -7) gives -7, while (3, 0) gives 3.
    if (pixelDelta.x() != 0)
        return pixelDelta.y() != 0 ? pixelDelta.y() : pixelDelta.x();
    if (pixelDelta.y() != 0)
        return pixelDelta.y();
    // Angle deltas come in eighths of a degree, so a usual notch of 120 becomes 15. A tiny delta
    // of 3 becomes 0.375 and rounds to 0, which wheelEvent treats as no step.
    const int ax = qRound(double(angleDelta.x()) * 0.125);
    const int ay = qRound(double(angleDelta.y()) * 0.125);
    return ay != 0 ? ay : ax;
}

// ---- the widget --------------------------------------------------------------------

QTZ_GLWidget::QTZ_GLWidget(QTZ_ApplicationWindow* window) : QOpenGLWidget(window), mainWindow(window)
{
    // Without tracking, move events come only while a button is held, and the hover branch of
    // mouseMoveEvent would never run.
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
}

QSize QTZ_GLWidget::sizeHint() const { return QSize(600, 350); }

QSize QTZ_GLWidget::minimumSizeHint() const { return QSize(50, 50); }

// Null without a window or a scene, so the event handlers test it. shortcutCommand, toolsTakeKey,
// dispatch and releaseKeyCommand use the result untested and may be called only after such a test.
Scene* QTZ_GLWidget::scene() const { return mainWindow ? mainWindow->scene : nullptr; }

void QTZ_GLWidget::makeViewCurrent()
{
    // The widget has no context until the toolkit has initialised it, so input that comes earlier
    // skips this step.
    if (isValid())
        makeCurrent();
}

void QTZ_GLWidget::refresh()
{
    if (Scene* s = scene())
        s->applicationManager->refreshViews();
}

void QTZ_GLWidget::initializeGL() { glReady = true; }

void QTZ_GLWidget::resizeGL(int width, int height)
{
    Scene* s = scene();
    if (!s || !s->displayManager)
        return;
    SceneDisplayManager* display = s->displayManager;
    // Logical pixels become device pixels, rounded up so that a partly covered pixel counts: a
    // width of 333 at ratio 1.5 is 499.5 and gives 500. The layout below divides this same size.
    display->viewWidth = int32_t(std::ceil(float(width) * ::devicePixelRatio));
    display->viewHeight = int32_t(std::ceil(float(height) * ::devicePixelRatio));
    if (display->currentLayout)
        display->currentLayout->layout(display->viewWidth, display->viewHeight);
    display->needsUpdateFlag = true;
    mainWindow->layoutFloatingButtons();
    update();
}

bool QTZ_GLWidget::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QOpenGLWidget::event(e);
}

// ---- mouse -------------------------------------------------------------------------

void QTZ_GLWidget::takePointer(QMouseEvent* e)
{
    // The mouse handlers call this before they test the scene, so the stored pointer is current
    // even when there is no scene.
    e->accept();
    const QPoint p = viewPointer(e->localPos().x(), e->localPos().y(), height(), ::devicePixelRatio, false);
    pointerX = p.x();
    pointerY = p.y();
}

void QTZ_GLWidget::mousePressEvent(QMouseEvent* e)
{
    takePointer(e);
    Scene* s = scene();
    if (!s)
        return;
    makeViewCurrent();

    const Qt::MouseButtons held = e->buttons();
    // buttons() holds the new button and those already down. Left is the fallback, so it loses to
    // any other button held with it.
    const int button = firstHeld(held,
                                 {{Qt::XButton1, MouseButtonCode::X1},
                                  {Qt::XButton2, MouseButtonCode::X2},
                                  {Qt::MiddleButton, MouseButtonCode::Middle},
                                  {Qt::RightButton, MouseButtonCode::Right}},
                                 MouseButtonCode::Left);
    const int code = viewModifierCode(int(e->modifiers()), tabHeld, true, false);

    // Left with Middle rotates, Left with Right pans, and Alt turns either into a zoom. With all
    // three held the Middle test comes first. A chord goes straight to the dispatcher and skips
    // Scene::mousePress; -1 means no chord.
    int chord = -1;
    if ((held & Qt::LeftButton) && (held & Qt::MiddleButton))
        chord = code == ModifierCode::Alt ? ComID::ZoomView : ComID::RotateView;
    else if ((held & Qt::LeftButton) && (held & Qt::RightButton))
        chord = code == ModifierCode::Alt ? ComID::ZoomView : ComID::PanView;
    if (chord >= 0)
        dispatch(chord, CommandPhase::Press, pointerX, pointerY);
    else
        s->mousePress(pointerX, pointerY, button, code);
}

void QTZ_GLWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    takePointer(e);
    Scene* s = scene();
    if (!s)
        return;
    makeViewCurrent();

    // The toolkit sends the second press of a double click here instead of to mousePressEvent.
    // Left is first in this list, so it wins over other held buttons, unlike in a single press.
    const int button = firstHeld(e->buttons(),
                                 {{Qt::LeftButton, MouseButtonCode::DoubleLeft},
                                  {Qt::RightButton, MouseButtonCode::DoubleRight},
                                  {Qt::MiddleButton, MouseButtonCode::DoubleMiddle},
                                  {Qt::XButton1, MouseButtonCode::DoubleX1},
                                  {Qt::XButton2, MouseButtonCode::DoubleX2}},
                                 MouseButtonCode::DoubleLeft);
    // Modifiers are dropped, so a double click with Ctrl or Tab held counts as a plain one.
    s->mousePress(pointerX, pointerY, button, ModifierCode::None);
}

void QTZ_GLWidget::mouseMoveEvent(QMouseEvent* e)
{
    takePointer(e);
    // Shortcuts reach the view as soon as the pointer moves over it, without a click first.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    Scene* s = scene();
    if (!s)
        return;

    const Qt::MouseButtons held = e->buttons();
    const int x = pointerX;
    const int y = pointerY;
    // With only an X button held the move is neither a drag nor a hover: the pointer is stored and
    // no manager is asked.
    if (held & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) {
        makeViewCurrent();
        // Set even when no manager takes the drag, because mouseReleaseEvent uses it to tell a
        // drag from a click.
        s->mouseDragged = true;
        firstManagerTakes(*s, [&](SceneManager* manager) { return manager->mouseDrag(x, y); });
        refresh();
    } else if (held == Qt::NoButton) {
        makeViewCurrent();
        firstManagerTakes(*s, [&](SceneManager* manager) { return manager->mouseHover(x, y); });
        refresh();
    }
}

void QTZ_GLWidget::mouseReleaseEvent(QMouseEvent* e)
{
    takePointer(e);
    Scene* s = scene();
    if (s) {
        makeViewCurrent();
        const int x = pointerX;
        const int y = pointerY;
        // A pending press command gets its HoldRelease only after a drag; after a plain click the
        // pending flag stays as it is. The command runs before the managers hear of the release.
        if (s->mousePressPending && s->mouseDragged) {
            s->window->executeCommand(s->pendingMouseCommand, "", CommandPhase::HoldRelease, x, y);
            s->mousePressPending = false;
        }
        // Cleared before the managers are told, so during mouseRelease they already find it false,
        // and the next press starts as a click.
        s->mouseDragged = false;
        firstManagerTakes(*s, [&](SceneManager* manager) { return manager->mouseRelease(x, y); });
        refresh();
    }
    // Cleared even while Tab is down, since a Tab release that went to another widget would
    // otherwise keep every later code at TabHeld. A key still held sets it again with its next
    // auto-repeat.
    tabHeld = false;
    emit signalMouseRelease();
}

void QTZ_GLWidget::wheelEvent(QWheelEvent* e)
{
    const QPoint p = viewPointer(e->position().x(), e->position().y(), height(), ::devicePixelRatio, true);
    pointerX = p.x();
    pointerY = p.y();
    const int step = wheelStep(e->pixelDelta(), e->angleDelta());
    // The event goes on to the parent, though the pointer has already been stored.
    if (step == 0) {
        e->ignore();
        return;
    }
    e->accept();
    Scene* s = scene();
    if (!s)
        return;
    makeViewCurrent();
    // Only the sign counts: steps of 15 and 120 both run the WheelUp binding once.
    const int button = step > 0 ? MouseButtonCode::WheelUp : MouseButtonCode::WheelDown;
    const int code = viewModifierCode(int(e->modifiers()), tabHeld, false, false);
    const int comID = s->applicationManager->mouseBindingCommand(button, code);
    s->window->executeCommand(comID, "", CommandPhase::Press, pointerX, pointerY);
    refresh();
}

void QTZ_GLWidget::tabletEvent(QTabletEvent* e)
{
    // a lifted pen leaves no pressure behind for the next mouse stroke
    if (Scene* s = scene())
        s->toolManager->penPressure = e->type() == QEvent::TabletRelease ? 0.0f : float(e->pressure());
    // An accepted tablet event would produce no mouse event, and pen strokes would not reach the
    // mouse handlers.
    e->ignore();
}

// ---- keys --------------------------------------------------------------------------

int QTZ_GLWidget::shortcutCommand(int key, int code) const
{
    const Array<KeyShortcut>& shortcuts = scene()->applicationManager->inputBindings->shortcuts;
    for (int32_t i = 0; i < shortcuts.count; ++i)
        if (shortcuts[i].key == key && shortcuts[i].modifiers == code)
            return shortcuts[i].comID;
    return -1;
}

bool QTZ_GLWidget::toolsTakeKey(int key, int code, int phase, int comID)
{
    return anyTool(scene()->toolManager->activeTools,
                   [&](Tool* tool) { return tool->keyPress(key, code, phase, comID); });
}

void QTZ_GLWidget::dispatch(int comID, int phase, int x, int y)
{
    // Key releases and mouse chords come through here; key presses, repeats and the wheel go
    // through the window's executeCommand instead.
    scene()->commandManager->runCommand(comID, "", phase, x, y);
}

void QTZ_GLWidget::releaseKeyCommand(int key)
{
    Scene* s = scene();
    // The modifiers are passed as None, since they may have been let go before the key.
    if (!toolsTakeKey(key, ModifierCode::None, CommandPhase::Release, s->keyCommand))
        dispatch(s->keyCommand, CommandPhase::Release, 0, 0);
    s->keyCommand = ComID::NoFunction;
}

void QTZ_GLWidget::keyPressEvent(QKeyEvent* e)
{
    e->accept();
    Scene* s = scene();
    if (!s)
        return;
    makeViewCurrent();
    // On this platform a key typed with Alt reports its own key code, so no
    // substitution of the plain character is needed.
    const int key = e->key();
    int code = 0;
    if (key == Qt::Key_Tab) {
        tabHeld = true;
        code = ModifierCode::TabHeld;
    } else {
        code = viewModifierCode(int(e->modifiers()), tabHeld, true, true);
    }

    // These keys return before the shortcut table is read, so a shortcut bound to one of them does
    // not run from here. They also act again on each auto-repeat and leave the phase state alone.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        s->toolManager->returnKey();
        refresh();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // The command manager deletes only when the tools had nothing to delete.
        if (!s->toolManager->deleteKey())
            s->commandManager->deleteKey();
        refresh();
        return;
    case Qt::Key_Escape:
        s->toolManager->escapeKey();
        refresh();
        return;
    case Qt::Key_Tab: return;
    default:
        if (isModifierKey(key))
            return;
        break;
    }

    // A key runs Press, then at most one Repeat at its first auto-repeat. Its end is Release after
    // a tap, or HoldRelease after a hold.
    if (!e->isAutoRepeat()) {
        repeatStarted = false;
        const int comID = shortcutCommand(key, code);
        // Tools are asked even when no shortcut matches, with comID -1. When one takes the press,
        // NoFunction is kept so that the release does not end a command that never ran.
        if (toolsTakeKey(key, code, CommandPhase::Press, comID)) {
            s->keyCommand = ComID::NoFunction;
        } else if (comID != -1) {
            s->window->executeCommand(comID, "", CommandPhase::Press, 0, 0);
            s->keyCommand = comID;
        }
        s->heldKeyCommand = ComID::NoFunction;
        refresh();
        return;
    }
    if (repeatStarted)
        return;
    repeatStarted = true;
    // Looked up anew, so modifiers changed since the press can select another command.
    const int comID = shortcutCommand(key, code);
    if (toolsTakeKey(key, code, CommandPhase::Repeat, comID)) {
        s->heldKeyCommand = ComID::NoFunction;
    } else if (comID != -1) {
        s->window->executeCommand(comID, "", CommandPhase::Repeat, 0, 0);
        s->heldKeyCommand = comID;
    }
    refresh();
}

void QTZ_GLWidget::keyReleaseEvent(QKeyEvent* e)
{
    e->accept();
    const int key = e->key();
    if (isModifierKey(key) || key == Qt::Key_Enter)
        return;
    if (key == Qt::Key_Tab) {
        if (!e->isAutoRepeat())
            tabHeld = false;
        return;
    }
    Scene* s = scene();
    // A held key can deliver releases marked as auto-repeat; only the real one ends the key.
    if (e->isAutoRepeat() || !s)
        return;
    makeViewCurrent();

    if (!repeatStarted) {
        releaseKeyCommand(key);
        refresh();
        return;
    }
    // Press ran A and Repeat ran A: only HoldRelease of A follows. Press ran A but a tool took the
    // Repeat: A still needs its Release, which is sent first.
    if (s->heldKeyCommand == ComID::NoFunction)
        releaseKeyCommand(key);
    if (!toolsTakeKey(key, ModifierCode::None, CommandPhase::HoldRelease, s->keyCommand))
        dispatch(s->heldKeyCommand, CommandPhase::HoldRelease, 0, 0);
    refresh();
    // a later key released without a command of its own must not send this
    // one again
    s->keyCommand = ComID::NoFunction;
}

void QTZ_GLWidget::focusOutEvent(QFocusEvent* e)
{
    QOpenGLWidget::focusOutEvent(e);
    update();
}

// ---- file-open requests ------------------------------------------------------------

QTZ_OpenFileEventFilter::QTZ_OpenFileEventFilter(Scene* owner, QObject* parent) : QObject(parent), scene(owner) {}

bool QTZ_OpenFileEventFilter::eventFilter(QObject* object, QEvent* e)
{
    // The toolkit sends proximity events to the application object, not to a widget, so the view's
    // tabletEvent does not get them. The event is not consumed here.
    if (e->type() == QEvent::TabletLeaveProximity && scene && scene->toolManager)
        scene->toolManager->penPressure = 0.0f;
    if (e->type() != QEvent::FileOpen)
        return QObject::eventFilter(object, e);
    const QString path = static_cast<QFileOpenEvent*>(e)->file();
    if (scene && scene->applicationManager)
        scene->applicationManager->openScene(String(path.toUtf8().constData()), true);
    // A file-open request counts as handled even when there is no scene to open it.
    return true;
}
