// Level builds on meshes that are not closed manifold quads: faces with
// holes, edges with three or more faces, vertices where separate fans meet,
// faces glued back to back, and wire edges.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/shapes/EditSequences.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkTopology;

namespace {

constexpr unsigned kLevelTopology = zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices;

// The level vertices along a base contour, in contour order, each once.
std::vector<Point3D> contourOnLevel(Shape& shape, const Face& contour, int level)
{
    std::vector<Point3D> out;
    for (int c = 0; c < contour.corners.count; ++c) {
        const FaceCorner& corner = contour.corners.data[c];
        int count = 0;
        Edge** run = shape.subdivision.childEdges(corner.edge, level, count);
        const bool forward = corner.edge->start == corner.vertex;
        for (int j = 0; j < count; ++j) {
            const Edge* e = run[forward ? j : count - 1 - j];
            out.push_back(*(forward ? e->start : e->end));
        }
    }
    return out;
}

double signedArea(const std::vector<Point3D>& polygon)
{
    double sum = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point3D& p = polygon[i];
        const Point3D& q = polygon[(i + 1) % polygon.size()];
        sum += double(p.x) * q.y - double(q.x) * p.y;
    }
    return sum / 2.0;
}

// Whether p lies inside the polygon (xy plane) by more than `margin`.
bool strictlyInside(const std::vector<Point3D>& polygon, const Point3D& p, float margin)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point3D& a = polygon[i];
        const Point3D& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= margin)
            return false;
    }
    return inside;
}

// Positions of the level vertices on edges with one face, sorted.
std::vector<Point3D> borderVertices(const InnerShape& mesh)
{
    std::vector<Point3D> out;
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges.data[i];
        if (e->faces.count == 1) {
            out.push_back(*e->start);
            out.push_back(*e->end);
        }
    }
    auto less = [](const Point3D& a, const Point3D& b) {
        const float q = 1e-4f;
        if (std::fabs(a.x - b.x) > q)
            return a.x < b.x;
        if (std::fabs(a.y - b.y) > q)
            return a.y < b.y;
        return a.z < b.z - q;
    };
    std::sort(out.begin(), out.end(), less);
    out.erase(std::unique(out.begin(), out.end(),
                          [&less](const Point3D& a, const Point3D& b) { return !less(a, b) && !less(b, a); }),
              out.end());
    return out;
}

// The unit square (0, 0) - (1, 1) with its corner (1, 1) lifted to z = lift;
// with backToo a second face runs the other way through the same corners.
ShapePtr makeSquare(float lift, bool backToo)
{
    ShapePtr s = newShape();
    MeshBuilder b(*s);
    b.vertex(0, 0, 0);
    b.vertex(1, 0, 0);
    b.vertex(1, 1, lift);
    b.vertex(0, 1, 0);
    b.face({0, 1, 2, 3});
    if (backToo)
        b.face({0, 3, 2, 1});
    b.finish();
    return s;
}

// Every stencil weight of every level lies in [0, 1].
::testing::AssertionResult weightsInRange(const Shape& shape)
{
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        const InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            for (int k = 0; k < v->stencil.count; ++k)
                if (v->stencil.data[k].weight < 0.0f || v->stencil.data[k].weight > 1.0f)
                    return ::testing::AssertionFailure()
                           << "level " << L << ": vertex " << i << " weight " << v->stencil.data[k].weight;
        }
    }
    return ::testing::AssertionSuccess();
}

// The square [0, 3]^2 with the hole [1, 2]^2: either one face whose outer
// contour runs through the twelve lattice points of the border, or the eight
// unit quads around the hole. Vertices 0-11 are the outer ring
// counter-clockwise from (0, 0), 12-15 the hole corners.
ShapePtr makeSquareRing(bool asOneFace)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    const int ring[12][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2},
                             {3, 3}, {2, 3}, {1, 3}, {0, 3}, {0, 2}, {0, 1}};
    for (const auto& p : ring)
        b.vertex(float(p[0]), float(p[1]), 0.0f);
    const int hole[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (const auto& p : hole)
        b.vertex(float(p[0]), float(p[1]), 0.0f);
    if (asOneFace) {
        b.face({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{12, 15, 14, 13}});
    } else {
        b.face({0, 1, 12, 11});
        b.face({1, 2, 13, 12});
        b.face({2, 3, 4, 13});
        b.face({13, 4, 5, 14});
        b.face({14, 5, 6, 7});
        b.face({15, 14, 7, 8});
        b.face({10, 15, 8, 9});
        b.face({11, 12, 15, 10});
    }
    b.finish();
    return shape;
}

