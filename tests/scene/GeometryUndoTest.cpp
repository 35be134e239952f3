// The geometry snapshot record: every topology edit undoes and redoes to the
// exact mesh, keeping element identity, seams and level displacement.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/UndoStack.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/MeshValues.h"
#include "tests/support/EditChecks.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/TopologyCheck.h"

using namespace shapetest;
using zarn::test::checkLevels;
using zarn::test::checkTopology;
using zarn::test::MeshSnapshot;
using zarn::test::positionsOf;

namespace {

Array<Face*> oneFace(Face* face)
{
    Array<Face*> list;
    list.append(face);
    return list;
}

// The displacement vectors of the level vertices, level by level, corner by
// corner of the children of each base face: the order of the level arrays
// depends on whether the levels were patched or built whole.
std::vector<float> levelDisplacements(Shape& shape)
{
    std::vector<float> out;
    Array<Face*> children;
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        out.push_back(float(shape.subdivision.levelMesh(L)->vertices.count));
        for (int f = 0; f < shape.faces.count; ++f) {
            children.clear();
            shape.childFacesOnLevel(oneFace(shape.faces[f]), children, L);
            for (int c = 0; c < children.count; ++c)
                for (int k = 0; k < children[c]->corners.count; ++k) {
                    const Displacement* d = children[c]->corners[k].vertex->displacement;
                    out.push_back(d ? d->x : 0.0f);
                    out.push_back(d ? d->y : 0.0f);
                    out.push_back(d ? d->z : 0.0f);
                }
        }
    }
    return out;
}

// A cube at level 2 whose level vertices carry a displacement.
ShapePtr displacedCube()
{
    ShapePtr shape = makeCube();
    shape->subdivision.subdivide();
    shape->subdivision.subdivide();
    displaceLevels(*shape, 7, 0.05f);
    return shape;
}

Array<Edge*> oneEdge(Edge* edge)
{
    Array<Edge*> list;
    list.append(edge);
    return list;
}

struct EditCase {
    const char* name;
    std::function<void(Shape&)> edit;
    bool changesTopology;
};

const EditCase editCases[] = {
    {"extrude a face", [](Shape& s) { s.extrudeFacesTogether(oneFace(s.faces[0]), nullptr); }, true},
    {"delete a face", [](Shape& s) { s.deleteFaces(oneFace(s.faces[2])); }, true},
    {"split an edge", [](Shape& s) { s.cutEdges(oneEdge(s.edges[3]), nullptr, 2); }, true},
    {"change nothing", [](Shape&) {}, false},
    {"mark a seam", [](Shape& s) { s.edges[1]->flags |= ElementFlags::Seam; }, false},
    {"mark a triangulation edge", [](Shape& s) { s.edges[2]->flags |= ElementFlags::TriangulationEdge; }, false},
    // what a symmetry recalculation or a level classification gives a vertex
    {"flag a vertex on the mirror plane", [](Shape& s) { s.vertices[3]->flags |= ElementFlags::OnMirrorPlane; }, false},
    {"move a vertex",
     [](Shape& s) {
         s.vertices[4]->x += 0.25f;
         s.recompute(true, true, -1);
     },
     false},
};

} // namespace

TEST(GeometryUndo, EveryEditRoundTripsExactly)
{
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        ShapePtr shape = displacedCube();
        shape->edges[5]->flags |= ElementFlags::Crease | ElementFlags::Seam;
        shape->faces[1]->corners[0].u = 0.5f;
        const MeshSnapshot before(*shape);
        const std::vector<float> displacedBefore = levelDisplacements(*shape);

        auto* record = new URChangeGeometry(shape.get(), true);
        c.edit(*shape);
        const MeshSnapshot after(*shape);
        const std::vector<float> displacedAfter = levelDisplacements(*shape);
        ASSERT_TRUE(record->commit());

        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(record->undo());
            EXPECT_TRUE(before.matches(*shape));
            EXPECT_TRUE(checkTopology(*shape));
            EXPECT_TRUE(checkLevels(*shape));
            EXPECT_EQ(levelDisplacements(*shape), displacedBefore);
            ASSERT_TRUE(record->redo());
            EXPECT_TRUE(after.matches(*shape));
            EXPECT_TRUE(checkLevels(*shape));
            if (!c.changesTopology) {
                EXPECT_EQ(levelDisplacements(*shape), displacedAfter);
            }
        }
        ASSERT_TRUE(record->undo());
        EXPECT_TRUE(before.matches(*shape));
        delete record;
    }
}

