// Breaking shapes apart: faces into a new shape (with their displacement),
// cuts along edges, and Break on objects.

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "shapes/BreakApart.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkTopology;
using zarn::test::facesAt;

namespace {

// The builders leave Border flags unset; the topology rebuild sets them.
ShapePtr bordered(ShapePtr shape)
{
    shape->rebuildTopology(false);
    return shape;
}

// Two unit quads in z = 0 that meet only at vertex 2, (1, 1, 0).
ShapePtr makeBowTie()
{
    // The wings share a vertex but no edge, which makes 7 vertices and 8 edges. Taking one wing
    // away therefore has to copy vertex 2 and no edge.
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    const float p[7][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}};
    for (const auto& q : p)
        b.vertex(q[0], q[1], 0.0f);
    b.face({0, 1, 2, 3});
    b.face({2, 4, 5, 6});
    b.finish();
    return shape;
}

// Two cubes of half size 0.5 around (-2, 0, 0) and (2, 0, 0) in one shape:
// faces 0-5 the first, 6-11 the second.
ShapePtr makeTwoCubes()
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    for (int c = 0; c < 2; ++c) {
        const float cx = c == 0 ? -2.0f : 2.0f;
        // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so i = 5 gives
        // (+, -, +). The corner lists below depend on this numbering and are ordered so that each
        // face looks outward.
        for (int i = 0; i < 8; ++i)
            b.vertex(cx + (i & 1 ? 0.5f : -0.5f), i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        // The second cube's vertices follow the first eight, so its corner lists are shifted by 8.
        const int o = 8 * c;
        b.face({o + 0, o + 2, o + 3, o + 1});
        b.face({o + 4, o + 5, o + 7, o + 6});
        b.face({o + 0, o + 4, o + 6, o + 2});
        b.face({o + 1, o + 3, o + 7, o + 5});
        b.face({o + 0, o + 1, o + 5, o + 4});
        b.face({o + 2, o + 6, o + 7, o + 3});
    }
    b.finish();
    return shape;
}

// Gives every vertex of every level above the base a displacement that
// depends on its position, then recomputes all levels.
void sculptAllLevels(Shape& shape)
{
    // Starts at 1 because level 0 is the base. The 0.01 * L term sets the levels apart, and the
    // dependence on position makes a vector on the wrong vertex show up. On level 2 a vertex at
    // (2, 0.5, 0.5) gets (0.025, 0.035, -0.08).
    for (int L = 1; L < shape.subdivision.levels.count; ++L) {
        InnerShape* mesh = shape.subdivision.levels.data[L]->mesh;
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            mesh->vertices.data[i]->setDisplacement(Point3D(0.05f * v->y, 0.03f * v->z + 0.01f * L, -0.04f * v->x));
        }
        mesh->recompute(true, true, -1);
    }
    shape.recompute(true, true, -1);
}

// Positions of the children of each base face on a level, face by face.
std::vector<std::vector<Point3D>> childCornerPositions(Shape& shape, const Array<Face*>& baseFaces, int level)
{
    // Asks for the children of one face at a time, so entry i belongs to baseFaces[i] and stays
    // comparable after faces have changed shape. A vertex appears once for each corner that uses
    // it: a quad on level 2 gives 16 children with 4 corners, 64 points.
    std::vector<std::vector<Point3D>> out;
    for (int i = 0; i < baseFaces.count; ++i) {
        Array<Face*> one;
        one.append(baseFaces.data[i]);
        Array<Face*> children;
        shape.childFacesOnLevel(one, children, level);
        std::vector<Point3D> points;
        for (int c = 0; c < children.count; ++c)
            for (int k = 0; k < children.data[c]->corners.count; ++k)
                points.push_back(*children.data[c]->corners.data[k].vertex);
        out.push_back(points);
    }
    return out;
}

void expectSamePositions(const std::vector<std::vector<Point3D>>& a, const std::vector<std::vector<Point3D>>& b,
                         float tolerance = 1e-6f)
{
    // The sizes are asserted before anything is indexed. A fatal assert leaves only this helper,
    // so the calling test goes on after it.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "face " << i;
        for (size_t k = 0; k < a[i].size(); ++k) {
            EXPECT_NEAR(a[i][k].x, b[i][k].x, tolerance) << "face " << i << " corner " << k;
            EXPECT_NEAR(a[i][k].y, b[i][k].y, tolerance) << "face " << i << " corner " << k;
            EXPECT_NEAR(a[i][k].z, b[i][k].z, tolerance) << "face " << i << " corner " << k;
        }
    }
}

