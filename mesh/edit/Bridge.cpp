// Bridge: a strip of quads between two separate chains of edges.
//
//   chain A   a0 ---- a1 ---- a2          one quad per pair of opposite
//             |       |       |           edges, walked from the closest
//   chain B   b0 ---- b1 ---- b2          pair of edges along both chains
//
// The quads are planned first (vertex marks 7 and 8 tell the two sides of
// the strip) and handed to appendPolygon afterwards, which links, orients,
// textures and mirrors each one. bridgeFaces opens two faces and bridges
// their border loops, making a tunnel or a handle.

#include <cmath>
#include <initializer_list>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "mesh/VectorMath.h"
#include "mesh/edit/EditContract.h"

namespace {

constexpr int32_t kSideA = 7;
constexpr int32_t kSideB = 8;
constexpr int32_t kUsed = 9;

struct Quad {
    Vertex* v[4];
};

// Takes into the chain every listed edge connected to the first one it
// takes, sweep after sweep; chain members and their ends get the mark.
void collectChain(const Array<Edge*>& edges, int32_t mark, Array<Edge*>& chain)
{
    bool took = true;
    while (took) {
        took = false;
        for (int32_t i = 0; i < edges.count; ++i) {
            Edge* e = edges[i];
            if (e->mark != -1)
                continue;
            if (chain.count > 0 && e->start->mark != mark && e->end->mark != mark)
                continue;
            chain.append(e);
            e->mark = mark;
            e->start->mark = mark;
            e->end->mark = mark;
            took = true;
        }
    }
}

float distanceBetween(const Point3D& a, const Point3D& b)
{
    const Point3D d = a - b;
    return float(std::fabs(std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z)));
}

Point3D midpoint(const Edge* e) { return Point3D(*e->start) + 0.5f * (Point3D(*e->end) - Point3D(*e->start)); }

// Open chains offer their end edges (an end vertex of valence 1) as
// candidates for the first pair; closed chains (at most one end edge) all
// their edges.
void candidateEdges(const Array<Edge*>& chain, Array<Edge*>& out)
{
    for (int32_t i = 0; i < chain.count; ++i) {
        if (chain[i]->start->key == 1 || chain[i]->end->key == 1)
            out.append(chain[i]);
    }
    if (out.count <= 1)
        out = chain;
}

bool isOpen(const Array<Edge*>& chain)
{
    int ends = 0;
    for (int32_t i = 0; i < chain.count; ++i) {
        if (chain[i]->start->key == 1 || chain[i]->end->key == 1)
            ++ends;
    }
    return ends >= 2;
}

// Plans the quads between the first two connected groups of the listed
// edges; false (no quads) when there are not two groups. Uses the marks
// and keys of the mesh's vertices and edges and of the listed ones.
bool planBridge(InnerShape& mesh, const Array<Edge*>& edges, Array<Quad>& quads)
{
    mesh.setVertexMarks(-1);
    mesh.setEdgeMarks(-1);
    for (int32_t i = 0; i < edges.count; ++i) {
        edges[i]->mark = -1;
        edges[i]->start->mark = -1;
        edges[i]->end->mark = -1;
    }

    // the two chains
    Array<Edge*> chainA;
    Array<Edge*> chainB;
    collectChain(edges, 1, chainA);
    collectChain(edges, 2, chainB);
    if (chainA.count == 0 || chainB.count == 0)
        return false;

    // offset between the chains' centroids
    Array<Vertex*> ends;
    verticesOfEdges(chainA, ends);
    const Point3D cA = centroidOfVertices(ends.data, ends.count);
    ends.clear();
    verticesOfEdges(chainB, ends);
    const Point3D cB = centroidOfVertices(ends.data, ends.count);
    const Point3D d = cB - cA;

    // side marks cleared, valence within the chains in the keys
    mesh.setVertexMarks(-1);
    mesh.setVertexKeys(0);
    mesh.setEdgeMarks(-1);
    for (const Array<Edge*>* chain : {&chainA, &chainB}) {
        for (int32_t i = 0; i < chain->count; ++i) {
            Edge* e = (*chain)[i];
            e->mark = -1;
            e->start->mark = e->end->mark = -1;
            e->start->key = e->end->key = 0;
        }
    }
    for (const Array<Edge*>* chain : {&chainA, &chainB}) {
        for (int32_t i = 0; i < chain->count; ++i) {
            ++(*chain)[i]->start->key;
            ++(*chain)[i]->end->key;
        }
    }

    // the closest pair of candidate edges, chain A moved onto chain B
    Array<Edge*> candidatesA;
    Array<Edge*> candidatesB;
    candidateEdges(chainA, candidatesA);
    candidateEdges(chainB, candidatesB);
    float best = -1.0f;
    Edge* a = nullptr;
    Edge* b = nullptr;
    for (int32_t i = 0; i < candidatesA.count; ++i) {
        const Point3D moved = midpoint(candidatesA[i]) + d;
        for (int32_t j = 0; j < candidatesB.count; ++j) {
            const float distance = distanceBetween(midpoint(candidatesB[j]), moved);
            if (best == -1.0f || best > distance) {
                best = distance;
                a = candidatesA[i];
                b = candidatesB[j];
            }
        }
    }

    // the first quad fixes the two sides of the strip
    Quad first;
    if (!isOpen(chainA) || !isOpen(chainB)) {
        const Point3D p = Point3D(*a->start) + d;
        Vertex* third = b->end;
        Vertex* last = b->start;
        if (distanceBetween(p, *b->end) > distanceBetween(p, *b->start)) {
            third = b->start;
            last = b->end;
        }
        first = Quad{{a->end, a->start, third, last}};
        a->end->mark = kSideA;
        last->mark = kSideA;
        a->start->mark = kSideB;
        third->mark = kSideB;
    } else {
        Vertex* aEnd = a->start->key == 1 ? a->start : a->end;
        Vertex* aOther = aEnd == a->start ? a->end : a->start;
        Vertex* bEnd = b->start->key == 1 ? b->start : b->end;
        Vertex* bOther = bEnd == b->start ? b->end : b->start;
        first = Quad{{aEnd, bEnd, bOther, aOther}};
        aEnd->mark = bEnd->mark = kSideA;
        aOther->mark = bOther->mark = kSideB;
    }
    a->mark = kUsed;
    b->mark = kUsed;
    quads.append(first);

    // walk both chains side by side; each step uses one edge of each
    for (;;) {
        Edge* e = nullptr;
        Vertex* aNear = nullptr;
        int32_t side = 0;
        for (int32_t i = 0; i < chainA.count && !e; ++i) {
            Edge* c = chainA[i];
            if (c->mark == kUsed)
                continue;
            const int32_t sides[2] = {kSideA, kSideB};
            for (int32_t s : sides) {
                if (c->start->mark == s)
                    aNear = c->start;
                else if (c->end->mark == s)
                    aNear = c->end;
                if (aNear) {
                    side = s;
                    e = c;
                    break;
                }
            }
        }
        if (!e)
            break;
        e->mark = kUsed;
        Vertex* aFar = aNear == e->start ? e->end : e->start;

        Edge* f = nullptr;
        Vertex* bNear = nullptr;
        Vertex* bFar = nullptr;
        for (int32_t i = 0; i < chainB.count && !f; ++i) {
            Edge* c = chainB[i];
            if (c->mark == kUsed)
                continue;
            if (c->start->mark == side) {
                f = c;
                bNear = c->start;
                bFar = c->end;
            } else if (c->end->mark == side) {
                f = c;
                bNear = c->end;
                bFar = c->start;
            }
        }
        if (!f)
            break;
        f->mark = kUsed;
        aFar->mark = side;
        bFar->mark = side;
        quads.append(Quad{{bNear, aNear, aFar, bFar}});
    }
    return true;
}

