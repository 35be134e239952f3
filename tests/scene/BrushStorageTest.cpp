// The sculpting brushes in the "Brush Editor" option group: item names and
// numbering, round trips, import, renumbered and hostile items.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/BrushStorage.h"
#include "scene/tools/BrushTool.h"
#include "shapes/FalloffCurve.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Checks how brushes become a flat list of named items in an option group and how they are read
// back. The tests fill a BrushTool or build a PrefGroup by hand, pass it through writeBrushGroup
// or readBrushGroup, and compare the other side. The later ones take the same data through
// SceneToolManager and preference files on disk. Order carries the meaning when reading: an item
// belongs to the brush item before it, and the number in its name does not decide that.
std::vector<std::string> namesOf(const PrefGroup& group)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < group.items.count; ++i)
        names.push_back(group.items[i]->name.text());
    return names;
}

// The heap object is meant to be handed to a BrushTool; no test deletes it itself. Fields not
// given here keep the defaults of BrushSettings, among them a curve of four control points.
BrushSettings* brushWith(const char* name, int operation, float strength)
{
    auto* brush = new BrushSettings();
    brush->name = String(name);
    brush->operation = operation;
    brush->strength = strength;
    return brush;
}

} // namespace

TEST(BrushStorage, ItemsAreNumberedFromOneCounter)
{
    BrushTool tool;
    tool.addBrush(brushWith("Clay", 1, 0.3f));
    tool.addBrush(brushWith("Pinch", 2, 0.7f));
    tool.brushes[0]->hasImage = true; // an image that holds no pixels
    PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
    writeBrushGroup(tool, group);

    // The eleven fields of a brush share one number and each curve point takes the next: 0 for
    // Clay, 1 to 4 for its points, 5 for Pinch, 6 to 9 for its points. "ImageFile 5" still belongs
    // to Clay: it is written after Clay's points, when the counter already stands at 5.
    const std::vector<std::string> expected = {
        "Brush 0",        "Operation 0",    "ScreenRadius 0", "WorldRadius 0", "RadiusType 0",  "Strength 0",
        "Focus 0",        "StrengthFlag 0", "RadiusFlag 0",   "FocusFlag 0",   "ShortcutKey 0", "CurvePoint 1",
        "CurvePoint 2",   "CurvePoint 3",   "CurvePoint 4",   "ActiveBrush",   "ImageFile 5",   "Brush 5",
        "Operation 5",    "ScreenRadius 5", "WorldRadius 5",  "RadiusType 5",  "Strength 5",    "Focus 5",
        "StrengthFlag 5", "RadiusFlag 5",   "FocusFlag 5",    "ShortcutKey 5", "CurvePoint 6",  "CurvePoint 7",
        "CurvePoint 8",   "CurvePoint 9"};
    EXPECT_EQ(namesOf(group), expected);
    EXPECT_STREQ(group.findItem("ImageFile 5")->text()->text(), "");
    EXPECT_STREQ(group.findItem("Brush 5")->text()->text(), "Pinch");

    // an empty tool gets a first brush to write
    BrushTool empty;
    // The group still holds the items of the two brushes, and "Brush 0" was Clay until this call.
    writeBrushGroup(empty, group);
    EXPECT_EQ(empty.brushes.count, 1);
    EXPECT_STREQ(group.findItem("Brush 0")->text()->text(), "New Brush");
}

