// The dispatcher frame: the hold and release tables, the status text and
// lastComID, the UV-space refusals, interception by tools, the after-contract
// of its callers, grouped model edits with Undo and Redo, and the UV views of
// the recreate-UV commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/scene/CommandDoubles.h"

using namespace zarn::test;
using shapetest::makeCube;
using shapetest::ShapePtr;

namespace {

using Log = std::vector<std::string>;

// The popup expected from each command that is refused in UV space.
const char* const uvRefusal = "You cannot perform that operation in UV space";

// Every comID of the main table, the bindings and the dialogs only logs.
void installLoggingCases(SceneCommandManager& commands)
{
    // With the real cases replaced, a log entry "case 47/0" means that command 47 was run in phase
    // 0, and no command changes the scene. mainCount itself is outside this range, while the last
    // mouse comID below is included.
    for (int id = 0; id < CommandCaseTable::mainCount; ++id)
        commands.cases.install(id, loggingCase);
    for (int id = CommandCaseTable::firstMouseComID; id <= CommandCaseTable::lastMouseComID; ++id)
        commands.cases.install(id, loggingCase);
}

// The names of the active tools, "default" for the tool manager's default.
std::string activeNames(const SceneToolManager& tools)
{
    std::string names;
    for (int32_t i = 0; i < tools.activeTools.count; ++i) {
        const auto* logging = dynamic_cast<const LoggingTool*>(tools.activeTools[i]);
        // A tool that is no LoggingTool makes the cast return null and is written as "default".
        // The blank goes only between names, so two active tools read "a p".
        names += (names.empty() ? "" : " ") + (logging ? logging->name : std::string("default"));
    }
    return names;
}

// The notifications of the log, in order.
Log notifications()
{
    Log out;
    // rfind with position 0 looks only at the start of the entry, which makes it a test for the
    // prefix.
    for (const std::string& e : eventLog())
        if (e.rfind("notify", 0) == 0)
            out.push_back(e);
    return out;
}

// Builds the entries expected when six managers are told of one command, in list order: for "21/0"
// they run from "notify 0 21/0" to "notify 5 21/0".
Log notifyAll(const std::string& run)
{
    Log out;
    for (int place = 0; place < 6; ++place)
        out.push_back("notify " + std::to_string(place) + " " + run);
    return out;
}

// The dispatcher with logging cases, so a test sees which case, tool or window call a command
// leads to, and nothing else happens.
class Dispatcher : public ::testing::Test, public DispatchFixture
{
protected:
    LoggingTool a{"a"};
    // The second argument makes this tool persistent. The tables below use the pair to tell apart
    // a command that ends only ordinary tools from one that ends both.
    LoggingTool p{"p", true};

    void SetUp() override { installLoggingCases(commands); }
};

// A scene whose notification list is six logging managers; the refresh
// cycle runs on them.
class AfterContract : public Dispatcher
{
protected:
    GlReadyScope ready;
    LoggingManager loggers[6];
    Array<SceneManager*> saved;

    void SetUp() override
    {
        Dispatcher::SetUp();
        // The scene's own managers are set aside here and put back in TearDown.
        saved = scene->managers;
        scene->managers.clear();
        for (int i = 0; i < 6; ++i) {
            // The place goes into each log entry, so the log shows the order in which the managers
            // were told.
            loggers[i].place = i;
            scene->managers.append(&loggers[i]);
        }
        // Set to zero last, so only refreshes caused by the test's own commands are counted.
        window.viewUpdates = 0;
    }
    // The loggers are members of this class and are destroyed before the base class that holds the
    // scene, so the scene must let go of their addresses first.
    void TearDown() override { scene->managers = saved; }
};

} // namespace

