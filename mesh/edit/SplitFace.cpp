// Face split along a vertex path and point insertion into an edge: the core
// that every cutting edit rests on.
//
//   chord split            hole bridge             hole chord
//   0-----3   0-----3      +-------+  +-------+    +---------+   +---------+
//   |     |   |    /|      | +-+   |  | +-+   |    |  +--+   |   |  +--+   |
//   |     | > |  /  |      | | |   |> | | |   |    |  |  |   | > |  |\ |   |
//   |     |   |/  F'|      | +-+   |  | +-+\  |    |  +--+   |   |  +--+F' |
//   1-----2   1-----2      +-------+  +-----\-+    +---------+   +---------+

#include <cmath>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

// Texture coordinates of every corner of a face (contour, then holes) by
// vertex, taken before the face is cut.
struct TexEntry {
    Vertex* vertex;
    float u, v, w;
};

void saveTexCoords(const Face* face, Array<TexEntry>& table)
{
    const int loops = loopCount(face);
    for (int l = 0; l < loops; ++l) {
        const Face* loop = l == 0 ? face : &face->holes[l - 1];
        for (int32_t i = 0; i < loop->corners.count; ++i) {
            const FaceCorner& c = loop->corners[i];
            table.append(TexEntry{c.vertex, c.u, c.v, c.w});
        }
    }
}

// Gives every contour corner of face whose vertex is in the table the
// coordinates of that vertex's first entry.
void restoreTexCoords(Face* face, const Array<TexEntry>& table)
{
    if (!face)
        return;
    for (int32_t i = 0; i < face->corners.count; ++i) {
        FaceCorner& c = face->corners[i];
        for (int32_t k = 0; k < table.count; ++k) {
            if (table[k].vertex == c.vertex) {
                c.u = table[k].u;
                c.v = table[k].v;
                c.w = table[k].w;
                break;
            }
        }
    }
}

int outerIndex(const Face* face, const Vertex* v) { return cornerAtVertex(face, v); }

// The first hole of face with a corner at v; -1 when none.
int firstHoleWith(const Face* face, const Vertex* v)
{
    for (int32_t h = 0; h < face->holes.count; ++h) {
        if (cornerAtVertex(&face->holes[h], v) >= 0)
            return h;
    }
    return -1;
}

bool isCornerVertex(const Face* face, const Vertex* v)
{
    return outerIndex(face, v) >= 0 || firstHoleWith(face, v) >= 0;
}

// Replaces the entries of edge's face list holding from by to: the first
// one only, or all of them.
void replaceFaceEntry(Edge* edge, Face* from, Face* to, bool all)
{
    if (!edge)
        return;
    for (int32_t i = 0; i < edge->faces.count; ++i) {
        if (edge->faces[i] == from) {
            edge->faces.setAt(i, to);
            if (!all)
                return;
        }
    }
}

// Appends the interior path vertices that the vertex array does not hold yet.
void appendNewInteriorVertices(InnerShape& mesh, const Array<Vertex*>& path)
{
    const int32_t n = path.count;
    for (int32_t i = 1; i + 1 < n; ++i)
        path[i]->mark = 0;
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        mesh.vertices[i]->mark = 1;
    for (int32_t i = 1; i + 1 < n; ++i) {
        if (path[i]->mark == 0) {
            mesh.vertices.append(path[i]);
            path[i]->mark = 1;
        }
    }
}

// The path edges p(i) - p(i+1), appended to the edge array in path order,
// each listing the given faces.
void createPathEdges(InnerShape& mesh, const Array<Vertex*>& path, Face* first, Face* second, Array<Edge*>& out)
{
    for (int32_t i = 0; i + 1 < path.count; ++i) {
        Edge* e = newEditEdge(path[i], path[i + 1]);
        if (first)
            e->addFace(first);
        if (second)
            e->addFace(second);
        mesh.edges.append(e);
        out.append(e);
    }
}

// Appends the path section from p0 to p(n-1), p(n-1) excluded, with the
// forward path edges (forward) or from p(n-1) to p0, p0 excluded, with the
// backward ones.
void appendPathCorners(Face* loop, const Array<Vertex*>& path, const Array<Edge*>& pathEdges, bool forward)
{
    const int32_t n = path.count;
    if (forward) {
        for (int32_t k = 0; k + 1 < n; ++k)
            appendCorner(loop, path[k], pathEdges[k]);
    } else {
        for (int32_t k = n - 1; k >= 1; --k)
            appendCorner(loop, path[k], pathEdges[k - 1]);
    }
}

struct PassResult {
    bool cut = false;        // the face changed
    Face* newFace = nullptr; // the pass's new face
};

