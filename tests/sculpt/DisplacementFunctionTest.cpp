// The six sculpt operations on given footprints: how far and which way each
// moves, inverted strokes, symmetry, and where the moves land.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "mesh/Face.h"
#include "mesh/MirrorPlane.h"
#include "mesh/Vertex.h"
#include "sculpt/DisplacementFunction.h"
#include "tests/sculpt/SculptMeshes.h"

using namespace sculpttest;

namespace {

// The weight the footprint hands in at the brush centre: curve top value,
// brush strength 0.5, the operation's default strength.
float centreWeight(const DisplacementFunction& f) { return 0.99998f * 0.5f * f.defaultStrength(); }

// A footprint held as parallel arrays: weights[i] belongs to vertices[i] and partnerWeights[i] to
// partners[i], so the two arrays of a pair must grow together. faces stays empty in these tests,
// which judge the operations by their vertices alone.
struct Step {
    Array<Vertex*> vertices;
    Array<float> weights;
    Array<Vertex*> partners;
    Array<float> partnerWeights;
    Array<Face*> faces;
};

// Every vertex of the mesh with one weight; partners with the same weight.
Step everyVertex(InnerShape* mesh, float weight, bool withPartners = false)
{
    Step s;
    for (int32_t i = 0; i < mesh->vertices.count; ++i) {
        Vertex* v = mesh->vertices[i];
        s.vertices.append(v);
        s.weights.append(weight);
        if (withPartners && v->mirror) {
            s.partners.append(v->mirror);
            s.partnerWeights.append(weight);
        }
    }
    return s;
}

// Hands the footprint to apply() in its argument order, where the radius stands between the
// partners and their weights. The direction (0, 0, 1) and the null argument are the same for every
// run, so a test varies only the face, the footprint, the points and the inverted switch.
void run(DisplacementFunction& f, InnerShape* mesh, Face* face, const Step& s, const Point3D& point,
         const Point3D& delta, bool inverted, float radius = 1.0f)
{
    f.apply(face, mesh, s.vertices, s.weights, s.partners, radius, s.partnerWeights, s.faces, point, delta,
            Point3D(0.0f, 0.0f, 1.0f), nullptr, inverted);
}

// Copies the coordinates, so the snapshot keeps its values while the vertices move on. Entry i
// belongs to vertices[i] for as long as the vertex list keeps its order.
std::vector<Point3D> positions(const InnerShape& mesh)
{
    std::vector<Point3D> out;
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        out.push_back(*mesh.vertices[i]);
    return out;
}

float distance(const Point3D& a, const Point3D& b) { return float(length(a - b)); }

} // namespace

TEST(DisplacementFunction, AnswersOfEachOperation)
{
    DisplacementPush push;
    DisplacementSmooth smooth;
    DisplacementPinch pinch;
    DisplacementSmudge smudge;
    DisplacementFlatten flatten;
    DisplacementMove move;
    // Move is the only row that does not gather each step and that works off the surface, which is
    // why its tests below pass a null face after the first step.
    struct Row {
        const DisplacementFunction* f;
        float strength;
        bool gathers, offSurface;
    } rows[] = {{&push, 0.0025f, true, false}, {&smooth, 0.4f, true, false},   {&pinch, 0.01f, true, false},
                {&smudge, 0.5f, true, false},  {&flatten, 0.05f, true, false}, {&move, 1.0f, false, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.f->defaultStrength(), r.strength);
        EXPECT_EQ(r.f->gathersEachStep(), r.gathers);
        EXPECT_EQ(r.f->worksOffSurface(), r.offSurface);
    }
}

