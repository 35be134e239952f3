// Each tool's draw operation reaches its own method of the installed tool or
// sculpt drawing, with the tool itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/Drawing.h"
#include "scene/tools/AddPointsTool.h"
#include "scene/tools/MergeTool.h"
#include "scene/tools/SplitTool.h"
#include "scene/tools/SurfaceTool.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/tools/TopologyBrush.h"
#include "sculpt/DisplacementTool.h"
#include "sculpt/SculptDrawing.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// Records each operation it receives, with the object it was for.
class RecordingDrawing : public ToolDrawing, public SculptDrawing
{
public:
    // The object is kept as a plain address, so tools of different types can share one list and be
    // compared by identity.
    struct Call {
        std::string name;
        const void* object;
    };
    std::vector<Call> calls;
    // The pointer position given with the latest displacement overlay.
    float x = 0.0f, y = 0.0f;

    void drawSurfaceTool(SurfaceTool& t) override { add("drawSurfaceTool", &t); }
    // AppendEdgesTool has no operation of its own here; its draw is expected to arrive as this
    // one.
    void drawAddPointsTool(const AddPointsTool& t) override { add("drawAddPointsTool", &t); }
    void drawAppendPolygonTool(AppendPolygonTool& t) override { add("drawAppendPolygonTool", &t); }
    void drawSplitTool(const SplitTool& t) override { add("drawSplitTool", &t); }
    void drawMergeTool(const MergeTool& t) override { add("drawMergeTool", &t); }
    void drawTopologyBrush(const TopologyBrush& t) override { add("drawTopologyBrush", &t); }
    void drawSnapTarget(const SceneToolManager& t) override { add("drawSnapTarget", &t); }
    void drawDisplacementOverlay(const DisplacementTool& t, float px, float py) override
    {
        add("drawDisplacementOverlay", &t);
        x = px;
        y = py;
    }

private:
    void add(const char* name, const void* object) { calls.push_back({name, object}); }
};

// One recorder is installed as both the tool drawing and the sculpt drawing, so a call that goes
// to the wrong one of the two still lands in the same list and is noticed.
struct ToolDrawingForwards : ::testing::Test {
    SelectionScene scene;
    RecordingDrawing recording;

    ToolDrawingForwards()
    {
        installToolDrawing(&recording);
        installSculptDrawing(&recording);
    }
    // The destructor body runs before the members are destroyed, so the recorder is replaced while
    // it still exists.
    ~ToolDrawingForwards() override { installDrawing(); }

    // Checks the single call and then empties the list, so the caller can go on to check that
    // later operations record nothing. The first check leaves this helper when it fails, so
    // calls[0] is not read from an empty list.
    void expectOneCall(const char* name, const void* object)
    {
        ASSERT_EQ(recording.calls.size(), 1u);
        EXPECT_EQ(recording.calls[0].name, name);
        EXPECT_EQ(recording.calls[0].object, object);
        recording.calls.clear();
    }
};

} // namespace

TEST_F(ToolDrawingForwards, EachToolDrawsThroughItsOwnOperation)
{
    // The tools that take an argument get null, and the three others are built without one: the
    // forwarding has to work with no scene behind it.
    SurfaceTool surface(nullptr);
    AppendPolygonTool polygon(nullptr);
    AppendEdgesTool edges(nullptr);
    SplitTool split;
    MergeTool merge;
    TopologyBrush brush;
    // Each of these tools derives from Tool alone, so a Tool* is the tool's
    // address.
    const struct {
        Tool* tool;
        const char* operation;
    } cases[] = {
        {&surface, "drawSurfaceTool"}, {&polygon, "drawAppendPolygonTool"}, {&edges, "drawAddPointsTool"},
        {&split, "drawSplitTool"},     {&merge, "drawMergeTool"},           {&brush, "drawTopologyBrush"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        c.tool->draw3D();
        expectOneCall(c.operation, c.tool);
        // The overlay and the step after drawing must stay silent for these tools; the list is
        // empty here because expectOneCall cleared it.
        c.tool->drawOverlay();
        c.tool->afterDraw();
        EXPECT_TRUE(recording.calls.empty());
    }
}

TEST_F(ToolDrawingForwards, DisplacementOverlayIsDrawnAtThePointer)
{
    DisplacementTool tool;
    // The tool is not told the position itself: it has to fetch it from the display manager and
    // pass it on as floats.
    scene.scene->displayManager->pointerX = 120;
    scene.scene->displayManager->pointerY = 45;
    tool.drawOverlay();
    expectOneCall("drawDisplacementOverlay", &tool);
    EXPECT_EQ(recording.x, 120.0f);
    EXPECT_EQ(recording.y, 45.0f);
    tool.draw3D();
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(ToolDrawingForwards, ToolManagerDrawsTheSnapTargetOnlyWhenSet)
{
    SceneToolManager& tools = *scene.scene->toolManager;
    // The active tools are put aside and the list emptied, so whatever is recorded comes from the
    // manager itself. They are put back at the end.
    const Array<Tool*> active = tools.activeTools;
    tools.activeTools.clear();
    tools.draw3D();
    EXPECT_TRUE(recording.calls.empty());
    // Mesh and element are set as a pair and cleared as a pair, so the manager is not left with
    // half a target.
    tools.snapTargetMesh = &scene.cubeA;
    tools.snapTargetElement = scene.cubeA.vertices[0];
    tools.draw3D();
    expectOneCall("drawSnapTarget", &tools);
    tools.snapTargetMesh = nullptr;
    tools.snapTargetElement = nullptr;
    tools.activeTools = active;
}
