// Face orientation: two faces agree when they run their shared edge in
// opposite directions.
//
//   fixed  v ---> w          reached  w ---> v   kept
//   reached v ---> w         reversed to w ---> v
//
// A walk starts at a face whose orientation is fixed (mark 0) and turns
// every listed face it reaches (mark 1) to agree with the face it came from,
// depth first. Holes of every face on the way are wound against their face.

#include <vector>

#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"

namespace {

// Winds a hole against its face: reversed when their normals agree.
void windHoleAgainstFace(Face& hole, const Face& face)
{
    hole.computeNormal();
    if (dot(hole.normal, face.normal) > 0.0f)
        hole.reverse();
}

// The loop of g that runs edge e (the contour first, then the holes, a hole
// wound against g before it is looked at) and the corner on e; null when no
// loop of g holds e.
Face* loopRunningEdge(Face* g, const Edge* e, int& corner)
{
    corner = cornerWithEdge(g, e);
    if (corner >= 0)
        return g;
    for (int32_t h = 0; h < g->holes.count; ++h) {
        Face& hole = g->holes[h];
        if (cornerWithEdge(&hole, e) < 0)
            continue;
        windHoleAgainstFace(hole, *g);
        corner = cornerWithEdge(&hole, e);
        return &hole;
    }
    return nullptr;
}

// Where the walk stands in one face: its loop, corner and the position in
// that corner's edge's face list.
struct WalkFrame {
    Face* face;
    int loop;
    int32_t corner;
    int32_t next;
};

// Orients every face with mark 1 reachable from the fixed face r, in the
// depth-first order of a recursive walk; reached faces get mark 0.
void orientFromFace(Face* r)
{
    std::vector<WalkFrame> stack;
    stack.push_back({r, -1, 0, 0});
    while (!stack.empty()) {
        WalkFrame& frame = stack.back();
        Face* face = frame.face;
        if (frame.loop < 0 || frame.corner >= loopAt(face, frame.loop)->corners.count) {
            // next loop: the contour, then each hole wound against the face
            ++frame.loop;
            frame.corner = 0;
            frame.next = 0;
            if (frame.loop >= loopCount(face)) {
                stack.pop_back();
                continue;
            }
            if (frame.loop > 0)
                windHoleAgainstFace(face->holes[frame.loop - 1], *face);
            continue;
        }
        Face* loop = loopAt(face, frame.loop);
        Edge* e = loop->corners[frame.corner].edge;
        if (!e || frame.next >= e->faces.count) {
            ++frame.corner;
            frame.next = 0;
            continue;
        }
        Face* g = e->faces[frame.next++];
        if (g == face || g->mark == 0)
            continue;

        // a: where e starts in this loop's direction
        const Vertex* a = loop->corners[cornerWithEdge(loop, e)].vertex;
        int corner = -1;
        Face* gLoop = loopRunningEdge(g, e, corner);
        if (!gLoop)
            continue;
        if (gLoop->corners[corner].vertex == a)
            g->reverse();
        g->mark = 0;
        stack.push_back({g, -1, 0, 0}); // frame is invalid from here on
    }
}

} // namespace

void InnerShape::unifyNormalsFrom(const Array<Face*>& start)
{
    orientFrom(start);
    if (faces.count > 1)
        recompute(true, false, -1);
}

void InnerShape::orientFrom(const Array<Face*>& start)
{
    ++revision;
    if (faces.count <= 1)
        return;

    setFaceMarks(0);
    for (int32_t i = 0; i < start.count; ++i)
        start[i]->mark = 1;
    bool allListed = true;
    for (int32_t i = 0; i < faces.count && allListed; ++i)
        allListed = faces[i]->mark == 1;
    if (allListed)
        faces[0]->mark = 0; // the reference

    // each listed face takes its orientation from its first fixed neighbour
    for (int32_t i = 0; i < start.count; ++i) {
        Face* f = start[i];
        for (int l = 0; l < loopCount(f) && f->mark == 1; ++l) {
            Face* loop = loopAt(f, l);
            for (int32_t c = 0; c < loop->corners.count && f->mark == 1; ++c) {
                Edge* e = loop->corners[c].edge;
                if (!e)
                    continue;
                for (int32_t k = 0; k < e->faces.count && f->mark == 1; ++k) {
                    Face* g = e->faces[k];
                    if (g->mark == 0)
                        orientFromFace(g);
                }
            }
        }
    }
}