TEST_F(Dispatcher, HoldAndReleaseTables)
{
    struct Row {
        const char* name;
        int comID;
        // The numbers are the command phases: 0 menu, 1 press, 2 repeat while held, 3 release
        // after a hold, 4 plain key release.
        int phase;
        // "window" marks a command sent again through the window and "case" a case that ran. The
        // other entries name the tool that was called.
        Log log;
        const char* active; // the active tools afterwards
    };
    // Commands that are sent again show a window entry, then their case in phase 0, then "a
    // release -1,-1", because a menu command first ends a drag. Subdivide's hold release instead
    // runs the case of its opposite directly, 50 for 47, and stays in phase 3. A constraint passes
    // on the real pointer, 5,7.
    const Row rows[] = {
        {"Cube held opens Cube Options", ComID::Cube, 2, {"window 164/0", "case 164/0", "a release -1,-1"}, "a p"},
        {"Sphere held opens Sphere Options",
         ComID::Sphere,
         2,
         {"window 166/0", "case 166/0", "a release -1,-1"},
         "a p"},
        {"any other held key does nothing", ComID::Subdivide, 2, {}, "a p"},
        {"Subdivide's hold release takes the step back", ComID::Subdivide, 3, {"case 50/3"}, "a p"},
        {"Unsubdivide's hold release subdivides", ComID::Unsubdivide, 3, {"case 47/3"}, "a p"},
        {"Toggle Current Subdivision toggles back", ComID::ToggleCurrentSubdivision, 3, {"case 100/3"}, "a p"},
        {"Single View Layout runs again in phase 0",
         ComID::SingleViewLayout,
         3,
         {"window 92/0", "case 92/0", "a release -1,-1"},
         "a p"},
        {"Show Buttons Toggle runs again in phase 0",
         ComID::ShowButtonsToggle,
         3,
         {"window 132/0", "case 132/0", "a release -1,-1"},
         "a p"},
        {"Show Viewport Images Toggle runs again",
         ComID::ShowViewportImagesToggle,
         3,
         {"window 149/0", "case 149/0", "a release -1,-1"},
         "a p"},
        {"a constraint releases at the pointer", ComID::ConstrainToXAxis, 3, {"a release 5,7"}, "a p"},
        {"Constrain To Screen releases too", ComID::ConstrainToScreen, 3, {"a release 5,7"}, "a p"},
        {"Extrude's hold release ends the tools", ComID::Extrude, 3, {"a deactivate"}, "p"},
        {"Polygon Tool builds, then ends the tools", ComID::PolygonTool, 3, {"a return", "a deactivate"}, "p"},
        {"Move's hold release brings the default tool back",
         ComID::MoveManipulatorTool,
         3,
         {"a deactivate", "p deactivate"},
         "default"},
        {"any other hold release does nothing", ComID::ManipulatorEditModeToggle, 3, {}, "a p"},
        {"Extrude's key release goes to the tools", ComID::Extrude, 4, {"a key released", "p key released"}, "a p"},
        {"Split Loop's key release ends the tools", ComID::SplitLoop, 4, {"a deactivate"}, "p"},
        {"any other key release does nothing", ComID::Subdivide, 4, {}, "a p"},
        {"Menu runs the case", ComID::Subdivide, 0, {"case 47/0"}, "a p"},
        {"Press runs the case", ComID::Subdivide, 1, {"case 47/1"}, "a p"},
        {"an unknown phase runs the case", ComID::Subdivide, 9, {"case 47/9"}, "a p"},
        {"a binding has no hold release", ComID::PanView, 3, {}, "a p"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Some rows end tools, so each row starts again with both active.
        activate({&a, &p});
        eventLog().clear();
        // The result is true for each row, also where the phase makes the command do nothing.
        EXPECT_TRUE(commands.executeCommand(r.comID, "t", r.phase, 5, 7));
        EXPECT_EQ(eventLog(), r.log);
        EXPECT_EQ(activeNames(tools), r.active);
    }
}

TEST_F(Dispatcher, PhaseTableSideEffects)
{
    // a re-run keeps the text and the pointer
    commands.executeCommand(ComID::ShowButtonsToggle, "t", CommandPhase::HoldRelease, 5, 7);
    // Checked as a precondition, since the next lines read the first entry.
    ASSERT_EQ(window.commands.size(), 1u);
    EXPECT_EQ(window.commands[0].text, "t");
    EXPECT_EQ(window.commands[0].x, 5);
    EXPECT_EQ(window.commands[0].y, 7);

    // a held snapping key turns snapping off at its release
    for (int comID : {148, 184, 247}) {
        // Snapping starts switched on and the flag cleared, so that both changes can be seen for
        // each of the three keys.
        snappingMode = SnappingMode::Grid;
        commands.needsUpdateFlag = false;
        commands.executeCommand(comID, "", CommandPhase::HoldRelease, 0, 0);
        EXPECT_EQ(snappingMode, SnappingMode::None) << comID;
        EXPECT_TRUE(commands.needsUpdateFlag) << comID;
    }

    // Cleared first, so the flag can only have been set by the key release.
    commands.needsRedrawFlag = false;
    commands.executeCommand(ComID::Slide, "", CommandPhase::Release, 0, 0);
    EXPECT_TRUE(commands.needsRedrawFlag);
}

TEST_F(Dispatcher, StatusTextLastCommandRefusalsAndInterception)
{
    LoggingTool interceptor{"i"};
    // This tool takes command 37, Extrude, before its case can run.
    interceptor.interceptComID = 37;
    struct Row {
        const char* name;
        int comID;
        int phase;
        bool uvSpace;
        bool intercepting;
        // An empty string and nullptr differ here: the first expects one status text that is
        // empty, the second expects none.
        const char* status; // nullptr: no status text
        // Each row starts with lastComID at 7, so a 7 here means that the command left it alone.
        int lastComID;
        bool refused;
        Log log;
    };
    // Being refused and being remembered are separate matters. Bridge is refused but still shows
    // its name and becomes the last command, while Divide is refused and leaves both as they were.
    // Undo, Redo, No Function and Repeat run without being remembered, so Repeat can still reach
    // the command before them.
    std::vector<Row> rows = {
        {"Toggle Current Subdivision runs in UV space",
         100,
         0,
         true,
         false,
         "Toggle Current Subdivision",
         100,
         false,
         {"case 100/0"}},
        {"Bridge is refused in UV space", 231, 0, true, false, "Bridge", 231, true, {}},
        {"Divide is refused without a status text", 100117, 0, true, false, nullptr, 7, true, {}},
        {"Undo", 68, 0, false, false, nullptr, 7, false, {"case 68/0"}},
        {"Redo", 69, 0, false, false, nullptr, 7, false, {"case 69/0"}},
        {"No Function", 150, 0, false, false, nullptr, 7, false, {"case 150/0"}},
        {"Repeat", 181, 0, false, false, nullptr, 7, false, {"case 181/0"}},
        {"a test entry above 310", 311, 0, false, false, nullptr, 7, false, {"case 311/0"}},
        {"310 shows its empty name", 310, 0, false, false, "", 310, false, {"case 310/0"}},
        {"a negative comID", -3, 0, false, false, nullptr, 7, false, {}},
        {"a mouse binding", 9013, 1, false, false, nullptr, 7, false, {"case 9013/1"}},
        {"an unknown comID", 5000, 0, false, false, nullptr, 7, false, {}},
    };
    // The UV refusal and the interception come ahead of the phase handling, so all five phases
    // give the same result. An intercepted command keeps its status text and becomes the last one,
    // but no case runs.
    for (int phase = 0; phase <= 4; ++phase) {
        rows.push_back({"Subdivide in UV space", 47, phase, true, false, "Subdivide", 47, true, {}});
        rows.push_back({"Cube in UV space", 108, phase, true, false, "Cube", 108, true, {}});
        rows.push_back({"an intercepted Extrude", 37, phase, false, true, "Extrude", 37, false, {}});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " in phase " + std::to_string(r.phase));
        // Starts without tools, so that only the rows with interception have any.
        activate({});
        if (r.intercepting)
            activate({&interceptor, &a});
        // Set for each row, since the row before may have left the scene in UV space.
        scene->objectManager->space = r.uvSpace ? 1 : 0;
        commands.lastComID = 7;
        window.statusTexts.clear();
        window.popups.clear();
        window.commands.clear();
        eventLog().clear();

        commands.executeCommand(r.comID, "", r.phase, 0, 0);

        EXPECT_EQ(window.statusTexts, r.status ? Log{r.status} : Log{});
        EXPECT_EQ(commands.lastComID, r.lastComID);
        EXPECT_EQ(window.popups, r.refused ? Log{uvRefusal} : Log{});
        EXPECT_EQ(eventLog(), r.log);
        // No row may send a command on through the window. A held Cube, for example, must not open
        // its options when Cube itself is refused.
        EXPECT_TRUE(window.commands.empty());
    }
    scene->objectManager->space = 0;
}