// The square [0, 4]^2 (z = 0), its border through the sixteen lattice points,
// with the square holes [x, x + 1] x [1.5, 2.5] for each x given, each hole
// from its lower left corner, running against the outer contour. The second face, with mirrored, mirrors the first
// across x = 0: its contours run the other way from other start corners, and its holes come in the other order.
ShapePtr makeSquaresWithHoles(const std::vector<float>& holeX, bool mirrored)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    std::map<std::pair<float, float>, int> made;
    auto at = [&](float x, float y) {
        const auto found = made.find({x, y});
        if (found != made.end())
            return found->second;
        b.vertex(x, y, 0.0f);
        return made[{x, y}] = shape->vertices.count - 1;
    };
    for (float s : {1.0f, -1.0f}) {
        if (s < 0.0f && !mirrored)
            break;
        std::vector<int> outer;
        for (int k = 0; k < 16; ++k) {
            const int side = k / 4;
            const float t = float(k % 4);
            const float p[4][2] = {{t, 0}, {4, t}, {4 - t, 4}, {0, 4 - t}};
            outer.push_back(at(s * p[side][0], p[side][1]));
        }
        std::vector<std::vector<int>> holes;
        for (float x : holeX) {
            const float l = s * x;
            const float r = s * (x + 1);
            holes.push_back({at(l, 1.5f), at(l, 2.5f), at(r, 2.5f), at(r, 1.5f)});
        }
        if (s < 0.0f) {
            std::reverse(outer.begin(), outer.end());
            std::rotate(outer.begin(), outer.begin() + 1, outer.end());
            for (std::vector<int>& hole : holes) {
                std::reverse(hole.begin(), hole.end());
                std::rotate(hole.begin(), hole.begin() + 2, hole.end());
            }
            std::reverse(holes.begin(), holes.end());
        }
        b.face(outer, holes);
    }
    b.finish();
    return shape;
}

// One face in the xy plane: the outer contour counter-clockwise, each hole
// clockwise, every contour starting at the point listed first.
using Contour = std::vector<std::pair<float, float>>;
ShapePtr makeFace(const Contour& outer, const std::vector<Contour>& holes)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    auto cycle = [&](const Contour& points) {
        std::vector<int> out;
        for (const auto& p : points) {
            b.vertex(p.first, p.second, 0.0f);
            out.push_back(shape->vertices.count - 1);
        }
        return out;
    };
    const std::vector<int> outerCycle = cycle(outer);
    std::vector<std::vector<int>> holeCycles;
    for (const Contour& hole : holes)
        holeCycles.push_back(cycle(hole));
    b.face(outerCycle, holeCycles);
    b.finish();
    return shape;
}

// The square [x0, x1] x [y0, y1] as a hole (clockwise), from corner `first`
// of its corners (x0, y0), (x0, y1), (x1, y1), (x1, y0).
Contour squareHole(float x0, float y0, float x1, float y1, int first = 0)
{
    Contour c = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    std::rotate(c.begin(), c.begin() + first, c.end());
    return c;
}

// The corners of the cells a face with holes is divided into, cell by cell.
std::vector<const Vertex*> cellCorners(Face& face)
{
    HoleCells cells;
    std::vector<const Vertex*> out;
    if (!cells.divide(&face))
        return out;
    for (const Face& cell : cells.cells) {
        for (int c = 0; c < cell.corners.count; ++c)
            out.push_back(cell.corners.data[c].vertex);
        out.push_back(nullptr);
    }
    return out;
}

