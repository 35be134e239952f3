// The topology brush's build on given strokes: junctions where strokes
// cross, edges between them, faces from the small cycles, the closing edge
// of a nearly closed stroke, direct pairs, the automatic tolerance, and the
// strokes left exactly as drawn with every other pool vertex given back.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/TopologyBrush.h"
#include "shapes/Shape.h"

namespace {

struct P {
    float x, y;
};

// A stroke in the z = 0 plane through the corners, each side cut into
// `steps` pieces.
Array<Vertex*> stroke(std::vector<P> corners, int steps)
{
    Array<Vertex*> out;
    for (size_t k = 0; k < corners.size(); ++k) {
        const int from = k == 0 ? steps : 1;
        for (int i = from; i <= steps; ++i) {
            const P a = corners[k == 0 ? 0 : k - 1];
            const P b = corners[k];
            const float t = float(i) / float(steps);
            out.append(new (ObjectPool<Vertex>::allocate()) Vertex(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f));
        }
    }
    return out;
}

Array<Vertex*> line(P a, P b, int steps = 10) { return stroke({a, b}, steps); }

int32_t freeVertices() { return ObjectPool<Vertex>::shared.freeList.count; }

// A brush holding the strokes, with the options of each case; checks that
// the build leaves the strokes as drawn and gives back what it took.
struct Build {
    TopologyBrush brush;
    ToolOptions saved = toolOptions;
    Array<Array<Vertex*>> drawn;
    Shape* shape = nullptr;

    Build(std::vector<Array<Vertex*>> strokes, int maxFaceSize = 3, float tolerance = 0.01f)
    {
        // enough free vertices that no new pool block changes the count
        std::vector<Vertex*> warm(5000);
        for (Vertex*& v : warm)
            v = ObjectPool<Vertex>::allocate();
        for (Vertex* v : warm)
            ObjectPool<Vertex>::release(v);
        toolOptions.topologyMaxFaceSize = maxFaceSize;
        toolOptions.topologyMergeTolerance = tolerance;
        toolOptions.topologyAutoTolerance = false;
        toolOptions.topologyOffset = 0.0f;
        for (const Array<Vertex*>& s : strokes)
            brush.strokes.append(s);
        drawn = brush.strokes;
    }
    ~Build() { toolOptions = saved; }

    void run()
    {
        const int32_t before = freeVertices();
        shape = brush.buildShape();
        ASSERT_EQ(brush.strokes.count, drawn.count);
        for (int32_t s = 0; s < drawn.count; ++s) {
            ASSERT_EQ(brush.strokes[s].count, drawn[s].count) << s;
            for (int32_t i = 0; i < drawn[s].count; ++i)
                EXPECT_EQ(brush.strokes[s][i], drawn[s][i]);
        }
        // the junctions are the only vertices still taken
        EXPECT_EQ(before - freeVertices(), shape->vertices.count);
    }

