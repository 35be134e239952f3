// Cut and split loop: evenly spaced vertices on edges joined across faces
// rung by rung, faces split between listed vertices, and the ring of edges
// through a set of faces cut once.
//
//   two opposite cut edges, 2 sections
//   +-----+        +--+--+--+
//   |     |   ->   |  |  |  |
//   +-----+        +--+--+--+

#include <cstdint>
#include <unordered_set>

#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

// The rungs of a face's contour: the k-th vertex of the second run of new
// vertices with the k-th from the end of the first run.
void findRungs(const Face* face, const std::unordered_set<const Vertex*>& isNew, Array<Vertex*>& rungs)
{
    const int32_t n = face->corners.count;
    if (n == 0)
        return;
    auto fresh = [&](int32_t k) { return isNew.count(face->corners[((k % n) + n) % n].vertex) != 0; };
    int32_t ib = -1;
    int32_t ia = -1;
    for (int32_t k = 0; k < n; ++k) {
        const bool previous = fresh(k - 1);
        const bool here = fresh(k);
        if (ib < 0) {
            if (!here && previous)
                ib = (k - 1 + n) % n;
        } else if (here && !previous) {
            ia = k;
            break;
        }
    }
    if (ia < 0 || ib < 0)
        return;
    for (int32_t steps = 0; steps < n && fresh(ia) && fresh(ib); ++steps) {
        rungs.append(face->corners[ia].vertex);
        rungs.append(face->corners[ib].vertex);
        ia = (ia + 1) % n;
        ib = (ib - 1 + n) % n;
    }
}

// Whether two corners of one loop of the face hold a and b next to each other.
bool joinedInFace(const Face* face, const Vertex* a, const Vertex* b)
{
    const int loops = loopCount(face);
    for (int l = 0; l < loops; ++l) {
        const Face* loop = l == 0 ? face : &face->holes[l - 1];
        const int32_t n = loop->corners.count;
        for (int32_t k = 0; k < n; ++k) {
            const Vertex* p = loop->corners[k].vertex;
            const Vertex* q = loop->corners[(k + 1) % n].vertex;
            if ((p == a && q == b) || (p == b && q == a))
                return true;
        }
    }
    return false;
}

// Whether the face split between a and b would join two loops of the face
// (the contour and a hole, or two holes), as the split picks them: the loop
// so joined runs out along the new edge and back, which a level build cannot
// refine.
bool joinsTwoLoops(const Face* face, const Vertex* a, const Vertex* b)
{
    return lastHoleWith(face, a) != lastHoleWith(face, b);
}

} // namespace

void InnerShape::cutEdges(const Array<Edge*>& list, Array<Edge*>* newEdges, int sections)
{
    ++revision;
    const int n = sections < 1 ? 1 : sections;
    Array<Edge*> cut = list;
    extendByMirrorPartners(*this, cut);

    setEdgeMarks(0);
    for (int32_t i = 0; i < cut.count; ++i)
        cut[i]->mark = 1;

    // the faces with exactly two cut edges on their contour
    Array<Face*> split;
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces[i];
        int count = 0;
        for (int32_t k = 0; k < f->corners.count; ++k) {
            if (f->corners[k].edge && f->corners[k].edge->mark == 1)
                ++count;
        }
        if (count == 2)
            split.append(faces[i]);
    }

    // N vertices per cut edge, the first nearest the second end
    std::unordered_set<const Vertex*> isNew;
    const int32_t edgeCount = edges.count;
    for (int32_t i = 0; i < edgeCount; ++i) {
        Edge* e = edges[i];
        if (e->mark != 1)
            continue;
        const Point3D p = *e->start;
        const Point3D q = *e->end;
        Array<Vertex*> points;
        for (int k = 1; k <= n; ++k) {
            const float a = float(k) / float(n + 1);
            const float b = float(n + 1 - k) / float(n + 1);
            Vertex* v = newEditVertex(p * a + q * b);
            vertices.append(v);
            isNew.insert(v);
            points.append(v);
        }
        splitEdgeAtPoints(e, points);
    }

    // the edges there are now; the face splits add the others
    const int32_t s = takeVisitStamps(1);
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->key = s;

    for (int32_t i = 0; i < split.count; ++i) {
        Array<Vertex*> rungs;
        findRungs(split[i], isNew, rungs);
        for (int32_t r = 0; r + 1 < rungs.count; r += 2)
            splitFace(&rungs[r], 2, nullptr);
    }

    rebuildTopology(false);
    if (newEdges) {
        for (int32_t i = 0; i < edges.count; ++i) {
            if (edges[i]->key != s)
                newEdges->append(edges[i]);
        }
    }
    recalculateSymmetry(*this);
}

void InnerShape::cutVertices(const Array<Vertex*>& list)
{
    ++revision;
    Array<Vertex*> listed = list;
    extendByMirrorPartners(*this, listed);
    std::unordered_set<const Vertex*> isListed;
    for (int32_t i = 0; i < listed.count; ++i)
        isListed.insert(listed[i]);

    // the halves of every split are visited again; the number of splits is
    // bounded so that the growing list ends
    Array<Face*> work = faces;
    const int64_t maxSplits = int64_t(work.count + 1) * (int64_t(listed.count) + 1) + 16;
    int64_t splits = 0;
    for (int32_t w = 0; w < work.count; ++w) {
        Face* f = work[w];
        Array<Vertex*> corners;
        f->collectVertices(corners);
        Array<Vertex*> chosen;
        for (int32_t i = 0; i < corners.count; ++i) {
            if (isListed.count(corners[i]))
                chosen.append(corners[i]);
        }
        if (chosen.count < 2)
            continue;

        bool done = false;
        for (int32_t i = 0; i < chosen.count && !done; ++i) {
            for (int32_t j = 1; j < chosen.count && !done; ++j) {
                if (chosen[i] == chosen[j] || joinedInFace(f, chosen[i], chosen[j]) ||
                    joinsTwoLoops(f, chosen[i], chosen[j]))
                    continue;
                Vertex* path[2] = {chosen[i], chosen[j]};
                Face* g = splitFace(path, 2, f);
                if (!g || g == f)
                    continue;
                done = true;
                if (++splits < maxSplits) {
                    work.append(g);
                    work.append(f);
                }
            }
        }
    }
    rebuildTopology(false);
}

void InnerShape::splitLoopFromFaces(const Array<Face*>& list, Array<Edge*>* newEdges)
{
    ++revision;
    const int32_t s = takeVisitStamps(1);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = s;

    // the edges shared by two listed faces
    Array<Edge*> ring;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (e->faces.count == 2 && e->faces[0]->mark == s && e->faces[1]->mark == s) {
            ring.append(e);
            e->mark = s;
        }
    }

    // a face shared on one side adds its opposite edge
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    for (int32_t i = 0; i < ring.count; ++i) {
        ++ring[i]->faces[0]->mark;
        ++ring[i]->faces[1]->mark;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        Face* f = list[i];
        const int32_t n = f->corners.count;
        if (f->mark != 1 || n < 4)
            continue;
        int32_t c = -1;
        for (int32_t k = 0; k < n; ++k) {
            if (f->corners[k].edge && f->corners[k].edge->mark == s)
                c = k;
        }
        if (c < 0)
            continue;
        Edge* opposite = f->corners[(c + n / 2) % n].edge;
        if (!opposite)
            continue;
        ring.appendUnique(opposite);
        opposite->mark = s;
    }
    cutEdges(ring, newEdges, 1);
}