// On levels 1 to 3 of a shape in the xy plane: the levels pass their checks,
// no level vertex lies in a hole of a base face, no child is folded over,
// and the children of each face cover it without its holes.
void expectSoundFacesWithHoles(Shape& shape)
{
    ASSERT_TRUE(checkLevels(shape));
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        SCOPED_TRACE(testing::Message() << "level " << L);
        const InnerShape& mesh = *shape.subdivision.levelMesh(L);
        EXPECT_TRUE(checkTopology(mesh, kLevelTopology));
        for (int f = 0; f < shape.faces.count; ++f) {
            const Face& face = *shape.faces.data[f];
            double expected = signedArea(contourOnLevel(shape, face, L));
            for (int h = 0; h < face.holes.count; ++h) {
                const std::vector<Point3D> hole = contourOnLevel(shape, face.holes.data[h], L);
                expected -= std::fabs(signedArea(hole));
                for (int i = 0; i < mesh.vertices.count; ++i)
                    EXPECT_FALSE(strictlyInside(hole, *mesh.vertices.data[i], 1e-5f))
                        << "vertex " << i << ", hole " << h;
            }
            const FaceMapEntry& entry = shape.subdivision.levels.data[L]->faceMap.data[f];
            const int run = entry.cornerCount << (2 * (L - 1));
            double covered = 0.0;
            for (int j = 0; j < run; ++j) {
                const Face* child = mesh.faces.data[entry.firstChild->index + j];
                std::vector<Point3D> quad;
                for (int c = 0; c < child->corners.count; ++c)
                    quad.push_back(*child->corners.data[c].vertex);
                const double area = signedArea(quad);
                EXPECT_GT(area, 0.0) << "face " << f << ", child " << j << " is folded over";
                covered += area;
            }
            EXPECT_NEAR(covered, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << "face " << f;
        }
    }
}

} // namespace

TEST(SubdivisionTopology, AHoleStaysOpenAndItsContourIsRefinedAsABorder)
{
    ShapePtr holed = makeSquareRing(true);
    ShapePtr quads = makeSquareRing(false);
    const Face& face = *holed->faces.data[0];
    for (int L = 1; L <= 3; ++L) {
        SCOPED_TRACE(L);
        holed->subdivide();
        quads->subdivide();
        ASSERT_TRUE(checkLevels(*holed));
        const InnerShape& mesh = *holed->currentLevelMesh();
        EXPECT_TRUE(checkTopology(mesh, kLevelTopology));

        // the hole and the outer border are the same as with eight quads
        const std::vector<Point3D> a = borderVertices(mesh);
        const std::vector<Point3D> b = borderVertices(*quads->currentLevelMesh());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, 1e-5f);
            EXPECT_NEAR(a[i].y, b[i].y, 1e-5f);
            EXPECT_NEAR(a[i].z, b[i].z, 1e-5f);
        }

        // the children of the hole contour are border edges of one child each
        for (int c = 0; c < face.holes.data[0].corners.count; ++c) {
            int count = 0;
            Edge** run = holed->subdivision.childEdges(face.holes.data[0].corners.data[c].edge, L, count);
            ASSERT_EQ(count, 1 << L);
            for (int j = 0; j < count; ++j) {
                EXPECT_EQ(run[j]->faces.count, 1);
                EXPECT_TRUE(run[j]->flags & ElementFlags::Border);
            }
        }

        // no level vertex in the hole, and the children cover the face minus the hole
        const std::vector<Point3D> outer = contourOnLevel(*holed, face, L);
        const std::vector<Point3D> hole = contourOnLevel(*holed, face.holes.data[0], L);
        int inside = 0;
        for (int i = 0; i < mesh.vertices.count; ++i)
            inside += strictlyInside(hole, *mesh.vertices.data[i], 1e-5f) ? 1 : 0;
        EXPECT_EQ(inside, 0);
        double covered = 0.0;
        for (int i = 0; i < mesh.faces.count; ++i) {
            std::vector<Point3D> quad;
            for (int c = 0; c < mesh.faces.data[i]->corners.count; ++c)
                quad.push_back(*mesh.faces.data[i]->corners.data[c].vertex);
            const double area = signedArea(quad);
            EXPECT_GT(area, 0.0) << "child " << i << " is folded over";
            covered += area;
        }
        EXPECT_NEAR(covered, signedArea(outer) - std::fabs(signedArea(hole)), 1e-4);
    }
}