// Releases the collected shapes on leaving the scope, also when a fatal assert returns early. It
// refers to the list instead of copying it, so it may be set up while the list is still empty, but
// it has to be declared after the list to be destroyed before it.
struct ReleaseParts {
    Array<Shape*>& parts;
    ~ReleaseParts()
    {
        for (int i = 0; i < parts.count; ++i)
            parts.data[i]->release();
    }
};

} // namespace

// ---------------------------------------------------------------- separateFaces

TEST(SeparateFaces, MovesTheListedFacesIntoANewShape)
{
    // listed holds face indices of the built shape. The source counts are what remains there after
    // the call, the new counts what the part holds.
    struct SeparateCase {
        const char* name;
        std::function<ShapePtr()> build;
        std::vector<int> listed;
        int sourceVertices, sourceEdges, sourceFaces;
        int newVertices, newEdges;
        int copiedVertices, copiedEdges; // elements of the new shape that are not the source's
    };
    // In each row, source plus part equals what the shape had plus what was copied. For the 2 x 1
    // grid that is 4 + 4 = 6 + 2 vertices and 4 + 4 = 7 + 1 edges, because both sides need the
    // middle edge and its two ends.
    const SeparateCase cases[] = {
        {"every face of a cube", [] { return makeCube(); }, {0, 1, 2, 3, 4, 5}, 0, 0, 0, 8, 12, 0, 0},
        {"one quad of a 2 x 1 grid", [] { return bordered(makeGrid(2, 1)); }, {0}, 4, 4, 1, 4, 4, 2, 1},
        {"one wing of a bow tie", [] { return bordered(makeBowTie()); }, {1}, 4, 4, 1, 4, 4, 1, 0},
        {"an island", [] { return makeTwoCubes(); }, {6, 7, 8, 9, 10, 11}, 8, 12, 6, 8, 12, 0, 0},
        {"a face with a hole", [] { return bordered(makeQuadWithHole()); }, {0}, 0, 0, 0, 8, 8, 0, 0},
        // the wire edge stays, with its ends: the part gets a copy of the corner
        {"every face of a cube with a wire edge at a corner",
         [] {
             // Adds vertex 8 and an edge that no face uses, giving 9 vertices and 13 edges before
             // the split.
             ShapePtr s = makeCube();
             MeshBuilder b(*s);
             b.edge(s->vertices.data[0], b.vertex(2, 2, 2));
             b.finish();
             return s;
         },
         {0, 1, 2, 3, 4, 5},
         2,
         1,
         0,
         8,
         12,
         1,
         0},
    };
    for (const SeparateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr source = c.build();
        Array<Face*> listed;
        for (int i : c.listed)
            listed.append(source->faces.data[i]);
        // Taken before the call, these pointers tell moved elements from copied ones: whatever the
        // part holds that is not in the sets was made by the call.
        std::set<Vertex*> oldVertices(source->vertices.data, source->vertices.data + source->vertices.count);
        std::set<Edge*> oldEdges(source->edges.data, source->edges.data + source->edges.count);
        std::vector<std::vector<Point3D>> cornerPositions;
        for (int i = 0; i < listed.count; ++i) {
            std::vector<Point3D> points;
            for (int k = 0; k < listed.data[i]->corners.count; ++k)
                points.push_back(*listed.data[i]->corners.data[k].vertex);
            cornerPositions.push_back(points);
        }
        const int revision = source->revision;

        Shape* part = source->separateFaces(listed);
        ASSERT_NE(part, nullptr);
        // Owned from here on, so a fatal assert below still releases the part.
        ShapePtr owned(part);

        EXPECT_GT(source->revision, revision);
        EXPECT_EQ(source->vertices.count, c.sourceVertices);
        EXPECT_EQ(source->edges.count, c.sourceEdges);
        EXPECT_EQ(source->faces.count, c.sourceFaces);
        EXPECT_EQ(part->vertices.count, c.newVertices);
        EXPECT_EQ(part->edges.count, c.newEdges);
        ASSERT_EQ(part->faces.count, listed.count);
        int copiedVertices = 0, copiedEdges = 0;
        for (int i = 0; i < part->vertices.count; ++i)
            copiedVertices += oldVertices.count(part->vertices.data[i]) ? 0 : 1;
        for (int i = 0; i < part->edges.count; ++i)
            copiedEdges += oldEdges.count(part->edges.data[i]) ? 0 : 1;
        EXPECT_EQ(copiedVertices, c.copiedVertices);
        EXPECT_EQ(copiedEdges, c.copiedEdges);

        // the same face objects in the same order, on the same positions
        for (int i = 0; i < listed.count; ++i) {
            EXPECT_EQ(part->faces.data[i], listed.data[i]);
            for (int k = 0; k < part->faces.data[i]->corners.count; ++k) {
                const Vertex* v = part->faces.data[i]->corners.data[k].vertex;
                // Compared without a tolerance, since moving or copying a vertex involves no
                // arithmetic that could round its position.
                EXPECT_EQ(v->x, cornerPositions[size_t(i)][size_t(k)].x);
                EXPECT_EQ(v->y, cornerPositions[size_t(i)][size_t(k)].y);
                EXPECT_EQ(v->z, cornerPositions[size_t(i)][size_t(k)].z);
            }
        }
        EXPECT_STREQ(part->name.text(), "Generic");
        EXPECT_EQ(part->mirroredInstance, nullptr);
        EXPECT_TRUE(checkTopology(*part));
        EXPECT_TRUE(checkTopology(*source));
    }
}