TEST(BrushStorage, RoundTripKeepsEveryFieldAndAThreePointCurve)
{
    BrushTool tool;
    BrushSettings* first = brushWith("Flat", 4, 0.25f);
    BrushSettings* second = brushWith("Smudge", 3, 0.9f);
    second->worldRadius = 2.5f;
    second->screenRadius = 80.0f;
    second->radiusType = BrushRadiusType::World;
    second->focus = 0.4f;
    second->strengthFlag = true;
    second->focusFlag = true;
    second->shortcutKey = 83;
    // Three points instead of the default four, so a reader that kept the defaults or padded the
    // curve would be noticed.
    second->curve->controlPoints.clear();
    for (const Point3D& p : {Point3D(0, 1, 0), Point3D(0.5f, 0.5f, 0), Point3D(1, 0, 0)})
        second->curve->controlPoints.append(p);
    tool.addBrush(first);
    // Making a brush current also adds it when the tool does not hold it yet, so no addBrush is
    // needed for the second one.
    tool.setCurrentBrush(second);
    PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
    writeBrushGroup(tool, group);

    BrushTool back;
    readBrushGroup(group, back, true);
    ASSERT_EQ(back.brushes.count, 2);
    const BrushSettings& read = *back.brushes[1];
    // The active brush is the second one, so falling back to the first brush would not pass.
    EXPECT_EQ(back.current, &read);
    EXPECT_STREQ(read.name.text(), "Smudge");
    EXPECT_EQ(read.operation, 3);
    EXPECT_EQ(read.worldRadius, 2.5f);
    EXPECT_EQ(read.screenRadius, 80.0f);
    EXPECT_EQ(read.radiusType, BrushRadiusType::World);
    EXPECT_EQ(read.strength, 0.9f);
    EXPECT_EQ(read.focus, 0.4f);
    // Two flags are on and one is off, so a swap of radiusFlag with either of the others shows.
    EXPECT_TRUE(read.strengthFlag && read.focusFlag && !read.radiusFlag);
    EXPECT_EQ(read.shortcutKey, 83);
    ASSERT_EQ(read.curve->controlPoints.count, 3);
    EXPECT_EQ(read.curve->controlPoints[1].x, 0.5f);
    // the table is that of the three points with the last repeated: it runs
    // from 1 at the near end down to 0
    EXPECT_NEAR(read.curve->table[FalloffCurve::tableSize - 1], 1.0f, 1e-3);
    EXPECT_NEAR(read.curve->table[0], 0.0f, 2e-2);
    // The first brush still has its default four points: the shorter curve of the second one did
    // not spill over.
    EXPECT_EQ(back.brushes[0]->curve->controlPoints.count, 4);
    EXPECT_EQ(back.brushes[0]->operation, 4);
}

TEST(BrushStorage, ImportAppendsAndTakesTheActiveBrush)
{
    BrushTool saved;
    saved.setCurrentBrush(brushWith("Imported", 5, 0.1f));
    PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
    writeBrushGroup(saved, group);

    BrushTool tool;
    BrushSettings* own = brushWith("Own", 0, 0.5f);
    tool.setCurrentBrush(own);
    // Without replace the tool keeps its own brush in front and appends the imported one, whose
    // active mark then takes over from "Own".
    readBrushGroup(group, tool, false);
    ASSERT_EQ(tool.brushes.count, 2);
    EXPECT_EQ(tool.brushes[0], own);
    EXPECT_STREQ(tool.current->name.text(), "Imported");

    // an empty group read with replace leaves no brush
    PrefGroup none(String("Brush Editor"), ComID::BrushEditor);
    // Reading does not invent a brush for an empty group, whereas writing an empty tool does.
    readBrushGroup(none, tool, true);
    EXPECT_EQ(tool.brushes.count, 0);
    EXPECT_EQ(tool.current, nullptr);
}