TEST(SubdivisionTopology, EveryFaceWithHolesKeepsItsChildrenTogether)
{
    // two holes, and a neighbour without holes sharing the outer edge (4, 5)
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    const float p[][2] = {{0, 0},    {5, 0},    {5, 2},    {0, 2},    {1, 0.5f}, {2, 0.5f}, {2, 1.5f},
                          {1, 1.5f}, {3, 0.5f}, {4, 0.5f}, {4, 1.5f}, {3, 1.5f}, {5, 4},    {0, 4}};
    for (const auto& q : p)
        b.vertex(q[0], q[1], 0.0f);
    b.face({0, 1, 2, 3}, {{4, 7, 6, 5}, {8, 11, 10, 9}});
    b.face({3, 2, 12, 13});
    b.finish();
    shape->setSubdivisionLevel(3);
    ASSERT_TRUE(checkLevels(*shape));
    for (int L = 1; L <= 3; ++L)
        EXPECT_TRUE(checkTopology(*shape->subdivision.levelMesh(L), kLevelTopology));
    EXPECT_TRUE(weightsInRange(*shape));
    // the plain face keeps its four children per level-1 child
    EXPECT_EQ(shape->subdivision.levels.data[3]->faceMap.data[1].cornerCount, 4);
    // the holes' contours are borders: their corners follow the border rule
    Vertex* corner = shape->subdivision.levelVertex(shape->vertices.data[4], 1);
    EXPECT_NEAR(corner->x, 0.75f * 1 + 0.125f * 2 + 0.125f * 1, 1e-6f);
    EXPECT_NEAR(corner->y, 0.75f * 0.5f + 0.125f * 0.5f + 0.125f * 1.5f, 1e-6f);
}

