// The brush footprint on a level-2 grid seen by a fixed camera: the face
// picked from the picking buffer, the flood over connected faces, pressure,
// symmetry partners, the stroke-start surface and the first-touch records.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/BrushSettings.h"
#include "sculpt/BrushFootprint.h"
#include "sculpt/DisplacementFunction.h"
#include "shapes/Grid.h"
#include "tests/support/scene/DisplayFixture.h"

namespace {

// Holds a grid, its level mesh and a footprint that points at the fixture's own brush, function
// and display. A test calls build first, may then change the radius or pressure, and gathers
// through gatherOn or gatherAt, which skip picking and name the face directly.
class Footprint : public zarn::test::DisplayFixture
{
protected:
    Grid* grid = nullptr;
    // The mesh of the level now shown, not owned here. It has to be fetched again after a level
    // change; at level 0 it is the grid itself.
    InnerShape* mesh = nullptr;
    BrushSettings brush;
    DisplacementPush push;
    BrushFootprint fp;

    // An 8 x 8 grid of size 4 at level 2 (optionally with symmetry across
    // x = 0, optionally without the column of faces from x = 1 to 1.5).
    void build(bool symmetry = false, bool gap = false)
    {
        useLayout(0);
        look(activeCamera(), Point3D(0.0f, 7.0f, 4.0f), Point3D());
        grid = add<Grid>(8, 8, 0, 4.0f, 4.0f, 0.0f);
        if (gap) {
            // Faces are collected first and deleted together, as deleting inside the loop would
            // change the array being walked. The cells are 4 / 8 = 0.5 wide, so the column from 1
            // to 1.5 has its centroids at 1.25. It goes before subdivision, so the finer levels
            // have the gap too.
            Array<Face*> column;
            for (int32_t i = 0; i < grid->faces.count; ++i) {
                const Point3D c = grid->faces[i]->centroid();
                if (c.x > 1.0f && c.x < 1.5f)
                    column.append(grid->faces[i]);
            }
            grid->deleteFaces(column);
        }
        if (symmetry) {
            // Partners are found on the base mesh first. Only once the levels exist can they be
            // passed on, which is why the sync waits until after setSubdivisionLevel.
            grid->display |= DisplayFlags::Symmetry;
            grid->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        }
        grid->setSubdivisionLevel(2);
        if (symmetry)
            grid->syncSymmetryToLevels();
        mesh = grid->currentLevelMesh();
        fp.display = &display_;
        fp.sculptShapes.append(grid);
        fp.brush = &brush;
        fp.currentFunction = &push;
        brush.worldRadius = 0.6f;
        // The reach of a step comes from stepRadius, so setting worldRadius alone would not change
        // what is gathered.
        fp.stepRadius = brush.worldRadius;
        // Has to follow the last change of camera, shape or level, because picks read what this
        // call drew. The stroke is opened after it, so first touches count from here.
        fp.refreshPickBuffer();
        fp.beginStrokeStamps();
    }
    Viewport* view() { return display_.currentLayout->activeViewport; }
    void pixelOf(const Point3D& p, int& x, int& y)
    {
        const Point3D w = view()->project(p);
        x = int(std::lround(w.x));
        y = int(std::lround(w.y));
    }
    // The level face nearest to a point of the grid.
    Face* faceAt(float x, float z)
    {
        // Compares x and z only, as the grid lies flat, and squared distances suffice for that. On
        // a tie the first face stays.
        Face* best = nullptr;
        float nearest = 1e9f;
        for (int32_t i = 0; i < mesh->faces.count; ++i) {
            const Point3D c = mesh->faces[i]->centroid();
            const float d = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
            if (d < nearest)
                nearest = d, best = mesh->faces[i];
        }
        return best;
    }
    // One drag step's gathering on the face, at its centre's pixel.
    void gatherOn(Face* face)
    {
        int x, y;
        pixelOf(face->centroid(), x, y);
        gatherAt(face, x, y);
    }
    // Takes the pixel apart from the face, so a stroke can stay on one pixel while the face under
    // it moves.
    void gatherAt(Face* face, int x, int y)
    {
        fp.currentMesh = mesh;
        // New step marks let vertices of an earlier step be gathered again, while the stroke's
        // first-touch records carry on.
        fp.beginStepStamps();
        fp.gatherVertices(face, x, y, view());
    }
};

} // namespace

