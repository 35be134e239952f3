// Append a polygon or an open chain of edges through listed vertices.
//
//   a---b          a---b
//   |   |   -->    |   |\        a quad on the border edge b-c: the old
//   d---c          d---c e       edge is shared, three edges are new and
//                       \|       the quad runs b-c opposite to its
//                        f       neighbour
//
// Both create their elements unlinked and leave the linking to the
// adjacency rebuild, which keeps the older of two edges on one vertex pair.
// With symmetry on they repeat themselves on the mirror partners, creating
// partners that are missing.

#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"

namespace {

// Appends to the vertex array, in list order, the listed vertices that are
// not in it yet.
void adoptVertices(InnerShape& mesh, const Array<Vertex*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    mesh.setVertexMarks(1);
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 0) {
            mesh.vertices.append(list[i]);
            list[i]->mark = 1;
        }
    }
}

// Whether some face of the mesh has every contour corner at a vertex marked 1.
bool coversExistingFace(const InnerShape& mesh)
{
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        bool covered = face->corners.count > 0;
        for (int32_t i = 0; i < face->corners.count && covered; ++i)
            covered = face->corners[i].vertex->mark == 1;
        if (covered)
            return true;
    }
    return false;
}

// One face through the polygon, oriented against its neighbours.
Face* buildPolygon(InnerShape& mesh, const Array<Vertex*>& polygon)
{
    adoptVertices(mesh, polygon);
    Face* face = newEditFace();
    const int32_t n = polygon.count;
    for (int32_t i = 0; i < n; ++i) {
        Edge* e = newEditEdge(polygon[i], polygon[(i + 1) % n]);
        e->addFace(face);
        mesh.edges.append(e);
        appendCorner(face, polygon[i], e);
    }
    mesh.faces.append(face);
    mesh.rebuildTopology(false);
    Array<Face*> one;
    one.append(face);
    mesh.unifyNormalsFrom(one);
    face->computeNormal();
    return face;
}

void buildChain(InnerShape& mesh, const Array<Vertex*>& chain)
{
    adoptVertices(mesh, chain);
    for (int32_t i = 0; i + 1 < chain.count; ++i)
        mesh.edges.append(newEditEdge(chain[i], chain[i + 1]));
    mesh.rebuildTopology(false);
}

// The mirror partners of the listed vertices in list order. A vertex
// without a partner gets a new vertex at its reflection; with link set the
// two are linked at once and the new vertex joins the vertex array.
// Returns false when every partner is itself listed (key s).
bool mirrorPartners(InnerShape& mesh, const Array<Vertex*>& list, int32_t s, bool link, Array<Vertex*>& out)
{
    bool allListed = true;
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* v = list[i];
        Vertex* partner = v->mirror;
        if (!partner) {
            partner = newEditVertex(mirrorPosition(mesh, *v));
            if (link) {
                v->mirror = partner;
                partner->mirror = v;
                mesh.vertices.append(partner);
            }
            allListed = false;
        } else if (partner->key != s) {
            allListed = false;
        }
        out.append(partner);
    }
    return !allListed;
}

// Whether a vertex stands twice in the list (its marks are overwritten).
bool repeatsVertex(const Array<Vertex*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 1)
            return true;
        list[i]->mark = 1;
    }
    return false;
}

} // namespace

void InnerShape::appendPolygon(const Array<Vertex*>& list)
{
    ++revision;
    const int32_t s = takeVisitStamps(1);
    // a face needs three corners; fewer would give degenerate edges
    if (list.count < 3)
        return;

    // a vertex listed twice would give an edge from the vertex to itself
    setVertexMarks(-1);
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 1)
            return;
        list[i]->mark = 1;
    }
    if (coversExistingFace(*this))
        return;

    Array<Face*> created;
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = s;
    created.append(buildPolygon(*this, list));

    if (symmetryOn(*this)) {
        Array<Vertex*> mirrored;
        if (mirrorPartners(*this, list, s, true, mirrored) && !repeatsVertex(mirrored))
            created.append(buildPolygon(*this, mirrored));
    }

    mapTexCoordsOfNewFaces(created);
    recalculateSymmetry(*this);
}

void InnerShape::appendEdges(const Array<Vertex*>& list)
{
    ++revision;
    const int32_t s = takeVisitStamps(1);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = s;
    if (list.count < 2)
        return;
    buildChain(*this, list);

    if (!symmetryOn(*this))
        return;
    Array<Vertex*> mirrored;
    if (!mirrorPartners(*this, list, s, false, mirrored))
        return;
    buildChain(*this, mirrored);
    recalculateSymmetry(*this);
}
