// ShapeCore's add operations find edges and faces through lookup tables;
// whatever happened to the mesh before, they must give what a walk over the
// arrays gives. Each sequence runs on a mesh and on its plain-walk twin and
// compares results and arrays after every step.

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "mesh/ShapeCore.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/ScanMesh.h"

using zarn::test::positionIn;
using zarn::test::sameArrays;
using zarn::test::ScanMesh;

namespace {

enum Mix { AddsOnly, AddsAndDeletes };

// Vertex positions of a face's contour, turned by `turn` corners and
// reversed when asked: the same cycle as far as insertFace is concerned.
std::vector<int> cycleOf(const ShapeCore& mesh, const Face* face, int turn, bool reversed)
{
    std::vector<int> out;
    const int n = face->corners.count;
    for (int k = 0; k < n; ++k) {
        const int at = reversed ? (turn - k + 2 * n) % n : (turn + k) % n;
        out.push_back(positionIn(mesh.vertices, face->corners[at].vertex));
    }
    return out;
}

// The elements at the listed positions of an array.
template <class T>
Array<T*> elementsAt(const Array<T*>& array, const std::vector<int>& positions)
{
    Array<T*> out;
    for (int p : positions)
        out.append(array[p]);
    return out;
}

// Runs `steps` random operations on `mesh` and on `twin` (its plain-walk
// twin) and stops at the first difference in a result or in the arrays.
template <class Base>
void compareSequence(Base& mesh, ScanMesh<Base>& twin, unsigned seed, int steps, Mix mix)
{
    std::mt19937 rng(seed);
    auto below = [&rng](int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Vertex stranger(0, 0, 0);
    auto addVertex = [&](int i) {
        const float x = float(i % 7);
        const float y = float(i / 7);
        mesh.addVertex(x, y, float(i));
        twin.addVertex(x, y, float(i));
    };
    for (int i = 0; i < 12; ++i)
        addVertex(i);

    // a vertex list near a random vertex, so that faces share edges; repeats
    // only where deletes do not follow
    auto nearbyList = [&](int n) {
        const int count = mesh.vertices.count;
        const int base = below(count);
        std::vector<int> list;
        while (int(list.size()) < n) {
            const int v = (base + below(6)) % count;
            bool repeat = false;
            for (int w : list)
                repeat = repeat || w == v;
            if (!repeat || mix == AddsOnly)
                list.push_back(v);
        }
        return list;
    };
    auto sameResult = [&](const auto& array, const auto* a, const auto& twinArray, const auto* b) {
        return positionIn(array, a) == positionIn(twinArray, b) && (a == nullptr) == (b == nullptr);
    };
    auto addFaceBoth = [&](const std::vector<int>& list, bool byPointer, bool withStranger) {
        if (byPointer) {
            Array<Vertex*> a;
            Array<Vertex*> b;
            for (int v : list) {
                a.append(v >= 0 && v < mesh.vertices.count ? mesh.vertices[v] : &stranger);
                b.append(v >= 0 && v < twin.vertices.count ? twin.vertices[v] : &stranger);
            }
            if (withStranger) {
                a.append(&stranger);
                b.append(&stranger);
            }
            return sameResult(mesh.faces, mesh.addFace(a), twin.faces, twin.addFace(b));
        }
        Array<int> indices;
        for (int v : list)
            indices.append(v);
        if (withStranger)
            indices.append(below(2) ? mesh.vertices.count : -1);
        return sameResult(mesh.faces, mesh.addFace(indices), twin.faces, twin.addFace(indices));
    };

    for (int step = 0; step < steps; ++step) {
        // deletes take vertices away with the faces and edges around them
        while (mesh.vertices.count < 8)
            addVertex(mesh.vertices.count);
        const int roll = below(100);
        std::string what;
        bool same = true;
        if (roll < 8) {
            what = "add vertex";
            addVertex(mesh.vertices.count);
        } else if (roll < 40) {
            what = "add face";
            same = addFaceBoth(nearbyList(3 + below(3)), below(2) == 0, below(40) == 0);
        } else if (roll < 52 && mesh.faces.count > 0) {
            what = "add a face again";
            const Face* face = mesh.faces[below(mesh.faces.count)];
            same = addFaceBoth(cycleOf(mesh, face, below(face->corners.count), below(2) == 0), below(2) == 0, false);
        } else if (roll < 64) {
            what = "add edge";
            const std::vector<int> pair = nearbyList(2);
            if (below(2) == 0) {
                same =
                    sameResult(mesh.edges, mesh.addEdge(pair[0], pair[1]), twin.edges, twin.addEdge(pair[0], pair[1]));
            } else {
                Vertex* a1 = below(30) == 0 ? &stranger : mesh.vertices[pair[0]];
                Vertex* b1 = a1 == &stranger ? &stranger : twin.vertices[pair[0]];
                same = sameResult(mesh.edges, mesh.addEdge(a1, mesh.vertices[pair[1]]), twin.edges,
                                  twin.addEdge(b1, twin.vertices[pair[1]]));
            }
        } else if (roll < 70) {
            what = "number the elements";
            mesh.numberElements();
            twin.numberElements();
        } else if (roll < 74 && mesh.edges.count > 0) {
            // straight into the array, as builders and edits do: a wire edge,
            // now and then a second one between the same vertices
            what = "append an edge directly";
            const Edge* model = mesh.edges[below(mesh.edges.count)];
            const int s = positionIn(mesh.vertices, model->start);
            const int e = positionIn(mesh.vertices, model->end);
            if (s >= 0 && e >= 0) {
                mesh.edges.append(new (ObjectPool<Edge>::allocate()) Edge(mesh.vertices[e], mesh.vertices[s]));
                twin.edges.append(new (ObjectPool<Edge>::allocate()) Edge(twin.vertices[e], twin.vertices[s]));
            }
        } else if (mix == AddsOnly) {
            continue;
        } else if (roll < 84 && mesh.faces.count > 0) {
            what = "delete faces";
            std::vector<int> listed = {below(mesh.faces.count)};
            const int other = below(mesh.faces.count);
            if (other != listed[0])
                listed.push_back(other);
            mesh.deleteFaces(elementsAt(mesh.faces, listed));
            twin.deleteFaces(elementsAt(twin.faces, listed));
        } else if (roll < 90 && mesh.edges.count > 0) {
            what = "delete an edge";
            const std::vector<int> listed = {below(mesh.edges.count)};
            mesh.deleteEdges(elementsAt(mesh.edges, listed));
            twin.deleteEdges(elementsAt(twin.edges, listed));
        } else if (roll < 96 && mesh.vertices.count > 12) {
            what = "delete a vertex";
            const std::vector<int> listed = {below(mesh.vertices.count)};
            mesh.deleteVertices(elementsAt(mesh.vertices, listed));
            twin.deleteVertices(elementsAt(twin.vertices, listed));
        } else if (roll >= 96) {
            what = "rebuild the topology";
            mesh.rebuildTopology(false);
            twin.rebuildTopology(false);
        }
        if (what.empty())
            continue;
        ASSERT_TRUE(same) << "step " << step << ": " << what << " gave different elements";
        ASSERT_TRUE(sameArrays(mesh, twin)) << "after step " << step << ": " << what;
    }
}

TEST(ShapeCoreLookup, AddsAndDeletesGiveWhatTheWalkGives)
{
    struct Row {
        const char* name;
        unsigned seed;
        int steps;
        Mix mix;
    };
    const Row rows[] = {
        {"adds only, repeated vertices", 11, 1500, AddsOnly},
        {"adds and deletes", 12, 2000, AddsAndDeletes},
        {"adds and deletes, other seed", 13, 2000, AddsAndDeletes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore mesh;
        ScanMesh<ShapeCore> twin;
        compareSequence(mesh, twin, row.seed, row.steps, row.mix);
    }
    // deletes through InnerShape's overrides, which advance its revision
    InnerShape shape;
    ScanMesh<InnerShape> twin;
    compareSequence(shape, twin, 14, 1500, AddsAndDeletes);
}

// An edit rewrites an edge in place and advances the revision, as every
// InnerShape edit does; the next add must see the edge where it now is.
TEST(ShapeCoreLookup, EditInPlaceIsSeenByTheNextAdd)
{
    InnerShape shape;
    ScanMesh<InnerShape> twin;
    for (ShapeCore* mesh : {static_cast<ShapeCore*>(&shape), static_cast<ShapeCore*>(&twin)})
        zarn::test::buildGrid(*mesh, 12, 12);
    // enough adds that the lookup tables are in use
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i + 14 < shape.vertices.count; ++i) {
            const Array<int> quad = zarn::test::arrayOf<int>({i, i + 1, i + 14, i + 13});
            ASSERT_EQ(positionIn(shape.faces, shape.addFace(quad)), positionIn(twin.faces, twin.addFace(quad)));
        }
    }
    struct Row {
        const char* name;
        int edge;
        int newStart;
        int newEnd;
    };
    const Row rows[] = {
        {"spun to a diagonal", 5, 0, 14},
        {"turned round", 9, -1, -1},
        {"moved to the far corner", 20, 168, 150},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore* meshes[] = {&shape, &twin};
        for (ShapeCore* mesh : meshes) {
            Edge* e = mesh->edges[row.edge];
            Vertex* start = row.newStart < 0 ? e->end : mesh->vertices[row.newStart];
            Vertex* end = row.newEnd < 0 ? e->start : mesh->vertices[row.newEnd];
            e->start = start;
            e->end = end;
            ++static_cast<InnerShape*>(mesh)->revision;
        }
        const int s = positionIn(shape.vertices, shape.edges[row.edge]->start);
        const int e = positionIn(shape.vertices, shape.edges[row.edge]->end);
        EXPECT_EQ(shape.addEdge(s, e), shape.edges[row.edge]);
        EXPECT_EQ(positionIn(twin.edges, twin.addEdge(s, e)), row.edge);
        ASSERT_TRUE(sameArrays(shape, twin));
    }
}

// Faces are found through the edge joining a cycle's first two vertices
// while every face lies on the lists of the first edges joining its corners.
// Where an edit breaks that (a second edge ahead of a face's own, a face
// listed twice), the next adds must still find what the walk finds.
TEST(ShapeCoreLookup, FacesAwayFromTheirFirstEdgesAreFound)
{
    struct Row {
        const char* name;
        bool edgeAhead; // an edge joining a face's corners put first in the array
        bool faceTwice; // a copy of a face appended, on its edges' lists
    };
    const Row rows[] = {
        {"an edge ahead of a face's own", true, false},
        {"a face listed twice", false, true},
        {"both", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InnerShape shape;
        ScanMesh<InnerShape> twin;
        ShapeCore* meshes[] = {&shape, &twin};
        for (ShapeCore* mesh : meshes)
            zarn::test::buildGrid(*mesh, 12, 12);
        // enough adds that the lookup tables are in use
        auto addBoth = [&](const std::vector<int>& cycle) {
            Array<int> indices;
            for (int v : cycle)
                indices.append(v);
            const int a = positionIn(shape.faces, shape.addFace(indices));
            const int b = positionIn(twin.faces, twin.addFace(indices));
            EXPECT_EQ(a, b);
            return a;
        };
        for (int i = 0; i + 14 < shape.vertices.count; i += 3)
            addBoth({i, i + 14, i + 13});
        const Face* target = shape.faces[5];
        const std::vector<int> cycle = cycleOf(shape, target, 1, true);
        for (ShapeCore* mesh : meshes) {
            Face* face = mesh->faces[5];
            if (row.edgeAhead) {
                // between the re-added cycle's first two vertices
                Edge* ahead = new (ObjectPool<Edge>::allocate()) Edge(face->corners[0].vertex, face->corners[1].vertex);
                mesh->edges.insertAt(0, ahead);
            }
            if (row.faceTwice) {
                Face* copy = new (ObjectPool<Face>::allocate()) Face(*face);
                for (int k = 0; k < copy->corners.count; ++k)
                    copy->corners[k].edge->addFace(copy);
                mesh->faces.append(copy);
            }
            ++static_cast<InnerShape*>(mesh)->revision;
        }
        // the face again, from another corner and the other way round; then
        // new faces and the face once more
        EXPECT_EQ(addBoth(cycle), 5);
        for (int i = 1; i + 14 < shape.vertices.count; i += 4)
            addBoth({i, i + 1, i + 14});
        EXPECT_EQ(addBoth(cycle), 5);
        EXPECT_EQ(addBoth(cycleOf(shape, shape.faces[shape.faces.count - 1], 2, false)), shape.faces.count - 1);
        ASSERT_TRUE(sameArrays(shape, twin));
    }
}

} // namespace
