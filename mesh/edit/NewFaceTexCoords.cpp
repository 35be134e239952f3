// Texture coordinates for the contour corners of new faces, continuing the
// texture of the faces around them:
//   1. a corner at a vertex shared with an old face copies that face's
//      coordinates there;
//   2. a new face with three textured corners carries its other corners
//      through the affine frame of those three; passes repeat while they
//      make progress;
//   3. what is left goes through the frame of the first old face of the
//      mesh, or gets zeros when every face is new.
// Vertex marks: s while a vertex of a new face waits for coordinates, -1
// once it has them. Face marks: s on new faces.

#include <cmath>
#include <vector>

#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"

namespace {

constexpr int32_t kAssigned = -1;

struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
};

// An affine map from 3D to texture space: the origin P with edge vectors
// e1, e2 and normal n goes to T with t1, t2 and tn.
struct TexFrame {
    Point3D p, e1, e2, n;
    Point3D t, t1, t2, tn;
};

Point3D texPoint(const FaceCorner& c) { return Point3D(c.u, c.v, c.w); }

// The frame of three corners of one face; c1 is the origin.
TexFrame frameFromCorners(const FaceCorner& c0, const FaceCorner& c1, const FaceCorner& c2)
{
    TexFrame f;
    f.p = *c1.vertex;
    f.e1 = Point3D(*c0.vertex) - f.p;
    f.e2 = Point3D(*c2.vertex) - f.p;
    f.n = cross(f.e1, f.e2);
    f.t = texPoint(c1);
    f.t1 = texPoint(c0) - f.t;
    f.t2 = texPoint(c2) - f.t;
    f.tn = cross(f.t1, f.t2);
    return f;
}

// Sets every contour corner of the loop at v to the coordinates.
void setCornersAt(Face* face, const Vertex* v, const TexCoord& tc)
{
    for (int32_t i = 0; i < face->corners.count; ++i) {
        FaceCorner& c = face->corners[i];
        if (c.vertex == v) {
            c.u = tc.u;
            c.v = tc.v;
            c.w = tc.w;
        }
    }
}

// Appends to faces (which already holds from) every face reached from
// `from` by turning about v across the two edges at v of each face, depth
// first; a face without a contour corner at v is listed but turns no further.
void collectFacesAroundVertex(Vertex* v, Face* from, Array<Face*>& faces)
{
    struct Frame {
        Edge* edges[2];
        int edge;
        int32_t next;
        Face* face;
    };
    auto enter = [v](Face* f) {
        Frame frame{{nullptr, nullptr}, 2, 0, f};
        const int i = cornerAtVertex(f, v);
        if (i >= 0) {
            const int32_t n = f->corners.count;
            frame.edges[0] = f->corners[i].edge;
            frame.edges[1] = f->corners[i == 0 ? n - 1 : i - 1].edge;
            frame.edge = 0;
        }
        return frame;
    };
    std::vector<Frame> stack;
    stack.push_back(enter(from));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.edge >= 2) {
            stack.pop_back();
            continue;
        }
        Edge* e = frame.edges[frame.edge];
        if (!e || frame.next >= e->faces.count) {
            ++frame.edge;
            frame.next = 0;
            continue;
        }
        Face* g = e->faces[frame.next++];
        if (g == frame.face || faces.indexOf(g) >= 0)
            continue;
        faces.append(g);
        stack.push_back(enter(g)); // frame is invalid from here on
    }
}

// Gives every unassigned contour corner of the face the coordinates its
// position has in the frame, at that vertex in every face around it.
void mapCornersThroughTexFrame(Face* face, const TexFrame& frame, int32_t s)
{
    for (int32_t i = 0; i < face->corners.count; ++i) {
        Vertex* q = face->corners[i].vertex;
        if (q->mark != s)
            continue;
        const Point3D r = Point3D(*q) - frame.p;
        const Point3D abc = solveLinear3x3(r.x, r.y, r.z, frame.e1.x, frame.e1.y, frame.e1.z, frame.e2.x, frame.e2.y,
                                           frame.e2.z, frame.n.x, frame.n.y, frame.n.z);
        const Point3D t = frame.t + abc.x * frame.t1 + abc.y * frame.t2 + abc.z * frame.tn;
        // huge coordinates can overflow the frame: a coordinate it cannot
        // give is the origin's, as from a singular frame
        auto finiteOr = [](float value, float origin) { return std::isfinite(value) ? value : origin; };
        const TexCoord tc{finiteOr(t.x, frame.t.x), finiteOr(t.y, frame.t.y), finiteOr(t.z, frame.t.z)};
        Array<Face*> fan;
        fan.append(face);
        collectFacesAroundVertex(q, face, fan);
        for (int32_t k = 0; k < fan.count; ++k)
            setCornersAt(fan[k], q, tc);
        q->mark = kAssigned;
    }
}

