// The command manager as a manager: UV proxy synchronisation, the
// mouse-bound and Delete commands, and the mouse-binding cases that start
// camera navigation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/CommandDoubles.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// The caller keeps ownership; the scene's lists are handed the raw pointer.
std::unique_ptr<CountedShape> namedShape(const char* name)
{
    std::unique_ptr<CountedShape> shape(new CountedShape());
    shape->name = String(name);
    return shape;
}

// A null source is allowed and gives a proxy that belongs to no shape.
std::unique_ptr<CountedProxy> namedProxy(const char* name, Shape* source)
{
    std::unique_ptr<CountedProxy> proxy(new CountedProxy(source));
    proxy->name = String(name);
    return proxy;
}

// One unit square with 4 vertices, 4 edges and 1 face, the smallest mesh on which copied elements
// can be counted. vertices[0] lies at the origin.
void addQuad(Shape& shape)
{
    shapetest::MeshBuilder b(shape);
    b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.vertex(1, 1, 0);
    b.vertex(0, 1, 0);
    b.face({0, 1, 2, 3});
    b.finish();
}

// Keeps the order given, which matters where two proxies share a source: the one listed first is
// the one that survives.
Array<Shape*> listOf(std::initializer_list<Shape*> shapes)
{
    Array<Shape*> list;
    for (Shape* s : shapes)
        list.append(s);
    return list;
}

// Works for vertex, edge and face lists alike, as it needs nothing but a flags member. Each
// comparison adds 0 or 1.
template <class T>
int selectedCount(const Array<T*>& list)
{
    int n = 0;
    for (int32_t i = 0; i < list.count; ++i)
        n += (list[i]->flags & ElementFlags::Selected) != 0;
    return n;
}

class ProxySync : public ::testing::Test
{
protected:
    // Declared before f, so it is destroyed after the scene that lists it.
    std::unique_ptr<CountedShape> box = namedShape("box");
    DispatchFixture f;
    // These references point into f's scene, so they have to stay below f in the declaration
    // order.
    SceneObjectManager& objects = *f.scene->objectManager;
    SceneDisplayManager& display = *f.scene->displayManager;

    void showUVView() { display.setViewportLayout(2, true); }
    // A proxy has to stand in both lists; being in just one of them counts as not in the scene.
    bool inScene(Shape* shape) const
    {
        return objects.allShapes.indexOf(shape) >= 0 && objects.uvShapes.indexOf(shape) >= 0;
    }
};

} // namespace

TEST_F(ProxySync, OnlyWhileAUVViewIsShownUnlessForced)
{
    addQuad(*box);
    objects.addShapes(listOf({box.get()}));
    // Select All serves as an ordinary command here: running it through commandExecuted() is what
    // triggers the proxy synchronisation.
    f.commands.commandExecuted(ComID::SelectAll, CommandPhase::Menu);
    EXPECT_EQ(objects.uvShapes.count, 0);

    showUVView();
    f.commands.commandExecuted(ComID::SelectAll, CommandPhase::Menu);
    ASSERT_EQ(objects.uvShapes.count, 1);
    Shape* proxy = objects.uvShapes[0];
    EXPECT_TRUE(inScene(proxy));
    EXPECT_EQ(proxySource(proxy), box.get());
    ASSERT_EQ(proxy->faces.count, 1);
    // The stamp records the source's revision at the time of the build. Later calls rebuild when
    // the two differ, which the steps below exercise.
    ASSERT_EQ(box->stamps.count, 1);
    EXPECT_EQ(box->stamps[0].revision, box->revision);

    // nothing moved: nothing to do; an edit rebuilds the proxy once (a
    // rebuild puts a proxy point moved by hand back on its coordinates)
    const float home = proxy->vertices[0]->x;
    // A probe for rebuilds: the point is moved 5 away, and finding it back at home means that the
    // proxy was built again.
    const auto nudge = [&] { proxy->vertices[0]->x = home + 5; };
    const auto rebuilt = [&] { return proxy->vertices[0]->x == home; };
    nudge();
    f.commands.syncUVProxies(false);
    EXPECT_FALSE(rebuilt());
    // Raised by 2, so the rebuild must react to a revision that differs and not just to the next
    // number.
    box->revision += 2;
    f.commands.syncUVProxies(false);
    EXPECT_TRUE(rebuilt());
    // Nudged once more to show that the rebuild also renewed the stamp: a second call without an
    // edit leaves the point displaced.
    nudge();
    f.commands.syncUVProxies(false);
    EXPECT_FALSE(rebuilt());

    // forced, a new shape gets its proxy with only model views shown
    display.setViewportLayout(0, true);
    // Gives the viewport the perspective camera, so no UV view is on show and only the force
    // argument can bring the ball its proxy.
    display.currentLayout->viewports[0]->camera = display.perspectiveCamera;
    std::unique_ptr<CountedShape> ball = namedShape("ball");
    objects.addShapes(listOf({ball.get()}));
    f.commands.syncUVProxies(false);
    EXPECT_EQ(objects.uvShapes.count, 1);
    f.commands.syncUVProxies(true);
    ASSERT_EQ(objects.uvShapes.count, 2);
    EXPECT_EQ(proxySource(objects.uvShapes[1]), ball.get());
}

