// Window registration and the refresh cycle: which managers update, when a
// repaint is scheduled, which flags end cleared, and which editor windows a
// paint refreshes.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "tests/support/scene/FakeApplicationWindow.h"
#include "tests/support/scene/FakeEditorWindow.h"

namespace {

// A manager that counts its update passes.
template <class Base>
class Counting : public Base
{
public:
    int updates = 0;

    // Forwarding lets one template wrap both kinds of base: the display manager is built with the
    // scene, while the plain managers in the array are built with no arguments.
    template <class... Args>
    explicit Counting(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    // The base version is not called, so an update pass does no real work here and leaves only the
    // count.
    void update() override { ++updates; }
};

class PickBufferTool : public Tool
{
public:
    // With such a tool active, an update pass is expected to skip the display manager, which the
    // pick buffer row of ProtocolTable checks.
    bool ownsViewPickBuffer() override { return true; }
};

// Copies the global when constructed and puts it back when destroyed, so the value one test sets
// does not leak into the next.
struct GlReadyGuard {
    bool saved = glReady;
    ~GlReadyGuard() { glReady = saved; }
};

// The scene's list holds counting managers in the places of the display,
// command, object, selection and tool managers, and the real application
// manager last; the scene gets its own list back at the end.
class RefreshCycle : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so being first this one restores the flag last,
    // after the scene and the window are gone.
    GlReadyGuard ready;
    // Must stay above the scene, which is given its address and is destroyed before it.
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneApplicationManager& app = *scene->applicationManager;
    Counting<SceneDisplayManager> display{scene.get()};
    // These take slots 1 to 4 of the scene's list, between the display manager in slot 0 and the
    // application manager in slot 5.
    Counting<SceneManager> others[4];
    Array<SceneManager*> savedManagers;
    SceneDisplayManager* savedDisplay = nullptr;

    void SetUp() override
    {
        // Both the list and the separate display pointer are saved before anything is changed,
        // because TearDown needs the scene's own values.
        savedManagers = scene->managers;
        savedDisplay = scene->displayManager;
        scene->managers.clear();
        scene->managers.append(&display);
        for (auto& m : others)
            scene->managers.append(&m);
        scene->managers.append(&app);
        // The scene refers to its display manager through this field as well as through the list,
        // so both have to name the counting one.
        scene->displayManager = &display;
        glReady = true;
    }
    void TearDown() override
    {
        scene->toolManager->activeTools.clear();
        // The counting managers are declared after the scene and so are destroyed before it.
        // Without this step the scene would be torn down with a list that points to dead objects.
        scene->managers = savedManagers;
        scene->displayManager = savedDisplay;
    }