TEST_F(Footprint, PickFaceFindsTheFaceUnderThePixelOrWithinTheMargin)
{
    build();
    for (Face* want : {faceAt(0.0f, 0.0f), faceAt(-1.3f, 0.8f), faceAt(1.6f, -1.1f)}) {
        int x, y;
        pixelOf(want->centroid(), x, y);
        Face* face = nullptr;
        InnerShape* found = nullptr;
        fp.pickFace(x, y, face, found);
        EXPECT_EQ(face, want);
        EXPECT_EQ(found, mesh);
    }
    // off the right edge: the first background pixel, then 10 and 40 further
    int x, y;
    pixelOf(Point3D(2.0f, 0.0f, 0.0f), x, y);
    Geometry* element = nullptr;
    Shape* shape = nullptr;
    // Walks right from the edge at x = 2 to the first pixel without an element. The element is
    // cleared before each pick, so an earlier hit cannot be mistaken for a new one. If 100 pixels
    // pass without background, the assertion below stops the test.
    for (int step = 0; step < 100; ++step, ++x) {
        element = nullptr;
        display_.selectionBuffer->pickAt(x, y, element, shape);
        if (!element)
            break;
    }
    ASSERT_EQ(element, nullptr);
    Face* face = nullptr;
    InnerShape* found = nullptr;
    // Ten pixels off the surface still finds a face at the border, forty does not, so the margin
    // lies between the two.
    fp.pickFace(x + 10, y, face, found);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(face->centroid().x, 1.8f);
    EXPECT_EQ(found, mesh);
    face = nullptr;
    found = nullptr;
    fp.pickFace(x + 40, y, face, found);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(found, nullptr);
}

TEST_F(Footprint, FloodReachesOnlyConnectedSurfaceEachVertexOnce)
{
    build(false, true);
    // From x = 0.9 a radius of 1.2 reaches to 2.1, across the gap and over the strip from 1.5 to
    // 2. Distance alone would therefore list that strip; only the walk over shared faces keeps it
    // out.
    brush.worldRadius = fp.stepRadius = 1.2f;
    gatherOn(faceAt(0.9f, 0.0f));
    ASSERT_GT(fp.brushVertices.count, 20);
    std::set<Vertex*> seen;
    for (int32_t i = 0; i < fp.brushVertices.count; ++i) {
        Vertex* v = fp.brushVertices[i];
        EXPECT_TRUE(seen.insert(v).second) << "listed twice";
        EXPECT_LT(v->x, 1.05f) << "the part across the gap is not connected";
    }
    EXPECT_EQ(fp.brushWeights.count, fp.brushVertices.count);
    // After the first step of a stroke the faces of the step and of the stroke are the same set in
    // number.
    EXPECT_EQ(fp.changedFaces.count, fp.strokeFaces.count);
    // a vertex inside the radius beyond the first ring of faces is reached
    float farthest = 0.0f;
    for (int32_t i = 0; i < fp.brushVertices.count; ++i)
        farthest = std::max(farthest, float(length(*fp.brushVertices[i] - fp.brushCentre)));
    // The list also holds vertices past the radius, so code reading it must not take each entry to
    // be within reach.
    EXPECT_GT(farthest, 1.2f);
}

TEST_F(Footprint, PressureScalesTheReachTwiceAndTheDistanceOnce)
{
    build();
    Face* face = faceAt(0.3f, 0.2f);
    brush.worldRadius = fp.stepRadius = 1.2f;
    fp.radiusPressure = 0.5f;
    gatherOn(face);
    // Taken before the second gathering, which fills the footprint's lists anew.
    const Array<Vertex*> pressed = fp.brushVertices;
    const Array<float> weights = fp.brushWeights;
    for (int32_t i = 0; i < pressed.count; ++i) {
        // Dividing by the pressure makes the brush image shrink with it: at 0.5 a vertex 0.2 from
        // the centre takes the sample for 0.4.
        const float d = float(length(fp.brushCentre - *pressed[i])) / 0.5f;
        EXPECT_NEAR(weights[i], brush.sampleImage(0.0f, 0.0f, 0.0f, d) * push.defaultStrength(), 1e-7f);
    }
    // the same vertices as a quarter of the radius without pressure
    fp.radiusPressure = 1.0f;
    // Pressure enters the reach twice: 1.2 * 0.5 * 0.5 = 0.3. The comparison goes index by index,
    // so the order of the walk must agree as well.
    fp.stepRadius = 0.3f;
    gatherOn(face);
    ASSERT_EQ(fp.brushVertices.count, pressed.count);
    for (int32_t i = 0; i < pressed.count; ++i)
        EXPECT_EQ(fp.brushVertices[i], pressed[i]);
}