TEST(SeparateFaces, FacesOfOtherShapesGiveNothing)
{
    ShapePtr source = bordered(makeGrid(2, 1));
    ShapePtr other = makeCube();
    Face* first = source->faces.data[0];
    // The source has faces 0 and 1 as well, so this only gives nothing if listed faces are matched
    // as objects and not by index.
    Shape* part = source->separateFaces(facesAt(*other, {0, 1}));
    EXPECT_EQ(part, nullptr);
    EXPECT_EQ(source->faces.count, 2);
    EXPECT_EQ(source->vertices.count, 6);
    EXPECT_EQ(source->edges.count, 7);
    // The counts would also agree if a face had been swapped for a new one, so the object itself
    // is compared.
    EXPECT_EQ(source->faces.data[0], first);
    EXPECT_TRUE(checkTopology(*source));
    EXPECT_EQ(other->faces.count, 6);
}

TEST(SeparateFaces, NewShapeTakesDisplayWordFrameAndLevel)
{
    ShapePtr source = bordered(makeGrid(2, 1));
    source->setShadeMode(ShadeMode::Ghosted);
    // The complement operator yields an int, hence the cast back to 16 bits.
    source->display &= uint16_t(~DisplayFlags::Wireframe);
    // The grid spans x 0..2 and y 0..1, so an origin at (5, 5, 5) that was simply copied could not
    // pass for the centre of the new shape.
    source->setAxisFrame(Point3D(5, 5, 5), Point3D(0, 1, 0), Point3D(1, 0, 0));
    source->setSubdivisionLevel(2);

    ShapePtr part(source->separateFaces(facesAt(*source, {1})));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->shadeMode(), ShadeMode::Ghosted);
    EXPECT_EQ(part->display & DisplayFlags::Wireframe, 0);
    EXPECT_NE(part->display & DisplayFlags::Textured, 0);
    // The level was set on the source alone, so the part has to take it over while the source
    // keeps its own.
    EXPECT_EQ(part->subdivision.currentLevel, 2);
    EXPECT_EQ(source->subdivision.currentLevel, 2);
    // the source's orientation, centred on the new shape: face 1 spans x 1..2, y 0..1
    EXPECT_FLOAT_EQ(part->axisOrigin.x, 1.5f);
    EXPECT_FLOAT_EQ(part->axisOrigin.y, 0.5f);
    EXPECT_FLOAT_EQ(part->axisY.x, source->axisY.x);
    EXPECT_FLOAT_EQ(part->axisY.y, source->axisY.y);
    EXPECT_FLOAT_EQ(part->axisY.z, source->axisY.z);
    EXPECT_FLOAT_EQ(part->axisZ.x, source->axisZ.x);
    EXPECT_FLOAT_EQ(part->axisZ.y, source->axisZ.y);
    EXPECT_TRUE(checkLevels(*part));
    EXPECT_TRUE(checkLevels(*source));
    EXPECT_TRUE(checkTopology(*part));
    EXPECT_TRUE(checkTopology(*source));
}