TEST(BrushStorage, ReaderGoesByKeyWordAndSkipsWhatNoBrushCanTake)
{
    PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
    // There is no brush to take this value, and the item must not create one: the count below
    // stays at one.
    group.addItem(new PrefItem(int32_t(3), String("Operation 0"))); // before any brush
    group.addItem(new PrefItem(String("Hand"), String("Brush 41"), int32_t(PrefType::Text)));
    // The numbers 41 and 7 do not match, yet the value goes to "Hand", the last brush read.
    group.addItem(new PrefItem(int32_t(2), String("Operation 7")));
    // Operations outside the range are dropped, not clamped: after 6 and -1 the brush still has
    // the 2 from above.
    group.addItem(new PrefItem(int32_t(6), String("Operation 8"))); // no such operation
    group.addItem(new PrefItem(int32_t(-1), String("Operation 9")));
    group.addItem(new PrefItem(30.0f, String("ScreenRadius 1")));
    group.addItem(new PrefItem(int32_t(2), String("RadiusType 1"))); // no such type
    group.addItem(new PrefItem(int32_t(7), String("operation 2")));  // key words are case-sensitive
    // The key word is enough without a number, so this sets the strength to 0.2.
    group.addItem(new PrefItem(0.2f, String("Strength")));
    // The item type has to fit as well: this integer 1 is not converted, and the strength stays
    // 0.2.
    group.addItem(new PrefItem(int32_t(1), String("Strength 3"))); // not a float
    // A text cannot be a point and is skipped. The next item is then the first valid point and
    // replaces the default four, which leaves a curve of one.
    group.addItem(new PrefItem(String("x"), String("CurvePoint 5"), int32_t(PrefType::Text)));
    group.addItem(new PrefItem(Point3D(0, 0, 0), String("CurvePoint 99")));
    group.addItem(new PrefItem(String("/no/such/image.png"), String("ImageFile 4"), int32_t(PrefType::Text)));
    group.addItem(new PrefItem(int32_t(1), String("Unknown 4")));

    BrushTool tool;
    readBrushGroup(group, tool, true);
    ASSERT_EQ(tool.brushes.count, 1);
    const BrushSettings& brush = *tool.brushes[0];
    EXPECT_STREQ(brush.name.text(), "Hand");
    EXPECT_EQ(brush.operation, 2);
    EXPECT_EQ(brush.screenRadius, 30.0f);
    EXPECT_EQ(brush.radiusType, BrushRadiusType::Screen);
    EXPECT_EQ(brush.strength, 0.2f);
    EXPECT_FALSE(brush.hasImage);
    // one point: it stands for all four, a flat table
    ASSERT_EQ(brush.curve->controlPoints.count, 1);
    for (float v : brush.curve->table)
        EXPECT_EQ(v, 0.0f);
}

// Numbers from a file are held to the ranges of the brush where they are
// read, so that the editor, its thumbnails and the sculpt tool never meet
// one they cannot draw or count.
TEST(BrushStorage, ValuesAreHeldToTheirRanges)
{
    // The literal is rounded to the nearest float, 999999936, but input and expected value come
    // from the same variable, so exact comparison holds.
    const float big = 999999910.0f;
    const float limit = FalloffCurve::pointLimit;
    // Screen radius is held on both sides and focus to 0 through 1. World radius and strength have
    // only the lower bound 0 tested, so a huge world radius and a strength of 7 pass unchanged.
    const struct {
        const char* name;
        float value;
        // A pointer to member lets one loop check a different float field in each row.
        float BrushSettings::*field;
        float expected;
    } rows[] = {
        {"ScreenRadius", big, &BrushSettings::screenRadius, BrushSettings::maxScreenRadius},
        {"ScreenRadius", -3.0f, &BrushSettings::screenRadius, 0.0f},
        {"WorldRadius", -3.0f, &BrushSettings::worldRadius, 0.0f},
        {"WorldRadius", big, &BrushSettings::worldRadius, big},
        {"Strength", -0.5f, &BrushSettings::strength, 0.0f},
        {"Strength", 7.0f, &BrushSettings::strength, 7.0f},
        {"Focus", 1.5f, &BrushSettings::focus, 1.0f},
        {"Focus", -1.0f, &BrushSettings::focus, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.value));
        // A new group and tool for each row keep a value from an earlier row out of the result.
        PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
        group.addItem(new PrefItem(String("Wild"), String("Brush 0"), int32_t(PrefType::Text)));
        group.addItem(new PrefItem(row.value, String(row.name) + " 0"));
        BrushTool tool;
        readBrushGroup(group, tool, true);
        ASSERT_EQ(tool.brushes.count, 1);
        EXPECT_EQ(tool.brushes[0]->*row.field, row.expected);
    }

    // each coordinate of a curve point, the value of the fuzzing find first
    PrefGroup group(String("Brush Editor"), ComID::BrushEditor);
    group.addItem(new PrefItem(String("Wild"), String("Brush 0"), int32_t(PrefType::Text)));
    const Point3D read[4] = {{0.5f, big, 0.0f}, {-big, 0.25f, big}, {0.5f, -big, 0.0f}, {big, 1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i)
        group.addItem(new PrefItem(read[i], String("CurvePoint ") + std::to_string(i + 1).c_str()));
    BrushTool tool;
    readBrushGroup(group, tool, true);
    const Array<Point3D>& points = tool.brushes[0]->curve->controlPoints;
    ASSERT_EQ(points.count, 4);
    // The limit works on each coordinate alone: {-big, 0.25, big} becomes {-limit, 0.25, limit},
    // and numbers within the range stay exact.
    const Point3D held[4] = {{0.5f, limit, 0.0f}, {-limit, 0.25f, limit}, {0.5f, -limit, 0.0f}, {limit, 1.0f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, held[i].x) << i;
        EXPECT_EQ(points[i].y, held[i].y) << i;
        EXPECT_EQ(points[i].z, held[i].z) << i;
    }
    // Holding the points is not enough by itself; the curve computed from them must not overshoot
    // the limit either.
    for (float v : tool.brushes[0]->curve->table)
        EXPECT_LE(std::fabs(v), limit);
}

