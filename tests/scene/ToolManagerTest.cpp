// The Tool contract's defaults and combine rules, and the tool manager's
// routing: the press chain, Return, Escape and menu commands, the drawing
// passes and the refresh flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/InputBindings.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"
#include "tests/support/scene/ToolDoubles.h"

using namespace zarn::test;

namespace {

// A tool that defines only what every tool must.
class BareTool : public Tool
{
public:
    bool mousePress(int, int, int, int, int, Viewport*) override { return false; }
    bool mouseDrag(int, int, Viewport*) override { return false; }
    bool mouseRelease(int, int, Viewport*) override { return false; }
    void draw3D() override {}
    bool activate() override { return true; }
    void deactivate() override {}
};

// Gives each test a scene, its tool manager and one shared log. The recording tools of a test
// write to that same log, so its entries show the order in which several tools were asked.
struct ToolScene : SelectionScene {
    SceneToolManager& tools = *scene->toolManager;
    std::vector<std::string> log;

    // Writes the active list directly, with no activate or deactivate call from here, so setting
    // up adds nothing of that kind to the log. The order of the arguments is the order in which
    // the manager asks the tools.
    void use(std::initializer_list<Tool*> list)
    {
        tools.activeTools.clear();
        for (Tool* tool : list)
            tools.activeTools.append(tool);
    }
    // Tools declared after the fixture are destroyed before it, so the list would still point at
    // them while the scene is torn down. Putting the move manipulator back removes those pointers.
    ~ToolScene() { use({tools.moveManipulator}); }
};

} // namespace

TEST(ToolInterface, OptionalOperationsDefaultToATamedTool)
{
    // Declared before the fixture further down, so it outlives the scene whose active list will
    // hold it.
    BareTool tool;
    Array<Vertex*> points;
    EXPECT_FALSE(tool.mouseHover(1, 2, nullptr));
    EXPECT_FALSE(tool.keyPress(65, 0, CommandPhase::Press, 3));
    EXPECT_FALSE(tool.deleteKey());
    EXPECT_FALSE(tool.undo());
    EXPECT_FALSE(tool.redo());
    EXPECT_FALSE(tool.interceptCommand(ComID::Undo, CommandPhase::Menu));
    EXPECT_FALSE(tool.ownsViewPickBuffer());
    EXPECT_FALSE(tool.takesPressFirst());
    EXPECT_TRUE(tool.allowsSelectionModeChange());
    EXPECT_TRUE(tool.allowsSelectionChange());
    EXPECT_FALSE(tool.snapsAnchorPoint());
    EXPECT_FALSE(tool.snapsEachPoint());
    EXPECT_FALSE(tool.needsSurfacePickBuffer());
    EXPECT_FALSE(tool.needsComponentPickBuffer());
    EXPECT_FALSE(tool.hasHighlightedHandle());
    EXPECT_FALSE(tool.isPersistent());
    EXPECT_FALSE(tool.mouseWheel(2));
    const Point3D axis = tool.snapAxis();
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 0.0f);
    EXPECT_EQ(axis.z, 0.0f);
    EXPECT_FALSE(tool.collectPoints(points));
    EXPECT_EQ(points.count, 0);
    // Both flags are raised by hand first; otherwise the two clear calls would have nothing to
    // show.
    tool.needsRedrawFlag = tool.needsUpdateFlag = true;
    tool.clearRedraw();
    tool.clearUpdate();
    EXPECT_FALSE(tool.needsRedrawFlag || tool.needsUpdateFlag);

    // Return ends the tools, reporting not handled
    ToolScene f;
    // The bare tool is not persistent and leaves Return at its default, so the walk drops it from
    // the list and the move manipulator remains.
    f.use({&tool, f.tools.moveManipulator});
    EXPECT_FALSE(f.tools.returnKey());
    ASSERT_EQ(f.tools.activeTools.count, 1);
    EXPECT_EQ(f.tools.activeTools[0], f.tools.moveManipulator);
}

