// PickTree: structure after building, ray-box tests, node collection along a
// ray and nearest segment hits against brute force.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "mesh/PickTree.h"
#include "tests/mesh/QueryMeshes.h"
#include "tests/support/RandomPoint.h"

using namespace querytest;

namespace {

// Every node of the tree, parents before children (an explicit stack).
std::vector<PickTree*> allNodes(PickTree* root)
{
    std::vector<PickTree*> nodes;
    std::vector<PickTree*> stack = {root};
    while (!stack.empty()) {
        PickTree* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (int32_t i = 0; i < n->children.count; ++i)
            stack.push_back(n->children[i]);
    }
    return nodes;
}

bool boxContains(const Point3D& lo, const Point3D& hi, const Point3D& p)
{
    // Both ends count as inside and there is no tolerance: a box fitted to its faces has vertices
    // lying exactly on its sides.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// A soup of random triangles and planar quads inside [-5, 5]^3, each face
// with its own vertices and random unit vertex normals.
MeshPtr randomMesh(std::mt19937& rng, int faceCount)
{
    // c stays within 5 of the origin on each axis, but c + a + b can reach 8, since each offset
    // adds up to 1.5.
    std::uniform_real_distribution<float> pos(-5.0f, 5.0f);
    std::uniform_real_distribution<float> off(-1.5f, 1.5f);
    MeshPtr s = newMesh();
    for (int f = 0; f < faceCount; ++f) {
        const Point3D c = zarn::test::randomPoint(rng, pos);
        const Point3D a = zarn::test::randomPoint(rng, off);
        const Point3D b = zarn::test::randomPoint(rng, off);
        const int first = s->vertices.count;
        std::vector<Point3D> corners = {c, c + a, c + a + b};
        // An odd face gets the fourth corner of the parallelogram spanned by a and b, so triangles
        // and quads alternate and the quads stay planar up to rounding.
        if (f % 2)
            corners.push_back(c + b);
        Array<int> indices;
        for (const Point3D& p : corners) {
            Vertex* v = s->addVertex(p.x, p.y, p.z);
            v->normal = normalized(zarn::test::randomPoint(rng, off));
            // The count is read before append raises it, so the k-th corner gets first + k, the
            // index of the vertex just added.
            indices.append(first + indices.count);
        }
        s->addFace(indices);
    }
    return s;
}

struct Hit {
    Face* face = nullptr;
    double t = 0.0;
    double margin = 0.0; // distance of the hit from the triangle's sides, in barycentric units
};

// All fan-triangle hits of the ray o + t d (t >= 0) on the shape's faces,
// computed independently in double precision.
std::vector<Hit> bruteForceHits(const InnerShape& s, const Point3D& o, const Point3D& d)
{
    std::vector<Hit> hits;
    for (int32_t f = 0; f < s.faces.count; ++f) {
        Face* face = s.faces[f];
        const Array<FaceCorner>& c = face->corners;
        // The fan starts at corner 0: a quad is tested as (0, 1, 2) and (0, 2, 3). A ray through
        // the shared diagonal can therefore report the same face twice, with a margin near 0.
        for (int32_t j = 1; j + 1 < c.count; ++j) {
            const double a[3] = {c[0].vertex->x, c[0].vertex->y, c[0].vertex->z};
            const double e1[3] = {c[j].vertex->x - a[0], c[j].vertex->y - a[1], c[j].vertex->z - a[2]};
            const double e2[3] = {c[j + 1].vertex->x - a[0], c[j + 1].vertex->y - a[1], c[j + 1].vertex->z - a[2]};
            const double r[3] = {o.x - a[0], o.y - a[1], o.z - a[2]};
            const double m[3] = {-d.x, -d.y, -d.z};
            // solve u e1 + v e2 + t (-d) = r by Cramer's rule
            auto det3 = [](const double* x, const double* y, const double* z) {
                return x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0]) +
                       x[2] * (y[0] * z[1] - y[1] * z[0]);
            };
            const double den = det3(e1, e2, m);
            // den is near 0 when the ray runs parallel to the triangle or the triangle has no
            // area. Dividing by 0 could give NaN, and since comparisons with NaN are false, the
            // range check below would let it through as a hit.
            if (std::fabs(den) < 1e-9)
                continue;
            const double u = det3(r, e2, m) / den;
            const double v = det3(e1, r, m) / den;
            // Both callers pass a unit d, so t is a distance and can be compared with a segment's
            // length.
            const double t = det3(e1, e2, r) / den;
            if (u < 0 || v < 0 || u + v > 1 || t < 0)
                continue;
            // The smallest of the three weights is 1/3 at the triangle's centre and 0 on a side.
            // Callers use it to leave out hits where rounding decides.
            hits.push_back({face, t, std::min({u, v, 1 - u - v})});
        }
    }
    return hits;
}

} // namespace