// Symmetry on: the mirror faces go along, and the new shape pairs its
// partners across the source's own plane (here x = 2, not the default x = 0).
TEST(SeparateFaces, SymmetryTakesMirrorFacesAndTheSourcePlane)
{
    ShapePtr source = bordered(makeGrid(4, 1)); // x from 0 to 4
    source->mirrorPlane.point = Point3D(2.0f, 0.0f, 0.0f);
    // The matrix has to follow the moved point before calculateSymmetry() pairs the elements.
    // Across x = 0 this grid, which lies in x 0..4, would not pair its two halves.
    source->mirrorPlane.updateMatrix();
    source->display |= DisplayFlags::Symmetry;
    source->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    // Face 0 covers x 0..1 and face 3 covers x 3..4, mirror images across x = 2. The rest of the
    // test builds on this pair, so it is asserted.
    ASSERT_EQ(source->faces.data[0]->mirror, source->faces.data[3]);
    Face* left = source->faces.data[0];
    Face* right = source->faces.data[3];
    // a link that is not mutual, from a vertex that stays to one that leaves
    Vertex* staying = left->corners.data[1].vertex;
    Vertex* leaving = left->corners.data[0].vertex;
    ASSERT_EQ(staying->x, 1.0f);
    ASSERT_EQ(leaving->x, 0.0f);
    // staying is shared by faces 0 and 1, while leaving belongs to face 0 alone. Left as it is,
    // this link would lead from the source into the new shape, which the mirror check at the end
    // rules out.
    staying->mirror = leaving;

    // Only face 0 is listed. Face 3 has to follow as its mirror and comes second in the part.
    ShapePtr part(source->separateFaces(facesAt(*source, {0})));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->faces.count, 2);
    EXPECT_EQ(part->faces.data[0], left);
    EXPECT_EQ(part->faces.data[1], right);
    EXPECT_EQ(source->faces.count, 2);
    EXPECT_NE(part->display & DisplayFlags::Symmetry, 0);
    EXPECT_FLOAT_EQ(part->mirrorPlane.point.x, 2.0f);
    EXPECT_EQ(left->mirror, right);
    // Mirroring across x = 2 sends x to 2 * 2 - x, so 1 pairs with 3. Across x = 0 the partner
    // would have to be at -1, where the part has no vertex.
    for (int i = 0; i < part->vertices.count; ++i) {
        const Vertex* v = part->vertices.data[i];
        ASSERT_NE(v->mirror, nullptr) << "vertex " << i;
        EXPECT_FLOAT_EQ(v->mirror->x, 4.0f - v->x);
        EXPECT_FLOAT_EQ(v->mirror->y, v->y);
    }
    EXPECT_TRUE(checkTopology(*part, TopologyCheck::All | TopologyCheck::Mirrors));
    // the source's links stay among its own vertices
    EXPECT_TRUE(checkTopology(*source, TopologyCheck::All | TopologyCheck::Mirrors));
}