TEST(ToolInterface, AnswersCombineFirstWinsAnyAndAll)
{
    ToolScene f;
    RecordingTool a{f.log, "A"}, b{f.log, "B"};
    f.use({&a, &b});

    // first wins: a drag, hover or release that A takes never reaches B
    a.handles = true;
    EXPECT_TRUE(f.tools.mouseDrag(1, 2));
    EXPECT_TRUE(f.tools.mouseHover(3, 4));
    EXPECT_TRUE(f.tools.mouseRelease(5, 6));
    EXPECT_EQ(f.log, (std::vector<std::string>{"A drag 1,2", "A hover 3,4", "A release 5,6"}));
    a.handles = false;
    f.log.clear();
    // Once A declines, the same hover goes on to B with the same coordinates, and since B declines
    // too the manager answers false.
    EXPECT_FALSE(f.tools.mouseHover(3, 4));
    EXPECT_EQ(f.log, (std::vector<std::string>{"A hover 3,4", "B hover 3,4"}));

    // any: one tool's flag is the manager's, and stays until cleared
    f.tools.clearRedraw();
    f.tools.clearUpdate();
    EXPECT_FALSE(f.tools.needsRedraw());
    b.needsRedrawFlag = true;
    b.needsUpdateFlag = true;
    EXPECT_TRUE(f.tools.needsRedraw());
    EXPECT_TRUE(f.tools.needsUpdate());
    // Lowering B's own flag does not lower the manager's answer, because the manager has kept the
    // request it already saw.
    b.needsRedrawFlag = false;
    EXPECT_TRUE(f.tools.needsRedraw());
    f.tools.clearRedraw();
    f.tools.clearUpdate();
    // B's update flag was never lowered by hand, so finding it false shows that clearing the
    // manager also clears its tools.
    EXPECT_FALSE(f.tools.needsRedraw() || f.tools.needsUpdate() || b.needsUpdateFlag);
    // a selection mode change needs one tool that allows it
    a.keepsSelectionMode = true;
    // A refuses and B still allows, so the change goes through. The call returns the mode in force
    // afterwards.
    EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Face), SelectionMode::Face);
    b.keepsSelectionMode = true;
    // Now both tools refuse, so the returned mode is still Face and not the requested Edge.
    EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Edge), SelectionMode::Face);

    // all: overlays and the after-command notice, in list order
    f.log.clear();
    f.tools.drawOverlay();
    f.tools.commandExecuted(ComID::MoveSelectionLeft, CommandPhase::Press);
    // Command entries read id/phase, so 7/1 is MoveSelectionLeft in the Press phase.
    EXPECT_EQ(f.log, (std::vector<std::string>{"A overlay", "B overlay", "A command 7/1", "B command 7/1"}));
}

TEST(ToolInterface, ReturnWalkGoesOnOverTheListItShortened)
{
    ToolScene f;
    BareTool ender, later;                  // default Return: ends the tools
    RecordingTool keeper{f.log, "P", true}; // persistent, takes Return
    RecordingTool stays{f.log, "Q", true};
    // Persistent, yet with the default Return: it ends the other tools and stays in the list
    // itself, so the list shrinks while the walk is still on its first entry.
    struct PersistentBare : BareTool {
        bool isPersistent() override { return true; }
    } persistentEnder;
    keeper.handles = true;
    // The first entry ends the tools, which cuts the five entries to persistentEnder, keeper,
    // stays. The walk goes on at index 1, now keeper, which takes Return, so stays is never asked
    // and the log has no "Q return".
    f.use({&persistentEnder, &ender, &later, &keeper, &stays});
    EXPECT_TRUE(f.tools.returnKey());
    // the end of the tools tells the persistent ones of the rebuilt set
    EXPECT_EQ(f.log, (std::vector<std::string>{"P selection", "Q selection", "P return"}));
    ASSERT_EQ(f.tools.activeTools.count, 3);
    EXPECT_EQ(f.tools.activeTools[0], &persistentEnder);
    EXPECT_EQ(f.tools.activeTools[1], &keeper);
    EXPECT_EQ(f.tools.activeTools[2], &stays);
}

