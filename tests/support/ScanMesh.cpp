/*
 * Adds edges and faces to a mesh by searching its arrays from the front, and compares two meshes
 * array by array. The public addEdge and addFace overloads turn away indices or vertices that the
 * mesh does not hold, then pass on to scanInsertEdge and scanInsertFace, which reuse a matching
 * element or append a new one. A new face gets its edges through scanInsertEdge, so neighbouring
 * faces share them. sameArrays translates pointers into array positions first, so two meshes built
 * from different objects can still compare equal.
 */
#include "tests/support/ScanMesh.h"

#include <new>
#include <string>
#include <unordered_map>

#include "core/ObjectPool.h"
#include "tests/support/EditChecks.h"

namespace zarn::test {

namespace {

bool inArray(const Array<Vertex*>& vertices, const Vertex* v) { return positionIn(vertices, v) >= 0; }

// The outer contour of face runs through list as a cycle, either way round,
// from the first corner that holds list[0].
bool sameCycle(const Face* face, const Array<Vertex*>& list)
{
    const int n = list.count;
    if (face->corners.count != n)
        return false;
    // Find where list[0] sits on the face; the comparison below starts from that corner.
    int j = 0;
    while (j < n && face->corners[j].vertex != list[0])
        ++j;
    if (j == n)
        return false;
    // Both directions are tested in one pass. For corners A B C D and list C B A D, j is 2:
    // forward fails at once on D against B, while backward reads B, A, D and matches.
    bool forward = true;
    bool backward = true;
    for (int k = 1; k < n; ++k) {
        forward = forward && face->corners[(j + k) % n].vertex == list[k];
        // Adding n keeps the operand of % positive, since k stays below n.
        backward = backward && face->corners[(j - k + n) % n].vertex == list[k];
    }
    return forward || backward;
}

} // namespace

// Does not check that the ends belong to the mesh; the callers do that first. An edge found keeps
// the direction it was created with, even when asked for as (b, a).
template <class Base>
Edge* ScanMesh<Base>::scanInsertEdge(Vertex* a, Vertex* b)
{
    if (Edge* e = edgeJoining(*this, a, b))
        return e;
    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
    this->edges.append(e);
    return e;
}

// Edges are appended in the order the loop first needs them. In an empty mesh a quad over vertices
// 0 to 3 adds 0-1, 1-2, 2-3 and 3-0; a second quad sharing just 1-2 adds three more.
template <class Base>
Face* ScanMesh<Base>::scanInsertFace(const Array<Vertex*>& list)
{
    const int n = list.count;
    // Returns before anything is created, so a list that is too short leaves the mesh unchanged.
    if (n < 3)
        return nullptr;
    for (int f = 0; f < this->faces.count; ++f) {
        // A loop listed in the opposite winding also counts as the same face, so the existing one
        // is returned with its own winding. Holes are not compared.
        if (sameCycle(this->faces[f], list))
            return this->faces[f];
    }
    Face* face = new (ObjectPool<Face>::allocate()) Face();
    for (int i = 0; i < n; ++i) {
        // The corner's edge leads to the next corner; the modulo makes the last one lead back to
        // the first.
        Edge* e = scanInsertEdge(list[i], list[(i + 1) % n]);
        FaceCorner corner;
        corner.vertex = list[i];
        corner.edge = e;
        face->corners.append(corner);
        e->addFace(face);
    }
    this->faces.append(face);
    return face;
}

template <class Base>
Edge* ScanMesh<Base>::addEdge(int i, int j)
{
    if (i < 0 || j < 0 || i >= this->vertices.count || j >= this->vertices.count)
        return nullptr;
    return scanInsertEdge(this->vertices[i], this->vertices[j]);
}

template <class Base>
Edge* ScanMesh<Base>::addEdge(Vertex* a, Vertex* b)
{
    // Membership is decided by address, so a vertex at the same position that is not in this mesh
    // is refused.
    if (!inArray(this->vertices, a) || !inArray(this->vertices, b))
        return nullptr;
    return scanInsertEdge(a, b);
}

template <class Base>
Face* ScanMesh<Base>::addFace(const Array<int>& indices)
{
    // Every index is checked before the first insertion, so one bad index leaves no stray edges
    // behind. An empty list passes the loop and is turned down by scanInsertFace.
    Array<Vertex*> list;
    for (int k = 0; k < indices.count; ++k) {
        if (indices[k] < 0 || indices[k] >= this->vertices.count)
            return nullptr;
        list.append(this->vertices[indices[k]]);
    }
    return scanInsertFace(list);
}

template <class Base>
Face* ScanMesh<Base>::addFace(const Array<Vertex*>& list)
{
    if (list.count == 0)
        return nullptr;
    for (int k = 0; k < list.count; ++k) {
        if (!inArray(this->vertices, list[k]))
            return nullptr;
    }
    return scanInsertFace(list);
}

// The member templates are defined in this source file, so each base used elsewhere has to be
// instantiated here.
template class ScanMesh<ShapeCore>;
template class ScanMesh<InnerShape>;

namespace {

// Element positions of one mesh, looked up by address.
struct Positions {
    // One map serves vertices, edges and faces, as distinct objects have distinct addresses. A
    // vertex and an edge may both map to 5; callers compare like with like. emplace keeps the
    // first position of an element listed twice.
    std::unordered_map<const void*, int> of;

