// The 3D view: the codes it makes of the toolkit's input, the key phase
// machine, and in the program's window the navigation chords, bindings,
// borders and the picture of the paint pass.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <QFileOpenEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtGui/qopengl.h>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/TextureProxy.h"
#include "core/ObjectPool.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::countPixelsNear;
using zarn::test::DataFolderSandbox;
using zarn::test::MainWindowFixture;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// Checks how viewPointer turns a position in the view, counted from the top, into device pixels
// counted from the bottom. The coordinate is made whole first, then y is taken from the height,
// and the ratio is applied last. For y 299 in a view of height 300 at ratio 2 that gives (300 -
// 299) * 2 = 2.
TEST(GLViewInput, PointerPositions)
{
    struct Row {
        double x, y;
        int height;
        float ratio;
        bool truncate;
        int X, Y;
    };
    // The last row pins the order of the steps: -1.6 rounds to -2 and times 1.5 is -3, whereas
    // scaling first would give -2.4 and so -2.
    const Row rows[] = {
        {10.0, 0.0, 300, 2.0f, false, 20, 600},  // top row: the full height, not one less
        {10.0, 299.0, 300, 2.0f, false, 20, 2},  // bottom row
        {10.5, 0.4, 300, 1.0f, false, 11, 300},  // rounding half up
        {10.7, 0.6, 300, 1.0f, true, 10, 300},   // the wheel truncates
        {-0.5, 10.0, 100, 1.0f, false, 0, 90},   // negative: the toolkit's rounding
        {-1.6, 10.0, 100, 1.5f, false, -3, 135}, // scaled and truncated toward zero
    };
    for (const Row& r : rows) {
        // Each failure message carries the input position, since the loop runs all rows through
        // the same two expectations.
        const QPoint p = viewPointer(r.x, r.y, r.height, r.ratio, r.truncate);
        EXPECT_EQ(p.x(), r.X) << r.x << "," << r.y;
        EXPECT_EQ(p.y(), r.Y) << r.x << "," << r.y;
    }
}

// Checks the small code that bindings are matched against: Ctrl adds 1, Alt adds 2 and Shift adds
// 4, so Shift with Alt is 6. Tab held gives 8 whatever else is down. The flags in the row tell
// whether Tab is held, whether the Meta rule applies and whether the input is a key.
TEST(GLViewInput, ModifierCodes)
{
    const int ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier, meta = Qt::MetaModifier,
              keypad = Qt::KeypadModifier;
    struct Row {
        int modifiers;
        bool tab, meta, key;
        int code;
    };
    // The modifiers are matched as a whole set, not bit by bit: Ctrl alone is 1, but Ctrl with the
    // keypad flag is 0. The same set of Ctrl, Shift and Alt gives 7 or 0 depending on the key flag
    // alone.
    const Row rows[] = {
        {0, false, true, false, 0},
        {ctrl, false, true, false, 1},
        {alt, false, true, false, 2},
        {ctrl | alt, false, true, false, 3},
        {shift, false, true, false, 4},
        {ctrl | shift, false, true, false, 5},
        {shift | alt, false, true, false, 6},
        {ctrl | shift | alt, false, true, true, 7},  // keys only
        {ctrl | shift | alt, false, true, false, 0}, // a press or the wheel
        {meta | shift, false, true, false, 1},       // Meta with anything counts as Ctrl alone
        {meta, false, false, false, 0},              // the wheel knows no Meta rule
        {shift, true, true, false, 8},               // Tab held wins
        {keypad, false, true, true, 0},
        {ctrl | keypad, false, true, true, 0},
    };
    // The modifiers are printed in hex because the toolkit's flags are single high bits, which are
    // hard to tell apart in decimal.
    for (const Row& r : rows)
        EXPECT_EQ(viewModifierCode(r.modifiers, r.tab, r.meta, r.key), r.code) << std::hex << r.modifiers;
}