bool hasUnassignedCorner(const Face* face, int32_t s)
{
    for (int32_t i = 0; i < face->corners.count; ++i) {
        if (face->corners[i].vertex->mark == s)
            return true;
    }
    return false;
}

// Copies, at each unassigned vertex of the work faces, the coordinates of
// the first old face around it (or zeros when there is none and
// zeroWhenAlone); then keeps in work only the faces still waiting.
void copyTexCoordsAtSharedVertices(Array<Face*>& work, int32_t s, bool zeroWhenAlone)
{
    for (int32_t f = 0; f < work.count; ++f) {
        Face* face = work[f];
        for (int32_t i = 0; i < face->corners.count; ++i) {
            Vertex* r = face->corners[i].vertex;
            if (r->mark != s)
                continue;
            Array<Face*> fan;
            fan.append(face);
            collectFacesAroundVertex(r, face, fan);
            bool found = false;
            TexCoord tc;
            for (int32_t k = 0; k < fan.count && !found; ++k) {
                if (fan[k]->mark == s)
                    continue;
                const int at = cornerAtVertex(fan[k], r);
                if (at >= 0) {
                    const FaceCorner& c = fan[k]->corners[at];
                    tc = TexCoord{c.u, c.v, c.w};
                    found = true;
                }
            }
            if (!found && !zeroWhenAlone)
                continue;
            for (int32_t k = 0; k < fan.count; ++k) {
                if (fan[k]->mark == s)
                    setCornersAt(fan[k], r, tc);
            }
            r->mark = kAssigned;
        }
    }
    Array<Face*> waiting;
    for (int32_t f = 0; f < work.count; ++f) {
        if (hasUnassignedCorner(work[f], s))
            waiting.append(work[f]);
    }
    work = waiting;
}

} // namespace

void InnerShape::mapTexCoordsOfNewFaces(const Array<Face*>& newFaces)
{
    const int32_t s = takeVisitStamps(1);
    for (int32_t f = 0; f < newFaces.count; ++f) {
        Face* face = newFaces[f];
        face->mark = s;
        for (int32_t i = 0; i < face->corners.count; ++i)
            face->corners[i].vertex->mark = s;
    }

    // corners shared with old faces
    Array<Face*> work = newFaces;
    copyTexCoordsAtSharedVertices(work, s, false);

    // frames of three textured corners, pass after pass
    while (work.count > 0) {
        Array<Face*> next;
        for (int32_t f = 0; f < work.count; ++f) {
            Face* face = work[f];
            int32_t assigned[3];
            int found = 0;
            bool waiting = false;
            for (int32_t i = 0; i < face->corners.count; ++i) {
                if (face->corners[i].vertex->mark == s)
                    waiting = true;
                else if (found < 3)
                    assigned[found++] = i;
            }
            if (!waiting)
                continue;
            if (found < 3) {
                next.append(face);
                continue;
            }
            const TexFrame frame =
                frameFromCorners(face->corners[assigned[0]], face->corners[assigned[1]], face->corners[assigned[2]]);
            mapCornersThroughTexFrame(face, frame, s);
        }
        const bool stuck = next.count == work.count;
        work = next;
        if (stuck)
            break;
    }

    // what is left: the frame of the first old face, or zeros
    if (work.count > 0) {
        Face* old = nullptr;
        for (int32_t f = 0; f < faces.count && !old; ++f) {
            if (faces[f]->mark != s)
                old = faces[f];
        }
        if (!old) {
            copyTexCoordsAtSharedVertices(work, s, true);
        } else if (old->corners.count >= 3) {
            TexFrame frame = frameFromCorners(old->corners[0], old->corners[1], old->corners[2]);
            // the normal's texture image: unit t1 x t2 scaled by (|n| / |e2|) |t2|
            const double e2 = length(frame.e2);
            const double scale = e2 > 0.0 ? length(frame.n) / e2 * length(frame.t2) : 0.0;
            frame.tn = normalized(frame.tn) * float(scale);
            for (int32_t f = 0; f < work.count; ++f)
                mapCornersThroughTexFrame(work[f], frame, s);
        }
    }

    ++revision;
}