TEST(PickTree, EachFaceSitsInExactlyOneLeafWhoseBoxEnclosesIt)
{
    std::mt19937 rng(7);
    // 10 and 11 lie on either side of the number of faces a node holds before it splits; 0 checks
    // that an empty shape still gives a usable root.
    for (int faceCount : {0, 1, 10, 11, 200, 1500}) {
        SCOPED_TRACE(faceCount);
        MeshPtr s = randomMesh(rng, faceCount);
        PickTree root(10);
        root.build(s.get());
        EXPECT_EQ(root.itemCount(), unsigned(faceCount));

        std::map<Geometry*, int> seen;
        for (PickTree* node : allNodes(&root)) {
            if (node->children.count > 0) {
                EXPECT_EQ(node->items.count, 0) << "a node with children keeps items";
            }
            // This limit is separate from the 10 given to the constructor, which is the root's
            // depth. Nodes at depth 0 are exempt since they cannot split and must take whatever
            // arrives.
            if (node->depth > 0) {
                EXPECT_LE(node->items.count, 10);
            }
            if (node != &root) {
                EXPECT_GT(node->itemCount(), 0u) << "an empty subtree survived pruning";
            }
            for (int32_t i = 0; i < node->items.count; ++i) {
                ++seen[node->items[i]];
                const Face* f = static_cast<Face*>(node->items[i]);
                for (int32_t c = 0; c < f->corners.count; ++c)
                    EXPECT_TRUE(boxContains(node->min, node->max, *f->corners[c].vertex));
            }
            // A ray that misses a node's box can rule out the whole subtree only if child boxes
            // never stick out of it. Two opposite corners are enough to show that for a box.
            for (int32_t i = 0; i < node->children.count; ++i) {
                EXPECT_TRUE(boxContains(node->min, node->max, node->children[i]->min));
                EXPECT_TRUE(boxContains(node->min, node->max, node->children[i]->max));
            }
        }
        EXPECT_EQ(seen.size(), size_t(faceCount));
        for (const auto& entry : seen)
            EXPECT_EQ(entry.second, 1);
    }
}

TEST(PickTree, TenFacesStayInTheRootAndAnEleventhSplitsIt)
{
    MeshPtr s = grid(11, 1); // unit quads along x
    PickTree ten(10);
    for (int i = 0; i < 10; ++i)
        ten.insert(s->faces[i]);
    EXPECT_EQ(ten.items.count, 10);
    EXPECT_EQ(ten.children.count, 0);

    PickTree root(10);
    root.build(s.get());
    // After the split the root keeps nothing itself, while itemCount adds up the subtree. Fewer
    // than eight children are possible because empty ones are removed.
    EXPECT_EQ(root.items.count, 0);
    EXPECT_GT(root.children.count, 0);
    EXPECT_LE(root.children.count, 8);
    EXPECT_EQ(root.itemCount(), 11u);
    // the fitted root box is the grid's box
    EXPECT_EQ(root.min.x, 0.0f);
    EXPECT_EQ(root.max.x, 11.0f);
    EXPECT_EQ(root.max.y, 1.0f);

    PickTree bottom(0);
    for (int i = 0; i < 11; ++i)
        bottom.insert(s->faces[i]);
    EXPECT_EQ(bottom.items.count, 11) << "a node at depth 0 never splits";
}

