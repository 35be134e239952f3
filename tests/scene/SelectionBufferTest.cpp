// The SelectionBuffer's reading side on hand-filled pictures and ranges:
// decoding, the spiral of pickNear, the preference square, the rectangle
// scan and the bounds of every read.

#include <gtest/gtest.h>

#include <cstring>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/selection/SelectionBuffer.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// A buffer mapped 1:1 onto a 1024 x 512 viewport at the window origin, all
// black, with the ranges given.
class HandFilledBuffer : public ::testing::Test
{
protected:
    SelectionBuffer buffer;
    CountedShape cube, empty, grid;

    // At scale 1 with the viewport at the origin, window and buffer coordinates are equal, so
    // tests can pass the same numbers to put and near. The stride counts pixels, not bytes; put
    // multiplies by 4 itself. Zeroed pixels read as id 0, which means nothing was drawn there.
    HandFilledBuffer()
    {
        buildCube(cube);
        buildGrid(grid, 2, 1);
        buffer.viewX0 = 0;
        buffer.viewY0 = 0;
        buffer.viewX1 = buffer.width;
        buffer.viewY1 = buffer.height;
        buffer.scaleX = buffer.scaleY = 1.0f;
        buffer.stride = buffer.width;
        buffer.rows = buffer.height;
        std::memset(buffer.idPixels, 0, SelectionBuffer::pixelBytes);
    }

    // An entry covers the ids from the previous entry's end up to, but not including, its own
    // endId, so entries must come in ascending order. The leading {nullptr, 1} used by the tests
    // reserves id 0 for the background.
    void ranges(std::initializer_list<std::pair<Shape*, int>> entries)
    {
        buffer.idRanges.clear();
        for (const auto& e : entries) {
            IdRange r;
            r.shape = e.first;
            r.endId = e.second;
            buffer.idRanges.append(r);
        }
    }

    // The ranges and bands of a code 3 render of the cube alone: vertices
    // 1..8, faces 9..14, edges 15..26.
    void multiRenderOfTheCube()
    {
        // The cube appears three times because its element index restarts with each kind: id 9
        // gives 9 - 9 = face 0 and id 15 gives 15 - 15 = edge 0. The first and last ids set below
        // tell which kind a band holds.
        ranges({{nullptr, 1}, {&cube, 9}, {&cube, 15}, {&cube, 27}});
        buffer.drawnCode = 3;
        buffer.firstVertexId = 1, buffer.lastVertexId = 8;
        buffer.firstFaceId = 9, buffer.lastFaceId = 14;
        buffer.firstEdgeId = 15, buffer.lastEdgeId = 26;
    }

    // Stores the id in the low three bytes, lowest byte first. The fourth byte is set to 0xff, so
    // decoding has to ignore it for the expected ids to come back.
    void put(int x, int y, uint32_t id)
    {
        uint8_t* p = buffer.idPixels + (x + y * buffer.stride) * 4;
        p[0] = uint8_t(id & 0xff);
        p[1] = uint8_t((id >> 8) & 0xff);
        p[2] = uint8_t((id >> 16) & 0xff);
        p[3] = 0xff;
    }

    // Returns start unchanged when the pick writes no element, which lets a test tell an untouched
    // output from one set to null. A prefer of -1 turns the preference square off.
    Geometry* near(int x, int y, int radius, int prefer = -1, Geometry* start = nullptr)
    {
        Geometry* element = start;
        Shape* shape = nullptr;
        buffer.pickNear(x, y, radius, element, shape, prefer);
        return element;
    }
};

} // namespace