// Wherever the holes lie and whichever corners their contours start from,
// the children cover the face without its holes and none is folded over.
TEST(SubdivisionTopology, HolesAnywhereInTheFaceGiveNoFoldedChild)
{
    Contour lattice; // the square's border through its sixteen lattice points
    for (int k = 0; k < 16; ++k) {
        const float t = float(k % 4);
        const float p[4][2] = {{t, 0}, {4, t}, {4 - t, 4}, {0, 4 - t}};
        lattice.emplace_back(p[k / 4][0], p[k / 4][1]);
    }
    Contour turned = lattice;
    std::rotate(turned.begin(), turned.begin() + 9, turned.end());
    Contour longThin; // [0, 12] x [0, 1.2] with points every 2 along its long sides
    for (int x = 0; x <= 12; x += 2)
        longThin.emplace_back(float(x), 0.0f);
    for (int x = 12; x >= 0; x -= 2)
        longThin.emplace_back(float(x), 1.2f);
    struct Case {
        const char* name;
        Contour outer;
        std::vector<Contour> holes;
    };
    const Case cases[] = {
        {"one hole, its corner 0 far from the outer corner 0", lattice, {squareHole(2.6f, 2.6f, 3.5f, 3.5f, 2)}},
        {"one hole near a corner", lattice, {squareHole(0.25f, 0.3f, 0.9f, 0.95f, 3)}},
        {"one hole off centre, the outer contour from another corner", turned, {squareHole(0.4f, 2.2f, 1.6f, 3.6f, 1)}},
        {"two holes across the diagonal, listed against it",
         lattice,
         {squareHole(2.5f, 2.6f, 3.5f, 3.6f, 2), squareHole(0.5f, 0.4f, 1.4f, 1.2f, 1)}},
        {"three holes in a column, out of order",
         lattice,
         {squareHole(3.0f, 1.6f, 3.6f, 2.4f, 3), squareHole(3.0f, 2.9f, 3.6f, 3.6f, 1),
          squareHole(3.0f, 0.4f, 3.6f, 1.1f, 0)}},
        {"a long thin face around a long thin hole", longThin, {squareHole(0.5f, 0.4f, 11.5f, 0.8f, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = makeFace(c.outer, c.holes);
        shape->setSubdivisionLevel(3);
        expectSoundFacesWithHoles(*shape);
    }
}

// A hole anywhere along one side of a square of four corners (its other
// sides are the same turned), from tiny to large, its corner 0 varied:
// wherever the hole's refined contour stays inside the outer one, no child
// is folded over. Nearer, the two contours themselves cross.
TEST(SubdivisionTopology, AHoleClearOfTheRefinedBorderGivesNoFoldedChild)
{
    // a contour refines as a border the same alone as around the face
    auto refined = [](const Contour& contour) {
        ShapePtr alone = makeFace(contour, {});
        alone->setSubdivisionLevel(3);
        std::vector<std::vector<Point3D>> levels;
        for (int L = 1; L <= 3; ++L)
            levels.push_back(contourOnLevel(*alone, *alone->faces.data[0], L));
        return levels;
    };
    const Contour square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<std::vector<Point3D>> outer = refined(square);
    int sound = 0;
    for (int size = 0; size < 3; ++size)
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 5; ++j) {
                const float h = 0.1f * float(1 << size);
                const float x = 0.3f + 0.25f * float(i);
                const float y = 0.3f + 0.25f * float(j);
                if (x - h <= 0.05f || x + 1.5f * h >= 3.95f)
                    continue;
                const Contour hole = squareHole(x - h, y - h, x + 1.5f * h, y + h, (i + j) % 4);
                const std::vector<std::vector<Point3D>> holeLevels = refined(hole);
                bool clear = true;
                for (int L = 0; L < 3; ++L)
                    for (const Point3D& p : holeLevels[size_t(L)])
                        clear = clear && strictlyInside(outer[size_t(L)], p, 0.005f);
                if (!clear)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "hole [" << x - h << ", " << x + 1.5f * h << "] x [" << y - h << ", " << y + h << "]");
                ShapePtr shape = makeFace(square, {hole});
                shape->setSubdivisionLevel(3);
                ++sound;
                expectSoundFacesWithHoles(*shape);
            }
    EXPECT_GT(sound, 100);
}

// Two holes: on every level no vertex lies in a hole and no child is folded
// over. The division is kept while the vertices only move (a hole slides and
// turns, an outer corner goes out), although the moved face would be divided
// otherwise afresh: the kept levels are those a fresh build of a copy gives.
TEST(SubdivisionTopology, AFaceWithTwoHolesKeepsItsDivisionWhenItsVerticesMove)
{
    ShapePtr shape = makeSquaresWithHoles({0.5f, 2.5f}, false);
    const Face& face = *shape->faces.data[0];
    shape->setSubdivisionLevel(3);
    auto expectSound = [&] {
        ASSERT_TRUE(checkLevels(*shape));
        for (int L = 1; L <= 3; ++L) {
            SCOPED_TRACE(L);
            const InnerShape& mesh = *shape->subdivision.levelMesh(L);
            EXPECT_TRUE(checkTopology(mesh, kLevelTopology));
            for (int h = 0; h < face.holes.count; ++h) {
                const std::vector<Point3D> hole = contourOnLevel(*shape, face.holes.data[h], L);
                for (int i = 0; i < mesh.vertices.count; ++i)
                    EXPECT_FALSE(strictlyInside(hole, *mesh.vertices.data[i], 1e-5f))
                        << "vertex " << i << ", hole " << h;
            }
            for (int i = 0; i < mesh.faces.count; ++i) {
                std::vector<Point3D> quad;
                for (int c = 0; c < mesh.faces.data[i]->corners.count; ++c)
                    quad.push_back(*mesh.faces.data[i]->corners.data[c].vertex);
                EXPECT_GT(signedArea(quad), 0.0) << "child " << i << " is folded over";
            }
        }
    };
    expectSound();
    const std::vector<const Vertex*> kept = cellCorners(*shape->faces.data[0]);

    const float turn = 0.35f;
    for (int i = 20; i < 24; ++i) {
        Vertex* v = shape->vertices.data[i];
        const float x = v->x - 3.0f;
        const float y = v->y - 2.0f;
        v->x = 3.0f + std::cos(turn) * x - std::sin(turn) * y;
        v->y = 1.3f + std::sin(turn) * x + std::cos(turn) * y;
    }
    shape->vertices.data[8]->x += 1.0f;
    shape->vertices.data[8]->y += 0.5f;
    shape->recompute(true, true, -1);
    EXPECT_EQ(cellCorners(*shape->faces.data[0]), kept);
    Face chosenAfresh(face);
    chosenAfresh.holes.data[0].holes.clear();
    EXPECT_NE(cellCorners(chosenAfresh), kept);
    EXPECT_TRUE(zarn::test::sameLevelsAsFreshBuild(*shape));
    expectSound();
}

// A hole slid from one side of its face to the other and back: the division
// kept from before would fold children, so the move divides the face afresh,
// through the whole recompute and through the one around the moved vertices
// alike; the levels are those a fresh build gives.
TEST(SubdivisionTopology, SlidingAHoleFarDividesItsFaceAfresh)
{
    for (bool around : {false, true}) {
        SCOPED_TRACE(around ? "recomputed around the moved vertices" : "recomputed whole");
        ShapePtr shape = makeSquaresWithHoles({0.3f}, false);
        shape->setSubdivisionLevel(3);
        const std::vector<const Vertex*> before = cellCorners(*shape->faces.data[0]);
        Array<Vertex*> moved;
        for (int i = 16; i < 20; ++i) {
            shape->vertices.data[i]->x += 2.4f;
            shape->vertices.data[i]->y += 0.9f;
            moved.append(shape->vertices.data[i]);
        }
        auto recompute = [&] {
            if (around)
                shape->recomputeAroundFaces(Array<Face*>(), true, moved);
            else
                shape->recompute(true, true, -1);
        };
        recompute();
        EXPECT_NE(cellCorners(*shape->faces.data[0]), before);
        expectSoundFacesWithHoles(*shape);
        EXPECT_TRUE(zarn::test::sameLevelsAsFreshBuild(*shape));

        // and back, as an undo puts it
        for (int i = 0; i < moved.count; ++i) {
            Vertex* v = moved.data[i];
            v->x -= 2.4f;
            v->y -= 0.9f;
        }
        recompute();
        expectSoundFacesWithHoles(*shape);
        EXPECT_TRUE(zarn::test::sameLevelsAsFreshBuild(*shape));
    }
}

// Two faces with holes mirroring each other across x = 0, their corners and
// holes in unrelated orders, or one face with holes that is its own mirror
// image: under symmetry every level vertex has a partner at its mirror image
// and every child face a partner, also when the levels were built before
// symmetry was turned on; and the children stay sound. A copy, which takes
// no symmetry, refines to the same surface.
TEST(SubdivisionTopology, MirroredFacesWithHolesRefineAsMirrorImages)
{
    auto squares = [](std::vector<float> holeX) { return [holeX] { return makeSquaresWithHoles(holeX, true); }; };
    // the square [-2, 2] x [0, 4] through its sixteen lattice points, from (0, 0)
    auto selfMirrored = [](std::vector<Contour> holes) {
        return [holes] {
            Contour outer;
            for (int k = 0; k < 16; ++k) {
                const float t = float(k % 4);
                const float p[4][2] = {{t, 0}, {4, t}, {4 - t, 4}, {0, 4 - t}};
                outer.emplace_back(p[k / 4][0] - 2.0f, p[k / 4][1]);
            }
            std::rotate(outer.begin(), outer.begin() + 2, outer.end());
            return makeFace(outer, holes);
        };
    };
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
        bool symmetryFirst;
    };
    const Case cases[] = {
        {"one hole", squares({1.5f}), true},
        {"two holes", squares({0.5f, 2.5f}), true},
        {"two holes, symmetry turned on after the build", squares({0.5f, 2.5f}), false},
        {"its own mirror image, a hole across the plane", selfMirrored({squareHole(-0.5f, 1.5f, 0.5f, 2.5f, 1)}), true},
        {"its own mirror image, a hole near its top, symmetry turned on after the build",
         selfMirrored({squareHole(-0.7f, 2.9f, 0.7f, 3.5f, 2)}), false},
        {"its own mirror image, two holes mirroring each other",
         selfMirrored({squareHole(0.6f, 1.3f, 1.4f, 2.6f, 3), squareHole(-1.4f, 1.3f, -0.6f, 2.6f, 0)}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        auto symmetryOn = [&shape] {
            shape->display |= DisplayFlags::Symmetry;
            shape->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
            shape->syncSymmetryToLevels();
        };
        if (c.symmetryFirst)
            symmetryOn();
        shape->setSubdivisionLevel(3);
        if (!c.symmetryFirst)
            symmetryOn();
        ASSERT_EQ(shape->faces.data[0]->mirror, shape->faces.data[shape->faces.count - 1]);
        expectSoundFacesWithHoles(*shape);
        ASSERT_TRUE(checkLevels(*shape));
        for (int L = 1; L <= 3; ++L) {
            SCOPED_TRACE(L);
            const InnerShape& mesh = *shape->subdivision.levelMesh(L);
            for (int i = 0; i < mesh.faces.count; ++i) {
                const Face* f = mesh.faces.data[i];
                ASSERT_NE(f->mirror, nullptr) << "child " << i;
                EXPECT_EQ(f->mirror->mirror, f) << "child " << i;
            }
            for (int i = 0; i < mesh.vertices.count; ++i) {
                const Vertex* v = mesh.vertices.data[i];
                ASSERT_NE(v->mirror, nullptr) << "vertex " << i;
                EXPECT_EQ(v->mirror->mirror, v) << "vertex " << i;
                EXPECT_FLOAT_EQ(v->mirror->x + 10.0f, -v->x + 10.0f) << "vertex " << i;
                EXPECT_FLOAT_EQ(v->mirror->y, v->y) << "vertex " << i;
                EXPECT_FLOAT_EQ(v->mirror->z, v->z) << "vertex " << i;
            }
        }
        ShapePtr copy(new (ObjectPool<Shape>::allocate()) Shape(*shape));
        copy->setSubdivisionLevel(3);
        for (int L = 1; L <= 3; ++L) {
            shape->subdivision.currentLevel = copy->subdivision.currentLevel = L;
            EXPECT_TRUE(zarn::test::sameLevelSurface(*shape, *copy, 1e-5f)) << "copy, level " << L;
        }
    }
}

// One row per kind of place: the level-1 point of a base vertex (b = -1) or
// of the base edge (a, b) lands where the sharp rules put it (two faces back
// to back are no such place: they close like a surface of valence-2
// vertices); on every level the stencils sum to 1 with weights in [0, 1].
TEST(SubdivisionTopology, NonManifoldPlacesFollowTheSharpRules)
{
    using Case = LevelPointCase;
    // three quads on the edge (0, 1) from (0, 0, 0) to (1, 0, 0)
    auto threeQuads = [] {
        ShapePtr s = makeSquare(0.0f, false);
        MeshBuilder b(*s);
        b.vertex(1, 0, 1);
        b.vertex(0, 0, 1);
        b.vertex(1, -1, 0);
        b.vertex(0, -1, 0);
        b.face({1, 0, 5, 4});
        b.face({0, 1, 6, 7});
        b.finish();
        return s;
    };
    // two tetrahedra meeting at their apex 0
    auto twoTetrahedra = [] {
        ShapePtr s = newShape();
        MeshBuilder b(*s);
        b.vertex(0, 0, 0);
        for (float z : {1.0f, -1.0f}) {
            b.vertex(1, 0, z);
            b.vertex(-0.5f, 0.866f, z);
            b.vertex(-0.5f, -0.866f, z);
        }
        b.face({0, 1, 2});
        b.face({0, 2, 3});
        b.face({0, 3, 1});
        b.face({1, 3, 2});
        b.face({0, 5, 4});
        b.face({0, 6, 5});
        b.face({0, 4, 6});
        b.face({4, 5, 6});
        b.finish();
        return s;
    };
    // two unit squares glued back to back
    auto backToBack = [] { return makeSquare(0.0f, true); };
    // a pole: six quads around vertex 0 in the plane z = 0, and on each of
    // their six spokes two more quads, one above and one below
    auto pole = [] {
        ShapePtr s = newShape();
        MeshBuilder b(*s);
        b.vertex(0, 0, 0);
        for (int j = 0; j < 6; ++j) {
            const float a = 1.0471976f * j;
            b.vertex(2 * std::cos(a), 2 * std::sin(a), 0);                     // 1 + 4j: spoke end
            b.vertex(2 * std::cos(a + 0.5236f), 2 * std::sin(a + 0.5236f), 0); // 2 + 4j: between spokes
            b.vertex(std::cos(a), std::sin(a), 1);                             // 3 + 4j: above
            b.vertex(std::cos(a), std::sin(a), -1);                            // 4 + 4j: below
        }
        for (int j = 0; j < 6; ++j) {
            const int spoke = 1 + 4 * j;
            const int nextSpoke = 1 + 4 * ((j + 1) % 6);
            b.face({0, spoke, spoke + 1, nextSpoke});
            b.face({0, spoke + 2, spoke});
            b.face({0, spoke, spoke + 3});
        }
        b.finish();
        return s;
    };

    const Case cases[] = {
        {"three quads on one edge: midpoint edge point", threeQuads, 0, 1, Point3D(0.5f, 0, 0)},
        {"three quads on one edge: its ends stay", threeQuads, 0, -1, Point3D(0, 0, 0)},
        {"cube with a fin: the fin edge point is the midpoint", [] { return makeCubeWithFin(); }, 6, 7,
         Point3D(0, 1, 1)},
        {"cube with a fin: the fin's ends stay", [] { return makeCubeWithFin(); }, 7, -1, Point3D(1, 1, 1)},
        {"two fans meeting: the vertex stays", twoTetrahedra, 0, -1, Point3D(0, 0, 0)},
        {"back to back: smooth edge point over both faces", backToBack, 0, 1, Point3D(0.5f, 0.25f, 0)},
        {"back to back: a corner of valence 2 goes to the middle", backToBack, 0, -1, Point3D(0.5f, 0.5f, 0)},
        {"pole: the centre stays", pole, 0, -1, Point3D(0, 0, 0)},
        {"pole: midpoint on a spoke", pole, 0, 1, Point3D(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        shape->setSubdivisionLevel(3);
        ASSERT_TRUE(checkLevels(*shape));
        EXPECT_TRUE(weightsInRange(*shape));
        for (int L = 1; L <= 3; ++L)
            EXPECT_TRUE(checkTopology(*shape->subdivision.levelMesh(L), kLevelTopology)) << "level " << L;
        shape->setSubdivisionLevel(1);
        Vertex* point = levelOnePoint(*shape, c.a, c.b);
        ASSERT_NE(point, nullptr);
        EXPECT_NEAR(point->x, c.expected.x, 1e-5f);
        EXPECT_NEAR(point->y, c.expected.y, 1e-5f);
        EXPECT_NEAR(point->z, c.expected.z, 1e-5f);
    }
}

// A sharp place keeps its shape on every level: the fin edge stays a crease
// in the fin's plane.
TEST(SubdivisionTopology, SharpPlacesKeepTheirShapeOnEveryLevel)
{
    ShapePtr fin = makeCubeWithFin();
    Edge* finEdge = findEdge(*fin, 6, 7);
    for (int L = 1; L <= 3; ++L) {
        SCOPED_TRACE(L);
        fin->subdivide();
        int count = 0;
        Edge** run = fin->subdivision.childEdges(finEdge, L, count);
        ASSERT_EQ(count, 1 << L);
        for (int j = 0; j < count; ++j) {
            // the crease runs on up the fin's sides, all in the fin's plane;
            // nothing pulls it into the cube
            EXPECT_EQ(run[j]->faces.count, 3);
            EXPECT_NEAR(run[j]->end->z, 1.0f, 1e-6f);
            EXPECT_GE(run[j]->end->y, 1.0f - 1e-6f);
        }
    }
}

// The partial recompute after a move re-evaluates the level vertices that lie
// on no face: the ends and inner points of a wire edge.
TEST(SubdivisionTopology, APartialRecomputeMovesWireEdgeLevelVertices)
{
    auto build = [] {
        ShapePtr s = makeGrid(4, 1);
        MeshBuilder b(*s);
        b.edge(s->vertices.data[4], b.vertex(6, 0, 0));
        b.finish();
        return s;
    };
    ShapePtr moved = build();
    moved->setSubdivisionLevel(2);
    for (int i : {4, 10}) {
        moved->vertices.data[i]->z += 1.0f;
        moved->vertices.data[i]->flags |= ElementFlags::Changed;
    }
    moved->collectChangedFaces();
    ASSERT_GT(moved->changedFaces.count, 0);
    ASSERT_LT(moved->changedFaces.count, moved->faces.count);
    moved->recomputeChanged();

    ShapePtr fresh = build();
    for (int i : {4, 10})
        fresh->vertices.data[i]->z += 1.0f;
    fresh->setSubdivisionLevel(2);
    for (int L = 1; L <= 2; ++L) {
        const InnerShape* a = moved->subdivision.levelMesh(L);
        const InnerShape* b = fresh->subdivision.levelMesh(L);
        ASSERT_EQ(a->vertices.count, b->vertices.count);
        for (int i = 0; i < a->vertices.count; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << L << ", vertex " << i);
            EXPECT_NEAR(a->vertices.data[i]->x, b->vertices.data[i]->x, 1e-6f);
            EXPECT_NEAR(a->vertices.data[i]->y, b->vertices.data[i]->y, 1e-6f);
            EXPECT_NEAR(a->vertices.data[i]->z, b->vertices.data[i]->z, 1e-6f);
        }
    }
}