    SceneManager* manager(int i) { return scene->managers[i]; }
    // Slot 0 is the display and slot i is others[i - 1], so updates(3) reads others[2]. Slot 5,
    // the application manager, has no counter and must not be asked for.
    int updates(int i) { return i == 0 ? display.updates : others[i - 1].updates; }
};

// Each row sets at most one update flag and one redraw flag, runs a single refreshViews and then
// compares the repaints, the update counts and the flags left on all six managers.
TEST_F(RefreshCycle, ProtocolTable)
{
    struct Row {
        const char* name;
        bool ready;
        int updateAt;  // manager asking for an update pass; -1 none
        int redrawAt;  // manager asking for a redraw; -1 none
        bool pickTool; // an active tool fills the pick buffer
        int repaints;
        bool updated; // the five counting managers ran update (display aside)
        bool displayUpdated;
        bool flagsKept;
    };
    // One manager's update request makes the whole list update, while a redraw request alone
    // repaints without any update. Where both are set, as in the fourth row, they still share one
    // repaint.
    const Row rows[] = {
        {"nothing stale", true, -1, -1, false, 0, false, false, false},
        {"one redraw", true, -1, 2, false, 1, false, false, false},
        {"one update", true, 3, -1, false, 1, true, true, false},
        {"the application manager asks for an update", true, 5, 1, false, 1, true, true, false},
        {"a tool owns the pick buffer", true, 0, -1, true, 1, true, false, false},
        {"before the view is ready", false, 3, 2, false, 0, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        glReady = r.ready;
        PickBufferTool tool;
        if (r.pickTool)
            scene->toolManager->activeTools.append(&tool);
        // The fixture lives through all the rows, so the counts of the previous row have to be
        // cleared first.
        window.viewUpdates = 0;
        display.updates = 0;
        for (auto& m : others)
            m.updates = 0;
        if (r.updateAt >= 0)
            manager(r.updateAt)->needsUpdateFlag = true;
        if (r.redrawAt >= 0)
            manager(r.redrawAt)->needsRedrawFlag = true;

        app.refreshViews();

        EXPECT_EQ(window.viewUpdates, r.repaints);
        EXPECT_EQ(display.updates, r.displayUpdated ? 1 : 0);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(updates(i), r.updated ? 1 : 0) << "manager " << i;
        // Runs to 6, not 5, because the application manager has flags to check although it has no
        // counter.
        for (int i = 0; i < 6; ++i) {
            // In the row that is not ready, manager 2 must keep its redraw flag and manager 3 its
            // update flag, and no other flag may appear. In the other rows every flag must end
            // false.
            EXPECT_EQ(manager(i)->needsRedrawFlag, r.flagsKept && i == r.redrawAt) << "manager " << i;
            EXPECT_EQ(manager(i)->needsUpdateFlag, r.flagsKept && i == r.updateAt) << "manager " << i;
        }
        // The tool is a local of this iteration, so its pointer has to leave the list before the
        // closing brace.
        scene->toolManager->activeTools.clear();
        if (r.flagsKept) {
            // the first cycle once the view is ready does the pending pass
            glReady = true;
            // The kept redraw of manager 2 and the kept update of manager 3 are served together,
            // by one repaint and one display update.
            app.refreshViews();
            EXPECT_EQ(window.viewUpdates, 1);
            EXPECT_EQ(display.updates, 1);
            EXPECT_FALSE(manager(r.updateAt)->needsUpdateFlag);
            EXPECT_FALSE(manager(r.redrawAt)->needsRedrawFlag);
        }
    }
}

// Unlike refreshViews, which leaves the display alone for a mere redraw request, redrawViews runs
// the display's update itself.
TEST_F(RefreshCycle, RedrawViewsUpdatesOnlyTheDisplayAndKeepsUpdateFlags)
{
    glReady = false;
    manager(2)->needsRedrawFlag = true;
    app.redrawViews();
    EXPECT_EQ(window.viewUpdates, 0);
    EXPECT_TRUE(manager(2)->needsRedrawFlag);

    // The redraw flag of manager 2 is still set from the first half. The call below has to clear
    // it but leave manager 3's update request pending, with that manager's count still 0.
    glReady = true;
    manager(3)->needsUpdateFlag = true;
    app.redrawViews();
    EXPECT_EQ(window.viewUpdates, 1);
    EXPECT_EQ(display.updates, 1);
    EXPECT_EQ(updates(3), 0);
    EXPECT_FALSE(manager(2)->needsRedrawFlag);
    EXPECT_TRUE(manager(3)->needsUpdateFlag);
}

TEST(WindowRegistration, ListsHoldTheFilledSlotsInOrder)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    SceneApplicationManager& app = *scene.applicationManager;
    FakeEditorWindow tool, material, sceneEditor, numerical, info, properties, tutorials;
    EditorWindowSet set;
    set.toolProperties = &tool;
    set.materialEditor = &material;
    set.sceneEditor = &sceneEditor;
    set.numericalEditor = &numerical;
    set.sceneInfo = &info;
    set.objectProperties = &properties;
    set.tutorials = &tutorials;
    // The set is kept by address, as the next check shows, so it has to outlive its use by the
    // manager.
    app.registerWindows(&set);

    EXPECT_EQ(app.editorWindows, &set);
    const ZarnWindow* all[] = {&tool, &material, &sceneEditor, &numerical, &info, &properties, &tutorials};
    ASSERT_EQ(app.allWindows.count, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(app.allWindows[i], all[i]) << i;
    ASSERT_EQ(app.numericWindows.count, 1);
    EXPECT_EQ(app.numericWindows[0], &numerical);
    ASSERT_EQ(app.infoWindows.count, 3);
    EXPECT_EQ(app.infoWindows[0], &info);
    EXPECT_EQ(app.infoWindows[1], &properties);
    // The scene editor comes last here although it stands third in the full list: the info list
    // has its own order. The same window is also first in the shape list.
    EXPECT_EQ(app.infoWindows[2], &sceneEditor);
    ASSERT_EQ(app.shapeWindows.count, 2);
    EXPECT_EQ(app.shapeWindows[0], &sceneEditor);
    EXPECT_EQ(app.shapeWindows[1], &material);

    // no window at all: every list stays free of nulls
    Scene bare(&window);
    EditorWindowSet empty;
    bare.applicationManager->registerWindows(&empty);
    EXPECT_EQ(bare.applicationManager->allWindows.count, 0);
    EXPECT_EQ(bare.applicationManager->infoWindows.count, 0);
    // Dirty flags over empty lists send draw3D down the refresh path with nothing to refresh.
    // There is no expectation after it; the call only has to return.
    bare.applicationManager->shapeWindowsDirty = true;
    bare.applicationManager->infoWindowsDirty = true;
    bare.applicationManager->draw3D();
}

TEST(WindowRegistration, PaintRefreshesTheOpenWindowsOfDirtyLists)
{
    struct Row {
        const char* name;
        bool numeric, shape, info;
        bool sceneEditorOpen;
        int numerical, material, sceneEditor, sceneInfo;
    };
    // A window is refreshed once for each dirty list it is in. With shape and info both dirty the
    // scene editor gets 1 + 1 = 2 refreshes, while the material editor and the scene info window
    // get 1 each.
    const Row rows[] = {
        {"nothing dirty", false, false, false, true, 0, 0, 0, 0},
        {"closed scene editor skipped", false, true, false, false, 0, 1, 0, 0},
        {"scene editor in both lists", false, true, true, true, 0, 1, 2, 1},
        {"numeric only", true, false, false, true, 1, 0, 0, 0},
        {"all", true, true, true, true, 1, 1, 2, 1},
    };
    FakeApplicationWindow window;
    Scene scene(&window);
    SceneApplicationManager& app = *scene.applicationManager;
    FakeEditorWindow material("Material Editor", true), sceneEditor("Scene Editor"), numerical("Numerical", true),
        info("Scene Info", true);
    EditorWindowSet set;
    set.materialEditor = &material;
    set.sceneEditor = &sceneEditor;
    set.numericalEditor = &numerical;
    set.sceneInfo = &info;
    app.registerWindows(&set);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Only the scene editor opens and closes between rows; the windows themselves stay
        // registered throughout.
        sceneEditor.shown = r.sceneEditorOpen;
        material.refreshes = sceneEditor.refreshes = numerical.refreshes = info.refreshes = 0;
        app.numericWindowsDirty = r.numeric;
        app.shapeWindowsDirty = r.shape;
        app.infoWindowsDirty = r.info;
        app.draw3D();
        EXPECT_EQ(numerical.refreshes, r.numerical);
        EXPECT_EQ(material.refreshes, r.material);
        EXPECT_EQ(sceneEditor.refreshes, r.sceneEditor);
        EXPECT_EQ(info.refreshes, r.sceneInfo);
        // The flags must drop even in the row where the scene editor was closed and so got no
        // refresh.
        EXPECT_FALSE(app.numericWindowsDirty);
        EXPECT_FALSE(app.shapeWindowsDirty);
        EXPECT_FALSE(app.infoWindowsDirty);
    }
    // a missed refresh is not kept for later
    sceneEditor.refreshes = 0;
    // The last row left all three dirty flags false, so being open is not enough to be refreshed.
    sceneEditor.shown = true;
    app.draw3D();
    EXPECT_EQ(sceneEditor.refreshes, 0);
}

} // namespace
