// The merge, texture-coordinate and face-orientation records.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/undo/URchangeFaceNormals.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/URmergeShapes.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"

using namespace shapetest;
using zarn::test::arrayOf;
using zarn::test::keptDivision;
using zarn::test::MeshSnapshot;
using zarn::test::positionsUnderFaces;
using zarn::test::samePositions;

namespace {

// Texture coordinates of every corner of every face of a level mesh.
std::vector<float> levelCoordinates(Shape& shape, int level)
{
    // Values come out face by face and corner by corner, u before v, so two results are equal only
    // if the layout and every value agree. The level must already be built, because the mesh
    // pointer is used without a check.
    std::vector<float> out;
    const InnerShape* mesh = shape.subdivision.levelMesh(level);
    for (int32_t f = 0; f < mesh->faces.count; ++f)
        for (int32_t c = 0; c < mesh->faces[f]->corners.count; ++c) {
            out.push_back(mesh->faces[f]->corners[c].u);
            out.push_back(mesh->faces[f]->corners[c].v);
        }
    return out;
}

} // namespace

// The record is built before the merge and committed after it, so it can compare both states of
// the two shapes. It lives on the heap because deleting it is part of the test: the shapes must
// still be whole once the record is gone.
TEST(MergeUndo, RestoresEachShapesOwnElementsAndReleasesNothing)
{
    ShapePtr target = makeCube();
    ShapePtr source = makeCube(2.0f);
    const MeshSnapshot targetBefore(*target), sourceBefore(*source);
    // Kept as a raw pointer so that the same vertex object can be looked at after the merge, the
    // undo and the deletion of the record.
    Vertex* sourceVertex = source->vertices[0];

    auto* record = new URmergeShapes(arrayOf<Shape*>({target.get(), source.get()}));
    // The target is itself in the list of shapes to combine, just as in the list given to the
    // record.
    target->combineShapes(arrayOf<Shape*>({target.get(), source.get()}));
    // The merge empties the source of faces but leaves the shape object alive, so undo has
    // somewhere to put them back.
    ASSERT_EQ(source->faces.count, 0);
    const MeshSnapshot targetAfter(*target), sourceAfter(*source);
    record->commit();

    // The second round matters: its undo starts from the state redo produced, not from the one the
    // merge itself left.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(record->undo());
        EXPECT_TRUE(targetBefore.matches(*target));
        EXPECT_TRUE(sourceBefore.matches(*source));
        ASSERT_TRUE(record->redo());
        EXPECT_TRUE(targetAfter.matches(*target));
        EXPECT_TRUE(sourceAfter.matches(*source));
    }
    // The record is deleted while undone, when the source has its own elements again. Its
    // destructor must not release them.
    record->undo();
    delete record;
    // A vertex still marked InUse has not been released along with the record.
    EXPECT_NE(sourceVertex->flags & ElementFlags::InUse, 0);
    EXPECT_TRUE(sourceBefore.matches(*source));
    EXPECT_TRUE(targetBefore.matches(*target));
}

// An edit's refresh trims the undisplaced level cache above the displayed
// level; the merge's also keeps levels that only the leaving faces' sculpting
// needed. Undo and redo put each shape's level count back.
TEST(MergeUndo, EachShapeGetsItsLevelCountBack)
{
    ShapePtr target = makeCube();
    ShapePtr source = makeCube(2.0f);
    source->setSubdivisionLevel(1);
    InnerShape* level = source->subdivision.levelMesh(1);
    // Displacing the level 1 vertices gives the source a level that holds sculpting, which is what
    // the merged target then has to keep.
    for (int32_t i = 0; i < level->vertices.count; ++i)
        level->vertices[i]->setDisplacement(Point3D(0.0f, 0.1f, 0.0f));
    source->recompute(true, true, -1);

    auto* record = new URmergeShapes(arrayOf<Shape*>({target.get(), source.get()}));
    target->combineShapes(arrayOf<Shape*>({target.get(), source.get()}));
    record->commit();
    // The count includes the base mesh: an undivided cube counts 1 and the sculpted source counts
    // 2. The merge takes the target from 1 to 2, and each undo must bring back 1 and 2 separately.
    const int targetAfter = target->subdivision.levelCount();
    ASSERT_EQ(targetAfter, 2);
    for (int round = 0; round < 2; ++round) {
        record->undo();
        EXPECT_EQ(target->subdivision.levelCount(), 1);
        EXPECT_EQ(source->subdivision.levelCount(), 2);
        record->redo();
        EXPECT_EQ(target->subdivision.levelCount(), targetAfter);
    }
    record->undo();
    delete record;
}

