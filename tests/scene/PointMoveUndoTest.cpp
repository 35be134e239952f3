// The point-move record: positions found again through their shape and
// place, mirror partners, level displacement and UV proxies.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Vertex.h"
#include "scene/undo/URmovePoints.h"
#include "shapes/Shape.h"
#include "mesh/Face.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/MeshValues.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::CountedShape;
using zarn::test::keptDivision;
using zarn::test::positionsOf;
using zarn::test::positionsUnderFaces;
using zarn::test::samePositions;

namespace {

// Moves x and y by equal amounts in opposite directions and leaves z alone, so a record that puts
// back one coordinate but not the other shows up in the compared position lists.
void shift(Vertex* v, float d)
{
    v->x += d;
    v->y -= d;
}

} // namespace

TEST(PointMoveUndo, ListedAndUnlistedShapesRoundTrip)
{
    ShapePtr listed = makeCube();
    ShapePtr unlisted = makeCube(2.0f);
    const std::vector<float> listedBefore = positionsOf(*listed);
    const std::vector<float> unlistedBefore = positionsOf(*unlisted);
    // The unlisted corner sits between two listed ones, so entries 0, 1 and 2 of the record line
    // up with listed 1, unlisted 6 and listed 7.
    const Array<Vertex*> moved = arrayOf<Vertex*>({listed->vertices[1], unlisted->vertices[6], listed->vertices[7]});

    // The record takes the positions when it is built, so it has to exist before the first shift;
    // built later, it would save the moved corners as the old state.
    URmovePoints record(moved, arrayOf<Shape*>({listed.get()}), false, false);
    ASSERT_EQ(record.savedPositions.count, 3);
    EXPECT_EQ(record.savedPositions[0]->owner, listed.get());
    // A corner of a listed shape is saved as the shape plus the corner's place in its vertex
    // array, here place 1. The unlisted corner gets no owner, yet it has to come back all the same
    // in the rounds below.
    EXPECT_EQ(record.savedPositions[0]->index, 1);
    EXPECT_EQ(record.savedPositions[1]->owner, nullptr) << "its shape is not listed";
    for (int32_t i = 0; i < moved.count; ++i)
        shift(moved[i], 0.5f);
    const std::vector<float> listedAfter = positionsOf(*listed);
    const std::vector<float> unlistedAfter = positionsOf(*unlisted);
    ASSERT_TRUE(record.commit());

    // Undo and redo exchange the saved positions with the current ones, so the second round starts
    // from what the first one left in the record and shows that it can be used again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(record.undo());
        EXPECT_EQ(positionsOf(*listed), listedBefore);
        EXPECT_EQ(positionsOf(*unlisted), unlistedBefore);
        ASSERT_TRUE(record.redo());
        EXPECT_EQ(positionsOf(*listed), listedAfter);
        EXPECT_EQ(positionsOf(*unlisted), unlistedAfter);
    }
}

// A set may list a vertex twice (once with a zero direction, once with its
// own); saved twice, the second exchange would swap it back on redo.
TEST(PointMoveUndo, VertexListedTwiceRedoesToItsNewPosition)
{
    ShapePtr cube = makeCube();
    const std::vector<float> before = positionsOf(*cube);
    // Corner 2 is listed first and last. Suppose its x goes from 0 to 0.5 and it had two entries,
    // both holding 0: undo leaves 0.5 in the first and 0 in the second, and a redo in the same
    // order sets x to 0.5 and then back to 0. One entry for each corner avoids this, hence the
    // count of 2.
    const Array<Vertex*> moved = arrayOf<Vertex*>({cube->vertices[2], cube->vertices[5], cube->vertices[2]});
    URmovePoints record(moved, arrayOf<Shape*>({cube.get()}), false, false);
    EXPECT_EQ(record.savedPositions.count, 2);
    shift(cube->vertices[2], 0.5f);
    // A different distance from corner 2, so entries applied to the wrong corner would not cancel
    // out.
    shift(cube->vertices[5], 0.25f);
    const std::vector<float> after = positionsOf(*cube);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(record.undo());
        EXPECT_EQ(positionsOf(*cube), before);
        ASSERT_TRUE(record.redo());
        EXPECT_EQ(positionsOf(*cube), after);
    }
}