PassResult chordSplit(InnerShape& mesh, Face* face, const Array<Vertex*>& path, int i0, int i1)
{
    PassResult result;
    const int32_t n = path.count;
    const int32_t c = face->corners.count;
    const int lo = i0 < i1 ? i0 : i1;
    const int hi = i0 < i1 ? i1 : i0;
    if (n == 2 && (hi == lo + 1 || (lo == 0 && hi == c - 1) || lo == hi))
        return result;
    if (symmetryOn(mesh) && face->mirror == face && n != 2)
        return result;

    Face* split = newEditFace();
    split->material = face->material;
    mesh.faces.append(split);

    Array<Edge*> pathEdges;
    createPathEdges(mesh, path, split, face, pathEdges);
    for (int32_t i = 1; i + 1 < n; ++i)
        mesh.vertices.append(path[i]);

    // the side from corner lo up to corner hi
    const bool p0AtLo = i0 == lo;
    for (int k = lo; k < hi; ++k) {
        split->corners.append(face->corners[k]);
        replaceFaceEntry(face->corners[k].edge, face, split, false);
    }
    appendPathCorners(split, path, pathEdges, !p0AtLo);

    // the side through corner 0
    Array<FaceCorner> kept;
    for (int k = 0; k < lo; ++k)
        kept.append(face->corners[k]);
    Face side;
    side.corners = kept;
    appendPathCorners(&side, path, pathEdges, p0AtLo);
    for (int k = hi; k < c; ++k)
        side.corners.append(face->corners[k]);
    face->corners = side.corners;

    // holes go to the side that holds their first corner
    Array<Face> holes = face->holes;
    face->holes.clear();
    Array<Face> toFace;
    for (int32_t h = 0; h < holes.count; ++h) {
        if (holes[h].corners.count == 0)
            continue;
        if (face->containsPoint(*holes[h].corners[0].vertex)) {
            toFace.append(holes[h]);
        } else {
            split->holes.append(holes[h]);
            for (int32_t k = 0; k < holes[h].corners.count; ++k)
                replaceFaceEntry(holes[h].corners[k].edge, face, split, true);
        }
    }
    face->holes = toFace;

    result.cut = true;
    result.newFace = split;
    return result;
}

// Opens the hole into the outer contour along the path. Both ends are
// checked before anything is created: one on the contour, one on the hole.
PassResult holeBridge(InnerShape& mesh, Face* face, Array<Vertex*>& path)
{
    PassResult result;
    const int32_t n = path.count;
    int hole = -1;
    bool reverse = false;
    for (int32_t h = 0; h < face->holes.count && hole < 0; ++h) {
        if (cornerAtVertex(&face->holes[h], path[0]) >= 0) {
            hole = h;
            reverse = true;
        } else if (cornerAtVertex(&face->holes[h], path[n - 1]) >= 0) {
            hole = h;
        }
    }
    if (hole < 0)
        return result;
    if (reverse) {
        for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
            Vertex* t = path[i];
            path[i] = path[j];
            path[j] = t;
        }
    }
    const int a = outerIndex(face, path[0]);
    if (a < 0)
        return result;

    ++mesh.revision;
    const Face holeLoop = face->holes[hole];
    const int32_t hn = holeLoop.corners.count;
    const int h = cornerAtVertex(&holeLoop, path[n - 1]);

    Array<Edge*> pathEdges;
    createPathEdges(mesh, path, nullptr, nullptr, pathEdges);
    for (int32_t i = 1; i + 1 < n; ++i)
        mesh.vertices.append(path[i]);

    const int32_t c = face->corners.count;
    Face contour;
    for (int32_t k = 0; k < c; ++k) {
        const FaceCorner& fc = face->corners[(a + k) % c];
        appendCorner(&contour, fc.vertex, fc.edge);
    }
    appendPathCorners(&contour, path, pathEdges, true);
    for (int32_t k = 0; k < hn; ++k) {
        const int at = ((h - k) % hn + hn) % hn;
        const int before = (at - 1 + hn) % hn;
        appendCorner(&contour, holeLoop.corners[at].vertex, holeLoop.corners[before].edge);
    }
    appendPathCorners(&contour, path, pathEdges, false);
    face->corners = contour.corners;

    Array<Face> holes;
    for (int32_t k = 0; k < face->holes.count; ++k) {
        if (k != hole)
            holes.append(face->holes[k]);
    }
    face->holes = holes;
    mesh.rebuildTopology(false);

    result.cut = true;
    result.newFace = face;
    return result;
}