TEST_F(AfterContract, EveryPathNotifiesEachManagerOnceInOrderAndRefreshesOnce)
{
    struct Row {
        const char* name;
        int comID;
        int phase;
    };
    // One row for each way a command comes in, with an unknown comID as well: it runs no case, yet
    // the managers are told and the views refreshed.
    const Row rows[] = {
        {"a menu entry", ComID::SelectAll, CommandPhase::Menu},
        {"a button click", ComID::ShowButtonsToggle, CommandPhase::Press},
        {"a button released after a drag", ComID::MoveManipulatorTool, CommandPhase::HoldRelease},
        {"a key release", ComID::Extrude, CommandPhase::Release},
        {"a mouse chord", ComID::PanView, CommandPhase::Press},
        {"an unknown comID", 5000, CommandPhase::Menu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        eventLog().clear();
        window.viewUpdates = 0;
        // runCommand and not executeCommand, because the notifications and the refresh are what it
        // adds around the dispatch.
        commands.runCommand(r.comID, "", r.phase, 0, 0);
        EXPECT_EQ(notifications(), notifyAll(std::to_string(r.comID) + "/" + std::to_string(r.phase)));
        // One refresh for the whole command, not one for each of the six managers.
        EXPECT_EQ(window.viewUpdates, 1);
    }
}

TEST_F(AfterContract, AnInnerCommandIsNotifiedOnItsOwnAndBecomesLastComID)
{
    // Puts in place of ExpandSelection, 20, a case that sends WalkthroughModeToggle, 21, through
    // the window. It captures nothing and reaches the window through the manager it is given.
    commands.cases.install(ComID::ExpandSelection, [](SceneCommandManager& c, const CommandCall&) {
        c.sceneRecord->applicationManager->appWindow->executeCommand(ComID::WalkthroughModeToggle, "",
                                                                     CommandPhase::Menu, 0, 0);
    });
    commands.runCommand(ComID::ExpandSelection, "", CommandPhase::Menu, 0, 0);

    // The inner command runs to its end, notifications included, before the outer one is
    // announced. Command 20 has no case entry because the case installed above does not log.
    Log expected = {"window 21/0", "case 21/0"};
    for (const std::string& e : notifyAll("21/0"))
        expected.push_back(e);
    for (const std::string& e : notifyAll("20/0"))
        expected.push_back(e);
    EXPECT_EQ(eventLog(), expected);
    // The outer command was recorded first and the inner one replaced it.
    EXPECT_EQ(commands.lastComID, 21);
    // One refresh for the inner command and one for the outer.
    EXPECT_EQ(window.viewUpdates, 2);

    // a held Cube key leaves the options command as the last one
    commands.runCommand(ComID::Cube, "", CommandPhase::Repeat, 0, 0);
    // Holding Cube sends Cube Options, 164, as an inner command, so the same rule applies.
    EXPECT_EQ(commands.lastComID, 164);
}

TEST(CommandRepeat, RunsTheLastCommandAndNothingAtFirst)
{
    DispatchFixture f;
    // 150 is No Function, so a Repeat before any other command has something harmless to send.
    EXPECT_EQ(f.commands.lastComID, 150);
    f.commands.runCommand(ComID::Repeat, "", CommandPhase::Menu, 0, 0);
    ASSERT_EQ(f.window.commands.size(), 1u);
    EXPECT_EQ(f.window.commands[0].comID, 150);
    EXPECT_EQ(f.commands.lastComID, 150);

    f.commands.cases.install(ComID::Subdivide, loggingCase);
    f.commands.runCommand(ComID::Subdivide, "", CommandPhase::Menu, 0, 0);
    // Undo does not become the last command, so 47 must still be the one to repeat.
    f.commands.runCommand(ComID::Undo, "", CommandPhase::Menu, 0, 0);
    eventLog().clear();
    f.commands.runCommand(ComID::Repeat, "", CommandPhase::Menu, 0, 0);
    // Repeat sends the command through the window as a new menu command, and its case then runs as
    // usual.
    EXPECT_EQ(eventLog(), (Log{"window 47/0", "case 47/0"}));
    EXPECT_EQ(f.commands.lastComID, 47);
}

namespace {

// The shape must have at least one face, since the first is read without a check.
Array<Face*> firstFace(Shape& shape)
{
    Array<Face*> list;
    list.append(shape.faces[0]);
    return list;
}

// A selection record that logs its undo and redo.
class LoggingRecord : public UndoCommand
{
public:
    // The record changes nothing; its log entries show whether a stack reached it, and when.
    bool commit() override { return true; }
    bool undo() override
    {
        logEvent("record undo");
        return true;
    }
    bool redo() override
    {
        logEvent("record redo");
        return true;
    }
};

} // namespace

TEST(GroupedEdit, SeveralShapesUndoAndRedoAsOneStepAndMarkTheTitleOnce)
{
    DispatchFixture f;
    ShapePtr cubes[2] = {makeCube(), makeCube(2.0f)};
    std::vector<MeshSnapshot> before, after;

    // one grouped edit of both shapes
    f.commands.openModelGroup();
    for (ShapePtr& cube : cubes) {
        before.emplace_back(*cube);
        // The record is made before the faces go, while the shape is still as Undo must restore
        // it, and is pushed only after the edit.
        auto* record = new URChangeGeometry(cube.get(), true);
        cube->deleteFaces(firstFace(*cube));
        f.commands.pushModelRecord(record);
        after.emplace_back(*cube);
    }
    // While the group is open the title stays as it is. It is marked once when the group closes,
    // not for each record.
    EXPECT_TRUE(f.window.titles.empty());
    f.commands.closeModelGroup();
    // Two records pushed inside the group count as one step.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_EQ(f.commands.modelUndoStack.changeCount, 1);
    EXPECT_EQ(f.window.titles, (Log{"Zarn - *"}));

    // a second record while the mark is shown leaves the title alone
    auto* record = new URChangeGeometry(cubes[0].get(), true);
    cubes[0]->deleteFaces(firstFace(*cubes[0]));
    f.commands.pushModelRecord(record);
    EXPECT_EQ(f.window.titles.size(), 1u);
    // Pushed outside a group, this record is a step of its own.
    ASSERT_EQ(f.commands.modelUndoStack.undoList.count, 2);

    f.commands.runCommand(ComID::Undo, "", CommandPhase::Menu, 0, 0);
    // The first Undo takes back the separate edit only, so this cube is as the group left it, one
    // face short.
    EXPECT_TRUE(after[0].matches(*cubes[0]));
    f.commands.runCommand(ComID::Undo, "", CommandPhase::Menu, 0, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(before[i].matches(*cubes[i])) << i;
    // Both steps are undone, so the count is back where it began.
    EXPECT_EQ(f.commands.modelUndoStack.changeCount, 0);

    f.commands.runCommand(ComID::Redo, "", CommandPhase::Menu, 0, 0);
    // One Redo brings back both shapes of the group, while the separate edit stays undone.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(after[i].matches(*cubes[i])) << i;
    EXPECT_EQ(f.commands.modelUndoStack.changeCount, 1);
}

TEST(GroupedEdit, UndoAndRedoAreOfferedToTheActiveToolsFirst)
{
    DispatchFixture f;
    LoggingTool first{"first"}, taker{"taker"}, last{"last"};
    // The middle tool takes both Undo and Redo, so the tool after it must not be asked.
    taker.consumesUndo = true;
    f.activate({&first, &taker, &last});
    f.commands.pushModelRecord(new LoggingRecord);
    f.commands.modelUndoStack.undo();
    // The first record has been undone, so the undo list holds just this one.
    f.commands.pushModelRecord(new LoggingRecord);
    // The undo above logged an entry of its own, which is not part of the check.
    eventLog().clear();

    f.commands.runCommand(ComID::Undo, "", CommandPhase::Menu, 0, 0);
    f.commands.runCommand(ComID::Redo, "", CommandPhase::Menu, 0, 0);
    // a menu command first ends a drag in progress
    EXPECT_EQ(eventLog(), (Log{"first undo", "taker undo", "first release -1,-1", "first redo", "taker redo",
                               "first release -1,-1"}));
    // The stack was not touched, because a tool had taken both commands.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);

    // without a taker the model stack undoes; selection records stay apart
    f.activate({&first});
    f.commands.selectionUndoStack.push(new LoggingRecord);
    eventLog().clear();
    f.commands.runCommand(ComID::Undo, "", CommandPhase::Menu, 0, 0);
    f.commands.runCommand(ComID::UndoSelection, "", CommandPhase::Menu, 0, 0);
    f.commands.runCommand(ComID::RedoSelection, "", CommandPhase::Menu, 0, 0);
    // Undo is offered to the tool before the stack is used. The selection commands go straight to
    // their record, with no "first undo" ahead of it, and each command still ends a drag.
    EXPECT_EQ(eventLog(), (Log{"first undo", "record undo", "first release -1,-1", "record undo", "first release -1,-1",
                               "record redo", "first release -1,-1"}));
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);
    // The selection record was undone and redone, so it is back on its own list.
    EXPECT_EQ(f.commands.selectionUndoStack.undoList.count, 1);
}

TEST(RecreateUVs, BringsUpTheUVViewsUnlessOneIsShown)
{
    for (int comID : {248, 276, 277, 278}) {
        SCOPED_TRACE(comID);
        DispatchFixture f;
        SceneDisplayManager& display = *f.scene->displayManager;
        // Remembered because the new layout has to keep the user's view in its first viewport.
        ViewCamera* old = display.currentLayout->activeViewport->camera;
        f.commands.runCommand(comID, "", CommandPhase::Menu, 0, 0);
        ASSERT_EQ(display.currentLayoutIndex, 4);
        const ViewportLayout& layout = *display.currentLayout;
        // Holds before the three viewports are read by index.
        ASSERT_EQ(layout.viewports.count, 3);
        EXPECT_EQ(layout.viewports[0]->camera, old);
        EXPECT_EQ(layout.viewports[1]->camera, display.uv2DCamera);
        EXPECT_EQ(layout.viewports[2]->camera, display.uv3DCamera);
        EXPECT_GT(layout.viewports[1]->width, 0); // laid out for the view
    }

    DispatchFixture f;
    SceneDisplayManager& display = *f.scene->displayManager;
    display.setViewportLayout(2, true); // shows the UV 2D camera
    f.commands.runCommand(ComID::RecreateUVsPerFace, "", CommandPhase::Menu, 0, 0);
    // Layout 2 already shows a UV camera, so the command must not switch to layout 4.
    EXPECT_EQ(display.currentLayoutIndex, 2);
}

namespace {

// An option dialog that logs the groups it is built from.
class LoggingDialog : public GroupDialog
{
public:
    // Leaves only the comID of the group in the log, enough to tell which options were asked for.
    void buildFromGroup(PrefGroup* group) override { logEvent("dialog " + std::to_string(group->comID)); }
};

} // namespace

TEST(ToolSwitching, TheNewToolAloneWithTheFirstPersistentOneAsDefault)
{
    DispatchFixture f;
    // p and q are both persistent, so the test can tell which of them becomes the default tool.
    LoggingTool a{"a"}, p{"p", true}, q{"q", true}, next{"next"};

    // a tool that refuses to start changes nothing and keeps no record
    next.starts = false;
    f.activate({&a, &p, &q});
    f.tools.needsRedrawFlag = false;
    eventLog().clear();
    EXPECT_FALSE(f.commands.switchToTool(&next, new LoggingRecord));
    // The new tool is tried first. When it refuses, none of the old tools has been deactivated.
    EXPECT_EQ(eventLog(), (Log{"next activate"}));
    EXPECT_EQ(activeNames(f.tools), "a p q");
    // A refused switch still asks for a redraw.
    EXPECT_TRUE(f.tools.needsRedrawFlag);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 0);

    next.starts = true;
    eventLog().clear();
    EXPECT_TRUE(f.commands.switchToTool(&next, new LoggingRecord));
    // The old tools are ended only once the new one has started.
    EXPECT_EQ(eventLog(), (Log{"next activate", "a deactivate", "p deactivate", "q deactivate"}));
    EXPECT_EQ(activeNames(f.tools), "next");
    // p stands before q in the active list, so p is the one that is kept.
    EXPECT_EQ(f.tools.defaultTool, &p);
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    EXPECT_EQ(f.window.titles, (Log{"Zarn - *"}));

    // activating last: the old tools go first, the answer does not count
    f.activate({&q, &a});
    next.starts = false;
    eventLog().clear();
    f.commands.switchToToolActivatingLast(&next);
    // The order is the reverse of switchToTool, so by the time the new tool refuses, the old ones
    // are gone and it stays the active one all the same.
    EXPECT_EQ(eventLog(), (Log{"q deactivate", "a deactivate", "next activate"}));
    EXPECT_EQ(activeNames(f.tools), "next");
    EXPECT_EQ(f.tools.defaultTool, &q);
    // This way of switching takes no record, so the count is still the one from before.
    EXPECT_EQ(f.commands.modelUndoStack.undoList.count, 1);
    // The default tool points at q, a local that is destroyed before the fixture, so the scene
    // gets its own tool back.
    f.tools.defaultTool = f.tools.moveManipulator;
}