TEST(PointMoveUndo, MirrorPartnersAreSavedOnceEvenWithAStaleMark)
{
    ShapePtr shape = makeCube();
    ShapePtr other = makeCube(2.0f); // holds c's partner and is not listed
    Vertex* a = shape->vertices[0];
    Vertex* b = shape->vertices[1];
    Vertex* c = shape->vertices[2];
    Vertex* d = other->vertices[3];
    // Both a and b are in the moved list and each is the other's partner. Adding partners without
    // looking for repeats would save a, b, b, a, c, d, which is six entries instead of four.
    a->mirror = b;
    b->mirror = a;
    c->mirror = d;
    d->mirror = c;
    // The shape of d is not listed, so clearing marks on the listed shapes alone would leave this
    // value in place, and d could be taken for a vertex that is already saved.
    d->mark = -1; // left by an earlier operation
    const std::vector<float> before = positionsOf(*shape);
    const std::vector<float> otherBefore = positionsOf(*other);

    // The third argument asks for the mirror partners to be saved too; d gets into the record by
    // this way alone.
    URmovePoints record(arrayOf<Vertex*>({a, b, c}), arrayOf<Shape*>({shape.get()}), true, false);
    EXPECT_EQ(record.savedPositions.count, 4) << "a, b, c and c's unlisted partner d";
    for (Vertex* v : {a, b, c, d})
        shift(v, 0.25f);
    record.commit();
    record.undo();
    EXPECT_EQ(positionsOf(*shape), before);
    EXPECT_EQ(positionsOf(*other), otherBefore);
    // The links between c and d cross two shapes, so they are cut while both shapes still exist
    // and neither is destroyed with a vertex pointing into the other.
    for (Vertex* v : {a, b, c, d})
        v->mirror = nullptr;
}

TEST(PointMoveUndo, LevelDisplacementComesBackWithLevels)
{
    ShapePtr shape = makeCube();
    shape->subdivision.subdivide();
    shape->subdivision.subdivide();
    InnerShape* level2 = shape->subdivision.levelMesh(2);
    const std::vector<float> before = positionsOf(*level2);

    // The fourth argument asks for the displacement of the levels to be kept as well, one snapshot
    // for the one listed shape. It has to be taken before the loop below changes level 2.
    URmovePoints record(arrayOf<Vertex*>({shape->vertices[0]}), arrayOf<Shape*>({shape.get()}), false, true);
    ASSERT_EQ(record.levelSnapshots.count, 1);
    // The fixed seed gives the same displacements on each run: x is one of 0, 0.01 up to 0.06, y
    // is 0 and z is 0.02.
    std::mt19937 random(3);
    for (int32_t i = 0; i < level2->vertices.count; ++i)
        level2->vertices[i]->setDisplacement(Point3D(0.01f * float(random() % 7), 0.0f, 0.02f));
    shift(shape->vertices[0], 0.5f);
    // Brings the level positions up to date with the moved corner and the new displacements; the
    // list taken next would otherwise not show the finished move.
    shape->recompute(true, true, -1);
    const std::vector<float> after = positionsOf(*level2);
    record.commit();

    record.undo();
    // Level 2 is asked for again instead of going through level2, so the check does not depend on
    // undo keeping the same mesh object.
    EXPECT_EQ(positionsOf(*shape->subdivision.levelMesh(2)), before);
    record.redo();
    const std::vector<float> redone = positionsOf(*shape->subdivision.levelMesh(2));
    ASSERT_EQ(redone.size(), after.size());
    // Undo has to match exactly, while redo is allowed a difference of 1e-5 in each coordinate.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(redone[i], after[i], 1e-5f) << i;
}

