// Extrusions of edges and faces, and the break of vertices.

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RecordedMoves.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Searches the outer contour only, not the holes. Gives the first match, or -1 if the vertex is
// not a corner.
int cornerIndexOf(const Face* f, const Vertex* v)
{
    for (int c = 0; c < f->corners.count; ++c) {
        if (f->corners[c].vertex == v)
            return c;
    }
    return -1;
}

// One extrusion with its expected growth. The three numbers are differences between after and
// before, and since the Euler characteristic must not change, a new row has to satisfy vertices -
// edges + faces = 0, as in 4 - 8 + 4.
struct DeltaCase {
    const char* name;
    std::function<void(InnerShape&)> build;
    std::function<void(InnerShape&)> edit;
    int vertices, edges, faces;
};

} // namespace

// Element counts added by each extrusion; every result is a valid, consistently
// oriented mesh with an unchanged Euler characteristic.
TEST(EditExtrude, ElementDeltas)
{
    // Each copied vertex brings one upright edge, and each extruded edge brings one copy of itself
    // and one wall. The lone quad thus gets 4 vertices, 4 + 4 edges and 4 walls. Extruding a
    // region that is the whole mesh raises walls on its open edges too, unlike a region inside a
    // larger mesh.
    const DeltaCase cases[] = {
        {"lone quad as a region", [](InnerShape& m) { buildGrid(m, 1, 1); },
         [](InnerShape& m) { m.extrudeFacesTogether(facesAt(m, {0}), nullptr); }, 4, 8, 4},
        {"two faces sharing an edge", [](InnerShape& m) { buildGrid(m, 2, 1); },
         [](InnerShape& m) {
             // The edge between the two faces gets no wall: six border edges give six walls, and
             // six copied vertices give 6 + 6 = 12 edges.
             m.extrudeFacesTogether(facesAt(m, {0, 1}), nullptr);
         },
         6, 12, 6},
        {"faces touching at a vertex", [](InnerShape& m) { buildGrid(m, 2, 2); },
         [](InnerShape& m) {
             // The faces are diagonal neighbours in the grid. Each has two inner sides, which
             // makes four walls. The centre they share is copied once, so there are five new
             // vertices instead of six, and 5 + 4 = 9 new edges.
             m.extrudeFacesTogether(facesAt(m, {0, 3}), nullptr);
         },
         5, 9, 4},
        {"region at the open boundary", [](InnerShape& m) { buildGrid(m, 3, 1); },
         [](InnerShape& m) { m.extrudeFacesTogether(facesAt(m, {0}), nullptr); }, 2, 3, 1},
        {"cube face as a region", [](InnerShape& m) { buildCube(m); },
         [](InnerShape& m) { m.extrudeFacesTogether(facesAt(m, {5}), nullptr); }, 4, 8, 4},
        {"face with an empty hole", [](InnerShape& m) { buildFaceWithHole(m); },
         [](InnerShape& m) { m.extrudeFacesTogether(facesAt(m, {0}), nullptr); }, 8, 16, 8},
        {"triangle separately", [](InnerShape& m) { buildFan(m, 3); },
         [](InnerShape& m) { m.extrudeFacesSeparately(facesAt(m, {0}), nullptr); }, 3, 6, 3},
        {"two faces separately", [](InnerShape& m) { buildGrid(m, 2, 1); },
         [](InnerShape& m) {
             // Each quad gets its own ring of walls, so the numbers are twice those of a lone
             // quad: 2 x 4, 2 x 8 and 2 x 4.
             m.extrudeFacesSeparately(facesAt(m, {0, 1}), nullptr);
         },
         8, 16, 8},
        {"chain of three edges", [](InnerShape& m) { buildGrid(m, 3, 1); },
         [](InnerShape& m) {
             // The three edges have four vertices between them. Inner ones are copied once and
             // their uprights shared, which gives 3 + 4 = 7 edges.
             Array<Edge*> chain = arrayOf<Edge*>({edgeJoining(m, 0, 1), edgeJoining(m, 1, 2), edgeJoining(m, 2, 3)});
             Array<Edge*> caps;
             m.extrudeEdges(chain, caps, 0);
             EXPECT_EQ(caps.count, 3);
         },
         4, 7, 3},
        {"edges meeting at a vertex, one listed twice", [](InnerShape& m) { buildGrid(m, 1, 1); },
         [](InnerShape& m) {
             // The repeated edge must not give a second quad: two distinct edges over three
             // vertices give 2 + 3 = 5 new edges and two caps.
             Array<Edge*> list = arrayOf<Edge*>({edgeJoining(m, 0, 1), edgeJoining(m, 1, 3), edgeJoining(m, 0, 1)});
             Array<Edge*> caps;
             m.extrudeEdges(list, caps, 0);
             EXPECT_EQ(caps.count, 2);
         },
         3, 5, 2},
    };
    for (const DeltaCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        // The starting counts are read after build and recompute, so only the edit contributes to
        // the differences.
        const int v0 = m->vertices.count, e0 = m->edges.count, f0 = m->faces.count;
        const int euler = eulerCharacteristic(*m);
        const int revision = m->revision;
        c.edit(*m);
        EXPECT_EQ(m->vertices.count - v0, c.vertices);
        EXPECT_EQ(m->edges.count - e0, c.edges);
        EXPECT_EQ(m->faces.count - f0, c.faces);
        EXPECT_EQ(eulerCharacteristic(*m), euler);
        EXPECT_GT(m->revision, revision);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkOrientation(*m));
    }
}