TEST(GeometryUndo, TheLevelCacheTheEditDroppedComesBack)
{
    for (int shown : {0, 1}) {
        SCOPED_TRACE("shown level " + std::to_string(shown));
        // levels 1 and 2 built, the ones above the shown level kept as a cache
        ShapePtr shape = makeCube();
        shape->setSubdivisionLevel(2);
        shape->setSubdivisionLevel(shown);
        ASSERT_EQ(shape->subdivision.levelCount(), 3);

        auto* record = new URChangeGeometry(shape.get(), true);
        shape->deleteFaces(oneFace(shape->faces[2]));
        ASSERT_TRUE(record->commit());
        const int32_t countAfter = shape->subdivision.levelCount();
        ASSERT_LT(countAfter, 3) << "the edit drops the cache";

        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(record->undo());
            EXPECT_EQ(shape->subdivision.levelCount(), 3);
            EXPECT_EQ(shape->subdivision.currentLevel, shown);
            EXPECT_TRUE(checkLevels(*shape));
            ASSERT_TRUE(record->redo());
            EXPECT_EQ(shape->subdivision.levelCount(), countAfter);
            EXPECT_EQ(shape->subdivision.currentLevel, shown);
            EXPECT_TRUE(checkLevels(*shape));
        }
        delete record;
    }
}

TEST(GeometryUndo, KeepsOnlyWhatChanged)
{
    ShapePtr shape = makeCube();
    {
        URChangeGeometry record(shape.get(), true);
        record.commit();
        EXPECT_EQ(record.changedElements.count, 1) << "the shape pair only";
        EXPECT_EQ(record.savedStates.count, 1);
    }
    {
        // a face with holes is copied whole before the edit; unchanged, the
        // copy goes back to its pool
        ShapePtr holed = makeQuadWithHole();
        URChangeGeometry record(holed.get(), true);
        ASSERT_EQ(record.faceCopies.count, 1);
        Face* copy = record.faceCopies[0];
        record.commit();
        EXPECT_EQ(copy->flags & ElementFlags::InUse, 0) << "unchanged copies go back to their pool";
        EXPECT_EQ(record.faceCopies.count, 0);
        EXPECT_EQ(record.changedElements.count, 1);
    }
    {
        // the face deleted untouched comes back as the same object, uncopied
        Face* deleted = shape->faces[2];
        URChangeGeometry record(shape.get(), true);
        shape->deleteFaces(oneFace(deleted));
        record.commit();
        ASSERT_EQ(record.removedElements.count, 1);
        EXPECT_EQ(record.removedElements[0], deleted);
        for (int32_t i = 0; i < record.changedElements.count; ++i)
            EXPECT_NE(record.changedElements[i], deleted);
        record.undo();
        EXPECT_GE(shape->faces.indexOf(deleted), 0);
    }
}

TEST(GeometryUndo, ElementsLeavingTheShapeAreDeselectedAndReleasedWithTheRecordWhenOwned)
{
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns ? "owns removed" : "does not own removed");
        ShapePtr shape = makeCube();
        shape->faces[0]->flags |= ElementFlags::Selected;
        auto* record = new URChangeGeometry(shape.get(), owns);
        shape->extrudeFacesTogether(oneFace(shape->faces[0]), nullptr);
        record->commit();
        const Array<Geometry*> created = record->addedElements;
        ASSERT_GT(created.count, 0);
        for (int32_t i = 0; i < created.count; ++i)
            created[i]->flags |= ElementFlags::Selected;
        record->undo();
        for (int32_t i = 0; i < created.count; ++i) {
            EXPECT_EQ(created[i]->flags & ElementFlags::Selected, 0);
            EXPECT_NE(created[i]->flags & ElementFlags::InUse, 0) << "kept while the record can redo";
        }
        delete record; // as the stack drops it from the redo list
        for (int32_t i = 0; i < created.count; ++i)
            EXPECT_EQ((created[i]->flags & ElementFlags::InUse) != 0, !owns);
    }
}

