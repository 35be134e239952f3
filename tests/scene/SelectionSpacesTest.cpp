// The selection carried between a model shape and its UV proxy, and read in
// either space.

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/TextureProxy.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

bool isSelected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// A cube whose top face (5) has a square hole, and a hand-built proxy of it:
// one proxy vertex per model vertex, in model order, and one more (the
// last) for model vertex 0 on face 3 only, a seam splitting that vertex in
// two; face i of the proxy is linked to face i of the cube.
struct ProxyScene : SceneFixture {
    // A member of the derived fixture, so it is destroyed before the base class and its scene. The
    // destructor has to take it out of the scene first.
    CountedShape box;
    // Constructed in pool storage, so it ends with release() and not with delete.
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    Vertex* seamCopy = nullptr;

    // Without the proxy in the scene, it is still fully built and linked. Tests can then add it
    // later, or show that an absent proxy is left alone.
    explicit ProxyScene(bool withProxy = true)
    {
        buildCube(box);
        // The index of the first ring vertex: a cube has 8 vertices, so the ring takes 8 to 11.
        // The proxy repeats the model's order, which lets the same base serve its hole too.
        const int32_t holeBase = box.vertices.count;
        const float ring[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
        for (const auto& p : ring)
            box.addVertex(p[0], p[1], 1.0f);
        // The hole has to be there before the topology is rebuilt. Its corners are given only a
        // vertex, and the edge tests later read their edges.
        addHole(box, *box.faces[5], holeBase);
        box.rebuildTopology(false);

        for (int32_t i = 0; i < box.vertices.count; ++i)
            proxy->vertices.append(new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(box.vertices[i]));
        // A second proxy vertex for model vertex 0. Appended last, it gets index 12, and the
        // indexes 0 to 11 stay equal in both meshes.
        seamCopy = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(box.vertices[0]);
        proxy->vertices.append(seamCopy);
        for (int32_t f = 0; f < 6; ++f) {
            Array<int> indices;
            for (int32_t k = 0; k < box.faces[f]->corners.count; ++k) {
                const int32_t v = box.faces[f]->corners[k].vertex->index;
                // Face 3 alone uses the copy: its corner on vertex 0 becomes 12 while the other
                // corners keep their index. Other faces around that vertex keep proxy vertex 0,
                // which makes the seam.
                indices.append(f == 3 && v == 0 ? proxy->vertices.count - 1 : v);
            }
            proxy->addFace(indices);
        }
        addHole(*proxy, *proxy->faces[5], holeBase);
        proxy->rebuildTopology(false);
        // Links connect faces of equal index, so a test can expect face i of one mesh for face i
        // of the other. The edge and vertex tests also rely on linked faces having their corners
        // in the same order.
        for (int32_t f = 0; f < 6; ++f)
            proxy->addFaceLink(proxy->faces[f], box.faces[f]);
        proxy->sourceShape = &box;
        scene->objectManager->addShapes(arrayOf<Shape*>({&box}));
        if (withProxy)
            scene->objectManager->addShapes(arrayOf<Shape*>({proxy}));
    }
    ~ProxyScene()
    {
        // The proxy is named here even when the constructor did not add it, as a test may have
        // added it since. Both shapes leave the scene before the proxy is released.
        scene->objectManager->removeShapes(arrayOf<Shape*>({proxy, &box}), false);
        proxy->release();
    }

    // Makes a hole of the four consecutive vertices from base on. They must already be in the
    // mesh. The hole is a local, stored by value in the face's list.
    static void addHole(Shape& mesh, Face& face, int32_t base)
    {
        Face hole;
        for (int32_t i = 0; i < 4; ++i) {
            FaceCorner corner;
            corner.vertex = mesh.vertices[base + i];
            hole.corners.append(corner);
        }
        face.holes.append(hole);
    }

    SceneSelectionManager& selection() { return *scene->selectionManager; }
    SceneObjectManager& objects() { return *scene->objectManager; }
    // Selects exactly the listed elements in the current space and mode.
    void select(std::initializer_list<Geometry*> elements) { selection().setSelection(arrayOf<Geometry*>(elements)); }
    // In these tests 0 is model space and 1 is UV space.
    void toSpace(int32_t space) { objects().setSpace(space); }
};

// A fatal count mismatch ends this helper only, before got could be indexed past its end. The
// order of the elements is compared as well.
template <class T>
void expectSame(const Array<T*>& got, const Array<T*>& want, const std::string& what)
{
    ASSERT_EQ(got.count, want.count) << what;
    for (int32_t i = 0; i < want.count; ++i)
        EXPECT_EQ(got[i], want[i]) << what << " at " << i;
}

} // namespace