// The region keeps its faces; an edge between two region faces gets no wall
// and joins the copies; the walls stand on the old border. At the open
// boundary of a larger mesh the open edges get no walls and move with the region.
TEST(EditExtrude, RegionDetachesAlongItsBorder)
{
    {
        SCOPED_TRACE("two faces of a cube");
        MeshPtr m = newMesh();
        buildCube(*m);
        m->recompute(true, false, -1);
        Face* bottom = m->faces[0]; // -z: vertices 0, 2, 3, 1
        Face* front = m->faces[1];  // -y: vertices 0, 1, 5, 4
        Vertex* v0 = m->vertices[0];
        Vertex* v1 = m->vertices[1];
        m->extrudeFacesTogether(facesAt(*m, {0, 1}), nullptr);
        // Found through the corners of the bottom face after the edit, because the edge that now
        // joins the two faces need not be the one that joined them before.
        Edge* shared = nullptr;
        for (int c = 0; c < bottom->corners.count; ++c) {
            Edge* e = bottom->corners[c].edge;
            if (e->faces.indexOf(front) >= 0)
                shared = e;
        }
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->faces.count, 2);
        // The fold has moved onto the copies, so neither end may be one of the two old vertices it
        // ran between.
        EXPECT_TRUE(shared->start != v0 && shared->start != v1 && shared->end != v0 && shared->end != v1);
        // the old edge 0-2 keeps the -x face and gains a wall
        Edge* old = edgeJoining(*m, v0, m->vertices[2]);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->faces.count, 2);
        // Index 3 still names the -x face, because the faces that were there before the edit keep
        // their places in the list.
        EXPECT_GE(old->faces.indexOf(m->faces[3]), 0);
        EXPECT_LT(old->faces.indexOf(bottom), 0);
    }
    {
        SCOPED_TRACE("grid face at the open boundary");
        MeshPtr m = newMesh();
        buildGrid(*m, 3, 1);
        Face* left = m->faces[0];
        m->extrudeFacesTogether(facesAt(*m, {0}), nullptr);
        // only the inner border (1-5) has a wall: its ends are copied, vertex 0 stays in the face
        int onOld = 0;
        // Of the four corners, 0 and 4 lie on the open side and stay, while 1 and 5 are replaced
        // by copies. The sum of the comparisons is therefore 2.
        for (int c = 0; c < left->corners.count; ++c) {
            Vertex* v = left->corners[c].vertex;
            onOld += v == m->vertices[0] || v == m->vertices[4];
            EXPECT_NE(v, m->vertices[1]);
            EXPECT_NE(v, m->vertices[5]);
        }
        EXPECT_EQ(onOld, 2);
        // The extruded face has left this edge and the new wall has taken its place beside the
        // neighbouring face, so the count is two as before.
        EXPECT_EQ(edgeJoining(*m, 1, 5)->faces.count, 2);
    }
}

