// Replacing faces by the triangles of their tessellation.

#include <new>

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

// The corner of loop (any loop of face) at vertex v; null when none.
const FaceCorner* cornerOf(const Face* face, const Vertex* v)
{
    const int loops = loopCount(face);
    for (int l = 0; l < loops; ++l) {
        const Face* loop = l == 0 ? face : &face->holes[l - 1];
        const int k = cornerAtVertex(loop, v);
        if (k >= 0)
            return &loop->corners[k];
    }
    return nullptr;
}

void copyTexCoords(FaceCorner& to, const FaceCorner& from)
{
    to.u = from.u;
    to.v = from.v;
    to.w = from.w;
}

// The triangles of f as new pooled faces (not yet in any array), each with
// f's material and the texture coordinates of the corners it joins, turned
// to agree with f's normal as f holds it.
void makeTriangles(Face* f, Array<Face*>& out)
{
    // number the corners: outer contour, then each hole; a vertex at two
    // corners keeps the later number
    Array<const FaceCorner*> corners;
    const int loops = loopCount(f);
    for (int l = 0; l < loops; ++l) {
        const Face* loop = l == 0 ? f : &f->holes[l - 1];
        for (int32_t i = 0; i < loop->corners.count; ++i) {
            loop->corners[i].vertex->mark = corners.count;
            corners.append(&loop->corners[i]);
        }
    }

    Array<int32_t> record;
    f->tessellate(record);
    Array<int32_t> triangles;
    appendTrianglesFromRecord(record, triangles);

    for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
        const FaceCorner* c[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t at = triangles[t + k];
            valid = valid && at >= 0 && at < corners.count;
            c[k] = valid ? corners[at] : nullptr;
        }
        // a face through one vertex twice can give a triangle with two
        // corners there: it has no area and would join the vertex to itself
        if (!valid || c[0]->vertex == c[1]->vertex || c[1]->vertex == c[2]->vertex || c[2]->vertex == c[0]->vertex)
            continue;
        Face* tri = new (ObjectPool<Face>::allocate()) Face(c[0]->vertex, c[1]->vertex, c[2]->vertex);
        tri->material = f->material;
        for (int k = 0; k < 3; ++k)
            copyTexCoords(tri->corners[k], *c[k]);
        tri->computeNormal();
        if (dot(tri->normal, f->normal) < -0.001f)
            tri->reverse();
        out.append(tri);
    }
}

// The mirror images of the triangles for the mirror face m: partner
// vertices in reversed order (a reflection reverses the winding), turned to
// agree with m's normal, with m's texture coordinates at each partner (the
// triangle's own where m lacks the vertex). False, with nothing made, unless
// every vertex of every triangle has a partner, and no two the same one.
bool mirrorTriangles(const Array<Face*>& triangles, Face* m, Array<Face*>& out)
{
    for (int32_t i = 0; i < triangles.count; ++i) {
        const FaceCorner* c = triangles[i]->corners.data;
        for (int k = 0; k < 3; ++k) {
            if (!c[k].vertex->mirror)
                return false;
        }
        if (c[0].vertex->mirror == c[1].vertex->mirror || c[1].vertex->mirror == c[2].vertex->mirror ||
            c[2].vertex->mirror == c[0].vertex->mirror)
            return false;
    }
    m->computeNormal();
    for (int32_t i = 0; i < triangles.count; ++i) {
        Face* t = triangles[i];
        const int order[3] = {0, 2, 1};
        Face* image = new (ObjectPool<Face>::allocate())
            Face(t->corners[order[0]].vertex->mirror, t->corners[order[1]].vertex->mirror,
                 t->corners[order[2]].vertex->mirror);
        image->material = m->material;
        for (int k = 0; k < 3; ++k) {
            const FaceCorner* source = cornerOf(m, image->corners[k].vertex);
            copyTexCoords(image->corners[k], source ? *source : t->corners[order[k]]);
        }
        image->computeNormal();
        if (dot(image->normal, m->normal) < -0.001f)
            image->reverse();
        image->mirror = t;
        t->mirror = image;
        out.append(image);
    }
    return true;
}

} // namespace

void InnerShape::triangulateFaces(const Array<Face*>& list)
{
    ++revision;

    // the faces to do, in face-array order, each once; list may be faces
    setFaceMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;
    Array<Face*> todo;
    for (int32_t i = 0; i < faces.count; ++i) {
        if (faces[i]->mark == 1)
            todo.append(faces[i]);
    }

    // stamps: s in the marks of replaced faces, s + 1 in the keys of the
    // faces of the array
    const int32_t s = takeVisitStamps(2);
    const int32_t replaced = s;
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->key = s + 1;
    const bool symmetric = symmetryOn(*this);

    Array<Face*> made;
    for (int32_t i = 0; i < todo.count; ++i) {
        Face* f = todo[i];
        // skipped: replaced as the mirror face of a face done before, or
        // its own mirror face
        Face* m = symmetric ? f->mirror : nullptr;
        if (f->mark != 1 || m == f)
            continue;
        ++revision;

        Array<Face*> triangles;
        makeTriangles(f, triangles);
        bool mirrored = false;
        if (triangles.count > 0) {
            f->mark = replaced;
            for (int32_t t = 0; t < triangles.count; ++t)
                made.append(triangles[t]);
            // the mirror face becomes the mirror images, when all can be made
            if (m && m->key == s + 1 && m->mark != replaced)
                mirrored = mirrorTriangles(triangles, m, made);
        }
        // a mirror face not replaced here is done on its own when listed
        if (mirrored)
            m->mark = replaced;
    }

    Array<Face*> result;
    for (int32_t i = 0; i < faces.count; ++i) {
        if (faces[i]->mark != replaced)
            result.append(faces[i]);
    }
    for (int32_t i = 0; i < made.count; ++i)
        result.append(made[i]);
    faces = result;
    rebuildTopology(false);
}