// A sculpted shape at level 2: separating an island keeps both surfaces
// exactly; separating along a seam keeps every face's displacement vectors.
// With "Propagate Displacement to Base" on, the displacement is first baked
// into the base, and the surfaces stay the same.
TEST(SeparateFaces, SculptedLevelTwoKeepsBothSurfaces)
{
    // The option lives outside this test, so its value is kept here and put back after both
    // passes.
    const bool savedOption = propagateDisplacementToBase;
    for (bool bake : {false, true}) {
        SCOPED_TRACE(bake ? "baked to the base" : "not baked");
        propagateDisplacementToBase = bake;
        // Baking rebuilds the positions from a changed base, so that pass is allowed twice the
        // rounding.
        const float tolerance = bake ? 2e-6f : 1e-6f;
        {
            SCOPED_TRACE("island");
            ShapePtr source = makeTwoCubes();
            source->setSubdivisionLevel(2);
            sculptAllLevels(*source);
            const Array<Face*> all = source->faces;
            const auto before = childCornerPositions(*source, all, 2);

            ShapePtr part(source->separateFaces(facesAt(*source, {6, 7, 8, 9, 10, 11})));
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->subdivision.currentLevel, 2);
            EXPECT_EQ(source->subdivision.currentLevel, 2);
            Array<Face*> kept = source->faces;
            Array<Face*> moved = part->faces;
            const auto keptAfter = childCornerPositions(*source, kept, 2);
            const auto movedAfter = childCornerPositions(*part, moved, 2);
            // Faces 0 to 5 stay and 6 to 11 move, each group in its old order. The source's faces
            // followed by the part's therefore line up with the entries of before.
            std::vector<std::vector<Point3D>> after(keptAfter);
            after.insert(after.end(), movedAfter.begin(), movedAfter.end());
            expectSamePositions(before, after, tolerance);
            // the cube corners rise with the sculpt only when baked
            bool baseMoved = false;
            // Both cubes start with |y| = 0.5 at every corner, so a difference above 1e-4 means
            // that the base has taken up displacement.
            for (const Shape* s : {source.get(), part.get()})
                for (int i = 0; i < s->vertices.count; ++i)
                    baseMoved = baseMoved || std::fabs(std::fabs(s->vertices.data[i]->y) - 0.5f) > 1e-4f;
            EXPECT_EQ(baseMoved, bake);
            EXPECT_TRUE(checkLevels(*source));
            EXPECT_TRUE(checkLevels(*part));
            EXPECT_TRUE(checkTopology(*source));
            EXPECT_TRUE(checkTopology(*part));
        }
        {
            SCOPED_TRACE("seam");
            ShapePtr source = bordered(makeGrid(2, 2));
            source->setSubdivisionLevel(2);
            sculptAllLevels(*source);
            if (bake)
                source->propagateDisplacementToBase(); // the vectors as the break sees them
            // Compares vectors and not positions, because the cut turns the seam into a border,
            // and the surface beside it may then change although the displacement does not. A
            // vertex without displacement counts as a zero vector, which keeps one entry per
            // corner.
            auto displacementsOf = [](Shape& s, Face* f) {
                Array<Face*> one;
                one.append(f);
                Array<Face*> children;
                s.childFacesOnLevel(one, children, 2);
                std::vector<Point3D> out;
                for (int c = 0; c < children.count; ++c)
                    for (int k = 0; k < children.data[c]->corners.count; ++k) {
                        const Displacement* d = children.data[c]->corners.data[k].vertex->displacement;
                        out.push_back(d ? Point3D(d->x, d->y, d->z) : Point3D());
                    }
                return out;
            };
            std::vector<std::vector<Point3D>> before;
            for (int i = 0; i < source->faces.count; ++i)
                before.push_back(displacementsOf(*source, source->faces.data[i]));
            // Held as pointers because the indices shift: after the split the source's faces 0 and
            // 1 are the former 2 and 3. The list after is put together in the old order 0, 1, 2,
            // 3.
            Face* f0 = source->faces.data[0];
            Face* f1 = source->faces.data[1];

            ShapePtr part(source->separateFaces(facesAt(*source, {0, 1})));
            ASSERT_NE(part, nullptr);
            std::vector<std::vector<Point3D>> after = {displacementsOf(*part, f0), displacementsOf(*part, f1),
                                                       displacementsOf(*source, source->faces.data[0]),
                                                       displacementsOf(*source, source->faces.data[1])};
            expectSamePositions(before, after, tolerance);
            EXPECT_TRUE(checkLevels(*source));
            EXPECT_TRUE(checkLevels(*part));
        }
    }
    propagateDisplacementToBase = savedOption;
}