// After a move by a along the recorded directions every region face lies a out
// along its normal and parallel to itself.
TEST(EditExtrude, RegionFacesMoveParallel)
{
    // The expected length follows from asking that a step of 1 along the direction moves each
    // adjoining plane out by 1. For perpendicular planes this is the sum of their unit normals:
    // (0, -1, -1) at the fold between -z and -y, with length sqrt(2), and (-1, -1, -1) at the
    // corner with -x, with length sqrt(3).
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        std::initializer_list<int> faces;
        float expectedLength; // of the direction at a vertex shared by every region face
    };
    const Case cases[] = {
        {"flat region", [](InnerShape& m) { buildGrid(m, 2, 2); }, {0, 1, 2, 3}, 1.0f},
        {"90 degree fold", [](InnerShape& m) { buildCube(m); }, {0, 1}, std::sqrt(2.0f)},
        {"corner of three planes", [](InnerShape& m) { buildCube(m); }, {0, 1, 3}, std::sqrt(3.0f)},
        {"whole closed cube: no walls", [](InnerShape& m) { buildCube(m); }, {0, 1, 2, 3, 4, 5}, std::sqrt(3.0f)},
    };
    const float a = 0.4f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        Array<Face*> region;
        for (int i : c.faces)
            region.append(m->faces[i]);
        // Plane of each region face before the edit: its normal and the distance dot(normal,
        // point). Both are stored by value, as the faces themselves are about to move.
        Array<Point3D> normals;
        Array<float> offsets;
        for (int i = 0; i < region.count; ++i) {
            normals.append(region[i]->normal);
            offsets.append(dot(region[i]->normal, *region[i]->corners[0].vertex));
        }
        RecordedMoves moves;
        m->extrudeFacesTogether(region, moves.handle());
        // The longest direction below is meaningful only if something was recorded. The closed
        // cube gets no walls, yet its vertices still have to be listed here.
        ASSERT_GT(moves.vertices.count, 0);
        float longest = 0.0f;
        // The maximum picks out a vertex where the most planes meet; vertices that touch fewer of
        // the region's planes have shorter directions.
        for (int i = 0; i < moves.directions.count; ++i)
            longest = std::max(longest, float(length(moves.directions[i])));
        EXPECT_NEAR(longest, c.expectedLength, 1e-4);
        // Scales each recorded direction by a. At a cube corner the vertex travels 0.4 x sqrt(3),
        // about 0.69, while each of its three faces moves out by just 0.4.
        moves.move(a);
        for (int i = 0; i < region.count; ++i) {
            SCOPED_TRACE(i);
            Face* f = region[i];
            // The region keeps its Face objects, so the same pointers now lead to the moved
            // corners. Testing each corner against the shifted plane also catches a face that has
            // tilted.
            for (int k = 0; k < f->corners.count; ++k)
                EXPECT_NEAR(dot(normals[i], *f->corners[k].vertex), offsets[i] + a, 1e-5);
            EXPECT_NEAR(dot(contourNormal(f), normals[i]), 1.0f, 1e-5);
        }
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkOrientation(*m));
    }
}