// Whether appendPolygon would build the quad: its four vertices differ and
// no face of the mesh, other than the ignored ones, has all its contour
// corners among its vertices.
bool quadWouldBeBuilt(const InnerShape& mesh, const Quad& quad, const Array<Face*>& ignored)
{
    // appendPolygon refuses a vertex twice
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t j = i + 1; j < 4; ++j) {
            if (quad.v[i] == quad.v[j])
                return false;
        }
    }
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        if (face->corners.count == 0 || ignored.indexOf(const_cast<Face*>(face)) >= 0)
            continue;
        bool covered = true;
        for (int32_t i = 0; i < face->corners.count && covered; ++i) {
            const Vertex* v = face->corners[i].vertex;
            covered = v == quad.v[0] || v == quad.v[1] || v == quad.v[2] || v == quad.v[3];
        }
        if (covered)
            return false;
    }
    return true;
}

bool anyQuadWouldBeBuilt(const InnerShape& mesh, const Array<Quad>& quads, const Array<Face*>& ignored)
{
    for (int32_t i = 0; i < quads.count; ++i) {
        if (quadWouldBeBuilt(mesh, quads[i], ignored))
            return true;
    }
    return false;
}

} // namespace

bool InnerShape::bridgeEdges(const Array<Edge*>& list)
{
    ++revision;
    Array<Quad> quads;
    if (!planBridge(*this, list, quads))
        return false;
    if (!anyQuadWouldBeBuilt(*this, quads, Array<Face*>()))
        return false;

    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->flags = uint16_t(edges[i]->flags & ~ElementFlags::Selected);

    const int32_t before = faces.count;
    for (int32_t i = 0; i < quads.count; ++i) {
        Array<Vertex*> polygon;
        for (Vertex* v : quads[i].v)
            polygon.append(v);
        appendPolygon(polygon);
    }
    return faces.count > before;
}

bool InnerShape::bridgeFaces(Face* first, Face* second)
{
    ++revision;
    if (!first || !second || first == second)
        return false;

    Array<Edge*> list;
    for (Face* face : {first, second}) {
        for (int32_t i = 0; i < face->corners.count; ++i)
            list.append(face->corners[i].edge);
    }
    for (int32_t i = 0; i < list.count; ++i) {
        if (!list[i])
            return false;
    }

    // check before deleting that the bridge will build a face
    Array<Face*> doomed;
    doomed.append(first);
    doomed.append(second);
    extendByMirrorPartners(*this, doomed);
    Array<Quad> quads;
    if (!planBridge(*this, list, quads) || !anyQuadWouldBeBuilt(*this, quads, doomed))
        return false;

    Array<Face*> pair;
    pair.append(first);
    pair.append(second);
    deleteFaces(pair);
    return bridgeEdges(list);
}