TEST(BreakIntoParts, SplitsEveryConnectedPartOff)
{
    ShapePtr source = makeTwoCubes();
    MeshBuilder b(*source); // a third island: one quad
    // The cubes use vertices 0 to 15, so these become 16 to 19. Bit 0 of i gives x and bit 1 gives
    // z, and y = 5 keeps the quad clear of both cubes.
    for (int i = 0; i < 4; ++i)
        b.vertex(float(i & 1), 5.0f, float(i >> 1));
    b.face({16, 18, 19, 17});
    b.finish();
    source->rebuildTopology(false);

    Array<Shape*> parts;
    // Set up before the call, so the parts are released even if the count check below ends the
    // test.
    ReleaseParts release{parts};
    breakIntoParts(*source, parts);
    // Three islands give two new shapes because the source keeps one. Here it keeps the quad,
    // which was added last, and the cubes move out.
    ASSERT_EQ(parts.count, 2);
    EXPECT_EQ(parts.data[0]->faces.count, 6);
    EXPECT_EQ(parts.data[1]->faces.count, 6);
    EXPECT_EQ(source->faces.count, 1);
    EXPECT_EQ(source->vertices.count, 4);
    for (int i = 0; i < parts.count; ++i)
        EXPECT_TRUE(checkTopology(*parts.data[i]));
    EXPECT_TRUE(checkTopology(*source));
}

// ---------------------------------------------------------------- breakEdges

TEST(BreakEdges, CutsAlongTheListedEdges)
{
    // The counts describe the whole shape after the cut; the indices in cut and splitVertices
    // refer to the shape as built.
    struct CutCase {
        const char* name;
        std::function<ShapePtr()> build;
        std::vector<std::pair<int, int>> cut; // vertex index pairs
        int vertices, edges, islands;
        std::vector<int> splitVertices; // base vertices that no face uses afterwards
        bool twinEdges;                 // the cut stops at both ends: two edges join the same vertices
    };
    // Each cut edge gives way to two, and a split vertex to two copies. The loop in the 3 x 3 grid
    // turns 24 edges into 24 + 4 = 28 and 16 vertices into 16 - 4 + 8 = 20. An end inside the
    // surface is not split: cutting {4, 1} replaces vertex 1 but keeps the centre, 9 - 1 + 2 = 10.
    const CutCase cases[] = {
        // grid 2 x 2: vertex (i, j) at index 3 j + i; 4 is the centre
        {"interior edge of a closed cube", [] { return makeCube(); }, {{0, 2}}, 8, 13, 1, {}, true},
        {"edge from the centre to a border", [] { return bordered(makeGrid(2, 2)); }, {{4, 1}}, 10, 13, 1, {1}, false},
        {"edge across a strip, border to border",
         [] { return bordered(makeGrid(2, 1)); },
         {{1, 4}},
         8,
         8,
         2,
         {1, 4},
         false},
        {"loop around the centre face of a 3 x 3 grid",
         [] { return bordered(makeGrid(3, 3)); },
         {{5, 6}, {6, 10}, {10, 9}, {9, 5}},
         20,
         28,
         2,
         {5, 6, 9, 10},
         false},
        {"two edges through the centre of a 2 x 2 grid",
         [] { return bordered(makeGrid(2, 2)); },
         {{1, 4}, {4, 7}},
         12,
         14,
         2,
         {1, 4, 7},
         false},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = c.build();
        Array<Edge*> list;
        for (const auto& p : c.cut) {
            Edge* e = edgeJoining(*shape, p.first, p.second);
            ASSERT_NE(e, nullptr);
            list.append(e);
        }
        // Ends, split vertices and face centres are all recorded before the cut, since afterwards
        // the old indices no longer hold and the listed edge has left the shape.
        Vertex* firstEnd = list.data[0]->start;
        Vertex* secondEnd = list.data[0]->end;
        std::vector<Vertex*> split;
        for (int i : c.splitVertices)
            split.push_back(shape->vertices.data[i]);
        std::vector<Point3D> faceCentres;
        for (int i = 0; i < shape->faces.count; ++i)
            faceCentres.push_back(shape->faces.data[i]->centroid());
        const int faceCount = shape->faces.count;
        const int revision = shape->revision;

        EXPECT_EQ(shape->breakEdges(list), 0);

        EXPECT_GT(shape->revision, revision);
        EXPECT_EQ(shape->vertices.count, c.vertices);
        EXPECT_EQ(shape->edges.count, c.edges);
        ASSERT_EQ(shape->faces.count, faceCount);
        // A cut gives faces new vertices at the old places, so each face has to keep both its
        // index and its exact centre.
        for (int i = 0; i < faceCount; ++i) {
            const Point3D centre = shape->faces.data[i]->centroid();
            EXPECT_EQ(centre.x, faceCentres[size_t(i)].x);
            EXPECT_EQ(centre.y, faceCentres[size_t(i)].y);
            EXPECT_EQ(centre.z, faceCentres[size_t(i)].z);
        }
        // The search compares addresses and reads nothing from the removed edges. It also shows
        // that the cut edge is not kept for one of the two sides.
        for (int i = 0; i < list.count; ++i)
            EXPECT_EQ(shape->edges.indexOf(list.data[i]), -1);
        for (Vertex* v : split)
            EXPECT_EQ(shape->vertices.indexOf(v), -1);
        Array<Array<Face*>> islands;
        groupFacesIntoIslands(shape->faces, islands);
        EXPECT_EQ(islands.count, c.islands);
        // Two edges between the same two vertices are intended in the twin case, so it skips the
        // full topology check. The count below and a reduced set of checks take its place.
        if (!c.twinEdges) {
            EXPECT_TRUE(checkTopology(*shape));
            continue;
        }
        // two border edges in the cut edge's place, one face each
        int twins = 0;
        for (int i = 0; i < shape->edges.count; ++i) {
            const Edge* e = shape->edges.data[i];
            // Either twin may run in the opposite direction to the old edge, so both orders of the
            // ends count.
            if ((e->start == firstEnd && e->end == secondEnd) || (e->start == secondEnd && e->end == firstEnd)) {
                ++twins;
                EXPECT_EQ(e->faces.count, 1);
                EXPECT_NE(e->flags & ElementFlags::Border, 0);
                const Face* f = e->faces.data[0];
                // Each twin has to be named by exactly one corner of its own face. If both faces
                // still named the same edge, the other twin would count 0 here.
                int corners = 0;
                for (int k = 0; k < f->corners.count; ++k)
                    corners += f->corners.data[k].edge == e ? 1 : 0;
                EXPECT_EQ(corners, 1);
            }
        }
        EXPECT_EQ(twins, 2);
        EXPECT_TRUE(
            checkTopology(*shape, TopologyCheck::Indices | TopologyCheck::BorderFlags | TopologyCheck::PoolFlags));
    }
}