// The seam is a flag on the edge, but the record keeps its states per face. One flagged edge
// between two faces must therefore give two face states, and undo and redo must still clear and
// set that single flag.
TEST(TextureUndo, ASeamBetweenTwoFacesIsRecordedOnBoth)
{
    ShapePtr shape = makeCube();
    Edge* shared = shape->edges[0];
    ASSERT_EQ(shared->faces.count, 2);
    URchangeTextures record(shape.get());
    shared->flags |= ElementFlags::Seam;
    record.commit();
    ASSERT_EQ(record.faceStates.count, 2);
    // The order of the two states is left open; each one only has to belong to a face of the
    // shared edge.
    EXPECT_EQ(shared->faces.indexOf(record.faceStates[0].face) >= 0, true);
    EXPECT_EQ(shared->faces.indexOf(record.faceStates[1].face) >= 0, true);
    record.undo();
    EXPECT_EQ(shared->flags & ElementFlags::Seam, 0);
    record.redo();
    EXPECT_NE(shared->flags & ElementFlags::Seam, 0);
}

// Nothing is edited between construction and commit, so no face state is kept. Undo still has to
// count as a change to the shape.
TEST(TextureUndo, AnUnchangedRecordOnlyRaisesTheRevision)
{
    ShapePtr shape = makeCube();
    URchangeTextures record(shape.get());
    record.commit();
    EXPECT_EQ(record.faceStates.count, 0);
    // Read after commit, so that the difference of one comes from undo alone.
    const int32_t revision = shape->revision;
    record.undo();
    EXPECT_EQ(shape->revision, revision + 1);
}

TEST(TextureUndo, CoordinatesAlternateExactlyAndTheLevelsFollow)
{
    ShapePtr shape = makeCube();
    // Builds level 1, which levelCoordinates reads from here on.
    shape->subdivision.subdivide();
    const std::vector<float> levelBefore = levelCoordinates(*shape, 1);
    URchangeTextures record(shape.get());
    // The reference is held across undo and redo, so the checks below see the values written back
    // into this very corner.
    FaceCorner& corner = shape->faces[3]->corners[1];
    const float u = corner.u, v = corner.v;
    // Both numbers are exact in binary, 5/8 and -5/2, so plain equality is a fair check. The
    // second also lies outside 0 to 1, a value that must survive unclamped.
    corner.u = 0.625f;
    corner.v = -2.5f;
    // Carries the edited corner down to the level mesh. The assertion below makes sure the levels
    // really changed; otherwise comparing them after undo would prove nothing.
    shape->propagateTexCoords();
    const std::vector<float> levelAfter = levelCoordinates(*shape, 1);
    ASSERT_NE(levelAfter, levelBefore);
    record.commit();
    // One corner of one face was edited, so one of the cube's faces is kept and the others are
    // dropped at commit.
    EXPECT_EQ(record.faceStates.count, 1);

    // The test does not propagate the coordinates again, so undo and redo have to bring the levels
    // along themselves.
    record.undo();
    EXPECT_EQ(corner.u, u);
    EXPECT_EQ(corner.v, v);
    EXPECT_EQ(levelCoordinates(*shape, 1), levelBefore);
    record.redo();
    EXPECT_EQ(corner.u, 0.625f);
    EXPECT_EQ(levelCoordinates(*shape, 1), levelAfter);
    record.undo();
    EXPECT_EQ(corner.v, v);
}

TEST(OrientationUndo, AConsistentMeshRecordsNoFace)
{
    ShapePtr shape = makeCube();
    URchangeFaceNormals record(arrayOf<Shape*>({shape.get()}), true);
    // The cube's faces already agree in winding, so unifying turns none of them and commit has
    // neither a face nor a snapshot to keep.
    shape->unifyNormals();
    record.commit();
    EXPECT_EQ(record.faces.count, 0);
    EXPECT_EQ(record.snapshots.count, 0);
}