// Checks the order in which wheelStep looks for a value: pixel delta before angle delta, and
// within each of them y before x. Pixels are taken as they are, angles are divided by 8 and
// rounded.
TEST(GLViewInput, WheelSteps)
{
    struct Row {
        QPoint pixel, angle;
        int step;
    };
    // The two smallest angles mark the rounding edge: 3 / 8 = 0.375 becomes 0, while 4 / 8 = 0.5
    // becomes 1. In the last row y wins over x even though its size is smaller.
    const Row rows[] = {
        {QPoint(0, 0), QPoint(0, 120), 15},                                      // one notch: 120 eighths of a degree
        {QPoint(0, 0), QPoint(0, -120), -15}, {QPoint(0, 0), QPoint(40, 0), 5},  // x when y has nothing
        {QPoint(0, 0), QPoint(0, 3), 0},                                         // rounds to nothing: not a step
        {QPoint(0, 0), QPoint(0, 4), 1},      {QPoint(0, 7), QPoint(0, 120), 7}, // pixels before angles
        {QPoint(3, 0), QPoint(0, 120), 3},    {QPoint(3, -2), QPoint(0, 0), -2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(wheelStep(r.pixel, r.angle), r.step) << r.pixel.x() << "," << r.pixel.y();
}

// Records every command that reaches the dispatcher, in the order the
// window's own executeCommand records the others; takes nothing.
class DispatchRecorder : public Tool
{
public:
    // Keeps a reference to the fake window, so the window must outlive the recorder.
    explicit DispatchRecorder(FakeApplicationWindow& window) : window_(window) {}
    // Adds to the same list that the fake window fills, which lets one comparison cover both
    // sources. The command's text and the two trailing values are left blank because the key tests
    // compare the number and phase alone. Returning false leaves the command to go on its way.
    bool interceptCommand(int comID, int phase) override
    {
        window_.commands.push_back(FakeApplicationWindow::Command{comID, "", phase, 0, 0});
        return false;
    }

private:
    FakeApplicationWindow& window_;
};

// Drives the view with made-up key events and compares the (command, phase) pairs that come out.
// For a bound key, phase 1 is the press, 4 the release after a short tap, 2 the repeat while held
// and 3 the release after a hold. The steps share one view on purpose, so state left over from a
// held key would show up in the next expectation.
TEST(GLViewInput, KeyPhases)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture fixture;
    // Declared after the fixture, so the view is destroyed before the window and scene it works
    // on.
    QTZ_GLWidget view(fixture.window.get());
    Scene& scene = *fixture.scene;
    DispatchRecorder recorder(fixture.fake);
    // The scene gets a plain pointer to a local object here, which is why the end of the test has
    // to take it out again.
    scene.toolManager->activeTools.append(&recorder);
    const int bound = 47;
    // The middle value is the modifier code that must be in force for the shortcut to match; 0
    // means no modifier.
    scene.applicationManager->inputBindings->shortcuts.append(KeyShortcut{Qt::Key_K, 0, bound});

    // sendEvent handles the event before it returns, so an event on the stack will do and the
    // commands are recorded by the time the next line runs.
    auto key = [&](QEvent::Type type, int k, bool repeat) {
        QKeyEvent event(type, k, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&view, &event);
    };
    auto tap = [&](int k) {
        key(QEvent::KeyPress, k, false);
        key(QEvent::KeyRelease, k, false);
    };
    // Imitates a key held down: the auto-repeat arrives as pairs of release and press, both
    // flagged as repeats, and the last release alone is a real one. A view that took the flagged
    // releases as real would end the hold too early.
    auto hold = [&](int k) {
        key(QEvent::KeyPress, k, false);
        for (int i = 0; i < 3; ++i) {
            key(QEvent::KeyRelease, k, true);
            key(QEvent::KeyPress, k, true);
        }
        key(QEvent::KeyRelease, k, false);
    };
    // Hands over what was recorded since the last call and empties the list, so each expectation
    // sees just the keys sent right before it.
    auto phases = [&]() {
        std::vector<std::pair<int, int>> seen;
        for (const auto& c : fixture.fake.commands)
            seen.emplace_back(c.comID, c.phase);
        fixture.fake.commands.clear();
        return seen;
    };
    using Seen = std::vector<std::pair<int, int>>;

    tap(Qt::Key_K);
    EXPECT_EQ(phases(), (Seen{{bound, 1}, {bound, 4}}));
    // Three repeat pairs yield a single phase 2, not three.
    hold(Qt::Key_K);
    EXPECT_EQ(phases(), (Seen{{bound, 1}, {bound, 2}, {bound, 3}}));
    // an unbound key after the hold sends no command of the held one
    tap(Qt::Key_J);
    // A tap of an unbound key still sends command 150, in phase 4, and has no phase 1 before it.
    EXPECT_EQ(phases(), (Seen{{150, 4}}));
    // a held step that ran nothing: the release in phase 4, then 3
    hold(Qt::Key_J);
    EXPECT_EQ(phases(), (Seen{{150, 4}, {150, 3}}));
    // Tab makes code 8; its release ends it
    scene.applicationManager->inputBindings->shortcuts.append(KeyShortcut{Qt::Key_L, 8, 96});
    // Tab itself adds no command to the list. The first tap of L runs 96 because the code is 8
    // then; after Tab is released the same key has code 0, matches no shortcut and ends as 150.
    key(QEvent::KeyPress, Qt::Key_Tab, false);
    tap(Qt::Key_L);
    key(QEvent::KeyRelease, Qt::Key_Tab, false);
    tap(Qt::Key_L);
    EXPECT_EQ(phases(), (Seen{{96, 1}, {96, 4}, {150, 4}}));
    EXPECT_FALSE(view.tabHeld);

    // The recorder dies with this function, so its pointer must leave the tool list while the
    // scene still exists.
    scene.toolManager->activeTools.removeValue(&recorder);
}

// At a device-pixel ratio of 2 (the test run with the scale factor 2) the
// view's own events give device pixels from the bottom.
TEST(GLViewScaled, PointerAtRatioTwo)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The toolkit reads the scale factor when the application is created, so it can't be switched
    // on from inside a test; an ordinary run skips this one.
    if (qgetenv("QT_SCALE_FACTOR") != "2")
        GTEST_SKIP() << "needs the scale factor 2";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    // The ratio is a global that other tests in the same process share, so its old value is put
    // back at the end.
    const float saved = ::devicePixelRatio;
    ::devicePixelRatio = float(qApp->devicePixelRatio());
    QTZ_GLWidget view(nullptr);
    view.resize(400, 300);
    // Each row holds x, y and the expected pointerY. With a height of 300, y 0 gives 300 * 2 = 600
    // and y 299 gives 1 * 2 = 2.
    for (const auto& row : {std::array<int, 3>{0, 0, 600}, std::array<int, 3>{5, 299, 2}}) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(row[0], row[1]), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
        EXPECT_EQ(view.pointerX, row[0] * 2);
        EXPECT_EQ(view.pointerY, row[2]);
    }
    ::devicePixelRatio = saved;
}