TEST_F(Footprint, SymmetryListsEveryPartner)
{
    build(true);
    brush.worldRadius = fp.stepRadius = 0.5f;
    struct Row {
        const char* name;
        float x;
        bool realWeights;
    } rows[] = {{"away from the plane", 1.4f, false}, {"at the plane", 0.08f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gatherOn(faceAt(row.x, 0.3f));
        ASSERT_EQ(fp.partnerWeights.count, fp.partnerVertices.count);
        // Both lists go into one set because near the plane a partner may already be among the
        // brush vertices and need not be listed again.
        std::set<Vertex*> listed(fp.brushVertices.data, fp.brushVertices.data + fp.brushVertices.count);
        listed.insert(fp.partnerVertices.data, fp.partnerVertices.data + fp.partnerVertices.count);
        float largest = 0.0f;
        for (int32_t i = 0; i < fp.brushVertices.count; ++i) {
            Vertex* v = fp.brushVertices[i];
            // The footprint at 0.08 also covers vertices on x = 0, so those too must have a
            // mirror.
            ASSERT_NE(v->mirror, nullptr);
            EXPECT_TRUE(listed.count(v->mirror)) << "partner not listed";
        }
        for (int32_t i = 0; i < fp.partnerVertices.count; ++i)
            largest = std::max(largest, fp.partnerWeights[i]);
        if (row.realWeights)
            EXPECT_GT(largest, 1e-4f);
        else
            EXPECT_LT(largest, 1e-6f);
    }
}

TEST_F(Footprint, PushStrokeRidesTheStrokeStartSurfaceAndRecordsFirstTouchesOnce)
{
    build();
    brush.worldRadius = fp.stepRadius = 0.5f;
    // some displacement from an earlier stroke: the start values hold it
    for (int32_t i = 0; i < mesh->vertices.count; ++i)
        if (mesh->vertices[i]->z > 0.0f)
            mesh->vertices[i]->setDisplacement(Point3D(0.0f, 0.01f, 0.0f));
    Face* face = faceAt(0.1f, 0.1f);
    int x, y;
    pixelOf(face->centroid(), x, y);
    gatherAt(face, x, y);
    const Point3D centre = fp.brushCentre;
    const Point3D normal = fp.brushNormal;
    const int32_t firstCount = fp.strokeVertices.count;
    for (int32_t i = 0; i < fp.strokeVertices.count; ++i) {
        // Start values hold the displacement, 0.01 on the half with z above 0 and zero elsewhere,
        // while start positions hold the place in space. The key of a recorded vertex is its index
        // in these lists, so reordering them would break the lookup.
        const Vertex* v = fp.strokeVertices[i];
        const Point3D expected = v->z > 0.0f ? Point3D(0.0f, 0.01f, 0.0f) : Point3D();
        EXPECT_EQ(fp.strokeStartValues[i].y, expected.y);
        EXPECT_EQ(fp.strokeStartPositions[i].y, v->y);
        EXPECT_EQ(v->key, i);
    }

    // pushed out well above the start surface, then gathered again there
    for (int step = 0; step < 3; ++step) {
        // A scaled copy leaves the footprint's own weights alone. The factor of 100 lifts the
        // surface far enough that a centre read from the moved faces would clearly differ.
        Array<float> strong;
        for (int32_t i = 0; i < fp.brushWeights.count; ++i)
            strong.append(fp.brushWeights[i] * 100.0f);
        push.apply(face, mesh, fp.brushVertices, strong, fp.partnerVertices, fp.stepRadius, fp.partnerWeights,
                   fp.faceQueue, fp.brushCentre, Point3D(), fp.brushNormal, view(), false);
        for (int32_t i = 0; i < fp.changedFaces.count; ++i)
            fp.changedFaces[i]->computeNormal();
        gatherAt(face, x, y);
    }
    // The face has risen by more than 0.1, yet the brush centre stays within 0.0001 of its first
    // place. If it followed the raised surface, each step would push from the top of the bulge
    // made by the one before.
    EXPECT_GT(face->centroid().y, centre.y + 0.1f);
    EXPECT_NEAR(fp.brushCentre.x, centre.x, 1e-4f);
    EXPECT_NEAR(fp.brushCentre.y, centre.y, 1e-4f);
    EXPECT_NEAR(fp.brushCentre.z, centre.z, 1e-4f);
    EXPECT_EQ(fp.brushNormal.x, normal.x);
    EXPECT_EQ(fp.brushNormal.y, normal.y);
    // every vertex once in the stroke lists, the first entries unchanged
    std::set<Vertex*> seen(fp.strokeVertices.data, fp.strokeVertices.data + fp.strokeVertices.count);
    EXPECT_EQ(int32_t(seen.size()), fp.strokeVertices.count);
    EXPECT_GE(fp.strokeVertices.count, firstCount);
    EXPECT_EQ(fp.strokeStartValues.count, fp.strokeVertices.count);
    EXPECT_EQ(fp.strokeFaceNormals.count, fp.strokeFaces.count);
}

// Mesh walks take marks from the same counter before and during a stroke;
// they never hide a first touch nor make one count twice.
TEST_F(Footprint, MarksOfOtherWalksLeaveTheStrokeRecordsWhole)
{
    build();
    auto walk = [&] {
        // One stamp from the mesh's counter is written over the mark of each vertex and face,
        // which wipes out whatever the footprint had left there.
        const int32_t s = mesh->takeVisitStamps(1);
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices[i]->mark = s;
        for (int32_t i = 0; i < mesh->faces.count; ++i)
            mesh->faces[i]->mark = s;
    };
    walk();
    fp.beginStrokeStamps();
    Face* face = faceAt(0.1f, 0.1f);
    gatherOn(face);
    ASSERT_GT(fp.strokeVertices.count, 0);
    ASSERT_GT(fp.strokeFaces.count, 0);
    const int32_t vertices = fp.strokeVertices.count;
    const int32_t faces = fp.strokeFaces.count;
    for (int32_t i = 0; i < fp.brushVertices.count; ++i)
        EXPECT_TRUE(fp.touchedInStroke(fp.brushVertices[i]));

    // Marks are overwritten in mid stroke and the same face is gathered again. The counts must not
    // grow, so the memory of first touches cannot rest on the marks alone.
    walk();
    gatherOn(face);
    EXPECT_EQ(fp.strokeVertices.count, vertices);
    EXPECT_EQ(fp.strokeFaces.count, faces);
    walk();
    // Half a unit from the first face with a radius of 0.6, the two footprints overlap. New
    // vertices must be added and the shared ones not repeated.
    gatherOn(faceAt(0.6f, 0.1f));
    EXPECT_GT(fp.strokeVertices.count, vertices);
    std::set<Vertex*> seen(fp.strokeVertices.data, fp.strokeVertices.data + fp.strokeVertices.count);
    EXPECT_EQ(int32_t(seen.size()), fp.strokeVertices.count);
    std::set<Face*> seenFaces(fp.strokeFaces.data, fp.strokeFaces.data + fp.strokeFaces.count);
    EXPECT_EQ(int32_t(seenFaces.size()), fp.strokeFaces.count);
}

TEST_F(Footprint, BaseMeshRecordsPositions)
{
    build();
    grid->setSubdivisionLevel(0);
    // Level 0 returns the grid itself, and the shape on screen changes with it, hence the new
    // fetch and the new pick buffer.
    mesh = grid->currentLevelMesh();
    ASSERT_EQ(mesh, grid);
    fp.refreshPickBuffer();
    gatherOn(faceAt(0.2f, 0.2f));
    ASSERT_GT(fp.strokeVertices.count, 0);
    for (int32_t i = 0; i < fp.strokeVertices.count; ++i) {
        // On the base mesh the start value is the vertex position, where a finer level stores its
        // displacement. Code that restores a stroke has to tell the two apart.
        EXPECT_EQ(fp.strokeStartValues[i].x, fp.strokeVertices[i]->x);
        EXPECT_EQ(fp.strokeStartValues[i].z, fp.strokeVertices[i]->z);
    }
}

TEST_F(Footprint, NothingWithoutAMesh)
{
    build();
    fp.beginStepStamps();
    fp.currentMesh = nullptr;
    // A leftover entry shows that the call returns before it clears anything: without a mesh the
    // lists stay as they were, so the count remains 1.
    fp.brushVertices.append(grid->vertices[0]);
    fp.gatherVertices(faceAt(0.0f, 0.0f), 400, 300, view());
    EXPECT_EQ(fp.brushVertices.count, 1);
    EXPECT_EQ(fp.strokeVertices.count, 0);
}