TEST(GeometryUndo, RandomEditsUndoAllAndRedoAllExactly)
{
    const int32_t limit = maxUndoLevels;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        ShapePtr shape = newShape();
        buildCubeSphere(*shape, 2, 0.3f);
        const MeshSnapshot start(*shape);
        const int edits = 150;
        maxUndoLevels = edits + 1;
        UndoStack stack;
        for (int n = 0; n < edits; ++n) {
            auto* record = new URChangeGeometry(shape.get(), true);
            auto anyFace = [&] { return shape->faces[int(random() % unsigned(shape->faces.count))]; };
            auto anyEdge = [&] { return shape->edges[int(random() % unsigned(shape->edges.count))]; };
            switch (shape->faces.count < 8 ? 0 : random() % 5) {
            case 0: shape->extrudeFacesTogether(oneFace(anyFace()), nullptr); break;
            case 1: shape->deleteFaces(oneFace(anyFace())); break;
            case 2: shape->cutEdges(oneEdge(anyEdge()), nullptr, 1 + int(random() % 2)); break;
            case 3: shape->spinEdge(anyEdge(), false); break;
            default: anyEdge()->flags ^= ElementFlags::Seam; break;
            }
            stack.push(record);
        }
        const MeshSnapshot end(*shape);
        for (int n = 0; n < edits; ++n)
            stack.undo();
        EXPECT_TRUE(start.matches(*shape));
        for (int n = 0; n < edits; ++n)
            stack.redo();
        EXPECT_TRUE(end.matches(*shape));
        // the edits themselves may leave a one-face edge without Border
        EXPECT_TRUE(checkTopology(*shape, zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices));
    }
    maxUndoLevels = limit;
}

// On a creased shape the base's corner normals are carried through edits,
// their undos and redos (faces removed, added, changed, put back, creases
// flipped) and equal a whole build's exactly after each.
TEST(GeometryUndo, CreasedCornerNormalsFollowEditsUndosAndRedos)
{
    const int32_t limit = maxUndoLevels;
    std::mt19937 random(31);
    ShapePtr shape = newShape();
    buildCubeSphere(*shape, 3, 0.3f);
    for (int i = 0; i < shape->edges.count; i += 3)
        shape->edges[i]->flags |= ElementFlags::Crease;
    shape->setSubdivisionLevel(1);
    const int edits = 40;
    maxUndoLevels = edits + 1;
    UndoStack stack;
    auto expectWhole = [&](const char* after, int n) {
        ASSERT_TRUE(zarn::test::cornerNormalsAsWholeBuild(*shape, 0.0f)) << after << " " << n;
    };
    for (int n = 0; n < edits; ++n) {
        auto* record = new URChangeGeometry(shape.get(), true);
        auto anyFace = [&] { return shape->faces[int(random() % unsigned(shape->faces.count))]; };
        auto anyEdge = [&] { return shape->edges[int(random() % unsigned(shape->edges.count))]; };
        switch (random() % 5) {
        case 0: shape->extrudeFacesTogether(oneFace(anyFace()), nullptr); break;
        case 1: shape->deleteFaces(oneFace(anyFace())); break;
        case 2: shape->cutEdges(oneEdge(anyEdge()), nullptr, 1); break;
        case 3: shape->spinEdge(anyEdge(), false); break;
        default:
            // as the crease command does it
            anyEdge()->flags ^= ElementFlags::Crease;
            shape->subdivision.rebuildKeepingDisplacements();
            shape->recompute(true, true, -1);
            break;
        }
        stack.push(record);
        expectWhole("edit", n);
    }
    for (int n = 0; n < edits; ++n) {
        stack.undo();
        expectWhole("undo", n);
    }
    for (int n = 0; n < edits; ++n) {
        stack.redo();
        expectWhole("redo", n);
    }
    maxUndoLevels = limit;
}