TEST(ToolManager, PressChainByBindingAndModifier)
{
    struct Case {
        const char* name;
        int button, modifiers;
        bool toolHandles;
        std::vector<std::string> log;
        bool handled;
        int commandRun; // bound command run in Press at the point, -1 none
    };
    // In the Tab and view-navigation rows the tool would accept the press, so their empty logs
    // prove it was not asked rather than that it declined.
    const Case cases[] = {
        {"a handled press gets one drag at the press point",
         MouseButtonCode::Left,
         ModifierCode::None,
         true,
         {"A press 30,40", "A drag 30,40"},
         true,
         -1},
        {"an unhandled press runs its command in Press",
         MouseButtonCode::Left,
         ModifierCode::None,
         false,
         {"A press 30,40"},
         false,
         9010},
        {"Tab held keeps the press from the tools", MouseButtonCode::Left, ModifierCode::TabHeld, true, {}, false, -1},
        {"a view-navigation press is handled before the tools",
         MouseButtonCode::Middle,
         ModifierCode::None,
         true,
         {},
         true,
         9011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so a pending press or command from one row cannot show up in
        // the next.
        ToolScene f;
        useKnownCamera(*f.scene->displayManager, 200, 100);
        useSelectionMouseBindings(*f.scene->applicationManager->inputBindings);
        RecordingTool tool{f.log, "A"};
        tool.handles = c.toolHandles;
        f.use({&tool});
        // Emptied just before the press, so that entry 0 below is the command this press ran.
        f.window.commands.clear();
        EXPECT_EQ(f.scene->mousePress(30, 40, c.button, c.modifiers), c.handled);
        EXPECT_EQ(f.log, c.log);
        EXPECT_EQ(f.scene->mousePressPending, !c.handled);
        // The pending command is checked for unhandled presses alone: the view-navigation press
        // also runs a command, yet it counts as handled and leaves no press pending.
        if (!c.handled && c.commandRun >= 0) {
            EXPECT_EQ(f.scene->pendingMouseCommand, c.commandRun);
        }
        if (c.commandRun >= 0) {
            ASSERT_FALSE(f.window.commands.empty());
            EXPECT_EQ(f.window.commands[0].comID, c.commandRun);
            EXPECT_EQ(f.window.commands[0].phase, CommandPhase::Press);
            EXPECT_EQ(f.window.commands[0].x, 30);
            EXPECT_EQ(f.window.commands[0].y, 40);
        }
    }
}

TEST(ToolManager, MenuCommandReleasesADragFirst)
{
    ToolScene f;
    RecordingTool tool{f.log, "A"};
    f.use({&tool});
    f.tools.commandExecuted(ComID::SelectAll, CommandPhase::Menu);
    f.tools.commandExecuted(ComID::SelectAll, CommandPhase::Press);
    // The Menu phase (0) first sends the tool a release at -1,-1, a point that stands for no real
    // position, and then the notice. The Press phase (1) sends the notice alone.
    EXPECT_EQ(f.log, (std::vector<std::string>{"A release -1,-1", "A command 14/0", "A command 14/1"}));
}

TEST(ToolManager, EditModeClickOnAHoveredFaceMovesOnlyThePivot)
{
    ToolScene f;
    f.selection().setSelectionMode(SelectionMode::Vertex);
    f.cubeB.vertices[0]->flags |= ElementFlags::Selected;
    f.cubeB.vertices[1]->flags |= ElementFlags::Selected;
    // The flags above were written directly, so the selection manager has to be told before the
    // transform set holds the two vertices of cubeB.
    f.selection().selectionChanged(true);
    TransformSet& set = f.transformSet();
    const Array<Vertex*> before = set.vertices;
    const Point3D start(f.cubeA.vertices[0]->x, f.cubeA.vertices[0]->y, f.cubeA.vertices[0]->z);
    RecordingTool tool{f.log, "A", true};
    f.use({&tool});

    Face* face = f.cubeA.faces[0];
    Point3D centre;
    // The centre is the mean of the corners, each added with weight 1/count, so a corner of a
    // four-sided face counts 0.25.
    for (int32_t i = 0; i < face->corners.count; ++i) {
        const Vertex& v = *face->corners[i].vertex;
        centre = centre + Point3D(v.x, v.y, v.z) * (1.0f / float(face->corners.count));
    }
    f.selection().hoverFace = face;
    // This is a global switch, so it is set just around the press and turned off again below; left
    // on, it would change how presses act in later tests.
    manipulatorEditMode = true;
    // Tab held still moves the frame
    EXPECT_TRUE(f.tools.mousePress(5, 5, MouseButtonCode::Left, ModifierCode::TabHeld, 9010, false));
    manipulatorEditMode = false;
    f.selection().hoverFace = nullptr;

    EXPECT_TRUE(f.log.empty());
    EXPECT_NEAR(set.pivot->x, centre.x, 1e-5);
    EXPECT_NEAR(set.pivot->y, centre.y, 1e-5);
    EXPECT_NEAR(set.pivot->z, centre.z, 1e-5);
    // The count has to match before the loop indexes both arrays.
    ASSERT_EQ(set.vertices.count, before.count);
    for (int32_t i = 0; i < before.count; ++i)
        EXPECT_EQ(set.vertices[i], before[i]);
    // The clicked face gives its centre to the pivot but does not become selected itself.
    EXPECT_EQ(set.selectedFaces.count, 0);
    EXPECT_EQ(f.cubeA.vertices[0]->x, start.x);
    EXPECT_EQ(f.cubeA.vertices[0]->y, start.y);
    EXPECT_EQ(f.cubeA.vertices[0]->z, start.z);
}

TEST(ToolManager, EscapeEndsAllButPersistentTools)
{
    ToolScene f;
    RecordingTool single{f.log, "S"}, manipulator{f.log, "M", true};
    f.use({&manipulator});
    // Both flags start lowered, so finding them raised below is the work of Escape.
    f.tools.clearRedraw();
    f.tools.clearUpdate();
    // Escape reports not handled even though it rebuilt the set and raised the flags.
    EXPECT_FALSE(f.tools.escapeKey());
    EXPECT_EQ(f.log, (std::vector<std::string>{"M selection"})) << "the set is rebuilt, the tool stays";
    EXPECT_TRUE(f.tools.needsRedrawFlag && f.tools.needsUpdateFlag);
    f.log.clear();

    f.use({&single});
    EXPECT_FALSE(f.tools.escapeKey());
    EXPECT_EQ(f.log, (std::vector<std::string>{"S deactivate"}));
    ASSERT_EQ(f.tools.activeTools.count, 1);
    // Ending the single tool would leave the list empty, so the default tool takes its place.
    EXPECT_EQ(f.tools.activeTools[0], f.tools.defaultTool);
    EXPECT_EQ(f.tools.defaultTool, f.tools.moveManipulator);
}

TEST(ToolManager, DrawPassesSplitPersistentTools)
{
    struct Case {
        bool show, hide;
        std::vector<std::string> late;
    };
    // Persistent tools are drawn in the late pass when the view toggle is on and the manager does
    // not hide them; either condition failing leaves that pass empty.
    const Case cases[] = {{true, false, {"P draw"}}, {false, false, {}}, {true, true, {}}};
    // The toggle is global and is put back after the loop. The checks in between are EXPECTs,
    // which do not leave the test early, so the restore is reached.
    const bool savedShow = viewToggles.showManipulators;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.show) + std::to_string(c.hide));
        ToolScene f;
        RecordingTool single{f.log, "S"}, manipulator{f.log, "P", true};
        f.use({&manipulator, &single});
        viewToggles.showManipulators = c.show;
        f.tools.hideManipulators = c.hide;
        f.tools.draw3D();
        // The main pass draws the single tool in all three rows, whatever the toggles say.
        EXPECT_EQ(f.log, (std::vector<std::string>{"S draw"}));
        f.log.clear();
        f.tools.drawLate();
        EXPECT_EQ(f.log, c.late);
    }
    viewToggles.showManipulators = savedShow;
}