TEST(OrientationUndo, ReversedFacesTurnBackAndForth)
{
    ShapePtr shape = makeCube();
    shape->subdivision.subdivide();
    const MeshSnapshot before(*shape);
    {
        // every face of the shape
        URchangeFaceNormals record(arrayOf<Shape*>({shape.get()}), false);
        // With false as its second argument the record takes the shape as a whole instead of
        // comparing face by face.
        const Array<Face*> all = shape->faces;
        shape->reverseFaces(all);
        const MeshSnapshot after(*shape);
        record.commit();
        record.undo();
        EXPECT_TRUE(before.matches(*shape));
        record.redo();
        EXPECT_TRUE(after.matches(*shape));
        // Ending undone leaves the shape as it was in before, which the next block compares with
        // again.
        record.undo();
        EXPECT_TRUE(before.matches(*shape));
    }
    {
        // listed faces: only the one that changed is kept
        const Array<Face*> listed = arrayOf<Face*>({shape->faces[1], shape->faces[4]});
        URchangeFaceNormals record(listed, arrayOf<Shape*>({shape.get()}));
        shape->reverseFaces(arrayOf<Face*>({shape->faces[4]}));
        record.commit();
        // Faces 1 and 4 were listed but only 4 was turned, so commit has to drop face 1.
        ASSERT_EQ(record.faces.count, 1);
        EXPECT_EQ(record.faces[0], shape->faces[4]);
        record.undo();
        EXPECT_TRUE(before.matches(*shape));
    }
}

TEST(OrientationUndo, UndoBuildsTheLevelCacheTheTurnTrimmed)
{
    ShapePtr shape = makeCube();
    // Going up to level 2 and back to 0 leaves the finer levels cached: levels 0, 1 and 2 make a
    // count of 3 while the base is displayed.
    shape->setSubdivisionLevel(2);
    shape->setSubdivisionLevel(0);
    ASSERT_EQ(shape->subdivision.currentLevel, 0);
    const int cached = shape->subdivision.levelCount();
    ASSERT_EQ(cached, 3);

    URchangeFaceNormals record(arrayOf<Face*>({shape->faces[0]}), arrayOf<Shape*>({shape.get()}));
    shape->reverseFaces(arrayOf<Face*>({shape->faces[0]}));
    record.commit();
    const int trimmed = shape->subdivision.levelCount();
    // The turn must really shorten the cache, or the undo below would have nothing to build again.
    ASSERT_LT(trimmed, cached);
    for (int round = 0; round < 2; ++round) {
        record.undo();
        EXPECT_EQ(shape->subdivision.levelCount(), cached);
        // Building the levels again must not change which level is displayed.
        EXPECT_EQ(shape->subdivision.currentLevel, 0);
        record.redo();
        EXPECT_EQ(shape->subdivision.levelCount(), trimmed);
    }
}

// Unifying may wind a hole against its face without turning the face: undo
// puts that hole back and leaves the face as it was, and redo winds it again.
// Unify over the shape, or spread from the neighbour alone, which starts its
// walk at the face with the hole and winds the hole too.
TEST(OrientationUndo, AHoleWoundAloneComesBack)
{
    for (const bool fromNeighbour : {false, true}) {
        SCOPED_TRACE(fromNeighbour ? "from the neighbour" : "every face");
        ShapePtr shape = newShape();
        Face* face = zarn::test::buildFaceWithHole(*shape);
        face->holes[0].reverse(); // wound like its face
        // a neighbour across the face's side from (4, 0) to (4, 4)
        shape->addVertex(8, 0, 0);
        // The two added vertices get the indices 8 and 9 used in the next face.
        shape->addVertex(8, 4, 0);
        // The corners 1, 8, 9, 2 close from 2 back to 1, so this face runs along the shared side
        // from (4, 4) to (4, 0), against the first face. The two faces already agree, which leaves
        // the hole as the one thing to wind.
        Face* neighbour = shape->addFace(arrayOf<int>({1, 8, 9, 2}));
        // The faces must be linked through their shared side before unifying can spread from one
        // to the other. The snapshot is taken after this, so it holds the finished topology.
        shape->rebuildTopology(false);
        shape->recompute(true, false, -1);
        const MeshSnapshot before(*shape);
        const Array<Shape*> shapes = arrayOf<Shape*>({shape.get()});
        // In the neighbour case the record is given only the neighbour, yet what changes is the
        // hole of the other face. The record has to catch that change as well.
        std::unique_ptr<URchangeFaceNormals> record(fromNeighbour
                                                        ? new URchangeFaceNormals(arrayOf<Face*>({neighbour}), shapes)
                                                        : new URchangeFaceNormals(shapes, true));
        if (fromNeighbour)
            shape->unifyNormalsFrom(arrayOf<Face*>({neighbour}));
        else
            shape->unifyNormals();
        const MeshSnapshot after(*shape);
        record->commit();
        // Guards the test: if unifying wound nothing, undo would match trivially.
        ASSERT_FALSE(before.matches(*shape));
        record->undo();
        EXPECT_TRUE(before.matches(*shape));
        record->redo();
        EXPECT_TRUE(after.matches(*shape));
    }
}