// Merges hole B into hole A along the path; no face is created.
PassResult holeJoin(InnerShape& mesh, Face* face, const Array<Vertex*>& path, int holeA, int holeB)
{
    PassResult result;
    const int32_t n = path.count;
    ++mesh.revision;
    appendNewInteriorVertices(mesh, path);
    Array<Edge*> pathEdges;
    createPathEdges(mesh, path, face, face, pathEdges);

    const Face a = face->holes[holeA];
    const Face b = face->holes[holeB];
    const int ia = cornerAtVertex(&a, path[0]);
    const int ib = cornerAtVertex(&b, path[n - 1]);
    Face merged;
    for (int32_t k = 0; k < a.corners.count; ++k)
        merged.corners.append(a.corners[(ia + k) % a.corners.count]);
    appendPathCorners(&merged, path, pathEdges, true);
    for (int32_t k = 0; k < b.corners.count; ++k)
        merged.corners.append(b.corners[(ib + k) % b.corners.count]);
    appendPathCorners(&merged, path, pathEdges, false);
    face->holes[holeA].corners = merged.corners;

    Array<Face> holes;
    for (int32_t k = 0; k < face->holes.count; ++k) {
        if (k != holeB)
            holes.append(face->holes[k]);
    }
    face->holes = holes;
    result.cut = true;
    return result;
}

// Cuts the region between the path and the hole off as a new face wound like
// the face; the hole grows around it.
PassResult holeChord(InnerShape& mesh, Face* face, const Array<Vertex*>& path, int hole)
{
    PassResult result;
    const int32_t n = path.count;
    Face& h = face->holes[hole];
    const int i0 = cornerAtVertex(&h, path[0]);
    const int i1 = cornerAtVertex(&h, path[n - 1]);
    const int lo = i0 < i1 ? i0 : i1;
    const int hi = i0 < i1 ? i1 : i0;
    const bool p0AtLo = i0 == lo;
    const int32_t hn = h.corners.count;
    // two neighbouring corners (or one) would cut off a face of two corners
    if (n == 2 && (hi - lo <= 1 || (lo == 0 && hi == hn - 1)))
        return result;
    ++mesh.revision;
    appendNewInteriorVertices(mesh, path);

    Face* split = newEditFace();
    split->material = face->material;
    Array<Edge*> pathEdges;
    createPathEdges(mesh, path, face, split, pathEdges);

    // the hole walked forward from lo to hi, then the path back to lo
    for (int k = lo; k < hi; ++k)
        appendCorner(split, h.corners[k].vertex, h.corners[k].edge);
    appendPathCorners(split, path, pathEdges, !p0AtLo);

    Face grown;
    for (int k = 0; k < lo; ++k)
        grown.corners.append(h.corners[k]);
    appendPathCorners(&grown, path, pathEdges, p0AtLo);
    for (int32_t k = hi; k < h.corners.count; ++k)
        grown.corners.append(h.corners[k]);

    mesh.faces.append(split);
    for (int k = lo; k < hi; ++k)
        replaceFaceEntry(h.corners[k].edge, face, split, true);
    h.corners = grown.corners;

    result.cut = true;
    result.newFace = split;
    return result;
}

// One cut of face along path; path may be reversed by a hole bridge.
PassResult splitPass(InnerShape& mesh, Face* face, Array<Vertex*>& path)
{
    PassResult result;
    const int32_t n = path.count;
    if (n < 2 || !face)
        return result;

    Array<TexEntry> table;
    saveTexCoords(face, table);

    Vertex* first = path[0];
    Vertex* last = path[n - 1];
    const bool firstOnHole = firstHoleWith(face, first) >= 0;
    const bool lastOnHole = firstHoleWith(face, last) >= 0;
    if (firstOnHole != lastOnHole) {
        result = holeBridge(mesh, face, path);
    } else if (firstOnHole && lastOnHole) {
        const int a = lastHoleWith(face, first);
        const int b = lastHoleWith(face, last);
        result = a != b ? holeJoin(mesh, face, path, a, b) : holeChord(mesh, face, path, a);
    } else {
        const int i0 = outerIndex(face, first);
        const int i1 = outerIndex(face, last);
        if (i0 >= 0 && i1 >= 0)
            result = chordSplit(mesh, face, path, i0, i1);
    }
    if (!result.cut)
        return result;

    restoreTexCoords(face, table);
    if (result.newFace && result.newFace != face)
        restoreTexCoords(result.newFace, table);
    if (result.newFace)
        result.newFace->computeNormal();
    return result;
}

// The first face (cornered) whose contour holds both ends; failing that, the
// first on whose contour or holes each end is a corner.
Face* faceHoldingEnds(InnerShape& mesh, Vertex* first, Vertex* last)
{
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        if (f->corners.count > 0 && outerIndex(f, first) >= 0 && outerIndex(f, last) >= 0)
            return f;
    }
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        if (f->corners.count > 0 && isCornerVertex(f, first) && isCornerVertex(f, last))
            return f;
    }
    return nullptr;
}

} // namespace