TEST(BreakEdges, OnlyTheShapesOwnEdgesAndOuterContours)
{
    // edges of another shape are ignored
    ShapePtr shape = bordered(makeGrid(2, 1));
    ShapePtr other = bordered(makeGrid(2, 1));
    Array<Edge*> list;
    // Both shapes are built alike, so an edge 1-4 exists in each and only the object tells them
    // apart. The grid therefore has to keep its 6 vertices and 7 edges.
    list.append(edgeJoining(*other, 1, 4));
    shape->breakEdges(list);
    EXPECT_EQ(shape->vertices.count, 6);
    EXPECT_EQ(shape->edges.count, 7);
    EXPECT_TRUE(checkTopology(*shape));
    EXPECT_EQ(other->edges.count, 7);

    // an edge of a hole contour is left alone rather than half detached
    ShapePtr holed = bordered(makeQuadWithHole());
    Array<Edge*> holeEdge;
    // Vertices 4 to 7 surround the hole, so this edge lies on the inner contour. The counts of 8
    // below are those of the uncut shape.
    holeEdge.append(edgeJoining(*holed, 4, 5));
    holed->breakEdges(holeEdge);
    EXPECT_EQ(holed->edges.count, 8);
    EXPECT_EQ(holed->vertices.count, 8);
    EXPECT_TRUE(checkTopology(*holed));
}

// A splitting vertex that also joins a fan of faces no listed edge touches
// stays, because a face still uses it.
TEST(BreakEdges, KeepsVerticesThatFacesStillUse)
{
    ShapePtr shape = bordered(makeGrid(2, 1)); // vertex 1 at (1, 0, 0) on the border
    MeshBuilder b(*shape);
    b.vertex(1.5f, -1.0f, 0.0f);
    b.vertex(1.0f, -2.0f, 0.0f);
    b.vertex(0.5f, -1.0f, 0.0f);
    // The grid holds vertices 0 to 5 and faces 0 and 1, so the new vertices are 6 to 8 and this
    // quad becomes face 2, with vertex 1 as its first corner.
    b.face({1, 6, 7, 8}); // touches the grid at vertex 1 only
    b.finish();
    shape->rebuildTopology(false);
    Vertex* joint = shape->vertices.data[1];

    Array<Edge*> list;
    // Faces 0 and 1 meet at this edge and part there. Face 2 does not touch it and goes on using
    // the original vertex 1, so removing that vertex as split would leave the face with a corner
    // outside the shape.
    list.append(edgeJoining(*shape, 1, 4));
    shape->breakEdges(list);

    EXPECT_NE(shape->vertices.indexOf(joint), -1);
    EXPECT_EQ(shape->faces.data[2]->corners.data[0].vertex, joint);
    EXPECT_TRUE(checkTopology(*shape));
}