// A move that folds the children of a face with holes divides it afresh;
// undo gives the face the division it kept before, with the sculpting under
// it, though the fresh one settled where the corners are put back.
TEST(PointMoveUndo, UndoGivesAFaceWithHolesItsDivisionAndSculptingBack)
{
    ShapePtr shape = makeTwelveCornersAroundATriangle();
    Face* face = shape->faces[0];
    shape->setSubdivisionLevel(2);
    // the hole slid, keeping the division chosen where it was: no fresh
    // choice gives that one back
    Array<Vertex*> hole;
    for (int i = 12; i < 15; ++i) {
        hole.append(shape->vertices[i]);
        // The new corner has just been appended, so corner 12 is hole[0], 13 is hole[1] and 14 is
        // hole[2].
        hole[i - 12]->x += 1.2f;
    }
    shape->recompute(true, true, -1);
    displaceLevels(*shape, 5, 0.05f);
    // The division and the positions are read after the first slide and the sculpting but before
    // the record is made; this is the state that undo must reach.
    const std::vector<float> kept = keptDivision(*face);
    const auto sculpted = positionsUnderFaces(*shape);

    // Level displacement is not asked for here, as the last argument is false, yet undo still has
    // to bring the sculpted positions under the face back.
    URmovePoints record(hole, arrayOf<Shape*>({shape.get()}), false, false);
    for (int32_t i = 0; i < hole.count; ++i)
        hole[i]->x += 1.8f;
    shape->recomputeAroundFaces(Array<Face*>(), true, hole);
    record.commit();
    const std::vector<float> fresh = keptDivision(*face);
    // The division is a flat list in groups of three values, and this keeps the first of each
    // group: from nine values it takes those at 0, 3 and 6.
    auto cellCorners = [](const std::vector<float>& division) {
        std::vector<float> corners;
        for (size_t i = 0; i < division.size(); i += 3)
            corners.push_back(division[i]);
        return corners;
    };
    // Only the first values of the groups are compared, so a change in the other two does not pass
    // for a new division. Without a real change here, the check after undo would prove nothing.
    ASSERT_NE(cellCorners(fresh), cellCorners(kept)) << "the move should divide the face afresh";
    const auto moved = positionsUnderFaces(*shape);

    record.undo();
    EXPECT_EQ(keptDivision(*face), kept);
    EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), sculpted));
    EXPECT_TRUE(zarn::test::checkLevels(*shape));
    record.redo();
    // Redo must give back the division the move arrived at, together with the positions under it.
    EXPECT_EQ(keptDivision(*face), fresh);
    EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), moved));
}