// ---- in the program's window ------------------------------------------------------------

// The pixels of rect (y from the bottom, as the viewports count) that differ
// from the same pixels of before.
int changedPixels(const QImage& before, const QImage& after, const Viewport& v, int margin = 0)
{
    // Images count rows from the top and viewports from the bottom. In an image 800 high, a
    // viewport with y 400 and height 400 starts at row 0.
    const int top = after.height() - (v.y + v.height);
    // The margin trims every side, which keeps the viewport's frame out of the count. The
    // rectangle is clipped to the later image alone, so both images must have the same size.
    const QRect rect =
        QRect(v.x + margin, top + margin, v.width - 2 * margin, v.height - 2 * margin).intersected(after.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            // The differences of the three channels are added up: 8 in each makes 24 and doesn't
            // count, 9 in each makes 27 and does. Slight shading noise stays out this way.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                ++count;
        }
    return count;
}

// Holds copies of the camera's two points. The camera is changed in place by the navigation, so a
// kept pointer would show the new state twice.
struct ViewState {
    Point3D eye, target;
    explicit ViewState(const ViewCamera* c) : eye(c->eye), target(c->target) {}
};

// Paints a frame first, then reads the error flag. glGetError needs a current context, hence the
// makeCurrent around it. The flag stays set until it is read, so an error from an earlier frame is
// reported here as well.
int glErrorAfterFrame(ProgramWindow& program)
{
    program.viewImage();
    program.view()->makeCurrent();
    const GLenum error = glGetError();
    program.view()->doneCurrent();
    return int(error);
}

