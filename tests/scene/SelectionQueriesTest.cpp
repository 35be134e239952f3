// What commands act on: the selection, or the element under the pointer
// when nothing of its kind is selected.

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// What a query answers: nothing, the hovered element, the manager's list,
// the vertices under the hovered element, the holding shapes, the shape
// under the pointer.
enum class Want { Empty, Hover, Listed, Derived, Holding, HoverShape };

// One row of the table: the state to set up, then the expected answer of five queries. A Want
// value names where the answer comes from, so the expected list is built at run time from the
// scene of that row and no pointers need to stand in the table.
struct HoverCase {
    const char* name;
    int32_t mode;
    bool selectFaces; // faces 0 and 1 of cubeA selected first
    int hoverKind;    // GeometryKind of the hovered element of cubeA
    Want faces, edges, verticesOnly, verticesDerived, shapes;
};

// The assertion on the count guards the indexing below it. As a fatal assertion in a helper it
// leaves only this helper, so the calling test goes on with its next check. Order matters: the
// same elements in another order fail.
template <class T>
void expectSame(const Array<T*>& got, const Array<T*>& want, const std::string& what)
{
    ASSERT_EQ(got.count, want.count) << what;
    for (int32_t i = 0; i < want.count; ++i)
        EXPECT_EQ(got[i], want[i]) << what << " at " << i;
}

// The manager's lists, hover fields and the flags of the elements of a
// shape, to show that a query changes none of them.
struct SelectionSnapshot {
    // The last entry is the mode rather than a count, so a query that switches the mode also shows
    // up as a difference.
    Array<int32_t> counts;
    Array<void*> hovers;
    // The shape's own flags come first, then those of its vertices, edges and faces. The fixed
    // order lets two snapshots of the same shape be compared entry by entry.
    Array<uint16_t> flags;

    SelectionSnapshot(const SceneSelectionManager& s, const Shape& shape)
    {
        counts = arrayOf<int32_t>({s.vertexList.count, s.edgeList.count, s.faceList.count, s.shapeList.count,
                                   s.holdingShapeList.count, s.mode});
        hovers = arrayOf<void*>({s.hoverShape, s.hoverFace, s.hoverEdge, s.hoverVertex});
        flags.append(shape.flags);
        for (int32_t i = 0; i < shape.vertices.count; ++i)
            flags.append(shape.vertices[i]->flags);
        for (int32_t i = 0; i < shape.edges.count; ++i)
            flags.append(shape.edges[i]->flags);
        for (int32_t i = 0; i < shape.faces.count; ++i)
            flags.append(shape.faces[i]->flags);
    }
    bool operator==(const SelectionSnapshot& o) const
    {
        // Generic because the three arrays hold different element types. Unequal counts end the
        // comparison before b is indexed past its end.
        auto same = [](const auto& a, const auto& b) {
            if (a.count != b.count)
                return false;
            for (int32_t i = 0; i < a.count; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        };
        return same(counts, o.counts) && same(hovers, o.hovers) && same(flags, o.flags);
    }
};

} // namespace