TEST(PickTree, RayHitsBoxTable)
{
    struct Case {
        const char* name;
        Point3D from;
        Point3D to;
        bool hits;
    };
    // The ray starts at from and runs on past to, but not backwards: from x = -2 to -1 it still
    // reaches the box at 0, while from 2 to 3 it does not. A segment of length zero acts as a
    // point, which hits if it is inside the box.
    const Case cases[] = {
        {"origin inside, pointing away", {0.5f, 0.5f, 0.5f}, {9.0f, 9.0f, 9.0f}, true},
        {"origin on the surface, pointing away", {1.0f, 0.5f, 0.5f}, {5.0f, 0.5f, 0.5f}, true},
        {"box in front", {-2.0f, 0.5f, 0.5f}, {-1.0f, 0.5f, 0.5f}, true},
        {"box behind", {2.0f, 0.5f, 0.5f}, {3.0f, 0.5f, 0.5f}, false},
        {"passing beside", {-2.0f, 2.0f, 0.5f}, {-1.0f, 2.0f, 0.5f}, false},
        {"diagonal through a corner region", {-1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, true},
        {"zero length outside", {2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}, false},
        {"zero length inside", {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, true},
    };
    PickTree node(10);
    node.min = Point3D(0, 0, 0);
    node.max = Point3D(1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempEdge e(c.from, c.to);
        EXPECT_EQ(node.rayHitsBox(e.edge), c.hits);
    }
}

TEST(PickTree, CollectNodesOnRayCoversEveryFaceTheRayCrosses)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-8.0f, 8.0f);
    MeshPtr s = randomMesh(rng, 400);
    PickTree root(10);
    root.build(s.get());
    int crossings = 0;
    for (int ray = 0; ray < 300; ++ray) {
        const Point3D a = zarn::test::randomPoint(rng, pos);
        const Point3D b = zarn::test::randomPoint(rng, pos);
        TempEdge e(a, b);
        Array<PickTree*> nodes;
        root.collectNodesOnRay(e.edge, nodes);
        Array<Face*> candidates;
        for (int32_t i = 0; i < nodes.count; ++i)
            nodes[i]->appendFaces(candidates);
        // A multiset keeps repeats, so a face gathered from two nodes, or twice from one, is
        // counted as 2.
        const std::multiset<Face*> listed(candidates.data, candidates.data + candidates.count);
        for (Face* f : listed)
            EXPECT_EQ(listed.count(f), 1u) << "a face listed twice";
        // No upper limit on t is applied, since the collected nodes belong to the ray beyond b and
        // not just to the segment.
        for (const Hit& h : bruteForceHits(*s, a, normalized(b - a))) {
            if (h.margin < 1e-5)
                continue; // grazing a side: either answer is right
            ++crossings;
            EXPECT_EQ(listed.count(h.face), 1u) << "ray " << ray << " crosses a face in no collected node";
        }
    }
    EXPECT_GT(crossings, 50);
}

TEST(PickTree, IntersectSegmentEqualsBruteForceNearest)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-7.0f, 7.0f);
    for (int mesh = 0; mesh < 4; ++mesh) {
        SCOPED_TRACE(mesh);
        MeshPtr s = randomMesh(rng, 150 + 100 * mesh);
        PickTree root(10);
        root.build(s.get());
        int hits = 0;
        for (int sample = 0; sample < 400; ++sample) {
            const Point3D a = zarn::test::randomPoint(rng, pos);
            const Point3D b = zarn::test::randomPoint(rng, pos);
            const double segment = length(b - a);
            const Point3D dir = normalized(b - a);

            // nearest brute-force hit within the segment; skip ambiguous samples
            std::vector<Hit> all = bruteForceHits(*s, a, dir);
            const Hit* best = nullptr;
            bool ambiguous = false;
            for (const Hit& h : all) {
                if (h.t >= segment)
                    continue;
                if (!best || h.t < best->t)
                    best = &h;
            }
            // This needs the final best, so it is a second pass. A sample is dropped when a hit on
            // the ray is close to a triangle's side, close to the segment's end, or about as near
            // as the best one but on another face; there float and double arithmetic may choose
            // differently. Two hits on the same face do no harm.
            for (const Hit& h : all) {
                ambiguous = ambiguous || h.margin < 1e-5 || std::fabs(h.t - segment) < 1e-4;
                if (best && &h != best && h.face != best->face && std::fabs(h.t - best->t) < 1e-4)
                    ambiguous = true;
            }
            if (ambiguous)
                continue;

            TempEdge e(a, b);
            Face* face = nullptr;
            Point3D point;
            Point3D normal;
            // -1 asks for the edge's own length as the limit; on a hit the call overwrites it with
            // the distance found.
            float maxDistance = -1.0f;
            const bool found = root.intersectSegment(e.edge, dir, face, point, normal, maxDistance);
            ASSERT_EQ(found, best != nullptr) << "sample " << sample;
            if (!best)
                continue;
            ++hits;
            EXPECT_EQ(face, best->face) << "sample " << sample;
            EXPECT_NEAR(maxDistance, best->t, 1e-3);
            const Point3D expectedPoint = a + dir * float(best->t);
            EXPECT_NEAR(point.x, expectedPoint.x, 1e-3);
            EXPECT_NEAR(point.y, expectedPoint.y, 1e-3);
            EXPECT_NEAR(point.z, expectedPoint.z, 1e-3);
        }
        // Skipped samples and misses are not counted, so this makes sure enough real comparisons
        // remain.
        EXPECT_GT(hits, 20);
    }
}