namespace {

// A sculpted cube-sphere at level 2, large enough that an edit's reach
// leaves most faces out.
ShapePtr sculptedCubeSphere()
{
    ShapePtr shape = newShape();
    buildCubeSphere(*shape, 8, 0.3f);
    shape->setSubdivisionLevel(2);
    displaceLevels(*shape, 11, 0.02f);
    return shape;
}

Array<Vertex*> cornersOf(const Array<Face*>& faces)
{
    Array<Vertex*> out;
    for (int32_t i = 0; i < faces.count; ++i)
        for (int32_t c = 0; c < faces[i]->corners.count; ++c)
            out.append(faces[i]->corners[c].vertex);
    return out;
}

// One edit and the vertices around which it changes faces.
struct ReachCase {
    const char* name;
    std::function<Array<Vertex*>(Shape&)> reach;
    std::function<void(Shape&)> edit;
};

Face* middleFace(Shape& s) { return s.faces[27]; }
Edge* middleEdge(Shape& s) { return middleFace(s)->corners[1].edge; }

Array<Face*> faceAndNeighbours(Shape& s)
{
    Array<Face*> out = oneFace(middleFace(s));
    for (int32_t c = 0; c < middleFace(s)->corners.count; ++c) {
        const Edge* edge = middleFace(s)->corners[c].edge;
        for (int32_t k = 0; k < edge->faces.count; ++k)
            if (out.indexOf(edge->faces[k]) < 0)
                out.append(edge->faces[k]);
    }
    return out;
}

const ReachCase reachCases[] = {
    {"extrude a face", [](Shape& s) { return cornersOf(oneFace(middleFace(s))); },
     [](Shape& s) { s.extrudeFacesTogether(oneFace(middleFace(s)), nullptr); }},
    {"delete a face and its neighbours", [](Shape& s) { return cornersOf(faceAndNeighbours(s)); },
     [](Shape& s) { s.deleteFaces(faceAndNeighbours(s)); }},
    {"split an edge", [](Shape& s) { return cornersOf(oneFace(middleFace(s))); },
     [](Shape& s) { s.cutEdges(oneEdge(middleEdge(s)), nullptr, 2); }},
    {"spin an edge", [](Shape& s) { return cornersOf(middleEdge(s)->faces); },
     [](Shape& s) { s.spinEdge(middleEdge(s), true); }},
};

// The displacement of the levels after each undo and redo of an edit:
// twice undone and redone, the shown level set before each step.
std::vector<std::vector<float>> undoRedoDisplacements(const ReachCase& c, bool withReach, int undoShown, int redoShown)
{
    std::vector<std::vector<float>> out;
    ShapePtr shape = sculptedCubeSphere();
    out.push_back(levelDisplacements(*shape));
    auto* record = new URChangeGeometry(shape.get(), true, withReach ? c.reach(*shape) : Array<Vertex*>());
    EXPECT_TRUE(record->displacements && record->displacements->partial == withReach);
    if (withReach && record->displacements) {
        EXPECT_LT(record->displacements->entries.count, shape->faces.count / 3) << "a capture of the reach alone";
    }
    c.edit(*shape);
    out.push_back(levelDisplacements(*shape));
    EXPECT_TRUE(record->commit());
    for (int round = 0; round < 2; ++round) {
        shape->setSubdivisionLevel(undoShown);
        EXPECT_TRUE(record->undo());
        shape->setSubdivisionLevel(2);
        out.push_back(levelDisplacements(*shape));
        shape->setSubdivisionLevel(redoShown);
        EXPECT_TRUE(record->redo());
        shape->setSubdivisionLevel(2);
        out.push_back(levelDisplacements(*shape));
    }
    delete record;
    return out;
}

} // namespace