// A turn drops the division a face with holes keeps; undo puts back the one
// settled where the hole was before it slid, not the one a fresh choice
// gives where it is now. The sculpting under the face follows each division
// exactly, though the level vertices of one are not those of the other.
TEST(OrientationUndo, UndoPutsBackTheDivisionAFaceKeptAndItsSculpting)
{
    // The three ways to build the record: from a list of faces, from whole shapes, and from shapes
    // with every face compared. All must restore the same division.
    enum Record { Listed, Whole, EveryFace };
    for (const Record kind : {Listed, Whole, EveryFace}) {
        SCOPED_TRACE(kind == Listed ? "listed faces" : kind == Whole ? "whole shapes" : "every face compared");
        ShapePtr shape = makeTwelveCornersAroundATriangle();
        Face* face = shape->faces[0];
        shape->setSubdivisionLevel(2);
        // Vertices 12 to 14 are the triangle, after the twelve outer corners 0 to 11. Sliding them
        // now, with the levels already built, parts the kept division from the one a fresh choice
        // would give.
        for (int i = 12; i < 15; ++i)
            shape->vertices[i]->x -= 0.6f;
        shape->recompute(true, true, -1);
        shape->subdivision.rebuildFull();
        // The sculpting comes after the rebuild, so it sits on the levels made for the moved hole.
        displaceLevels(*shape, 11, 0.05f);
        const std::vector<float> kept = keptDivision(*face);
        const auto sculpted = positionsUnderFaces(*shape);
        // A copy of the face drops its kept division and chooses again with the hole where it is
        // now. If that gave the same result, an undo that merely chose afresh would pass
        // unnoticed, hence the assertion.
        Face fresh(*face);
        fresh.holes[0].holes.clear();
        HoleCells::keepDivision(fresh);
        ASSERT_NE(keptDivision(fresh), kept);

        const Array<Shape*> shapes = arrayOf<Shape*>({shape.get()});
        std::unique_ptr<URchangeFaceNormals> record(kind == Listed
                                                        ? new URchangeFaceNormals(arrayOf<Face*>({face}), shapes)
                                                        : new URchangeFaceNormals(shapes, kind == EveryFace));
        shape->reverseFaces(arrayOf<Face*>({face}));
        record->commit();
        const std::vector<float> after = keptDivision(*face);
        const auto turned = positionsUnderFaces(*shape);
        record->undo();
        EXPECT_EQ(keptDivision(*face), kept);
        // Positions are compared by the face they lie under, since level vertices cannot be paired
        // one to one between two divisions.
        EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), sculpted));
        record->redo();
        EXPECT_EQ(keptDivision(*face), after);
        EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), turned));
    }
}

TEST(OrientationUndo, ReversingAFlattenedDisplacedShapeBackKeepsEachDisplacementInPlace)
{
    // squashed flat, the side faces lie on lines: their level vertices
    // share places in pairs
    ShapePtr shape = makeCube();
    // Flattening comes before the levels are built and displaced, so the coinciding places are
    // there from the start. A displacement matched by place alone could then land on the wrong one
    // of a pair.
    for (int32_t i = 0; i < shape->vertices.count; ++i)
        shape->vertices[i]->y = 0.0f;
    shape->setSubdivisionLevel(2);
    displaceLevels(*shape, 7, 0.05f);
    const auto before = positionsUnderFaces(*shape);

    URchangeFaceNormals record(arrayOf<Shape*>({shape.get()}), false);
    const Array<Face*> all = shape->faces;
    shape->reverseFaces(all);
    record.commit();
    const auto after = positionsUnderFaces(*shape);
    record.undo();
    EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), before));
    record.redo();
    EXPECT_TRUE(samePositions(positionsUnderFaces(*shape), after));
}