// The faces around a splitting vertex may reach it through a hole: the
// holed face's hole corners take the copy with its edges.
TEST(BreakEdges, AVertexOnAHoleSplitsInTheHoledFaceToo)
{
    ShapePtr shape = makeQuadWithHole(); // the hole's corners are vertices 4 to 7
    Face* holed = shape->faces.data[0];
    MeshBuilder b(*shape);
    // The triangle shares edges 4-5 and 5-6 with the hole's contour and adds 4-6 across the
    // opening, which has no other face. That makes 8 + 1 = 9 edges.
    b.face({6, 5, 4}); // half of the hole filled
    b.finish();
    shape->rebuildTopology(false);
    shape->numberElements();

    Array<Edge*> list;
    // Cuts the edge across the opening, whose ends the holed face reaches only through its hole
    // corners.
    list.append(edgeJoining(*shape, 4, 6));
    shape->breakEdges(list);

    EXPECT_TRUE(checkTopology(*shape));
    EXPECT_EQ(shape->vertices.count, 8);
    EXPECT_EQ(shape->edges.count, 9) << "the cut edge gives way to the filling face's own border edge";
    // A hole corner still pointing at a vertex the cut has removed would not be found in the
    // shape's list.
    for (int k = 0; k < holed->holes.data[0].corners.count; ++k)
        EXPECT_NE(shape->vertices.indexOf(holed->holes.data[0].corners.data[k].vertex), -1) << k;
}

TEST(BreakEdges, LevelsFollowTheCut)
{
    ShapePtr shape = makeCube();
    shape->setSubdivisionLevel(2);
    Array<Edge*> list;
    // The two edges meet at vertex 2, so the cut runs on through it from vertex 0 to vertex 3.
    list.append(edgeJoining(*shape, 0, 2));
    list.append(edgeJoining(*shape, 2, 3));
    shape->breakEdges(list);
    EXPECT_EQ(shape->subdivision.currentLevel, 2);
    // Cutting adds no faces, so level 2 still has 6 quads with 4 * 4 children each.
    EXPECT_EQ(shape->currentLevelMesh()->faces.count, 6 * 16);
    EXPECT_TRUE(checkLevels(*shape));
    EXPECT_TRUE(checkTopology(*shape));
}

TEST(BreakEdges, SymmetryCutsTheMirrorEdgeToo)
{
    ShapePtr shape = bordered(makeGrid(2, 2));
    // The grid spans x 0..2, so x = 1 is its middle and the centre vertex 4 lies on the plane. The
    // plane has to be final before calculateSymmetry() pairs the edges.
    shape->mirrorPlane.point = Point3D(1.0f, 0.0f, 0.0f);
    shape->mirrorPlane.updateMatrix();
    shape->display |= DisplayFlags::Symmetry;
    shape->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    Edge* left = edgeJoining(*shape, 3, 4);  // (0, 1) - (1, 1)
    Edge* right = edgeJoining(*shape, 4, 5); // its mirror
    Array<Edge*> list;
    // Only the left edge is listed; the right one has to be found through the mirror links.
    list.append(left);
    shape->breakEdges(list);
    EXPECT_EQ(shape->edges.indexOf(left), -1);
    EXPECT_EQ(shape->edges.indexOf(right), -1);
    // the cut runs border to border through the centre: both sides split
    Array<Array<Face*>> islands;
    // Cutting the left edge alone would end at the centre and leave the faces joined around the
    // right side, a single island. Two islands need both cuts.
    groupFacesIntoIslands(shape->faces, islands);
    EXPECT_EQ(islands.count, 2);
    EXPECT_TRUE(checkTopology(*shape, TopologyCheck::All | TopologyCheck::Mirrors));
}
