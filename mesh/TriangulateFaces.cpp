// Replacing faces by triangles from the face tessellation.

#include <new>

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

namespace {

// The triangles of f as new pooled faces appended to out, each with the
// material and the texture coordinates of the corners it joins and turned to
// agree with f's normal. Appends nothing when the face gives no triangle.
void appendTriangles(Face* f, Array<Face*>& out)
{
    // number every corner: outer contour first, then each hole
    Array<const FaceCorner*> corners;
    for (int32_t i = 0; i < f->corners.count; ++i) {
        f->corners[i].vertex->mark = corners.count;
        corners.append(&f->corners[i]);
    }
    for (int32_t h = 0; h < f->holes.count; ++h) {
        Face& hole = f->holes[h];
        for (int32_t i = 0; i < hole.corners.count; ++i) {
            hole.corners[i].vertex->mark = corners.count;
            corners.append(&hole.corners[i]);
        }
    }
    f->computeNormal();
    const Point3D faceNormal = f->normal;

    Array<int32_t> triangles;
    f->triangulate(triangles);
    for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
        const FaceCorner* c[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int32_t at = triangles[t + k];
            valid = valid && at >= 0 && at < corners.count;
            c[k] = valid ? corners[at] : nullptr;
        }
        if (!valid)
            continue;
        Face* tri = new (ObjectPool<Face>::allocate()) Face(c[0]->vertex, c[1]->vertex, c[2]->vertex);
        tri->material = f->material;
        for (int k = 0; k < 3; ++k) {
            tri->corners[k].u = c[k]->u;
            tri->corners[k].v = c[k]->v;
            tri->corners[k].w = c[k]->w;
        }
        tri->computeNormal();
        if (dot(tri->normal, faceNormal) < -0.001f)
            tri->reverse();
        out.append(tri);
    }
}

} // namespace

void InnerShape::triangulateFaces(const Array<Face*>& list)
{
    ++revision;
    // the list may be this mesh's own face array: mark first, then rebuild
    setFaceMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;

    Array<Face*> result;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        if (f->mark != 1 || (f->corners.count <= 3 && f->holes.count == 0)) {
            result.append(f);
            continue;
        }
        const int32_t before = result.count;
        appendTriangles(f, result);
        // a face that gives no triangle stays as it is
        if (result.count == before)
            result.append(f);
    }
    faces = result;
    rebuildTopology(false);
}