TEST(SelectionQueries, HoverFallbackByMode)
{
    using W = Want;
    constexpr int V = GeometryKind::VertexKind, E = GeometryKind::EdgeKind, F = GeometryKind::FaceKind;
    // The rows to watch are those where hover must not win. With faces 0 and 1 selected, hovered
    // face 3 is ignored. In vertex mode a hovered edge or face adds nothing, because it is not of
    // the kind being edited, and the answer stays whatever vertexList holds.
    const HoverCase cases[] = {
        {"face mode, nothing selected, over a face", SelectionMode::Face, false, F, W::Hover, W::Empty, W::Empty,
         W::Derived, W::HoverShape},
        {"face mode, faces selected, over another face", SelectionMode::Face, true, F, W::Listed, W::Empty, W::Empty,
         W::Listed, W::Holding},
        {"edge mode, over an edge", SelectionMode::Edge, false, E, W::Empty, W::Hover, W::Empty, W::Derived,
         W::HoverShape},
        {"multi mode, over a vertex", SelectionMode::Multi, false, V, W::Empty, W::Empty, W::Hover, W::Hover,
         W::HoverShape},
        {"multi mode, over a face", SelectionMode::Multi, false, F, W::Hover, W::Empty, W::Empty, W::Derived,
         W::HoverShape},
        {"vertex mode, over an edge", SelectionMode::Vertex, false, E, W::Empty, W::Empty, W::Listed, W::Listed,
         W::Holding},
        {"vertex mode, over a face", SelectionMode::Vertex, false, F, W::Empty, W::Empty, W::Listed, W::Listed,
         W::Holding},
        {"object mode, cubeA selected, over a face", SelectionMode::Object, false, F, W::Empty, W::Empty, W::Empty,
         W::Listed, W::Holding},
    };
    for (const HoverCase& c : cases) {
        // A new scene for each row, so flags, mode and hover fields set by hand cannot reach the
        // next one.
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        // The flag is written directly, which leaves the lists stale until selectionChanged
        // rebuilds them from the flags.
        if (c.mode == SelectionMode::Object) {
            f.cubeA.flags |= ElementFlags::Selected;
            s.selectionChanged(true);
        }
        s.setSelectionMode(c.mode);
        if (c.selectFaces) {
            // Without the check that two faces were taken, an empty faceList would also satisfy
            // Want::Listed and the row would prove nothing.
            s.setSelection(arrayOf<Geometry*>({f.cubeA.faces[0], f.cubeA.faces[1]}));
            ASSERT_EQ(s.faceList.count, 2) << c.name;
        }
        // Face 3 is outside the selected pair 0 and 1. The hovered element therefore starts
        // unselected in each row, which the check of its flag at the end of the loop relies on.
        Face* face = f.cubeA.faces[3];
        Edge* edge = f.cubeA.edges[5];
        Vertex* vertex = f.cubeA.vertices[6];
        Geometry* hovered = c.hoverKind == V   ? static_cast<Geometry*>(vertex)
                            : c.hoverKind == E ? static_cast<Geometry*>(edge)
                                               : static_cast<Geometry*>(face);
        s.hoverShape = &f.cubeA;
        s.hoverVertex = c.hoverKind == V ? vertex : nullptr;
        s.hoverEdge = c.hoverKind == E ? edge : nullptr;
        s.hoverFace = c.hoverKind == F ? face : nullptr;
        // Taken after the hover fields are filled in, so they belong to the state that the queries
        // must leave alone.
        const SelectionSnapshot before(s, f.cubeA);

        // The vertices under the hovered element, in the order expected back: start before end for
        // an edge, corner order for a face, the vertex itself otherwise.
        Array<Vertex*> derived;
        if (c.hoverKind == E)
            derived = arrayOf<Vertex*>({edge->start, edge->end});
        else if (c.hoverKind == F)
            for (int32_t k = 0; k < face->corners.count; ++k)
                derived.append(face->corners[k].vertex);
        else
            derived.append(vertex);
        // Turns a Want into the expected list. The result takes the array type of listed, so one
        // lambda serves faces, edges and vertices. Want::Empty matches no branch and leaves the
        // list empty.
        auto want = [&](Want w, auto hoverElement, const auto& listed, const auto& derivedList) {
            using A = std::decay_t<decltype(listed)>;
            A out;
            if (w == Want::Hover)
                out.append(hoverElement);
            else if (w == Want::Listed)
                out = listed;
            else if (w == Want::Derived)
                out = derivedList;
            return out;
        };
        const std::string name = c.name;
        expectSame(s.selectedFaces(), want(c.faces, face, s.faceList, Array<Face*>()), name + ", faces");
        expectSame(s.selectedEdges(), want(c.edges, edge, s.edgeList, Array<Edge*>()), name + ", edges");
        // The argument decides whether vertices may be derived from other kinds. With faces 0 and
        // 1 selected, false gives an empty list while true gives the vertexList filled from those
        // faces.
        expectSame(s.selectedVertices(false), want(c.verticesOnly, vertex, s.vertexList, derived), name + ", vertices");
        expectSame(s.selectedVertices(true), want(c.verticesDerived, vertex, s.vertexList, derived),
                   name + ", derived vertices");
        Array<Shape*> shapes;
        if (c.shapes == Want::HoverShape)
            shapes.append(&f.cubeA);
        else
            shapes = s.holdingShapeList;
        expectSame(s.selectedShapes(), shapes, name + ", shapes");
        EXPECT_TRUE(before == SelectionSnapshot(s, f.cubeA)) << c.name << ": a query changed the selection";
        EXPECT_FALSE(hovered->flags & ElementFlags::Selected) << c.name;
        // Comparing with vertexList would also pass if both were empty, so the eight vertices of
        // the cube are counted outright.
        if (c.mode == SelectionMode::Object) {
            EXPECT_EQ(s.selectedVertices(true).count, 8) << "the vertices of the selected shape";
        }
    }
}