TEST(SelectionSpaces, FacesCarryOverToExactlyTheLinkedFacesAndBack)
{
    ProxyScene f;
    f.selection().setSelectionMode(SelectionMode::Face);
    f.select({f.box.faces[1], f.box.faces[3]});
    expectSame(f.selection().faceList, arrayOf<Face*>({f.box.faces[1], f.box.faces[3]}),
               "the model selection survives the first visit of UV space");

    f.toSpace(1);
    EXPECT_EQ(f.selection().mode, SelectionMode::Face);
    expectSame(f.selection().faceList, arrayOf<Face*>({f.proxy->faces[1], f.proxy->faces[3]}), "UV faces");

    // A choice made in UV space replaces the earlier one on the way back: model face 4 is
    // selected, and faces 1 and 3, picked before the visit, are not.
    f.select({f.proxy->faces[4]});
    f.toSpace(0);
    expectSame(f.selection().faceList, arrayOf<Face*>({f.box.faces[4]}), "model faces");
    EXPECT_FALSE(isSelected(f.box.faces[1]));
}

TEST(SelectionSpaces, TheFirstSyncKeepsTheModelSelection)
{
    // the box is selected before it has a proxy; UV space has never been
    // visited, so its lists are not yet its own
    ProxyScene f(false);
    f.box.flags |= ElementFlags::Selected;
    f.selection().selectionChanged(true);
    f.objects().addShapes(arrayOf<Shape*>({f.proxy}));
    // Confirms that no space has stored a selection yet. The next rebuild is thus the first to see
    // the proxy, and taking UV space's empty state as a choice would deselect the box.
    ASSERT_EQ(f.selection().spaceSelections.count, 0);
    f.selection().selectionChanged(true);
    EXPECT_TRUE(isSelected(&f.box));
    expectSame(f.selection().shapeList, arrayOf<Shape*>({&f.box}), "model shapes");
    EXPECT_TRUE(isSelected(f.proxy)) << "the proxy shows its selected source";
}

TEST(SelectionSpaces, EdgesCarryOverThroughCornersButNotFromHoles)
{
    ProxyScene f;
    // Model and proxy edges are paired by face and corner number, since the order of the two edge
    // arrays need not agree: the seam gives the proxy additional edges.
    Edge* outer = f.box.faces[4]->corners[1].edge;
    Edge* hole = f.box.faces[5]->holes[0].corners[0].edge;
    Edge* proxyOuter = f.proxy->faces[4]->corners[1].edge;
    Edge* proxyHole = f.proxy->faces[5]->holes[0].corners[0].edge;
    f.selection().setSelectionMode(SelectionMode::Edge);
    f.select({outer, hole});
    // Both edges are selected before the crossing, so the hole edge is lost in the transfer and
    // not because it could not be selected.
    ASSERT_EQ(f.selection().edgeList.count, 2);

    f.toSpace(1);
    expectSame(f.selection().edgeList, arrayOf<Edge*>({proxyOuter}), "UV edges");

    // The opposite direction, with a hole edge and an outer edge again. Only the edge on corner 2
    // of face 0 arrives.
    f.select({proxyHole, f.proxy->faces[0]->corners[2].edge});
    f.toSpace(0);
    expectSame(f.selection().edgeList, arrayOf<Edge*>({f.box.faces[0]->corners[2].edge}), "model edges");
}

TEST(SelectionSpaces, AModelVertexFollowsAnySelectedCopyOfIt)
{
    // Picks one copy per run. If the last copy visited decided, an unselected copy would switch
    // the model vertex off again in one of the two runs.
    for (bool firstCopy : {true, false}) {
        ProxyScene f;
        f.selection().setSelectionMode(SelectionMode::Vertex);
        f.toSpace(1);
        f.selection().setSelectionMode(SelectionMode::Vertex);
        // Proxy vertex 5 has no second copy and serves as the plain case beside the seam.
        f.select({firstCopy ? f.proxy->vertices[0] : f.seamCopy, f.proxy->vertices[5]});
        f.toSpace(0);
        expectSame(f.selection().vertexList, arrayOf<Vertex*>({f.box.vertices[0], f.box.vertices[5]}),
                   firstCopy ? "first copy selected" : "last copy selected");

        // and back: both copies show the selected model vertex
        f.toSpace(1);
        EXPECT_TRUE(isSelected(f.proxy->vertices[0]));
        EXPECT_TRUE(isSelected(f.seamCopy));
    }
}