// One table over the operations on a flat 4 x 4 grid (no symmetry): each row
// runs its steps and checks the result against the start positions.
TEST(DisplacementFunction, EachOperationMovesAsItSays)
{
    // The body gets a fresh grid and the positions taken before it runs, so a row may deform its
    // grid without affecting the next one.
    struct Row {
        const char* name;
        std::function<void(Shape&, const std::vector<Point3D>&)> body;
        // Rows that leave this out get false, and with it the grid in z = 0 facing +z.
        bool onThePrimitive = false; // on makePrimitiveGrid instead of makeGrid
    };
    const Row rows[] = {
        {"push moves 0.00125 along the normal per step, inverted inward",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementPush push;
             // The weight is 0.99998 * 0.5 * 0.0025 = 0.001249975, well within 1e-6 of the
             // expected 0.00125. The grid faces +z, so the whole move shows in z.
             const Step step = everyVertex(&s, centreWeight(push));
             run(push, &s, s.faces[0], step, Point3D(), Point3D(), false);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_NEAR(s.vertices[i]->z - start[size_t(i)].z, 0.00125f, 1e-6f);
             // From 0.00125 above the plane, two inverted steps end equally far below it: 0.00125
             // - 2 * 0.00125 = -0.00125. A single one would only show a return to the start.
             run(push, &s, s.faces[0], step, Point3D(), Point3D(), true);
             run(push, &s, s.faces[0], step, Point3D(), Point3D(), true);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_NEAR(s.vertices[i]->z - start[size_t(i)].z, -0.00125f, 1e-6f);
         }},
        {"smooth keeps a flat grid's inner vertices",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementSmooth smooth;
             // facesAround() below reads the lists built here, so this has to come before the
             // first call. The row frees them at its end.
             s.buildVertexFaceLists();
             Step inner; // the border would move inward
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 if (s.facesAround(s.vertices[i]).count == 4) {
                     inner.vertices.append(s.vertices[i]);
                     inner.weights.append(1.0f);
                 }
             // A 4 x 4 grid has 5 x 5 vertices, and the 3 x 3 inside touch four faces each. Such a
             // vertex already lies at the mean of its neighbours, so even weight 1 must leave it
             // in place.
             ASSERT_EQ(inner.vertices.count, 9);
             run(smooth, &s, s.faces[0], inner, Point3D(), Point3D(), false);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_LT(distance(*s.vertices[i], start[size_t(i)]), 1e-6f);
             s.freeVertexFaceLists();
         }},
        // the noise runs along the world axes and each vertex's bound is taken
        // before its neighbours move: this row keeps the Grid primitive's plane
        {"noise stays within a tenth of the first face's distance per axis",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementSmooth smooth;
             s.buildVertexFaceLists();
             // Cells are 0.5 wide, so a corner lies sqrt(0.25 * 0.25 + 0.25 * 0.25) = 0.354 from a
             // face centre and may move by 0.035 per axis.
             std::vector<float> reach;
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 reach.push_back(0.1f * distance(s.facesAround(s.vertices[i])[0]->centroid(), start[size_t(i)]));
             // A fixed seed, so that noise drawn from std::rand repeats from run to run.
             std::srand(7);
             run(smooth, &s, s.faces[0], everyVertex(&s, 1.0f), Point3D(), Point3D(), true);
             bool moved = false;
             for (int32_t i = 0; i < s.vertices.count; ++i) {
                 const Point3D d = *s.vertices[i] - start[size_t(i)];
                 for (float c : {d.x, d.y, d.z})
                     EXPECT_LE(std::fabs(c), reach[size_t(i)] + 1e-6f) << "vertex " << i;
                 // The primitive lies in y = 0, so a change in y is a move off its plane. Without
                 // this check a run that did nothing would pass the bounds above.
                 moved = moved || d.y != 0.0f;
             }
             EXPECT_TRUE(moved);
             s.freeVertexFaceLists();
         },
         true},
        {"pinch pulls toward the point and never past it; inflate pushes away",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementPinch pinch;
             // Half a unit off the grid's plane, so no vertex starts on the point and each has a
             // direction to move in.
             const Point3D c(0.2f, -0.1f, 0.5f);
             // Weight 0.3 covers 0.3 of the way to the point, which leaves 0.7 of the distance.
             run(pinch, &s, s.faces[0], everyVertex(&s, 0.3f), c, Point3D(), false);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_NEAR(distance(*s.vertices[i], c), 0.7f * distance(start[size_t(i)], c), 1e-5f);
             run(pinch, &s, s.faces[0], everyVertex(&s, 5.0f), c, Point3D(), false); // capped at 1
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_LT(distance(*s.vertices[i], c), 1e-5f);
             // All vertices now sit on the point, where no direction away from it is left, so the
             // start positions go back in before the inverted run. On these base vertices
             // setDisplacement() takes a position, not an offset.
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 s.vertices[i]->setDisplacement(start[size_t(i)]);
             // Inverted, the same share is added to the distance: a vertex 1.0 away ends 1.3 away.
             run(pinch, &s, s.faces[0], everyVertex(&s, 0.3f), c, Point3D(), true);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_NEAR(distance(*s.vertices[i], c), 1.3f * distance(start[size_t(i)], c), 1e-5f);
         }},
        {"smudge follows the delta, weights uncapped",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementSmudge smudge;
             // Weight 2 doubles the delta, 0.1 to 0.2 in x and 0.05 to 0.1 in y. A cap at 1, as in
             // the pinch row, would stop at the delta itself.
             run(smudge, &s, s.faces[0], everyVertex(&s, 2.0f), Point3D(), Point3D(0.1f, 0.05f, 0.0f), false);
             for (int32_t i = 0; i < s.vertices.count; ++i) {
                 const Point3D d = *s.vertices[i] - start[size_t(i)];
                 EXPECT_NEAR(d.x, 0.2f, 1e-6f);
                 EXPECT_NEAR(d.y, 0.1f, 1e-6f);
             }
         }},
        {"flatten, inverted, keeps the first face's plane",
         [](Shape& s, const std::vector<Point3D>& start) {
             // a ridge: the vertices with x > 0 raised, so faces there tilt
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 if (start[size_t(i)].x > 0.0f)
                     s.vertices[i]->z = start[size_t(i)].x;
             // The heights were written straight into the vertices, so the normals have to be
             // computed again before flatten takes its plane from a face.
             for (int32_t i = 0; i < s.faces.count; ++i)
                 s.faces[i]->computeNormal();
             Face* flat = nullptr;
             Face* tilted = nullptr;
             // Face centres lie at x = -0.75, -0.25, 0.25 and 0.75. The two limits pick a face of
             // the outer left column, which is still in z = 0, and one of the outer right column,
             // on the slope z = x.
             for (int32_t i = 0; i < s.faces.count; ++i) {
                 const Point3D c = s.faces[i]->centroid();
                 if (c.x < -0.5f && !flat)
                     flat = s.faces[i];
                 if (c.x > 0.5f && !tilted)
                     tilted = s.faces[i];
             }
             ASSERT_TRUE(flat && tilted);
             DisplacementFlatten flatten;
             flatten.beginStroke();
             const Step step = everyVertex(&s, 0.5f);
             // The plane stays at z = 0, that of the first face, and weight 0.5 halves each height
             // per step. A vertex at x = 1 goes from 1 through 0.5, 0.25 and 0.125 to 0.0625, the
             // 1/16 checked below.
             for (Face* f : {flat, tilted, tilted, tilted})
                 run(flatten, &s, f, step, Point3D(), Point3D(), true);
             EXPECT_EQ(flatten.referenceFace, flat);
             for (int32_t i = 0; i < s.vertices.count; ++i)
                 EXPECT_NEAR(s.vertices[i]->z, std::max(0.0f, start[size_t(i)].x) / 16.0f, 1e-5f);
             // not inverted the plane follows the face of the step before
             flatten.beginStroke();
             // Again flat comes first and tilted second. Inverted, the reference stayed at flat;
             // here it must have changed. A single step could not tell the two modes apart.
             run(flatten, &s, flat, step, Point3D(), Point3D(), false);
             run(flatten, &s, tilted, step, Point3D(), Point3D(), false);
             EXPECT_EQ(flatten.referenceFace, tilted);
         }},
        {"move follows the pointer and dragging back restores every start value",
         [](Shape& s, const std::vector<Point3D>& start) {
             DisplacementMove move;
             move.beginStroke();
             Step step = everyVertex(&s, 0.5f);
             step.weights[0] = 3.0f; // capped at 1
             const Point3D grab(0.1f, 0.2f, 0.0f);
             // The first step only takes hold at grab, and later offsets are measured from there.
             // The second moves by offset times weight: 0.4 * 1 = 0.4 in x for vertex 0, and 0.4 *
             // 0.5 = 0.2 in x and 0.2 * 0.5 = 0.1 in z for vertex 1.
             run(move, &s, s.faces[0], step, grab, Point3D(), false);
             run(move, &s, nullptr, step, grab + Point3D(0.4f, 0.0f, 0.2f), Point3D(), false);
             EXPECT_NEAR(s.vertices[0]->x - start[0].x, 0.4f, 1e-6f);
             EXPECT_NEAR(s.vertices[1]->x - start[1].x, 0.2f, 1e-6f);
             EXPECT_NEAR(s.vertices[1]->z - start[1].z, 0.1f, 1e-6f);
             run(move, &s, nullptr, step, grab, Point3D(), false);
             // No tolerance here: back at the grab point the offset is exactly zero, so positions
             // set from kept start values come back unchanged. Undoing the last move by
             // subtraction could leave rounding behind.
             for (int32_t i = 0; i < s.vertices.count; ++i) {
                 EXPECT_EQ(s.vertices[i]->x, start[size_t(i)].x);
                 EXPECT_EQ(s.vertices[i]->y, start[size_t(i)].y);
                 EXPECT_EQ(s.vertices[i]->z, start[size_t(i)].z);
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapePtr grid = row.onThePrimitive ? makePrimitiveGrid(4, 2.0f) : makeGrid(4, 2.0f);
        // The snapshot is a temporary that lives until body returns, so the reference stays valid
        // for the whole row.
        row.body(*grid, positions(*grid));
    }
}

// Inverted Move runs along the brush normal, its sign from the pointer's
// dominant screen-plane direction.
TEST(DisplacementFunction, InvertedMoveRunsAlongTheNormal)
{
    // The amount is the length of the offset, sqrt(0.3 * 0.3 + 0.1 * 0.1) = 0.3162278. The larger
    // component sets the sign: +x and -y count as positive, -x and +y as negative, so (0.1, 0.3)
    // gives -0.3162278.
    const struct {
        Point3D offset;
        float expected;
    } rows[] = {{{0.3f, 0.1f, 0.0f}, 0.3162278f},
                {{-0.3f, 0.1f, 0.0f}, -0.3162278f},
                {{0.1f, 0.3f, 0.0f}, -0.3162278f},
                {{0.1f, -0.3f, 0.0f}, 0.3162278f}};
    for (const auto& row : rows) {
        ShapePtr grid = makeGrid(2, 2.0f);
        const float z0 = grid->vertices[0]->z;
        DisplacementMove move;
        move.beginStroke();
        const Step step = everyVertex(grid.get(), 1.0f);
        // This step takes hold at the origin; the next one supplies the offset.
        run(move, grid.get(), grid->faces[0], step, Point3D(), Point3D(), true);
        run(move, grid.get(), nullptr, step, row.offset, Point3D(), true);
        EXPECT_NEAR(grid->vertices[0]->z - z0, row.expected, 1e-6f);
        // The corner starts at x = -1 and has to stay there, whereas a plain Move would carry it
        // sideways by the offset's x.
        EXPECT_NEAR(grid->vertices[0]->x, -1.0f, 1e-6f);
    }
}

// With symmetry each operation moves the partners mirrored through x = 0,
// and vertices on the plane stay on it. (Smooth moves in place vertex by
// vertex, so its two halves agree only roughly.)
TEST(DisplacementFunction, SymmetryMirrorsEveryOperation)
{
    // point goes into the first step, secondPoint and delta into the second. make returns a new
    // object, which the loop below owns, so no stroke state passes from row to row.
    struct Row {
        const char* name;
        std::function<DisplacementFunction*()> make;
        Point3D point, secondPoint, delta;
    };
    // pinch toward a point on the plane: a plane vertex has no partner move
    // to cancel its own
    const Row rows[] = {
        {"push", [] { return new DisplacementPush(); }, Point3D(), Point3D(), Point3D()},
        {"pinch", [] { return new DisplacementPinch(); }, Point3D(0.0f, 0.2f, 0.3f), Point3D(0.0f, 0.2f, 0.3f),
         Point3D()},
        {"smudge", [] { return new DisplacementSmudge(); }, Point3D(), Point3D(), Point3D(0.2f, -0.1f, 0.1f)},
        {"flatten", [] { return new DisplacementFlatten(); }, Point3D(), Point3D(), Point3D()},
        {"move", [] { return new DisplacementMove(); }, Point3D(), Point3D(0.3f, 0.1f, 0.1f), Point3D()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapePtr grid = makeGrid(4, 2.0f, 0, true);
        // a ridge along y = 0 on both halves for flatten to work on
        for (int32_t i = 0; i < grid->vertices.count; ++i)
            if (std::fabs(grid->vertices[i]->x) > 0.1f && std::fabs(grid->vertices[i]->y) < 0.1f)
                grid->vertices[i]->z = 0.3f;
        for (int32_t i = 0; i < grid->faces.count; ++i)
            grid->faces[i]->computeNormal();
        // the right half and the plane, with their partners
        Step step;
        for (int32_t i = 0; i < grid->vertices.count; ++i) {
            Vertex* v = grid->vertices[i];
            ASSERT_NE(v->mirror, nullptr);
            // Vertices of the left half come in as partners of the right half, so listing them
            // here too would move them twice. The margin keeps plane vertices whose x is off zero
            // by rounding.
            if (v->x < -1e-6f)
                continue;
            step.vertices.append(v);
            step.weights.append(0.4f);
            step.partners.append(v->mirror);
            // The partners bring weight 0 of their own, yet must end as mirror images, so their
            // move has to come from the 0.4 of the vertex they belong to.
            step.partnerWeights.append(0.0f);
        }
        Face* face = nullptr;
        for (int32_t i = 0; i < grid->faces.count && !face; ++i)
            if (grid->faces[i]->centroid().x > 0.0f)
                face = grid->faces[i];
        std::unique_ptr<DisplacementFunction> f(row.make());
        f->beginStroke();
        const std::vector<Point3D> start = positions(*grid);
        // One step would not do for every row: Move only takes hold in the first, and Smudge gets
        // its delta in the second.
        run(*f, grid.get(), face, step, row.point, Point3D(), false);
        run(*f, grid.get(), face, step, row.secondPoint, row.delta, false);
        // An operation that moved nothing would leave the grid symmetric and pass the checks
        // below, so some move is required first.
        bool moved = false;
        for (int32_t i = 0; i < grid->vertices.count; ++i)
            moved = moved || distance(*grid->vertices[i], start[size_t(i)]) > 1e-4f;
        EXPECT_TRUE(moved);
        for (int32_t i = 0; i < grid->vertices.count; ++i) {
            const Vertex* v = grid->vertices[i];
            // A vertex on the plane is its own partner, so its x is compared with 0 directly.
            if (v->mirror == v) {
                EXPECT_NEAR(v->x, 0.0f, 1e-6f) << "plane vertex " << i;
                continue;
            }
            EXPECT_NEAR(v->x, -v->mirror->x, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(v->y, v->mirror->y, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(v->z, v->mirror->z, 1e-5f) << "vertex " << i;
        }
    }
}

// On a subdivided shape the moves go into the level's displacement and the
// base stays bit for bit; on an unsubdivided one the base moves.
TEST(DisplacementFunction, LevelsTakeDisplacementTheBasePositions)
{
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        ShapePtr grid = makeGrid(2, 2.0f, level);
        const std::vector<Point3D> base = positions(*grid);
        // At level 0 this leads to the base positions, at level 2 to a finer mesh.
        // positions(*grid) reads the base in both cases.
        InnerShape* mesh = grid->currentLevelMesh();
        const std::vector<Point3D> before = positions(*mesh);
        DisplacementPush push;
        run(push, mesh, mesh->faces[0], everyVertex(mesh, 0.01f), Point3D(), Point3D(), false);
        for (int32_t i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices[i];
            EXPECT_NEAR(v->z - before[size_t(i)].z, 0.01f, 1e-6f);
            if (level > 0) {
                // The null check is fatal because the next line reads the vector. On a level v->z
                // includes the displacement, so the position and the stored vector must both show
                // the 0.01.
                ASSERT_NE(v->displacement, nullptr);
                EXPECT_NEAR(v->displacement->z, 0.01f, 1e-6f);
            }
        }
        const std::vector<Point3D> after = positions(*grid);
        for (size_t i = 0; i < base.size(); ++i) {
            // Comparing the bytes of x, y and z is stricter than ==, since 0.0 turned into -0.0
            // would show as well. It relies on the three floats lying side by side.
            if (level > 0)
                EXPECT_EQ(std::memcmp(&after[i].x, &base[i].x, sizeof(float) * 3), 0) << "base vertex " << i;
            else
                EXPECT_NE(after[i].z, base[i].z);
        }
    }
}