// Separately extruded faces part along their shared edge; each copy moves
// along its own face's normal.
TEST(EditExtrude, SeparateFacesPart)
{
    MeshPtr m = newMesh();
    buildCube(*m);
    m->recompute(true, false, -1);
    Array<Face*> list = facesAt(*m, {0, 1, 3}); // -z, -y, -x around vertex 0
    RecordedMoves moves;
    Vertex* corner = m->vertices[0];
    m->extrudeFacesSeparately(list, moves.handle());
    // Three quads with four corners each, and no copy is shared between them: 3 x 4 = 12.
    EXPECT_EQ(moves.vertices.count, 12);
    // the three copies of vertex 0 take the three normals
    int copiesOfCorner = 0;
    for (int i = 0; i < moves.vertices.count; ++i) {
        const Vertex* v = moves.vertices[i];
        // The recorded moves are not applied in this test, so a copy still has exactly the
        // coordinates of its original and can be compared without a tolerance.
        if (v->x == corner->x && v->y == corner->y && v->z == corner->z) {
            ++copiesOfCorner;
            // A copy belongs to a single face, so its direction is a plain unit normal and not the
            // longer sum that a joint region would need.
            EXPECT_NEAR(length(moves.directions[i]), 1.0, 1e-6);
        }
    }
    EXPECT_EQ(copiesOfCorner, 3);
    // no extruded face shares an edge with another extruded face any more
    for (int i = 0; i < list.count; ++i) {
        for (int c = 0; c < list[i]->corners.count; ++c) {
            const Edge* e = list[i]->corners[c].edge;
            // An edge may list the extruded face itself and walls or untouched faces, but no other
            // member of the list.
            for (int k = 0; k < e->faces.count; ++k)
                EXPECT_TRUE(e->faces[k] == list[i] || list.indexOf(e->faces[k]) < 0);
        }
    }
    EXPECT_TRUE(checkTopology(*m));
    EXPECT_TRUE(checkOrientation(*m));
    // The cube was closed before, and the walls must fill the gaps that open between the parted
    // faces.
    EXPECT_TRUE(checkClosed(*m));
}

// The quads of extruded edges keep zero texture coordinates; an extruded
// border edge's quad agrees with the face on that edge.
TEST(EditExtrude, EdgeQuadOrientationAndTexture)
{
    MeshPtr m = newMesh();
    buildGrid(*m, 2, 2);
    m->recompute(true, false, -1);
    Array<Edge*> list = arrayOf<Edge*>({edgeJoining(*m, 0, 1)});
    Array<Edge*> caps;
    m->extrudeEdges(list, caps, 0);
    // Has to hold before caps[0] is read below.
    ASSERT_EQ(caps.count, 1);
    // One edge was extruded, so the single new face is the last in the list.
    Face* quad = m->faces[m->faces.count - 1];
    for (int c = 0; c < quad->corners.count; ++c) {
        EXPECT_EQ(quad->corners[c].u, 0.0f);
        EXPECT_EQ(quad->corners[c].v, 0.0f);
    }
    // The far edge of the quad has no other face yet. The old edge 0-1 is the one shared by the
    // quad and the grid face, and there the orientation check compares the two.
    EXPECT_EQ(caps[0]->faces.count, 1);
    EXPECT_TRUE(checkOrientation(*m));
}

// Breaking a vertex gives each face around it a vertex of its own.
TEST(EditExtrude, BreakVertices)
{
    {
        SCOPED_TRACE("inner grid vertex");
        MeshPtr m = newMesh();
        buildGrid(*m, 2, 2);
        Vertex* centre = m->vertices[4];
        const int v0 = m->vertices.count, e0 = m->edges.count, f0 = m->faces.count;
        m->breakVertices(arrayOf<Vertex*>({centre}));
        // Four faces meet at the centre: one keeps the vertex and three get new ones. Each of the
        // four edges that led to it was shared by two faces and splits in two, hence four more
        // edges.
        EXPECT_EQ(m->vertices.count - v0, 3);
        EXPECT_EQ(m->edges.count - e0, 4);
        EXPECT_EQ(m->faces.count, f0);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkOrientation(*m));
        // every face at the old place has its own vertex there
        Array<Vertex*> seen;
        for (int i = 0; i < m->faces.count; ++i) {
            for (int c = 0; c < m->faces[i]->corners.count; ++c) {
                Vertex* v = m->faces[i]->corners[c].vertex;
                // Grid points have whole coordinates and breaking moves nothing, so exact
                // comparison finds the corners at the centre.
                if (v->x == 1.0f && v->y == 1.0f) {
                    EXPECT_LT(seen.indexOf(v), 0);
                    seen.append(v);
                }
            }
        }
        EXPECT_EQ(seen.count, 4);
        EXPECT_EQ(seen[0], centre); // the first face keeps it
    }
    {
        SCOPED_TRACE("vertex of a face-less edge and two faces");
        MeshPtr m = newMesh();
        buildGrid(*m, 2, 1);
        Vertex* v = m->vertices[1];
        Vertex* tip = m->addVertex(1, -1, 0);
        // An edge without faces also uses the vertex. It keeps the original, so both faces need a
        // new one and the count grows by two instead of one.
        m->addEdge(v, tip);
        m->rebuildTopology(false);
        Edge* wire = edgeJoining(*m, v, tip);
        // Read after the tip has been added, so that the tip does not count as a result of the
        // break.
        const int v0 = m->vertices.count;
        m->breakVertices(arrayOf<Vertex*>({v}));
        EXPECT_EQ(m->vertices.count - v0, 2);
        EXPECT_TRUE(wire->start == v || wire->end == v);
        for (int i = 0; i < m->faces.count; ++i)
            EXPECT_LT(cornerIndexOf(m->faces[i], v), 0);
        EXPECT_TRUE(checkTopology(*m));
    }
    // Inputs that leave nothing to split. An index of -1 stands for a vertex taken from a second
    // mesh, which must be ignored.
    struct Unchanged {
        const char* name;
        int vertex;
    };
    for (const Unchanged& c : {Unchanged{"grid corner with one face", 0}, Unchanged{"vertex of another mesh", -1}}) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        buildGrid(*m, 2, 2);
        MeshPtr other = newMesh();
        buildGrid(*other, 1, 1);
        MeshSnapshot before(*m);
        Vertex* v = c.vertex >= 0 ? m->vertices[c.vertex] : other->vertices[0];
        const int revision = m->revision;
        m->breakVertices(arrayOf<Vertex*>({v}));
        EXPECT_TRUE(before.matches(*m));
        // The revision rises even though no element changed; the snapshot comparison does not
        // cover it.
        EXPECT_GT(m->revision, revision);
    }
}