    bool hasVertexAt(float x, float y) const
    {
        for (int32_t i = 0; i < shape->vertices.count; ++i) {
            const Vertex& v = *shape->vertices[i];
            if (std::fabs(v.x - x) < 1e-4f && std::fabs(v.y - y) < 1e-4f)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(TopologyBuild, CrossingStrokesGiveJunctionsEdgesAndFaces)
{
    {
        Build b({line({-1, 0}, {1, 0}), line({0, -1}, {0, 1})});
        b.run();
        EXPECT_EQ(b.shape->vertices.count, 1);
        EXPECT_EQ(b.shape->edges.count, 0);
        EXPECT_TRUE(b.hasVertexAt(0, 0));
        b.shape->release();
    }
    for (int maxFaceSize : {3, 4}) {
        std::vector<Array<Vertex*>> grid;
        for (float c : {-1.0f, 0.0f, 1.0f}) {
            grid.push_back(line({-1.5f, c}, {1.5f, c}, 15));
            grid.push_back(line({c, -1.5f}, {c, 1.5f}, 15));
        }
        Build b(grid, maxFaceSize);
        b.run();
        EXPECT_EQ(b.shape->vertices.count, 9);
        EXPECT_EQ(b.shape->edges.count, 12);
        EXPECT_EQ(b.shape->faces.count, maxFaceSize == 4 ? 4 : 0) << maxFaceSize;
        for (int32_t i = 0; i < b.shape->faces.count; ++i)
            EXPECT_EQ(b.shape->faces[i]->corners.count, 4);
        b.shape->release();
    }
}

// A square ring open on its right side, crossed by a horizontal and a
// vertical line: five junctions; the ring's last junction joins its first
// only when its two ends lie closer than 3 t.
TEST(TopologyBuild, NearlyClosedStrokeGetsItsClosingEdge)
{
    const float t = 0.01f;
    struct Case {
        float gap;
        int edges;
    };
    for (const Case c : {Case{2.0f * t, 8}, Case{5.0f * t, 7}}) {
        Build b({stroke({{1, 0.5f}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 0.5f - c.gap}}, 8), line({-2, 0}, {2, 0}),
                 line({0, -2}, {0, 2})},
                3, t);
        b.run();
        EXPECT_EQ(b.shape->vertices.count, 5) << c.gap;
        EXPECT_EQ(b.shape->edges.count, c.edges) << c.gap;
        b.shape->release();
    }
}

TEST(TopologyBuild, PointsWithinToleranceAndRepeatedCrossingsShareOneJunction)
{
    // a stroke ending within t of a point of another: that point, no new one
    {
        Build b({line({0, 0}, {1, 0}), line({0.503f, 1}, {0.503f, 0.004f})});
        b.run();
        ASSERT_EQ(b.shape->vertices.count, 1);
        EXPECT_TRUE(b.hasVertexAt(0.5f, 0.0f));
        b.shape->release();
    }
    // a line crossing a closed ring twice with nothing between: one junction
    {
        Array<Vertex*> ring = stroke({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}}, 8);
        ring[ring.count - 1]->release();
        ring[ring.count - 1] = ring[0];
        Build b({line({-2, 0.05f}, {2, 0.05f}, 12), ring});
        b.run();
        EXPECT_EQ(b.shape->vertices.count, 1);
        EXPECT_EQ(b.shape->edges.count, 0);
        b.shape->release();
    }
}

TEST(TopologyBuild, AutoToleranceIsComputedFromTheStrokesAndStored)
{
    Build b({line({-1, 0}, {1, 0}), line({0, -1}, {0, 1})}, 3, 0.01f);
    toolOptions.topologyAutoTolerance = true;
    b.run();
    // the union of the boxes grown by the old t, over (0.25 x 2 strokes + 300)
    const float side = 2.0f + 2.0f * 0.01f;
    const float expected = std::sqrt(side * side + side * side + 0.02f * 0.02f) / 300.5f;
    EXPECT_NEAR(toolOptions.topologyMergeTolerance, expected, 1e-6f);
    EXPECT_EQ(b.shape->vertices.count, 1);
    b.shape->release();
}

TEST(TopologyBuild, ShortStrokesAreDroppedAndDeleteRemovesTheCurrentStroke)
{
    TopologyBrush brush;
    brush.strokes.append(line({0, 0}, {1, 0}, 1));
    brush.strokes.append(Array<Vertex*>());
    brush.strokes.append(line({0, 0}, {0, 1}, 1));
    brush.currentStroke = 0;
    const int32_t before = freeVertices();
    // deleting the first stroke leaves the new first one current
    brush.deleteKey();
    EXPECT_EQ(freeVertices() - before, 2);
    ASSERT_EQ(brush.strokes.count, 2);
    EXPECT_EQ(brush.currentStroke, 0);
    brush.currentStroke = 1;
    brush.deleteKey();
    EXPECT_EQ(brush.currentStroke, 0);
    ASSERT_EQ(brush.strokes.count, 1);
    // the empty stroke goes at the build
    Shape* shape = brush.buildShape();
    EXPECT_EQ(brush.strokes.count, 0);
    shape->release();
    brush.deleteKey();
    EXPECT_EQ(brush.currentStroke, -1);
}