// A record told the edit's reach keeps the displacement around it alone, and
// its undo and redo leave every level vertex's displacement as a record of
// the whole shape does: with the top level shown (the levels patched around
// the edit, giving back the displacement before and after the edit) and with
// a lower one, in either order.
TEST(GeometryUndo, RecordOfAReachRestoresLikeARecordOfTheWholeShape)
{
    const struct {
        const char* name;
        int undoShown, redoShown;
    } shownCases[] = {{"top shown", 2, 2}, {"level 1 shown", 1, 1}, {"top, then level 1", 2, 1}};
    // stepping down would carry the top level's shape down, outside any record
    const bool propagate = propagateDisplacementToLower;
    propagateDisplacementToLower = false;
    for (const ReachCase& c : reachCases)
        for (const auto& shown : shownCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + shown.name);
            const auto whole = undoRedoDisplacements(c, false, shown.undoShown, shown.redoShown);
            const auto reach = undoRedoDisplacements(c, true, shown.undoShown, shown.redoShown);
            ASSERT_EQ(reach.size(), whole.size());
            for (size_t step = 0; step < whole.size(); ++step)
                EXPECT_TRUE(reach[step] == whole[step]) << "step " << step;
            if (shown.undoShown == 2 && shown.redoShown == 2) {
                for (size_t step = 2; step < reach.size(); ++step)
                    EXPECT_TRUE(reach[step] == reach[step % 2]) << "step " << step;
            }
        }
    propagateDisplacementToLower = propagate;
}

namespace {

// The level positions, corner by corner of the children of each base face.
std::vector<float> levelPositions(Shape& shape)
{
    std::vector<float> out;
    Array<Face*> children;
    for (int L = 1; L < shape.subdivision.levelCount(); ++L)
        for (int f = 0; f < shape.faces.count; ++f) {
            children.clear();
            shape.childFacesOnLevel(oneFace(shape.faces[f]), children, L);
            for (int c = 0; c < children.count; ++c)
                for (int k = 0; k < children[c]->corners.count; ++k) {
                    const Vertex& v = *children[c]->corners[k].vertex;
                    out.insert(out.end(), {v.x, v.y, v.z});
                }
        }
    return out;
}

} // namespace

// A bevel of an edge on a sculpted shape, without a transform set: undo gives
// back the base with its flags, every level's displacement and its positions
// (to rounding: the patched levels sum their stencils in another order), with
// a record of the whole shape and of the bevel's reach.
TEST(GeometryUndo, BevelOfASculptedShapeUndoesExactly)
{
    for (bool withReach : {false, true}) {
        SCOPED_TRACE(withReach ? "record of the reach" : "record of the whole shape");
        ShapePtr shape = sculptedCubeSphere();
        const MeshSnapshot before(*shape);
        const std::vector<float> displaced = levelDisplacements(*shape);
        const std::vector<float> placed = levelPositions(*shape);
        Array<Vertex*> reach;
        if (withReach) {
            reach.append(middleEdge(*shape)->start);
            reach.append(middleEdge(*shape)->end);
        }
        auto* record = new URChangeGeometry(shape.get(), true, reach);
        ASSERT_TRUE(shape->bevelEdges(oneEdge(middleEdge(*shape)), nullptr));
        ASSERT_TRUE(record->commit());
        ASSERT_TRUE(record->undo());
        EXPECT_TRUE(before.matches(*shape));
        EXPECT_TRUE(checkLevels(*shape));
        EXPECT_TRUE(levelDisplacements(*shape) == displaced);
        const std::vector<float> now = levelPositions(*shape);
        ASSERT_EQ(now.size(), placed.size());
        for (size_t k = 0; k < now.size(); ++k)
            ASSERT_NEAR(now[k], placed[k], 1e-6f) << "level value " << k;
        delete record;
    }
}