// Goes through one window step by step, and the steps build on each other: the four views are
// needed for the cube's pictures, the perspective viewport found there for the chords, and the
// border drag comes last because it changes the viewport sizes.
TEST(GLViewProgram, ViewportsNavigationAndBorders)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    SceneDisplayManager& display = *scene.displayManager;
    // The resize is followed by an event round so that the view has its new size before pictures
    // and viewport rectangles are compared.
    program.window->resize(1000, 800);
    QCoreApplication::processEvents();

    // one viewport: no frame in "Viewport Selected"
    const QColor selected(viewportSelectedColourBytes[0], viewportSelectedColourBytes[1],
                          viewportSelectedColourBytes[2]);
    ASSERT_EQ(display.currentLayout->viewports.count, 1);
    const QImage single = program.viewImage();
    EXPECT_LT(countPixelsNear(single, QRect(0, 0, single.width(), 4), selected, 20), single.width() / 8);

    display.setViewportLayout(1, true); // four views
    ViewportLayout& layout = *display.currentLayout;
    ASSERT_EQ(layout.viewports.count, 4);
    // The picture without the cube is the base for the comparison; it must be taken after the
    // layout change, or the new borders would count as changes too.
    const QImage empty = program.viewImage();
    program.window->zarnWindow->executeCommand(comIDFromName("Cube"), "", CommandPhase::Menu, 0, 0);
    ASSERT_EQ(scene.objectManager->modelShapes.count, 1);
    const QImage withCube = program.viewImage();
    // The viewport rectangles are used as pixel positions in the picture, which holds only if both
    // have the same height.
    ASSERT_EQ(withCube.height(), display.viewHeight);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_GT(changedPixels(empty, withCube, *layout.viewports[i], 4), 100)
            << layout.viewports[i]->camera->name.text();
    EXPECT_EQ(glErrorAfterFrame(program), GL_NO_ERROR);

    // the active viewport's frame in "Viewport Selected", every name written
    const Viewport& active = *layout.activeViewport;
    // The frame is looked for in the top 4 rows of the viewport, with y turned round as in
    // changedPixels. More than half of the width in the frame colour counts as a frame.
    const int activeTop = withCube.height() - (active.y + active.height);
    EXPECT_GT(countPixelsNear(withCube, QRect(active.x, activeTop, active.width, 4), selected, 20), active.width / 2);
    for (int32_t i = 0; i < 4; ++i) {
        const Viewport& v = *layout.viewports[i];
        if (&v == &active)
            continue;
        const int top = withCube.height() - (v.y + v.height);
        EXPECT_LT(countPixelsNear(withCube, QRect(v.x, top, v.width, 4), selected, 20), v.width / 4);
    }
    // The settings hold colour parts from 0 to 1, while QColor takes 0 to 255.
    const QColor text(int(colorSettings.viewportText[0] * 255), int(colorSettings.viewportText[1] * 255),
                      int(colorSettings.viewportText[2] * 255));
    for (int32_t i = 0; i < 4; ++i) {
        const Viewport& v = *layout.viewports[i];
        // The label position counts from the bottom too. The box searched is 80 wide and reaches
        // 12 rows above and below the computed row, so the check doesn't depend on exact font
        // metrics.
        const int labelTop = withCube.height() - v.labelY - 4;
        EXPECT_GT(countPixelsNear(withCube, QRect(v.labelX, labelTop - 12, 80, 24), text, 40), 5)
            << v.camera->name.text();
    }

    // a press in another viewport makes it active
    Viewport* perspective = nullptr;
    // Found by its camera, not by its index, so the test doesn't rely on the order of the views in
    // the layout.
    for (int32_t i = 0; i < 4; ++i)
        if (layout.viewports[i]->camera == display.perspectiveCamera)
            perspective = layout.viewports[i];
    ASSERT_NE(perspective, nullptr);
    const int cx = perspective->x + perspective->width / 2;
    // Mouse events count y from the top, so the centre has to be turned round again.
    const int cy = withCube.height() - (perspective->y + perspective->height / 2);
    program.mouseEvent(QEvent::MouseButtonPress, cx, cy, Qt::LeftButton, Qt::LeftButton);
    program.mouseEvent(QEvent::MouseButtonRelease, cx, cy, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(layout.activeViewport, perspective);

    // the chords and the shipped Alt+left binding, read back on the camera
    ViewCamera* camera = display.perspectiveCamera;
    struct Chord {
        const char* what;
        std::vector<Qt::MouseButton> buttons;
        Qt::KeyboardModifiers modifiers;
    };
    // Two chords share the same buttons and differ in the modifier: left and right pan without Alt
    // and zoom with it. The last row holds all three buttons to settle which pair takes
    // precedence.
    const Chord chords[] = {
        {"pan", {Qt::LeftButton, Qt::RightButton}, Qt::NoModifier},
        {"orbit", {Qt::LeftButton, Qt::MiddleButton}, Qt::NoModifier},
        {"zoom", {Qt::LeftButton, Qt::RightButton}, Qt::AltModifier},
        {"orbit", {Qt::LeftButton}, Qt::AltModifier},
        {"orbit", {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}, Qt::NoModifier}, // left+middle wins
    };
    // The camera is not reset between chords; each one starts where the last left it and is judged
    // by its own before and after.
    for (const Chord& chord : chords) {
        const ViewState before(camera);
        const QImage picture = program.viewImage();
        program.drag(cx, cy, cx + 40, cy + 30, chord.buttons, chord.modifiers);
        const ViewState after(camera);
        // The line of sight tells the three movements apart: a pan leaves it as it is, a zoom
        // moves the eye along it, an orbit turns it.
        const Point3D lookBefore = before.target - before.eye;
        const Point3D lookAfter = after.target - after.eye;
        const Point3D moved = after.eye - before.eye;
        EXPECT_EQ(display.navigationState, NavigationState::Idle) << chord.what;
        EXPECT_GT(length(moved), 1e-3) << chord.what;
        if (std::string(chord.what) == "pan") {
            EXPECT_LT(length(lookAfter - lookBefore), 1e-3);
            // Both vectors have length 1, so the dot product is the cosine of the angle between
            // them: near 0 means the eye moved sideways.
            EXPECT_LT(std::fabs(dot(normalized(moved), normalized(lookBefore))), 1e-2);
        } else if (std::string(chord.what) == "zoom") {
            // Near 1 or -1 means the eye moved along the line of sight. The absolute value accepts
            // both directions, since the drag may go in or out.
            EXPECT_GT(std::fabs(dot(normalized(moved), normalized(lookBefore))), 0.99);
        } else {
            EXPECT_GT(length(normalized(lookAfter) - normalized(lookBefore)), 1e-2) << chord.what;
        }
        // A changed camera is not enough; the picture must have been painted anew from it.
        EXPECT_GT(changedPixels(picture, program.viewImage(), *perspective), 100) << chord.what;
    }

    // one wheel step runs its binding once
    QSignalSpy messages(program.window->statusBar(), &QStatusBar::messageChanged);
    program.wheel(cx, cy, 1);
    // The count must be exactly one before the first entry is read, which also catches a step that
    // ran its binding twice.
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.first().first().toString(), QString::fromLatin1(commandName(ComID::ZoomViewIn)));

    // a drag on the vertical border between two viewports moves it
    const float border = layout.viewports[0]->rightPercent < 100.0f ? layout.viewports[0]->rightPercent
                                                                    : layout.viewports[0]->leftPercent;
    // Edges are stored in percent of the view's width. With a width of 1000, a border at 50 lies
    // at pixel 500, and a drag of 60 pixels should put it at 56.
    const int bx = int(border * float(display.viewWidth) / 100.0f);
    const int by = withCube.height() / 4;
    program.drag(bx, by, bx + 60, by, {Qt::LeftButton});
    // Stays at -1 when no inner right edge differs from the old border, which makes the comparison
    // below fail.
    float moved = -1.0f;
    for (int32_t i = 0; i < 4; ++i) {
        if (layout.viewports[i]->rightPercent != 100.0f && layout.viewports[i]->rightPercent != border)
            moved = layout.viewports[i]->rightPercent;
    }
    EXPECT_NEAR(moved, float(bx + 60) * 100.0f / float(display.viewWidth), 0.5f);
    EXPECT_EQ(glErrorAfterFrame(program), GL_NO_ERROR);
}