TEST(SelectionQueries, MaterialsOfSelectedShapesOnceInOrderOfFirstUse)
{
    SelectionScene f;
    Material red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    // Red goes on all faces first and three are then overridden. Walking cubeA and then cubeB
    // meets red at face 0, green at face 2 and blue at cubeB's face 0; the second green, at
    // cubeB's face 4, must not be listed again.
    for (Shape* shape : {static_cast<Shape*>(&f.cubeA), static_cast<Shape*>(&f.cubeB)})
        for (int32_t i = 0; i < shape->faces.count; ++i)
            shape->faces[i]->material = &red;
    f.cubeA.faces[2]->material = &green;
    f.cubeB.faces[0]->material = &blue;
    f.cubeB.faces[4]->material = &green;
    f.cubeA.flags |= ElementFlags::Selected;
    f.cubeB.flags |= ElementFlags::Selected;
    f.selection().selectionChanged(true);

    const Array<Material*> materials = f.selection().materialsOfSelectedShapes();
    expectSame(materials, arrayOf<Material*>({&red, &green, &blue}), "materials");

    // the faces of the selected shapes that carry them become the selection
    f.selection().setSelectionMode(SelectionMode::Face);
    // Face 0 of cubeA is red, so it is not among the faces asked for next and shows whether the
    // old selection is replaced or extended.
    f.selection().setSelection(arrayOf<Geometry*>({f.cubeA.faces[0]}));
    f.selection().selectFacesByMaterial(arrayOf<Material*>({&green, &blue}));
    // The order follows shapes and face indexes, not the materials passed in: going through green
    // and then blue would have put cubeB's face 4 ahead of its face 0.
    expectSame(f.selection().faceList, arrayOf<Face*>({f.cubeA.faces[2], f.cubeB.faces[0], f.cubeB.faces[4]}),
               "faces by material");
    EXPECT_FALSE(f.cubeA.faces[0]->flags & ElementFlags::Selected) << "the face selection is replaced";
    // The materials are locals declared after the scene and so are destroyed before it. Clearing
    // the pointers keeps the faces from referring to dead objects while the scene is torn down.
    for (Shape* shape : {static_cast<Shape*>(&f.cubeA), static_cast<Shape*>(&f.cubeB)})
        for (int32_t i = 0; i < shape->faces.count; ++i)
            shape->faces[i]->material = nullptr;
}

TEST(SelectionQueries, EdgeMidpointIsExact)
{
    SelectionScene f;
    Edge* edge = f.cubeA.edges[0];
    // These coordinates and their halved sums are exact in binary floating point, which permits
    // comparison without a tolerance: (1 + 4) / 2 = 2.5, (2 - 6) / 2 = -2 and (3 + 0.5) / 2 =
    // 1.75.
    edge->start->x = 1.0f, edge->start->y = 2.0f, edge->start->z = 3.0f;
    edge->end->x = 4.0f, edge->end->y = -6.0f, edge->end->z = 0.5f;
    const Point3D mid = edgeMidpoint(edge);
    EXPECT_EQ(mid.x, 2.5f);
    EXPECT_EQ(mid.y, -2.0f);
    EXPECT_EQ(mid.z, 1.75f);
}