namespace {

// Records each highlight request instead of drawing it, so a test can count the requests and see
// which element and index came with them.
class HighlightedShape : public CountedShape
{
public:
    std::vector<std::pair<Geometry*, int>> highlighted;
    bool drawHighlight(Geometry* element, int index) override
    {
        highlighted.emplace_back(element, index);
        return true;
    }
};

} // namespace

TEST(ToolManager, SnapTargetIsDrawnHighlightedUntilTheRelease)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    ToolScene f;
    HighlightedShape mesh;
    Vertex target;
    // A value other than zero shows that the index handed to the mesh is taken from the vertex.
    target.index = 7;
    f.tools.snapTargetElement = &target;
    f.tools.snapTargetMesh = &mesh;
    f.tools.draw3D();
    ASSERT_EQ(mesh.highlighted.size(), 1u);
    EXPECT_EQ(mesh.highlighted[0].first, &target);
    EXPECT_EQ(mesh.highlighted[0].second, 7);
    // The release forgets the snap target, so the second draw adds no request and the count stays
    // at 1.
    f.tools.mouseRelease(1, 1);
    f.tools.draw3D();
    EXPECT_EQ(mesh.highlighted.size(), 1u);
    EXPECT_EQ(f.tools.snapTargetElement, nullptr);
}