TEST(BrushStorage, ToolManagerStoresTheBrushesInTheBrushEditorGroup)
{
    SceneFixture f;
    SceneToolManager& tools = *f.scene->toolManager;
    tools.displacementTool->setCurrentBrush(brushWith("Kept", 1, 0.6f));
    tools.writeSettings();
    // Emptying the tool between writing and reading means that "Kept" can only come back from the
    // group.
    tools.displacementTool->deleteBrushes();
    tools.readSettings();
    ASSERT_EQ(tools.displacementTool->brushes.count, 1);
    EXPECT_STREQ(tools.displacementTool->currentBrush()->name.text(), "Kept");
    // One brush without an image takes 16 items: eleven fields, four curve points and the active
    // mark.
    EXPECT_EQ(f.scene->applicationManager->prefGroup(ComID::BrushEditor)->items.count, 16);
}

TEST(BrushStorage, BrushesSurviveARestartThroughThePreferenceFile)
{
    ScratchFolder folder;
    const String path((folder / "prefs.zrp").string().c_str());
    {
        // The first scene lives in its own block, so it is destroyed before the second one starts
        // and only the file links the two.
        SceneFixture f;
        SceneToolManager& tools = *f.scene->toolManager;
        BrushSettings* brush = brushWith("Saved", 2, 0.75f);
        brush->curve->controlPoints.clear();
        brush->curve->controlPoints.append(Point3D(0, 1, 0));
        brush->curve->controlPoints.append(Point3D(1, 0, 0));
        tools.displacementTool->setCurrentBrush(brush);
        // Has to come before the file is written: nothing else in this block moves the brush from
        // the tool into the option groups.
        f.scene->shutDown();
        ASSERT_TRUE(
            f.scene->applicationManager->writePreferenceFileReporting(f.scene->applicationManager->prefGroups, path));
    }
    FakeApplicationWindow window;
    Scene scene(&window);
    // Read before startUp, so that the groups are already filled when the scene starts.
    ASSERT_TRUE(scene.applicationManager->readPreferenceFile(path, Array<PrefGroup*>()));
    scene.startUp();
    const BrushTool& tool = *scene.toolManager->displacementTool;
    ASSERT_EQ(tool.brushes.count, 1);
    ASSERT_NE(tool.current, nullptr);
    EXPECT_STREQ(tool.current->name.text(), "Saved");
    EXPECT_EQ(tool.current->operation, 2);
    EXPECT_EQ(tool.current->strength, 0.75f);
    // The two-point curve comes back as it was, not filled up to the default four.
    ASSERT_EQ(tool.current->curve->controlPoints.count, 2);
    EXPECT_EQ(tool.current->curve->controlPoints[1].x, 1.0f);
}