// With symmetry on, every edit works on both sides: twice the elements of the
// same edit with symmetry off, mirror partners that reflect each other after
// a drag, and (shell) partners that stay on their own skin.
TEST(EditExtrude, SymmetricEdits)
{
    // Each edit runs twice, once without symmetry for reference and once with it, so checks inside
    // the lambdas have to hold in both runs.
    struct Case {
        const char* name;
        std::function<void(InnerShape&, TransformSet*)> edit;
    };
    const Case cases[] = {
        {"extrude an edge",
         [](InnerShape& m, TransformSet*) {
             Array<Edge*> caps;
             m.extrudeEdges(arrayOf<Edge*>({edgeJoining(m, m.vertices[0], m.vertices[1])}), caps, 0);
             // Stays 1 with symmetry on as well: the caps list the requested side, although the
             // mirrored edge is extruded too.
             EXPECT_EQ(caps.count, 1);
         }},
        {"extrude a region", [](InnerShape& m, TransformSet* set) { m.extrudeFacesTogether(facesAt(m, {0}), set); }},
        {"extrude separately",
         [](InnerShape& m, TransformSet* set) {
             m.extrudeFacesSeparately(facesAt(m, {0, 1}), set);
         }},
        {"bevel an edge",
         [](InnerShape& m, TransformSet* set) {
             EXPECT_TRUE(m.bevelEdges(arrayOf<Edge*>({edgeJoining(m, m.vertices[0], m.vertices[1])}), set));
         }},
        {"bevel a vertex",
         [](InnerShape& m, TransformSet* set) {
             EXPECT_TRUE(m.bevelVertices(arrayOf<Vertex*>({m.vertices[0]}), set));
         }},
        {"shell", [](InnerShape& m, TransformSet* set) { EXPECT_TRUE(m.shell(set)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Growth in vertices, edges and faces with symmetry off, measured on a mesh of its own so
        // that the second run starts from the same state.
        int oneSide[3];
        {
            MeshPtr m = newMesh();
            buildSeparateHalves(*m);
            const int before[3] = {m->vertices.count, m->edges.count, m->faces.count};
            RecordedMoves moves;
            c.edit(*m, moves.handle());
            oneSide[0] = m->vertices.count - before[0];
            oneSide[1] = m->edges.count - before[1];
            oneSide[2] = m->faces.count - before[2];
        }
        MeshPtr m = newMesh();
        buildSeparateHalves(*m);
        // The flag turns symmetry on for the edits, and calculateSymmetry then pairs the vertices.
        // Both come before the edit, and the check below confirms the pairs it starts from.
        m->display |= DisplayFlags::Symmetry;
        m->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        ASSERT_TRUE(checkMirrorPartners(*m));
        const int before[3] = {m->vertices.count, m->edges.count, m->faces.count};
        // The shell takes no selection and already works on both halves, so its growth is the same
        // with and without symmetry. The other edits start on one half and must double.
        const bool whole = std::string(c.name) == "shell";
        RecordedMoves moves;
        c.edit(*m, moves.handle());
        EXPECT_EQ(m->vertices.count - before[0], whole ? oneSide[0] : 2 * oneSide[0]);
        EXPECT_EQ(m->edges.count - before[1], whole ? oneSide[1] : 2 * oneSide[1]);
        EXPECT_EQ(m->faces.count - before[2], whole ? oneSide[2] : 2 * oneSide[2]);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkMirrorPartners(*m));
        if (whole) {
            // Vertices from before[0] onward are the ones the edit added. The partner of each must
            // be a new vertex too; an index below before[0] would tie the two skins together.
            for (int i = before[0]; i < m->vertices.count; ++i) {
                ASSERT_NE(m->vertices[i]->mirror, nullptr);
                EXPECT_GE(m->vertices.indexOf(m->vertices[i]->mirror), before[0]);
            }
        }
        // The partners matched before the drag; the second check shows that their recorded
        // directions mirror each other as well.
        moves.move(0.3f);
        EXPECT_TRUE(checkMirrorPartners(*m));
    }
}

// Any selection of faces or of open edges extrudes into a valid, consistently
// oriented mesh with the same Euler characteristic.
TEST(EditExtrude, RandomSelections)
{
    // An open sheet, a closed solid and a tube, so that the selections meet different kinds of
    // border.
    const std::function<void(InnerShape&)> builds[] = {
        [](InnerShape& m) { buildGrid(m, 4, 3); },
        [](InnerShape& m) { buildCube(m); },
        [](InnerShape& m) { buildTube(m, 6, 3); },
    };
    for (unsigned seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        // Fixed seeds make a failure repeatable. The generator is shared by all meshes and kinds
        // of one seed, so a change to the loops or to the number of draws alters every later
        // selection.
        std::mt19937 random(seed);
        for (int b = 0; b < 3; ++b) {
            SCOPED_TRACE(b);
            // Kind 0 extrudes the faces as one region, 1 extrudes them separately and 2 extrudes
            // open edges. A selection may turn out empty, and the checks at the end have to hold
            // for that too.
            for (int kind = 0; kind < 3; ++kind) {
                MeshPtr m = newMesh();
                builds[b](*m);
                m->recompute(true, false, -1);
                const int euler = eulerCharacteristic(*m);
                RecordedMoves moves;
                if (kind < 2) {
                    Array<Face*> list;
                    for (int i = 0; i < m->faces.count; ++i) {
                        if (random() % 2 == 0)
                            list.append(m->faces[i]);
                    }
                    if (kind == 0)
                        m->extrudeFacesTogether(list, moves.handle());
                    else
                        m->extrudeFacesSeparately(list, moves.handle());
                } else {
                    Array<Edge*> list;
                    Array<Edge*> caps;
                    // open edges: each quad can agree with its face (a quad on an
                    // inner edge is a third face there)
                    for (int i = 0; i < m->edges.count; ++i) {
                        // The draw happens for open edges only, as the count is tested first. The
                        // cube has none, so its list stays empty and no caps may appear.
                        if (m->edges[i]->faces.count == 1 && random() % 2 == 0)
                            list.append(m->edges[i]);
                    }
                    m->extrudeEdges(list, caps, 0);
                    // Each edge enters the list at most once here, so there is exactly one cap per
                    // entry, unlike in the case with a repeated edge.
                    EXPECT_EQ(caps.count, list.count);
                }
                EXPECT_TRUE(checkTopology(*m));
                EXPECT_TRUE(checkOrientation(*m));
                EXPECT_EQ(eulerCharacteristic(*m), euler);
            }
        }
    }
}