TEST(PickTree, IntersectSegmentDistanceRulesAndInterpolatedNormal)
{
    // a quad at z = 0 with distinct corner normals and a second one below it
    MeshPtr s = newMesh();
    const float quad[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const Point3D normals[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        s->addVertex(quad[i][0], quad[i][1], 0.0f)->normal = normals[i];
    for (int i = 0; i < 4; ++i)
        s->addVertex(quad[i][0], quad[i][1], -0.5f)->normal = Point3D(0, 0, 1);
    Face* top = addFace(*s, {0, 1, 2, 3});
    Face* lower = addFace(*s, {4, 5, 6, 7});

    struct Case {
        const char* name;
        Point3D from;
        Point3D to;
        float maxDistance;
        Face* face; // null: no hit
        float distance;
    };
    // Seen from z = 1 the top face is 1 away and the lower one 1.5. The first edge is 0.5 long and
    // stops short; the second is 2 long and reaches. Read as a plain limit of 1, the -1 would
    // exclude that hit, as the third case shows. A given limit may exceed the edge, as 10 does for
    // an edge of length 4.
    const Case cases[] = {
        {"-1 takes the edge length: too short", {0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, 0.5f}, -1.0f, nullptr, 0},
        {"-1 takes the edge length: long enough", {0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, -1.0f}, -1.0f, top, 1.0f},
        {"a hit exactly at the maximum does not count", {0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, -1.0f}, 1.0f, nullptr, 0},
        {"the nearer of two faces", {0.5f, -0.5f, -2.0f}, {0.5f, -0.5f, 2.0f}, 10.0f, lower, 1.5f},
        {"a negative maximum counts by its size", {0.5f, -0.5f, 1.0f}, {0.5f, -0.5f, -1.0f}, -3.0f, top, 1.0f},
    };
    PickTree root(10);
    root.build(s.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempEdge e(c.from, c.to);
        Face* face = nullptr;
        Point3D point;
        Point3D normal;
        float maxDistance = c.maxDistance;
        const bool found = root.intersectSegment(e.edge, normalized(c.to - c.from), face, point, normal, maxDistance);
        EXPECT_EQ(found, c.face != nullptr);
        EXPECT_EQ(face, c.face);
        if (c.face) {
            EXPECT_FLOAT_EQ(maxDistance, c.distance);
        }
        // The weights are 1 - 0.5 - 0.25 = 0.25 for corner 0, 0.5 for corner 1 and 0.25 for corner
        // 2, whose normals are the three axes. The result (0.25, 0.5, 0.25) has a length of about
        // 0.61, so the normal comes back blended but not normalised.
        if (c.face == top) {
            // (0.5, -0.5) is u = 0.5, v = 0.25 in the first fan triangle
            EXPECT_FLOAT_EQ(normal.x, 0.25f);
            EXPECT_FLOAT_EQ(normal.y, 0.5f);
            EXPECT_FLOAT_EQ(normal.z, 0.25f);
        }
    }
}

TEST(PickTree, AnEmptyTreeAnswersNothing)
{
    MeshPtr s = newMesh();
    s->addVertex(1.0f, 2.0f, 3.0f);
    PickTree root(10);
    root.build(s.get());
    EXPECT_EQ(root.itemCount(), 0u);
    EXPECT_EQ(root.children.count, 0);
    // The segment ends exactly on the lone vertex, which still gives no hit because it belongs to
    // no face.
    TempEdge e(Point3D(0, 0, 0), Point3D(1, 2, 3));
    Array<PickTree*> nodes;
    root.collectNodesOnRay(e.edge, nodes);
    EXPECT_EQ(nodes.count, 0);
    Face* face = nullptr;
    Point3D point;
    Point3D normal;
    float maxDistance = -1.0f;
    EXPECT_FALSE(root.intersectSegment(e.edge, normalized(Point3D(1, 2, 3)), face, point, normal, maxDistance));
    EXPECT_EQ(face, nullptr);
}

TEST(PickTree, BuildsOverSeveralShapes)
{
    MeshPtr a = grid(4, 4);
    MeshPtr b = box(true);
    Array<InnerShape*> shapes;
    shapes.append(a.get());
    shapes.append(b.get());
    PickTree root(10);
    root.build(shapes);
    EXPECT_EQ(root.itemCount(), unsigned(a->faces.count + b->faces.count));
    // The low x comes from the box and the high x from the grid, so the root box has to span both
    // shapes.
    EXPECT_EQ(root.min.x, -0.5f);
    EXPECT_EQ(root.max.x, 4.0f);
    EXPECT_EQ(root.max.z, 0.5f);
}