// Painting the UV view may change shade modes and the edge alpha for its own needs; this checks
// that after each frame they have the values set before it.
TEST(GLViewProgram, UVViewGivesShadeModesAndEdgeAlphaBack)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    Scene& scene = *program.scene();
    SceneDisplayManager& display = *scene.displayManager;
    program.window->zarnWindow->executeCommand(comIDFromName("Cube"), "", CommandPhase::Menu, 0, 0);
    display.setViewportLayout(2, true); // the perspective view beside UV 2D
    // Without the UV view on screen the checks below would pass with nothing put to the test.
    bool hasUV2D = false;
    for (int32_t i = 0; i < display.currentLayout->viewports.count; ++i)
        hasUV2D = hasUV2D || display.currentLayout->viewports[i]->camera == display.uv2DCamera;
    ASSERT_TRUE(hasUV2D);
    // a proxy square of the cube's
    ASSERT_EQ(scene.objectManager->modelShapes.count, 1);
    // Placement new builds the proxy in memory handed out by its ObjectPool.
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    Array<Vertex*> square;
    // The corners go round the square in order, so that the face has no crossing edges.
    const float corners[4][2] = {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
    for (const auto& c : corners)
        square.append(proxy->addVertex(c[0], c[1], 0.0f));
    proxy->addFace(square);
    // Ties the proxy to the cube before it enters the scene; the count of uvShapes below confirms
    // that it was sorted in as a UV shape.
    proxy->sourceShape = scene.objectManager->modelShapes[0];
    Array<Shape*> made;
    made.append(proxy);
    scene.objectManager->addShapes(made);
    ASSERT_EQ(scene.objectManager->uvShapes.count, 1);

    // Compared for exact equality later, which is right for a value that is put back and not
    // computed again.
    const float edgeAlpha = shapeDrawOptions.edgeAlpha;
    // Each mode gets a frame of its own, so a pass that put back one fixed mode would fail on the
    // others.
    for (int mode = ShadeMode::Flat; mode <= ShadeMode::Wireframe; ++mode) {
        for (int32_t i = 0; i < scene.objectManager->uvShapes.count; ++i)
            scene.objectManager->uvShapes[i]->setShadeMode(mode);
        program.viewImage();
        for (int32_t i = 0; i < scene.objectManager->uvShapes.count; ++i)
            EXPECT_EQ(scene.objectManager->uvShapes[i]->shadeMode(), mode);
        EXPECT_EQ(shapeDrawOptions.edgeAlpha, edgeAlpha);
    }
    // after the pass the space is the active viewport's
    EXPECT_EQ(scene.objectManager->space, display.currentLayout->activeViewport->camera->space);
    EXPECT_EQ(glErrorAfterFrame(program), GL_NO_ERROR);
}