// A record of a reach on a sculpted shape walks the faces there, a face with
// a hole among them: its corners, not the division the face keeps in its
// first hole (cells without vertices).
TEST(GeometryUndo, ARecordOfAReachPassesOverTheDivisionAHoledFaceKeeps)
{
    ShapePtr shape = newShape();
    Face* face = zarn::test::buildFaceWithHole(*shape);
    shape->recompute(true, false, -1);
    shape->setSubdivisionLevel(1);
    ASSERT_GT(face->holes[0].holes.count, 0);
    InnerShape* level = shape->subdivision.levelMesh(1);
    level->vertices[0]->setDisplacement(Point3D(0.0f, 0.0f, 0.1f));
    shape->recompute(true, true, -1);

    URChangeGeometry record(shape.get(), false, zarn::test::arrayOf<Vertex*>({shape->vertices[4]}));
    ASSERT_NE(record.displacements, nullptr);
    EXPECT_GT(record.displacements->entries.count, 0);
}

// A merge of coincident vertices joins a copy of a quad onto the edges and
// corners of the quad, which the merge leaves as it was (its corners on the
// border and marked already keep their state). The level vertices the two
// then share may take the copy's displacement; undo gives them back the
// quad's own, with a record of the reach.
TEST(GeometryUndo, UndoOfAMergeGivesTheFaceItJoinedItsSculpting)
{
    ShapePtr shape = makeGrid(1, 1);
    Face* quad = shape->faces[0];
    Array<Vertex*> copy;
    for (int32_t c = 0; c < quad->corners.count; ++c) {
        const Vertex* v = quad->corners[c].vertex;
        copy.append(shape->addVertex(v->x, v->y, v->z));
    }
    Face* copied = shape->addFace(copy);
    shape->rebuildTopology(false);
    shape->numberElements();
    shape->recompute(true, false, -1);
    shape->setSubdivisionLevel(2);
    displaceLevels(*shape, 5, 0.05f);
    const Array<Vertex*> all = shape->vertices;
    for (int32_t i = 0; i < all.count; ++i)
        all[i]->flags |= ElementFlags::Changed;
    const MeshSnapshot before(*shape);
    const std::vector<float> displaced = levelDisplacements(*shape);

    auto* record = new URChangeGeometry(shape.get(), true, all);
    shape->mergeVertices(all, 0.01f);
    ASSERT_EQ(shape->vertices.count, 4);
    ASSERT_TRUE(record->commit());
    // the copy's displacement on every level vertex under it, shared ones included
    Array<Vertex*> under;
    for (int L = 1; L <= 2; ++L)
        shape->collectLevelVerticesOfFace(copied, L, under);
    for (int32_t k = 0; k < under.count; ++k)
        under[k]->setDisplacement(Point3D(0.0f, 0.0f, 0.2f));
    shape->recompute(true, true, -1);
    const std::vector<float> merged = levelDisplacements(*shape);
    ASSERT_TRUE(record->undo());
    EXPECT_TRUE(before.matches(*shape));
    EXPECT_TRUE(levelDisplacements(*shape) == displaced);
    ASSERT_TRUE(record->redo());
    EXPECT_TRUE(levelDisplacements(*shape) == merged);
    delete record;
}

// The symmetry pass of an edit pairs mirrored faces anew (Mirror Geometry's,
// which also adds faces). Undo gives each face its partner back; without it
// a face named a partner the undo had taken out of the shape, and a level
// build took that face for unmirrored.
TEST(GeometryUndo, UndoGivesFacesTheirMirrorPartnersBack)
{
    ShapePtr shape = makeGrid(2, 1);
    Face* left = shape->faces[0];
    Face* right = shape->faces[1];
    left->mirror = right;
    right->mirror = left;
    auto* record = new URChangeGeometry(shape.get(), true);
    shape->extrudeFacesTogether(oneFace(right), nullptr);
    Face* added = shape->faces[shape->faces.count - 1];
    ASSERT_NE(added, right);
    left->mirror = added;
    added->mirror = left;
    right->mirror = nullptr;
    ASSERT_TRUE(record->commit());
    ASSERT_TRUE(record->undo());
    EXPECT_EQ(left->mirror, right);
    EXPECT_EQ(right->mirror, left);
    ASSERT_TRUE(record->redo());
    EXPECT_EQ(left->mirror, added);
    EXPECT_EQ(added->mirror, left);
    EXPECT_EQ(right->mirror, nullptr);
    delete record;
}