    explicit Positions(const ShapeCore& mesh)
    {
        for (int i = 0; i < mesh.vertices.count; ++i)
            of.emplace(mesh.vertices[i], i);
        for (int i = 0; i < mesh.edges.count; ++i)
            of.emplace(mesh.edges[i], i);
        for (int i = 0; i < mesh.faces.count; ++i)
            of.emplace(mesh.faces[i], i);
    }
    // -1 for null or an element of no array
    int operator()(const void* element) const
    {
        // As both cases give -1, a null on one side compares equal to an unlisted element on the
        // other.
        auto found = of.find(element);
        return found == of.end() ? -1 : found->second;
    }
};

::testing::AssertionResult sameLoop(const Positions& a, const Face& fa, const Positions& b, const Face& fb,
                                    const std::string& where)
{
    // Unlike sameCycle, this compares corner k with corner k, so the same loop started at another
    // corner is a difference. Texture coordinates are left out.
    if (fa.corners.count != fb.corners.count)
        return ::testing::AssertionFailure()
               << where << ": " << fa.corners.count << " corners against " << fb.corners.count;
    for (int k = 0; k < fa.corners.count; ++k) {
        const FaceCorner& ca = fa.corners[k];
        const FaceCorner& cb = fb.corners[k];
        if (a(ca.vertex) != b(cb.vertex) || a(ca.edge) != b(cb.edge))
            return ::testing::AssertionFailure()
                   << where << " corner " << k << ": vertex " << a(ca.vertex) << " edge " << a(ca.edge)
                   << " against vertex " << b(cb.vertex) << " edge " << b(cb.edge);
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult sameArrays(const ShapeCore& a, const ShapeCore& b)
{
    // The loops below index b with a's counts, so the counts have to agree first.
    if (a.vertices.count != b.vertices.count || a.edges.count != b.edges.count || a.faces.count != b.faces.count)
        return ::testing::AssertionFailure()
               << "counts " << a.vertices.count << "/" << a.edges.count << "/" << a.faces.count << " against "
               << b.vertices.count << "/" << b.edges.count << "/" << b.faces.count;
    const Positions pa(a);
    const Positions pb(b);
    for (int i = 0; i < a.vertices.count; ++i) {
        const Vertex* va = a.vertices[i];
        const Vertex* vb = b.vertices[i];
        // Coordinates are compared exactly, with no tolerance.
        if (va->x != vb->x || va->y != vb->y || va->z != vb->z)
            return ::testing::AssertionFailure() << "vertex " << i << " differs";
    }
    for (int i = 0; i < a.edges.count; ++i) {
        const Edge* ea = a.edges[i];
        const Edge* eb = b.edges[i];
        // Direction counts: an edge 0->1 differs from 1->0.
        if (pa(ea->start) != pb(eb->start) || pa(ea->end) != pb(eb->end))
            return ::testing::AssertionFailure() << "edge " << i << " runs " << pa(ea->start) << "->" << pa(ea->end)
                                                 << " against " << pb(eb->start) << "->" << pb(eb->end);
        if (ea->faces.count != eb->faces.count)
            return ::testing::AssertionFailure()
                   << "edge " << i << " lists " << ea->faces.count << " faces against " << eb->faces.count;
        // The order of an edge's face list counts too, not just its contents.
        for (int k = 0; k < ea->faces.count; ++k) {
            if (pa(ea->faces[k]) != pb(eb->faces[k]))
                return ::testing::AssertionFailure() << "edge " << i << " face " << k << " is " << pa(ea->faces[k])
                                                     << " against " << pb(eb->faces[k]);
        }
    }
    for (int i = 0; i < a.faces.count; ++i) {
        const Face* fa = a.faces[i];
        const Face* fb = b.faces[i];
        const std::string where = "face " + std::to_string(i);
        ::testing::AssertionResult loop = sameLoop(pa, *fa, pb, *fb, where);
        if (!loop)
            return loop;
        if (fa->holes.count != fb->holes.count)
            return ::testing::AssertionFailure()
                   << where << " has " << fa->holes.count << " holes against " << fb->holes.count;
        // Hole order matters as well; the label grows to, for example, "face 2 hole 0", so the
        // message names the loop that differs.
        for (int h = 0; h < fa->holes.count; ++h) {
            loop = sameLoop(pa, fa->holes[h], pb, fb->holes[h], where + " hole " + std::to_string(h));
            if (!loop)
                return loop;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace zarn::test
