/*
 * Checks the vector and matrix helpers of the mesh code: rotations and scales about an axis, 4x4
 * inversion, sorting, and the helpers that average, shift and turn lists of vertices. A matrix is
 * an array of 16 doubles, judged mainly by where map sends a point through it. Random cases take
 * their axes from randomDirection with a fixed seed in each test, so a failure repeats; tables of
 * exact rows cover edges such as a zero axis, opposite directions and collinear points. The list
 * helpers work on pointers, so the vertices must stay in place while a list refers to them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/RandomPoint.h"

using zarn::test::expectPoint;

namespace {

// The point is multiplied as a row vector: m[0..2] is the image of x, m[4..6] of y, m[8..10] of z,
// and m[12..14] is the translation. The entries m[3], m[7], m[11] and m[15] are not read, so this
// suits affine maps only. Sums run in double and are narrowed to float last.
Point3D map(const double* m, const Point3D& p)
{
    return Point3D(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                   float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                   float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
}

// Draws again while the point is shorter than 0.1, because normalising a vector near zero would
// magnify rounding. The result is not normalised, so callers also exercise axes of varying length.
Point3D randomDirection(std::mt19937& random)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    Point3D p;
    do {
        p = zarn::test::randomPoint(random, d);
    } while (length(p) < 0.1);
    return p;
}

TEST(VectorMath, RotationMatrixTurnsClockwiseSeenFromTheAxisTip)
{
    // A positive angle about z takes x to -y. In the zero axis row only the cosine is left on the
    // diagonal: cos 60 is 0.5, so (2, 4, 6) becomes (1, 2, 3).
    struct Row {
        const char* name;
        Point3D axis;
        float angle;
        Point3D from, to;
    } rows[] = {
        {"z 90: x", Point3D(0, 0, 1), 90, Point3D(1, 0, 0), Point3D(0, -1, 0)},
        {"z 90: y", Point3D(0, 0, 1), 90, Point3D(0, 1, 0), Point3D(1, 0, 0)},
        {"y 90", Point3D(0, 1, 0), 90, Point3D(1, 0, 0), Point3D(0, 0, 1)},
        {"unnormalised axis", Point3D(0, 0, 5), -90, Point3D(1, 0, 0), Point3D(0, 1, 0)},
        {"zero axis scales by the cosine", Point3D(0, 0, 0), 60, Point3D(2, 4, 6), Point3D(1, 2, 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double m[16];
        rotationMatrix(m, row.axis.x, row.axis.y, row.axis.z, row.angle);
        expectPoint(map(m, row.from), row.to, 1e-6);
        // Compared exactly, since a pure rotation has a constant 1 and 0 here that no rounding
        // should touch.
        EXPECT_EQ(m[15], 1.0);
        EXPECT_EQ(m[12], 0.0);
        // Point3D::rotate works in place, so it gets a copy; it must agree with the matrix for the
        // same axis and angle.
        Point3D p = row.from;
        p.rotate(row.axis.x, row.axis.y, row.axis.z, row.angle);
        expectPoint(p, row.to, 1e-6);
    }
}

TEST(VectorMath, RotationBetweenSendsFromOntoTo)
{
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        const Point3D from = randomDirection(random);
        // The factor 3 makes the lengths differ, so the axis and angle may depend on the
        // directions alone.
        const Point3D to = randomDirection(random) * 3.0f;
        Point3D axis;
        float angle = 0;
        rotationBetween(from, to, axis, angle);
        // rotationMatrix turns clockwise for positive angles, so a turn about the cross product of
        // from and to needs a negative one: x to y is axis (0, 0, 1) with -90.
        EXPECT_LE(angle, 0.0f);
        double m[16];
        rotationMatrix(m, axis.x, axis.y, axis.z, angle);
        expectPoint(normalized(map(m, from)), normalized(to), 1e-4);

        // and the same through the vertex helper, lengths kept
        Vertex v(from.x, from.y, from.z);
        Array<Vertex*> list;
        list.append(&v);
        rotateVerticesToDirection(list, from, to);
        expectPoint(v, normalized(to) * float(length(from)), 1e-4);
    }
    // opposite directions too, whatever the rounding of their dot product
    for (int i = 0; i < 200; ++i) {
        // For opposite vectors the cross product vanishes and gives no axis, so the helper has to
        // find a perpendicular one itself.
        const Point3D from = randomDirection(random);
        Vertex v(from.x, from.y, from.z);
        Array<Vertex*> list;
        list.append(&v);
        rotateVerticesToDirection(list, from, -from);
        expectPoint(v, -from, 1e-5);
    }
    Point3D axis;
    // Starts at 1, a value neither call below should give, so an angle left unwritten shows.
    float angle = 1;
    rotationBetween(Point3D(1, 0, 0), Point3D(0, 1, 0), axis, angle);
    expectPoint(axis, Point3D(0, 0, 1), 1e-7);
    EXPECT_NEAR(angle, -90.0f, 1e-5);
    // Parallel vectors need no turn. Axis and angle still hold the results of the call before, so
    // both must be overwritten with zeros.
    rotationBetween(Point3D(0, 2, 0), Point3D(0, 1, 0), axis, angle);
    expectPoint(axis, Point3D(0, 0, 0), 0);
    EXPECT_EQ(angle, 0.0f);
}

TEST(VectorMath, RotateVerticesToDirectionSpecialCases)
{
    // Both opposite rows expect a half turn about z: z stays while x and y change sign. With the
    // same direction or a zero target the vertices must not move.
    struct Row {
        const char* name;
        Point3D from, to;
        std::vector<std::pair<Point3D, Point3D>> moves;
    } rows[] = {
        {"opposite along x",
         Point3D(1, 0, 0),
         Point3D(-1, 0, 0),
         {{Point3D(1, 0, 0), Point3D(-1, 0, 0)},
          {Point3D(0, 1, 0), Point3D(0, -1, 0)},
          {Point3D(0, 0, 1), Point3D(0, 0, 1)}}},
        {"opposite along y",
         Point3D(0, 1, 0),
         Point3D(0, -1, 0),
         {{Point3D(0, 1, 0), Point3D(0, -1, 0)},
          {Point3D(3, 0, 0), Point3D(-3, 0, 0)},
          {Point3D(0, 0, 2), Point3D(0, 0, 2)}}},
        {"same direction", Point3D(0, 0, 2), Point3D(0, 0, 1), {{Point3D(1, 2, 3), Point3D(1, 2, 3)}}},
        {"zero target", Point3D(1, 0, 0), Point3D(0, 0, 0), {{Point3D(1, 2, 3), Point3D(1, 2, 3)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vertex> vertices;
        for (const auto& move : row.moves)
            vertices.emplace_back(move.first.x, move.first.y, move.first.z);
        Array<Vertex*> list;
        // Pointers are taken after the vector has its final size, since growing it could move the
        // vertices and leave the list dangling.
        for (Vertex& v : vertices)
            list.append(&v);
        rotateVerticesToDirection(list, row.from, row.to);
        for (size_t i = 0; i < vertices.size(); ++i)
            expectPoint(vertices[i], row.moves[i].second, 1e-6);
    }
}

TEST(VectorMath, InverseTimesMatrixIsIdentity)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int i = 0; i < 100; ++i) {
        // a random affine map: rotation, axis scale, translation
        double rotation[16];
        const Point3D axis = randomDirection(random);
        // The angle lies between -150 and 150 degrees.
        rotationMatrix(rotation, axis.x, axis.y, axis.z, d(random) * 50);
        double scale[16];
        const Point3D scaleAxis = randomDirection(random);
        // The factor lies between 0.5 and 3.5. Keeping it away from zero keeps the matrix
        // invertible.
        scaleAlongAxisMatrix(scale, scaleAxis.x, scaleAxis.y, scaleAxis.z, 0.5f + std::fabs(d(random)));
        double m[16];
        // With map's row vector convention the product rotation * scale turns a point first and
        // scales it second.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += rotation[4 * r + k] * scale[4 * k + c];
                m[4 * r + c] = sum;
            }
        }
        // Written after the product, whose translation entries are zero, so the shift is applied
        // last and is not itself turned or scaled.
        m[12] = d(random);
        m[13] = d(random);
        m[14] = d(random);
        double inverse[16];
        // The inversion overwrites its argument, and m is still needed for the forward map.
        for (int k = 0; k < 16; ++k)
            inverse[k] = m[k];
        invertMatrix4x4(inverse);
        for (int k = 0; k < 5; ++k) {
            const Point3D p = zarn::test::randomPoint(random, d);
            expectPoint(map(inverse, map(m, p)), p, 1e-4);
        }
    }
    struct Row {
        const char* name;
        double m[16];
        double expected[16];
    } rows[] = {
        {"diagonal",
         {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1},
         {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"translation",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}},
    };
    // The rows are not const because row.m is replaced by its inverse.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        invertMatrix4x4(row.m);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(row.m[k], row.expected[k], 1e-7) << k;
    }
}

// With n the unit axis, scaling along it is I + (k - 1) n nT and scaling across it is k I + (1 -
// k) n nT. For k = 2 and the y axis, (1, 1, 1) becomes (1, 2, 1) along and (2, 1, 2) across.
TEST(VectorMath, AxisScaleMatrices)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (int i = 0; i < 50; ++i) {
        const Point3D axis = randomDirection(random);
        const Point3D n = normalized(axis);
        // The factor runs from -2 to 2, so mirroring and shrinking are covered as well as
        // stretching.
        const float k = d(random);
        double along[16];
        double across[16];
        scaleAlongAxisMatrix(along, axis.x, axis.y, axis.z, k);
        scaleAcrossAxisMatrix(across, axis.x, axis.y, axis.z, k);
        const float nv[3] = {n.x, n.y, n.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const double identity = r == c ? 1.0 : 0.0;
                EXPECT_NEAR(along[4 * r + c], identity + (k - 1.0) * nv[r] * nv[c], 1e-5);
                EXPECT_NEAR(across[4 * r + c], k * identity + (1.0 - k) * nv[r] * nv[c], 1e-5);
            }
            EXPECT_NEAR(along[12 + r], 0.0, 1e-9);
        }
    }
    double m[16];
    // A zero axis gives no direction to single out, and the expected result is then a scale by 2
    // in x and z alike.
    scaleAlongAxisMatrix(m, 0, 0, 0, 2);
    EXPECT_EQ(map(m, Point3D(1, 1, 1)).z, 2.0f);
    EXPECT_EQ(map(m, Point3D(1, 1, 1)).x, 2.0f);
    // The axis has length 5, yet y must grow by 2 exactly: the length does not enter the scale.
    scaleAlongAxisMatrix(m, 0, 5, 0, 2);
    expectPoint(map(m, Point3D(1, 1, 1)), Point3D(1, 2, 1), 0);
    scaleAcrossAxisMatrix(m, 0, 1, 0, 2);
    expectPoint(map(m, Point3D(1, 1, 1)), Point3D(2, 1, 2), 0);
    Point3D p(1, 1, 1);
    p.scaleAlongAxis(1, 0, 0, 3);
    expectPoint(p, Point3D(3, 1, 1), 1e-6);
}

TEST(VectorMath, SortVerticesByPosition)
{
    std::srand(1);
    std::vector<Vertex> vs = {Vertex(1, 0, 2), Vertex(0, 5, 5), Vertex(1, 0, 1), Vertex(1, -1, 9)};
    std::mt19937 random(2);
    // Coordinates from 0 to 3 allow just 64 positions for 300 points, which forces duplicates and
    // ties in x and y.
    std::uniform_int_distribution<int> d(0, 3);
    for (int i = 0; i < 300; ++i) {
        const Point3D p = zarn::test::randomPoint(random, d);
        vs.emplace_back(p.x, p.y, p.z);
    }
    Array<Vertex*> list;
    for (Vertex& v : vs)
        list.append(&v);
    sortVerticesByPosition(list);
    ASSERT_EQ(list.count, int32_t(vs.size()));
    for (int32_t i = 0; i + 1 < list.count; ++i) {
        const Vertex& a = *list[i];
        const Vertex& b = *list[i + 1];
        // The order is by x, then y, then z. Equal points may stand in either order, hence the <=
        // on z.
        const bool ordered = a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z <= b.z)));
        EXPECT_TRUE(ordered) << i;
    }
    // a long sorted run does not exhaust the stack
    std::vector<Vertex> line;
    line.reserve(50000);
    // The input is already sorted and has no duplicates: i = 5 gives (2, 0, 1). That is why the
    // first and last pointers can be compared by identity afterwards.
    for (int i = 0; i < 50000; ++i)
        line.emplace_back(float(i / 2), 0.0f, float(i % 2));
    Array<Vertex*> lineList;
    for (Vertex& v : line)
        lineList.append(&v);
    sortVerticesByPosition(lineList);
    EXPECT_EQ(lineList[0], &line[0]);
    EXPECT_EQ(lineList[49999], &line[49999]);
}

TEST(VectorMath, VertexListHelpers)
{
    Vertex a(0, 0, 0), b(1, 0, 0), c(2, 0, 0), d(1, 1, 0), e(0, 0, 1);
    a.normal = Point3D(0, 0, 1);
    b.normal = Point3D(0, 0, 1);
    // Seen from +z, a, b, d run counter-clockwise and the result is -z, so the normal faces the
    // side where the order looks clockwise. Rows marked as flipped expect the sign with positive
    // y.
    struct Row {
        const char* name;
        std::vector<Vertex*> list;
        Point3D expected;
    } rows[] = {
        {"one vertex: its normal", {&a}, Point3D(0, 0, 1)},
        {"two along x, flipped up", {&a, &b}, Point3D(0, 1, 0)},
        {"two diagonal, flipped up", {&a, &d}, Point3D(-0.70710677f, 0.70710677f, 0)},
        {"two along z", {&a, &e}, Point3D(0, 1, 0)},
        {"collinear", {&a, &b, &c}, Point3D(0, 1, 0)},
        {"triangle", {&a, &b, &d}, Point3D(0, 0, -1)},
        {"triangle, flipped up", {&e, &b, &a}, Point3D(0, 1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Array<Vertex*> list;
        for (Vertex* v : row.list)
            list.append(v);
        expectPoint(averageVertexNormal(list), row.expected, 1e-6);
    }

    Vertex* all[4] = {&a, &b, &c, &d};
    // x is (0 + 1 + 2 + 1) / 4 = 1 and y is 1 / 4.
    expectPoint(centroidOfVertices(all, 4), Point3D(1, 0.25f, 0), 1e-7);

    Array<Vertex*> list;
    list.append(&a);
    list.append(&d);
    translateVertices(list, Point3D(1, 2, 3));
    expectPoint(a, Point3D(1, 2, 3), 0);
    expectPoint(d, Point3D(2, 3, 3), 0);
    // Translating also resets the normal, which was (0, 0, 1) before the call.
    expectPoint(a.normal, Point3D(0, 0, 0), 0);
    // The turn is about the origin and starts from the shifted place, (1, 2, 3). At 180 degrees
    // the sense of rotation makes no difference.
    rotateVertices(list, 0, 0, 1, 180);
    expectPoint(a, Point3D(-1, -2, 3), 1e-6);
}

} // namespace