TEST(BrushStorage, RemovedBrushIsForgottenAsCurrentAndPrevious)
{
    BrushTool tool;
    BrushSettings* a = brushWith("A", 0, 0.5f);
    BrushSettings* b = brushWith("B", 0, 0.5f);
    tool.setCurrentBrush(a);
    // Making b current moves a into previousBrush, which gives the removal below a pointer to
    // forget.
    tool.setCurrentBrush(b);
    ASSERT_EQ(tool.previousBrush, a);
    tool.removeBrush(a);
    EXPECT_EQ(tool.previousBrush, nullptr);
    EXPECT_EQ(tool.current, b);
    tool.removeBrush(b);
    ASSERT_EQ(tool.brushes.count, 0);
    // With no brush left, current is null until someone asks through currentBrush.
    EXPECT_EQ(tool.current, nullptr);
    // Asking an empty tool for its current brush creates one and adds it, which is why the count
    // at the end is 1.
    EXPECT_STREQ(tool.currentBrush()->name.text(), "New Brush");
    // a brush the tool does not hold is left alone
    BrushSettings outside;
    // This brush lives on the stack, so the tool must look it up in its own list before releasing
    // anything.
    tool.removeBrush(&outside);
    EXPECT_EQ(tool.brushes.count, 1);
}

// A brush file read on top of a group with more brushes than it lists gives
// exactly its own brushes; one without brushes changes nothing.
TEST(BrushStorage, LoadedFileReplacesTheGroupItems)
{
    ScratchFolder folder;
    SceneFixture f;
    SceneToolManager& tools = *f.scene->toolManager;
    BrushTool& tool = *tools.displacementTool;
    tool.setCurrentBrush(brushWith("One", 0, 0.5f));
    // The file is written from the group, not from the tool, so the brush has to be copied into
    // the group first.
    tools.writeBrushSettings();
    const String one((folder / "one.zrp").string().c_str());
    // Only the brush group is listed, which keeps other options out of the brush file.
    Array<PrefGroup*> group;
    group.append(f.scene->applicationManager->prefGroup(ComID::BrushEditor));
    ASSERT_TRUE(f.scene->applicationManager->writePreferenceFileReporting(group, one));
    tool.setCurrentBrush(brushWith("Two", 0, 0.5f));
    tool.setCurrentBrush(brushWith("Three", 0, 0.5f));
    // The group now holds three brushes while the file has one; items left over from "Two" and
    // "Three" would come back as extra brushes.
    tools.writeBrushSettings();

    // The fake window returns this path when loadBrushFile asks for a file, so it is set before
    // the call.
    f.window.openFileAnswer = one.text();
    ASSERT_TRUE(tools.loadBrushFile(true));
    ASSERT_EQ(tool.brushes.count, 1);
    EXPECT_STREQ(tool.brushes[0]->name.text(), "One");

    const String none((folder / "none.zrp").string().c_str());
    // The file has the outer element but no group in it, so loading reports failure with a single
    // message naming the file.
    writeWholeFile(none.text(), "<preffile>\n</preffile>\n");
    f.window.openFileAnswer = none.text();
    EXPECT_FALSE(tools.loadBrushFile(false));
    EXPECT_EQ(tool.brushes.count, 1);
    ASSERT_EQ(f.window.messages.size(), 1u);
    EXPECT_NE(f.window.messages[0].find("none.zrp"), std::string::npos);
    // The failed load leaves the 16 items of "One" in the group instead of an emptied one.
    EXPECT_EQ(f.scene->applicationManager->prefGroup(ComID::BrushEditor)->items.count, 16);
}