TEST_F(ProxySync, DropsDuplicateAndOrphanProxiesAndKeepsHiddenOnes)
{
    std::unique_ptr<CountedShape> cone = namedShape("cone");
    std::unique_ptr<CountedShape> gone = namedShape("gone"); // not in the scene
    std::unique_ptr<CountedProxy> first = namedProxy("first", box.get());
    std::unique_ptr<CountedProxy> second = namedProxy("second", box.get());
    std::unique_ptr<CountedProxy> orphan = namedProxy("orphan", gone.get());
    std::unique_ptr<CountedProxy> sourceless = namedProxy("sourceless", nullptr);
    std::unique_ptr<CountedProxy> hidden = namedProxy("hidden", cone.get());
    // A hidden proxy still counts as the cone's proxy, so the cone must not be given another one.
    hidden->flags |= ElementFlags::Hidden;
    box->flags |= ElementFlags::Selected;
    // a rebuild from the faceless box would empty it
    addQuad(*first);
    objects.addShapes(
        listOf({box.get(), cone.get(), first.get(), second.get(), orphan.get(), sourceless.get(), hidden.get()}));
    // Stamps both sources at their current revision, so the call finds no edit. Otherwise it would
    // rebuild first from the box, which has no faces.
    box->stampRevision();
    cone->stampRevision();

    f.commands.syncUVProxies(true);

    EXPECT_TRUE(inScene(first.get()));
    EXPECT_EQ(first->releases, 0);
    for (CountedProxy* dropped : {second.get(), orphan.get(), sourceless.get()}) {
        SCOPED_TRACE(dropped->name.text());
        // Exactly one release: 0 would leave the proxy alive after its removal from the lists, 2
        // would give it up twice.
        EXPECT_EQ(dropped->releases, 1);
        EXPECT_LT(objects.allShapes.indexOf(dropped), 0);
        EXPECT_LT(objects.uvShapes.indexOf(dropped), 0);
    }
    EXPECT_TRUE(inScene(hidden.get()));
    EXPECT_EQ(hidden->releases, 0);
    // no new proxy, no rebuild, and dropping alone copies no selection
    EXPECT_EQ(objects.allShapes.count, 4);
    EXPECT_EQ(first->faces.count, 1);
    // The box is selected and its proxy is not, which shows that the selection was not copied.
    EXPECT_FALSE(first->flags & ElementFlags::Selected);
}

TEST_F(ProxySync, AChangeCopiesTheSelectionByMode)
{
    struct Row {
        const char* name;
        int mode;
        uint16_t proxyFlags;
        bool proxySelected;
        int vertices; // selected proxy vertices
        int edges;    // selected proxy edges
        bool faceSelected;
    };
    // The mode decides which kind of element flag passes to the proxy; multi and object mode pass
    // none. A locked proxy is not selected itself, yet its face still takes the flag.
    const Row rows[] = {
        {"vertex mode", SelectionMode::Vertex, 0, true, 1, 0, false},
        {"edge mode", SelectionMode::Edge, 0, true, 0, 1, false},
        {"face mode", SelectionMode::Face, 0, true, 0, 0, true},
        {"multi mode", SelectionMode::Multi, 0, true, 0, 0, false},
        {"object mode", SelectionMode::Object, 0, true, 0, 0, false},
        {"a locked proxy in face mode", SelectionMode::Face, ElementFlags::Locked, false, 0, 0, true},
    };
    std::unique_ptr<CountedProxy> proxy = namedProxy("proxy", box.get());
    addQuad(*box);
    objects.addShapes(listOf({box.get(), proxy.get()}));
    box->stampRevision();

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        f.scene->selectionManager->mode = r.mode;
        // The source has its own flag and one element of each kind selected in every row, so a
        // difference between rows comes from the mode or the lock alone.
        box->flags |= ElementFlags::Selected;
        box->vertices[0]->flags |= ElementFlags::Selected;
        box->edges[0]->flags |= ElementFlags::Selected;
        box->faces[0]->flags |= ElementFlags::Selected;
        proxy->flags = r.proxyFlags;
        // Marks the source as edited. Without it the call would have nothing to do, and the row
        // would read what the previous one left.
        ++box->revision;

        f.commands.syncUVProxies(true);

        EXPECT_EQ(bool(proxy->flags & ElementFlags::Selected), r.proxySelected);
        ASSERT_EQ(proxy->faces.count, 1);
        EXPECT_EQ(selectedCount(proxy->vertices), r.vertices);
        EXPECT_EQ(selectedCount(proxy->edges), r.edges);
        EXPECT_EQ(bool(proxy->faces[0]->flags & ElementFlags::Selected), r.faceSelected);
    }

    // a deselected source clears its proxy's flag
    box->flags &= uint16_t(~ElementFlags::Selected);
    // Starts out selected, so the cleared flag must come from the synchronisation.
    proxy->flags = ElementFlags::Selected;
    ++box->revision;
    f.commands.syncUVProxies(true);
    EXPECT_FALSE(proxy->flags & ElementFlags::Selected);
}