TEST(SelectionSpaces, WithoutProxiesTheOtherSpaceKeepsItsStoredSelection)
{
    ProxyScene f(false);
    // A stored UV selection made by hand, as if that space had been visited. Its face belongs to
    // the proxy that is not in the scene.
    auto* stored = new SpaceSelection;
    stored->space = 1;
    stored->mode = SelectionMode::Face;
    stored->faces.append(f.proxy->faces[2]);
    f.selection().spaceSelections.append(stored);

    f.selection().setSelectionMode(SelectionMode::Face);
    f.select({f.box.faces[1]});
    EXPECT_EQ(f.objects().space, 0);
    expectSame(stored->faces, arrayOf<Face*>({f.proxy->faces[2]}), "stored UV faces");
    EXPECT_EQ(stored->mode, SelectionMode::Face);
    // Box face 1 is linked to this proxy face, yet the selection must not follow the link while
    // the proxy is outside the scene.
    EXPECT_FALSE(isSelected(f.proxy->faces[1]));
}

TEST(SelectionSpaces, SyncingLeavesTheTransformSetAsItWas)
{
    ProxyScene f;
    f.selection().setSelectionMode(SelectionMode::Face);
    f.select({f.box.faces[2]});
    TransformSet& set = *f.scene->toolManager->transformSet;
    f.toSpace(1);
    // Gives the TransformSet other contents in between, so the values compared below come from the
    // return to model space and the new selection there.
    f.select({f.proxy->faces[0], f.proxy->faces[4]}); // a UV-space frame of its own
    f.toSpace(0);
    f.select({f.box.faces[2]});
    // Copies, not references: a sync that rewrote the set in place would otherwise change the
    // expected values with it. The pivot is copied by coordinates for the same reason.
    const Array<Vertex*> vertices = set.vertices;
    const Array<Face*> faces = set.selectedFaces;
    const Point3D pivot(set.pivot->x, set.pivot->y, set.pivot->z);
    ASSERT_EQ(faces.count, 1);

    f.selection().syncUvProxySelection();
    expectSame(set.vertices, vertices, "vertices after a sync");
    expectSame(set.selectedFaces, faces, "faces after a sync");
    EXPECT_EQ(set.pivot->x, pivot.x);
    EXPECT_EQ(set.pivot->y, pivot.y);
    EXPECT_EQ(set.pivot->z, pivot.z);
}