Face* InnerShape::splitFace(Vertex* const* pathList, int count, Face* face)
{
    ++revision;
    Array<Vertex*> path;
    for (int i = 0; i < count; ++i)
        path.append(pathList[i]);
    mirrorPlane.updateMatrix();

    // mirror path: partners, made where missing
    const bool symmetric = symmetryOn(*this);
    Array<Vertex*> mirrorPath;
    if (symmetric) {
        for (int32_t i = 0; i < path.count; ++i) {
            Vertex* p = path[i];
            if (!p->mirror) {
                Vertex* m = newEditVertex(mirrorPosition(*this, *p));
                m->mirror = p;
                p->mirror = m;
            }
            mirrorPath.append(p->mirror);
        }
    }

    if (path.count >= 2 && !face)
        face = faceHoldingEnds(*this, path[0], path[path.count - 1]);
    if (path.count < 2 || !face) {
        recalculateSymmetry(*this);
        return nullptr;
    }

    Face* mirrorFace = face->mirror;
    const PassResult first = splitPass(*this, face, path);
    Face* result = first.newFace;
    if (symmetric && mirrorFace && mirrorFace != face && mirrorPath.count > 0) {
        const PassResult second = splitPass(*this, mirrorFace, mirrorPath);
        if (!result)
            result = second.newFace;
    }
    recalculateSymmetry(*this);
    return result;
}

void InnerShape::splitEdgeAtPoints(Edge* edge, const Array<Vertex*>& points, bool pointsAreNew)
{
    Array<Vertex*> working = points;
    ++revision;
    while (working.count > 0) {
        if (working.count != points.count)
            ++revision;

        // nearest to the edge's first end, earlier on ties
        Vertex* firstEnd = edge->start;
        Vertex* secondEnd = edge->end;
        int32_t nearest = 0;
        float best = 0.0f;
        for (int32_t i = 0; i < working.count; ++i) {
            const Point3D d = *working[i] - *firstEnd;
            const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (i == 0 || dist < best) {
                best = dist;
                nearest = i;
            }
        }
        Vertex* chosen = working[nearest];
        if (pointsAreNew)
            vertices.append(chosen);
        else
            vertices.appendUnique(chosen);
        for (int32_t i = nearest; i + 1 < working.count; ++i)
            working[i] = working[i + 1];
        --working.count;

        // the loop of each listed face that runs along the edge: a hole when
        // one of its holes does (a hole that only touches an end of the edge
        // leaves the contour to run along it). A face listed again (its
        // contour and a hole both run the edge, or one loop runs it twice)
        // gives the next loop that runs it more often than it is listed.
        Array<Face*> loops;
        for (int32_t i = 0; i < edge->faces.count && edge->faces[i]; ++i) {
            Face* f = edge->faces[i];
            Face* loop = f;
            for (int32_t h = 0; h <= f->holes.count; ++h) {
                Face* candidate = h < f->holes.count ? &f->holes[h] : f;
                int32_t runs = 0;
                for (int32_t k = 0; k < candidate->corners.count; ++k)
                    runs += candidate->corners[k].edge == edge;
                int32_t listed = 0;
                for (int32_t l = 0; l < loops.count; ++l)
                    listed += loops[l] == candidate;
                if (runs > listed) {
                    loop = candidate;
                    break;
                }
            }
            loops.append(loop);
        }

        Edge* piece = newEditEdge(firstEnd, chosen);
        if (edge->flags & ElementFlags::TriangulationEdge)
            piece->flags = uint16_t(piece->flags | ElementFlags::TriangulationEdge);
        edges.append(piece);
        piece->faces = edge->faces;
        edge->start = chosen;

        for (int32_t l = 0; l < loops.count; ++l) {
            Face* loop = loops[l];
            const int32_t n = loop->corners.count;
            for (int32_t k = 0; k < n; ++k) {
                FaceCorner& here = loop->corners[k];
                const Vertex* next = loop->corners[(k + 1) % n].vertex;
                if (here.vertex == secondEnd && next == firstEnd) {
                    FaceCorner before = here;
                    before.edge = edge;
                    here.vertex = chosen;
                    here.edge = piece;
                    loop->corners.insertAt(k, before);
                    break;
                }
                if (here.vertex == firstEnd && next == secondEnd) {
                    FaceCorner before = here;
                    before.edge = piece;
                    here.vertex = chosen;
                    loop->corners.insertAt(k, before);
                    break;
                }
            }
        }

        // the new corner takes the mean of its neighbours' coordinates
        for (int32_t l = 0; l < loops.count; ++l) {
            Face* loop = loops[l];
            const int32_t n = loop->corners.count;
            const int k = cornerAtVertex(loop, chosen);
            if (k < 0)
                continue;
            const FaceCorner& prev = loop->corners[(k - 1 + n) % n];
            const FaceCorner& next = loop->corners[(k + 1) % n];
            FaceCorner& c = loop->corners[k];
            c.u = 0.5f * (prev.u + next.u);
            c.v = 0.5f * (prev.v + next.v);
            c.w = 0.5f * (prev.w + next.w);
        }
    }
}