TEST(ToolSwitching, OptionsGoToTheToolDialogOnlyWhileItIsOpen)
{
    // The dialog and the window set are declared before the fixture, so they outlive the scene
    // that is given their addresses.
    LoggingDialog dialog;
    EditorWindowSet windows;
    DispatchFixture f;
    windows.toolProperties = &dialog;
    f.scene->applicationManager->registerWindows(&windows);

    f.commands.showOptionsInToolDialog(140);
    // The dialog is registered but not open, so it must not be built.
    EXPECT_EQ(eventLog(), Log{});
    dialog.open();
    f.commands.showOptionsInToolDialog(140);
    EXPECT_EQ(eventLog(), (Log{"dialog 140"}));
    // Takes the local window set out of the application manager again before the test ends.
    f.scene->applicationManager->editorWindows = nullptr;
}

TEST(CommandCases, RangesOfTheTable)
{
    CommandCaseTable table;
    // The first seven values lie inside the ranges of the table and the other six just outside
    // them. Installing one of those must be ignored without harm.
    for (int comID : {0, 312, 9001, 9014, 100008, 100118, 200000, -1, 313, 9000, 100007, 100119, 300000})
        table.install(comID, loggingCase);
    // one case serves the whole custom-primitives menu
    for (int comID : {0, 312, 9001, 9014, 100008, 100118, 200000, 254321, 299999})
        EXPECT_EQ(table.find(comID), loggingCase) << comID;
    for (int comID : {-1, 1, 313, 9000, 9015, 100007, 100119, 199999, 300000})
        EXPECT_EQ(table.find(comID), nullptr) << comID;
}