TEST_F(HandFilledBuffer, DecodesIdentifiersByRangeAndCode)
{
    // faces: cube 1..6, the empty shape none, the grid 7..8
    ranges({{nullptr, 1}, {&cube, 7}, {&empty, 7}, {&grid, 9}});
    buffer.drawnCode = 2;
    struct Case {
        const char* name;
        int code;
        uint32_t id;
        Shape* shape;
        Geometry* element;
    };
    const Case cases[] = {
        {"id 0 is nothing", 2, 0, nullptr, nullptr},
        {"first face of the cube", 2, 1, &cube, cube.faces[0]},
        {"last face of the cube", 2, 6, &cube, cube.faces[5]},
        {"the empty shape's range never matches", 2, 7, &grid, grid.faces[0]},
        {"last face of the grid", 2, 8, &grid, grid.faces[1]},
        {"one past the last range", 2, 9, nullptr, nullptr},
        {"vertex code", 0, 3, &cube, cube.vertices[2]},
        {"edge code", 1, 8, &grid, grid.edges[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.drawnCode = c.code;
        // Both outputs start non-null, so the rows expecting nullptr prove that decodeId clears
        // them rather than leaving them as they were.
        Shape* shape = &cube;
        Geometry* element = &cube;
        buffer.decodeId(c.id, shape, element);
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(element, c.element);
    }
    // a shape that lost elements after the render gives no element
    ranges({{nullptr, 1}, {&grid, 20}});
    Shape* shape = nullptr;
    Geometry* element = &grid;
    // The code is still 1, from the last row of the table. Id 15 falls in the grid's range at
    // index 15 - 1 = 14, past the end of its edges, so the index must be checked against the
    // shape's current count.
    buffer.decodeId(15, shape, element);
    EXPECT_EQ(element, nullptr);
}

TEST_F(HandFilledBuffer, DecodesTheBandsOfAMultiRenderAndTheShapesOfAnObjectRender)
{
    multiRenderOfTheCube();
    const std::pair<uint32_t, Geometry*> cases[] = {
        {1, cube.vertices[0]}, {8, cube.vertices[7]}, {9, cube.faces[0]}, {14, cube.faces[5]},
        {15, cube.edges[0]},   {26, cube.edges[11]},  {27, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Shape* shape = nullptr;
        Geometry* element = nullptr;
        buffer.decodeId(c.first, shape, element);
        EXPECT_EQ(element, c.second);
    }

    // With code 4 a shape takes a single id, and the shape itself is the decoded element. Id 1 is
    // the cube, id 2 the grid, and id 3 lies past the last range.
    ranges({{nullptr, 1}, {&cube, 2}, {&grid, 3}});
    buffer.drawnCode = 4;
    Shape* shape = nullptr;
    Geometry* element = nullptr;
    buffer.decodeId(2, shape, element);
    EXPECT_EQ(shape, &grid);
    EXPECT_EQ(element, &grid);
    buffer.decodeId(3, shape, element);
    EXPECT_EQ(shape, nullptr);
}

TEST_F(HandFilledBuffer, TheSpiralRunsCounterClockwiseFromThePixelItself)
{
    ranges({{nullptr, 1}, {&cube, 9}});
    buffer.drawnCode = 0;
    // the first pixels of the spiral around (100, 100), in order
    const int order[][2] = {{0, 0},   {1, 0},  {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                            {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {2, 0}};
    const int n = int(sizeof(order) / sizeof(order[0]));
    // Stops one short of the end so that each round has at least one later pixel competing. If the
    // order were wrong, a pixel holding 2 would win and give vertex 1 instead of vertex 0.
    for (int i = 0; i + 1 < n; ++i) {
        SCOPED_TRACE(i);
        // Without this, the pixel that won the previous round would still hold id 1 and win again,
        // and the test would pass whatever the order.
        std::memset(buffer.idPixels, 0, SelectionBuffer::pixelBytes);
        // this pixel and every later one are drawn: the earliest wins
        for (int j = i; j < n; ++j)
            put(100 + order[j][0], 100 + order[j][1], uint32_t(j == i ? 1 : 2));
        EXPECT_EQ(near(100, 100, 2), cube.vertices[0]);
    }
}

TEST_F(HandFilledBuffer, TheSpiralOfRadiusRVisitsFourRSquaredMinusTwoRPlusOnePixels)
{
    ranges({{nullptr, 1}, {&cube, 9}});
    buffer.drawnCode = 0;
    // the last pixel of the spiral of radius r, and the first one after it
    struct Case {
        int radius;
        int lastDx, lastDy, nextDx, nextDy;
    };
    // For radius 5 the spiral fills the 9 x 9 square around the start, 81 pixels, then climbs the
    // 10 pixels of column +5 from row -4 to row +5, making 91. It ends at (5, 5), and (4, 5) is
    // the first pixel of the next radius.
    const Case cases[] = {{5, 5, 5, 4, 5}, {30, 30, 30, 29, 30}}; // 91 and 3,541 pixels
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        std::memset(buffer.idPixels, 0, SelectionBuffer::pixelBytes);
        put(200 + c.lastDx, 200 + c.lastDy, 1);
        EXPECT_EQ(near(200, 200, c.radius), cube.vertices[0]);
        std::memset(buffer.idPixels, 0, SelectionBuffer::pixelBytes);
        put(200 + c.nextDx, 200 + c.nextDy, 1);
        EXPECT_EQ(near(200, 200, c.radius), nullptr);
        // One more step of radius finds the same pixel, so the miss above comes from the radius
        // and not from an undrawn or undecodable pixel.
        EXPECT_EQ(near(200, 200, c.radius + 1), cube.vertices[0]);
    }
    EXPECT_EQ(near(200, 200, 0), nullptr);
}

TEST_F(HandFilledBuffer, AVertexInThePreferenceSquareBeatsAnEdgeAndAnEdgeBeatsAFace)
{
    multiRenderOfTheCube();
    put(300, 300, 10); // a face under the pointer
    put(303, 301, 16); // an edge within 5
    EXPECT_EQ(near(300, 300, 30, 5), cube.edges[1]);
    // Without the square, the first drawn pixel of the spiral wins, which is the face at the
    // centre: id 10 is face 10 - 9 = 1.
    EXPECT_EQ(near(300, 300, 30, -1), cube.faces[1]);
    put(296, 302, 3); // a vertex within 5
    EXPECT_EQ(near(300, 300, 30, 5), cube.vertices[2]);
    // Even an edge at distance zero loses to the vertex at offset (-4, 2), because within the
    // square the kind counts before the distance.
    put(300, 300, 17); // an edge under the pointer
    EXPECT_EQ(near(300, 300, 30, 5), cube.vertices[2]);
}

TEST_F(HandFilledBuffer, PicksOutsideTheViewportOrTheCopyLeaveTheOutputsAlone)
{
    ranges({{nullptr, 1}, {&cube, 9}});
    buffer.drawnCode = 0;
    // The viewport now starts at (100, 50), so window point (100, 51) reads buffer pixel (0, 1).
    // Its right and bottom limits, 1124 and 562, are already outside.
    buffer.viewX0 = 100, buffer.viewY0 = 50;
    buffer.viewX1 = 100 + 1024, buffer.viewY1 = 50 + 512;
    // This patch lies within radius 30 of the points just left of and above the viewport, so a
    // search started there would find it if the start point were not rejected first.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            put(x, y, 1);
    put(0, 1, 2); // the first pixel of the second row

    const int outside[][2] = {{99, 50}, {100, 49}, {1124, 50}, {100, 562}};
    for (const auto& p : outside) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_EQ(near(p[0], p[1], 30, -1, &cube), &cube);
    }
    // a column just past the width does not wrap into the next row
    Geometry* element = &cube;
    Shape* shape = &cube;
    // Column 1024 of row 0 has the same offset as column 0 of row 1, which holds id 2. Reading it
    // would give vertex 1; the pick at (100, 51) below shows that this pixel is really there.
    buffer.pickAt(100 + 1024, 50, element, shape);
    EXPECT_EQ(element, &cube);
    buffer.pickAt(100, 51, element, shape);
    EXPECT_EQ(element, cube.vertices[1]);
}

TEST_F(HandFilledBuffer, TheRectangleScanDropsRepeatsAndNeverReadsTheLastRowOrColumn)
{
    ranges({{nullptr, 1}, {&cube, 9}});
    buffer.drawnCode = 0;
    put(10, 10, 1);
    put(11, 10, 1);
    put(12, 10, 2);
    put(13, 10, 1);
    for (int x = 0; x < buffer.width; ++x)
        put(x, buffer.height - 1, 5);
    for (int y = 0; y < buffer.height; ++y)
        put(buffer.width - 1, y, 6);

    Array<uint32_t> ids;
    // The right and bottom limits are exclusive, so this reads columns 10 to 14 of row 10: 1, 1,
    // 2, 1, 0. Only consecutive repeats are dropped, so 1 appears twice in the result, and the
    // background's 0 is kept.
    buffer.collectIdsInRect(10, 10, 15, 11, ids);
    ASSERT_EQ(ids.count, 4);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 1u);
    EXPECT_EQ(ids[3], 0u);

    ids.clear();
    // A rectangle far larger than the buffer is clipped; ids 5 and 6 exist only in the last row
    // and column, so finding either would show a read there.
    buffer.collectIdsInRect(0, 0, 5000, 5000, ids);
    for (int32_t i = 0; i < ids.count; ++i) {
        EXPECT_NE(ids[i], 5u);
        EXPECT_NE(ids[i], 6u);
    }

    // pickRegion pairs each decoded element with its shape
    Array<Geometry*> elements;
    Array<Shape*> shapes;
    // A leftover entry, to show that pickRegion empties the list before filling it. Of the ids 1,
    // 2, 1, 0 the zero decodes to nothing and is skipped, leaving three pairs with vertex 0 in it
    // twice.
    elements.append(&cube);
    buffer.pickRegion(10, 10, 15, 11, elements, shapes);
    ASSERT_EQ(elements.count, 3);
    EXPECT_EQ(elements[0], cube.vertices[0]);
    EXPECT_EQ(elements[1], cube.vertices[1]);
    EXPECT_EQ(shapes.count, 3);
    EXPECT_EQ(shapes[2], &cube);
}