// Saves a scene with a cube, starts a new one and then asks for the file through the toolkit's
// file open event, the way macOS hands documents to a running program.
TEST(GLViewProgram, FileOpenRequestOpensTheScene)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene& scene = *program.scene();
    program.window->zarnWindow->executeCommand(comIDFromName("Cube"), "", CommandPhase::Menu, 0, 0);
    // The space in the name checks that the path arrives unchanged.
    const QString path = sandbox.root.path() + QStringLiteral("/asked for.zrb");
    ASSERT_TRUE(
        scene.applicationManager->saveScene(String(path.toUtf8().constData()), false, false, false, false, String()));
    // Comes between saving and opening so that the single shape counted at the end speaks for the
    // file, not for the cube made above.
    program.window->zarnWindow->executeCommand(comIDFromName("New Scene"), "", CommandPhase::Menu, 0, 0);
    // The answer must be in place beforehand: sendEvent returns only after the request is handled,
    // and a question asked on the way would wait inside that call.
    script.answers = {QStringLiteral("No")};

    QFileOpenEvent request(path);
    QCoreApplication::sendEvent(qApp, &request);
    EXPECT_EQ(scene.objectManager->modelShapes.count, 1);
    EXPECT_STREQ(scene.applicationManager->currentPath.text(), path.toUtf8().constData());
}

} // namespace