TEST(SelectionSpaces, CollectorsInBothSpaces)
{
    ProxyScene f;
    SceneSelectionManager& s = f.selection();
    TextureProxy* px = f.proxy;
    s.setSelectionMode(SelectionMode::Face);
    f.select({f.box.faces[1], f.box.faces[3]});

    // The same arrays are passed to call after call. The exact comparisons therefore also demand
    // that a collector replaces the old contents and does not append to them.
    Array<Face*> faces;
    Array<Edge*> edges;
    Array<Vertex*> vertices;
    Array<Shape*> shapes;
    // model space
    s.selectedUvFaces(faces);
    expectSame(faces, arrayOf<Face*>({px->faces[1], px->faces[3]}), "model: UV faces");
    s.selectedModelFaces(faces);
    expectSame(faces, s.faceList, "model: model faces");
    s.selectedUvEdges(edges);
    EXPECT_EQ(edges.count, 0) << "model: no edges in face mode";
    s.selectedUvVertices(vertices);
    {
        // corners of proxy faces 1 (0 1 5 4) and 3 (copy 4 6 2), in proxy order
        Array<Vertex*> want;
        // Vertex 4 is a corner of both faces and is listed once. Model vertex 0 accounts for two
        // entries, proxy vertex 0 from face 1 and the copy from face 3, giving seven in total.
        for (int32_t i : {0, 1, 2, 4, 5, 6})
            want.append(px->vertices[i]);
        want.append(f.seamCopy);
        expectSame(vertices, want, "model: UV vertices");
    }
    s.selectedUvObjects(shapes);
    expectSame(shapes, arrayOf<Shape*>({px}), "model: UV objects");
    s.selectedUvShapes(shapes);
    expectSame(shapes, arrayOf<Shape*>({px}), "model: UV shapes");
    s.selectedUvObjectsInObjectMode(shapes);
    EXPECT_EQ(shapes.count, 0) << "model: not object mode";
    // The second argument says whether the shape under the pointer may stand in when nothing is
    // selected; the hover checks further down use both values.
    s.selectedModelShapes(shapes, false);
    expectSame(shapes, arrayOf<Shape*>({&f.box}), "model: model shapes");

    // UV space
    f.toSpace(1);
    s.selectedUvFaces(faces);
    expectSame(faces, arrayOf<Face*>({px->faces[1], px->faces[3]}), "UV: UV faces");
    s.selectedModelFaces(faces);
    expectSame(faces, arrayOf<Face*>({f.box.faces[1], f.box.faces[3]}), "UV: model faces");
    s.selectedUvShapes(shapes);
    expectSame(shapes, arrayOf<Shape*>({px}), "UV: UV shapes");
    s.selectedModelShapes(shapes, false);
    expectSame(shapes, arrayOf<Shape*>({&f.box}), "UV: model shapes");
    s.selectedUvObjectsInObjectMode(shapes);
    EXPECT_EQ(shapes.count, 0) << "UV: not object mode";

    // nothing selected, pointer over a proxy face
    s.clearSelection();
    s.hoverShape = px;
    s.hoverFace = px->faces[2];
    expectSame(s.selectedFaces(), arrayOf<Face*>({px->faces[2]}), "UV: hovered proxy face");
    // The hovered proxy is not returned as a shape here, while selectedModelShapes answers with
    // its source, the box.
    EXPECT_EQ(s.selectedShapes().count, 0) << "a proxy is not a plain shape";
    s.selectedModelShapes(shapes, true);
    expectSame(shapes, arrayOf<Shape*>({&f.box}), "UV: model shape under the pointer");
    s.selectedModelShapes(shapes, false);
    EXPECT_EQ(shapes.count, 0) << "UV: without the hover";
    // The hover is cleared so that the object mode answers below can come only from the selection.
    s.hoverShape = nullptr;
    s.hoverFace = nullptr;

    // object mode, in either space
    s.setSelectionMode(SelectionMode::Object);
    f.toSpace(0);
    s.setSelectionMode(SelectionMode::Object);
    f.select({&f.box});
    s.selectedUvObjectsInObjectMode(shapes);
    expectSame(shapes, arrayOf<Shape*>({px}), "model: UV objects in object mode");
    f.toSpace(1);
    s.selectedUvObjectsInObjectMode(shapes);
    expectSame(shapes, arrayOf<Shape*>({px}), "UV: UV objects in object mode");
}

TEST(SelectionSpaces, HoveredUvElementStandsForTheModelElementUnderThePointer)
{
    ProxyScene f;
    SceneSelectionManager& s = f.selection();
    Geometry* element = nullptr;
    Shape* shape = nullptr;
    s.hoverShape = &f.box;
    s.hoverFace = f.box.faces[2];
    s.hoveredUvElement(element, shape);
    EXPECT_EQ(element, f.proxy->faces[2]);
    EXPECT_EQ(shape, f.proxy);
    // One hover field is filled at a time, and the previous one is cleared first so that it cannot
    // decide the answer.
    s.hoverFace = nullptr;
    s.hoverVertex = f.box.vertices[0];
    s.hoveredUvElement(element, shape);
    EXPECT_EQ(element, f.proxy->vertices[0]) << "the first copy of a seam vertex";
    s.hoverVertex = nullptr;
    s.hoverEdge = f.box.faces[4]->corners[1].edge;
    s.hoveredUvElement(element, shape);
    EXPECT_EQ(element, f.proxy->faces[4]->corners[1].edge);
    s.hoverEdge = nullptr;
    // hoverShape still names the box, but no element is hovered. Both outputs must be reset to
    // null and not keep the results of the previous call.
    s.hoveredUvElement(element, shape);
    EXPECT_EQ(element, nullptr);
    EXPECT_EQ(shape, nullptr);

    f.toSpace(1);
    s.hoverShape = f.proxy;
    // In UV space the hovered element already belongs to the proxy and is returned as it is, with
    // no mapping.
    s.hoverEdge = f.proxy->edges[3];
    s.hoveredUvElement(element, shape);
    EXPECT_EQ(element, f.proxy->edges[3]);
    EXPECT_EQ(shape, f.proxy);
    s.hoverShape = nullptr;
    s.hoverEdge = nullptr;
}