// An object move lists the frame points of the shape's level meshes. When
// the levels are built again before the undo, the undo moves the frame
// points of the new level meshes; the released ones, handed out again
// meanwhile, are left alone.
TEST(PointMoveUndo, LevelFramePointsAreFoundOnLevelsBuiltAgain)
{
    ShapePtr shape = makeCube();
    shape->setSubdivisionLevel(2);
    Array<Vertex*> moved = shape->vertices;
    Array<InnerShape*> meshes;
    shape->collectLevelMeshes(meshes);
    for (int32_t i = 0; i < meshes.count; ++i) {
        // These points are members of the level mesh objects, so their addresses are good only as
        // long as those meshes live. The record therefore cannot rely on the bare pointers once
        // the levels are cleared.
        moved.append(&meshes[i]->axisOrigin);
        moved.append(&meshes[i]->mirrorPlane.point);
        moved.append(&meshes[i]->mirrorPlane.normal);
    }
    // Taken before the shift; the frame points of each level are measured against these values at
    // the end.
    const Point3D origin = shape->axisOrigin, point = shape->mirrorPlane.point, normal = shape->mirrorPlane.normal;
    URmovePoints record(moved, arrayOf<Shape*>({shape.get()}), false, false);
    for (int32_t i = 0; i < moved.count; ++i)
        shift(moved[i], 0.5f);
    record.commit();

    // the level meshes go back to their pool and are taken by other owners
    // before the levels are built again
    shape->subdivision.clear();
    InnerShape* taken[2];
    // A value that no frame point in the move has, so a write through an old pointer into a mesh
    // that now belongs to someone else shows as a distance from it.
    const Point3D seven(7.0f, 7.0f, 7.0f);
    for (InnerShape*& mesh : taken) {
        // The pool supplies the memory and placement new runs the constructor in it, so each mesh
        // starts as a fresh object even where a released one lay before.
        mesh = new (ObjectPool<InnerShape>::allocate()) InnerShape();
        for (Vertex* v : {&mesh->axisOrigin, &mesh->mirrorPlane.point, &mesh->mirrorPlane.normal})
            *v = seven;
    }
    shape->setSubdivisionLevel(2);
    for (int L = 1; L <= 2; ++L) {
        InnerShape* level = shape->subdivision.levelMesh(L);
        // The rebuilt levels get the shape's current frame, as it is after the move, so undo has
        // something to take back. The cast selects assignment from a plain point, leaving the
        // other members of the vertex alone.
        level->axisOrigin = static_cast<const Point3D&>(shape->axisOrigin);
        level->mirrorPlane.point = static_cast<const Point3D&>(shape->mirrorPlane.point);
        level->mirrorPlane.normal = static_cast<const Point3D&>(shape->mirrorPlane.normal);
    }

    record.undo();
    for (int L = 0; L <= 2; ++L) {
        SCOPED_TRACE(L);
        InnerShape* level = shape->subdivision.levelMesh(L);
        EXPECT_EQ(length(level->axisOrigin - origin), 0.0);
        EXPECT_EQ(length(level->mirrorPlane.point - point), 0.0);
        EXPECT_EQ(length(level->mirrorPlane.normal - normal), 0.0);
    }
    for (InnerShape* mesh : taken) {
        for (const Vertex* v : {&mesh->axisOrigin, &mesh->mirrorPlane.point, &mesh->mirrorPlane.normal})
            EXPECT_EQ(length(*v - seven), 0.0);
        // The test took these meshes from the pool itself, so it hands them back, and does so
        // after the last read of their points.
        mesh->release();
    }
}

TEST(PointMoveUndo, AProxyWritesItsCoordinatesAfterEveryExchange)
{
    ShapePtr source = newShape();
    zarn::test::buildGrid(*source, 1, 1);
    // Declared after source and therefore destroyed before it, so the shape it was built on
    // outlives it.
    zarn::test::CountedProxy proxy(source.get());
    zarn::test::buildGrid(proxy, 1, 1);
    // Both grids are built alike, so corner c of the proxy's face stands for corner c of the
    // source's face.
    proxy.addFaceLink(proxy.faces[0], source->faces[0]);
    // the source's coordinates show where the proxy's points were last written
    const auto written = [&] {
        std::vector<float> uv;
        for (int32_t c = 0; c < source->faces[0]->corners.count; ++c) {
            const FaceCorner& corner = source->faces[0]->corners[c];
            const Vertex* at = proxy.faces[0]->corners[c].vertex;
            uv.push_back(corner.u - at->x);
            uv.push_back(corner.v - at->y);
        }
        return uv;
    };
    // Puts -7 into each coordinate before an exchange, so a match afterwards cannot be left over
    // from an earlier write: a proxy point at x 0.25 would give -7.25 until it is written again.
    const auto unwritten = [&] {
        for (int32_t c = 0; c < source->faces[0]->corners.count; ++c)
            source->faces[0]->corners[c].u = source->faces[0]->corners[c].v = -7;
    };
    const std::vector<float> matching(2 * 4, 0.0f);

    const std::vector<float> before = positionsOf(proxy);
    ShapePtr other = makeCube();
    // The proxy is listed second, behind a cube of which nothing moves, so the moved point has to
    // be found in its own shape and not in the first of the list.
    URmovePoints record(arrayOf<Vertex*>({proxy.vertices[2]}), arrayOf<Shape*>({other.get(), &proxy}), false, false);
    shift(proxy.vertices[2], 0.1f);
    record.commit();
    unwritten();
    record.undo();
    EXPECT_EQ(positionsOf(proxy), before);
    EXPECT_EQ(written(), matching);
    unwritten();
    record.redo();
    EXPECT_NE(positionsOf(proxy), before);
    EXPECT_EQ(written(), matching);
}