TEST(CommandManagerInput, PressAndDeleteRunTheirCommandsThroughTheWindow)
{
    SceneFixture f;
    SceneCommandManager& commands = *f.scene->commandManager;
    // With the last argument true the press is reported as handled, but no command reaches the
    // window. The same press with false sends one.
    EXPECT_TRUE(commands.mousePress(3, 4, MouseButtonCode::Left, ModifierCode::None, 14, true));
    EXPECT_TRUE(f.window.commands.empty());
    EXPECT_TRUE(commands.mousePress(3, 4, MouseButtonCode::Left, ModifierCode::None, 14, false));
    EXPECT_TRUE(commands.deleteKey());
    // Fatal on purpose, as the two lines that follow index into the list.
    ASSERT_EQ(f.window.commands.size(), 2u);
    const FakeApplicationWindow::Command& press = f.window.commands[0];
    EXPECT_EQ(press.comID, 14);
    EXPECT_EQ(press.phase, CommandPhase::Press);
    EXPECT_EQ(press.x, 3);
    EXPECT_EQ(press.y, 4);
    // Delete sends its command as a menu command at (0, 0), not at the position of the press
    // before it.
    const FakeApplicationWindow::Command& del = f.window.commands[1];
    EXPECT_EQ(del.comID, 10);
    EXPECT_EQ(del.phase, CommandPhase::Menu);
    EXPECT_EQ(del.x, 0);
    EXPECT_EQ(del.y, 0);
}

namespace {

// The pivot of the tool manager's TransformSet at (1, 2, 3), and the
// "Rotate Camera Around" option, restored at the end.
class Navigation : public ::testing::Test, public DispatchFixture
{
protected:
    // Read while the fixture is built, before a test can change the option. TearDown() writes it
    // back even after a failed assertion.
    int32_t savedAround = displayOptions.rotateCameraAround;
    SceneDisplayManager& display = *scene->displayManager;

    void SetUp() override
    {
        // Changes the coordinates of the set's own pivot in place, so the navigation code meets
        // them when a command asks for the pivot.
        Vertex& pivot = *tools.transformSet->pivot;
        pivot.x = 1.0f;
        pivot.y = 2.0f;
        pivot.z = 3.0f;
    }
    void TearDown() override { displayOptions.rotateCameraAround = savedAround; }
};

} // namespace

TEST_F(Navigation, BindingsStartNavigationAtThePointer)
{
    struct Row {
        int comID;
        int around; // 0 selection, 1 framed selection
        int state;
        bool centreAtPivot;
    };
    // Only the last row asks for the framed selection, and there the orbit centre must stay as it
    // was instead of jumping to the pivot.
    const Row rows[] = {
        {ComID::PanView, 0, NavigationState::Pan, true},
        {ComID::ZoomView, 0, NavigationState::Zoom, true},
        {ComID::RotateView, 0, NavigationState::Orbit, true},
        {ComID::RotateView, 1, NavigationState::Orbit, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.comID) + " around " + std::to_string(r.around));
        displayOptions.rotateCameraAround = r.around;
        // (9, 9, 9) differs from the pivot in every coordinate, so a centre that was left alone
        // can be told from one that was set.
        display.orbitCentre = Point3D(9.0f, 9.0f, 9.0f);
        // The row before left a navigation running; starting from Idle makes the state checked
        // below the work of this command.
        display.navigationState = NavigationState::Idle;
        commands.runCommand(r.comID, "", CommandPhase::Press, 30, 40);
        EXPECT_EQ(display.navigationState, r.state);
        EXPECT_EQ(display.previousPointerX, 30);
        EXPECT_EQ(display.previousPointerY, 40);
        const Point3D centre = r.centreAtPivot ? Point3D(1.0f, 2.0f, 3.0f) : Point3D(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(display.orbitCentre.x, centre.x);
        EXPECT_EQ(display.orbitCentre.y, centre.y);
        EXPECT_EQ(display.orbitCentre.z, centre.z);
    }
}

TEST_F(Navigation, HoverStyleZoomsAtTheStoredPointerAndContextMenuOpens)
{
    display.pointerX = 11;
    display.pointerY = 12;
    // The command is run at (0, 0), yet both the zoom command sent to the window and the start of
    // the navigation must use the stored pointer (11, 12).
    commands.runCommand(ComID::HoverStyleViewManipulation, "", CommandPhase::Press, 0, 0);
    EXPECT_TRUE(display.hoverNavigation);
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(window.commands[0].comID, 9012);
    EXPECT_EQ(window.commands[0].phase, CommandPhase::Press);
    EXPECT_EQ(window.commands[0].x, 11);
    EXPECT_EQ(window.commands[0].y, 12);
    EXPECT_EQ(display.navigationState, NavigationState::Zoom);
    EXPECT_EQ(display.previousPointerX, 11);

    commands.runCommand(ComID::ContextMenu, "", CommandPhase::Press, 3, 4);
    EXPECT_EQ(window.contextMenus, 1);
}
