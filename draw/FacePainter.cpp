// Immediate-mode drawing of one face: flat, smooth and in a flat colour.

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/ElementFlags.h"
#include "draw/MeshPainter.h"
#include "draw/TessDrawing.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

// Immediate-mode drawing of single faces. The caller has made its context
// current, set material, colour and texture state, and installed the
// tessellator callbacks that decide what each tessellated corner emits.

namespace {

void sendCorner(const FaceCorner& c)
{
    glTexCoord2f(c.u, c.v);
    glVertex3f(c.vertex->x, c.vertex->y, c.vertex->z);
}

// Contour and holes through the shared tessellator, each corner's FaceCorner
// as vertex data.
void tessellateForDrawing(Face& face)
{
    GLUtesselator* tess = createSharedTessellator();
    if (!tess)
        return;
    gluTessBeginPolygon(tess, nullptr);
    feedFaceLoops(tess, face);
    gluTessEndPolygon(tess);
}

bool drawnDirectly(const Face& face)
{
    const int32_t n = face.corners.count;
    return n == 3 || (n == 4 && face.holes.count == 0 && !triangulateQuads);
}

} // namespace

void MeshPainter::drawFace(Face& face)
{
    if (face.flags & ElementFlags::Hidden)
        return;
    if (drawnDirectly(face)) {
        // holes of a triangle are not drawn
        glBegin(face.corners.count == 4 ? GL_QUADS : GL_TRIANGLES);
        glNormal3f(face.normal.x, face.normal.y, face.normal.z);
        for (int32_t i = 0; i < face.corners.count; ++i)
            sendCorner(face.corners[i]);
        glEnd();
        return;
    }
    glNormal3f(face.normal.x, face.normal.y, face.normal.z);
    tessellateForDrawing(face);
}

void MeshPainter::drawFaceSmooth(Face& face, const Array<Float3>* cornerNormals)
{
    if (face.flags & ElementFlags::Hidden)
        return;
    const int32_t n = face.corners.count;
    // a corner without its own normal in the list takes its vertex normal
    auto cornerNormal = [&](int32_t i) -> Point3D {
        if (cornerNormals && i < cornerNormals->count)
            return (*cornerNormals)[i];
        return face.corners[i].vertex->normal;
    };
    if (drawnDirectly(face)) {
        glBegin(n == 4 ? GL_QUADS : GL_TRIANGLES);
        for (int32_t i = 0; i < n; ++i) {
            const Point3D& nv = cornerNormal(i);
            glTexCoord2f(face.corners[i].u, face.corners[i].v);
            glNormal3f(nv.x, nv.y, nv.z);
            glVertex3f(face.corners[i].vertex->x, face.corners[i].vertex->y, face.corners[i].vertex->z);
        }
        glEnd();
        return;
    }
    if (!cornerNormals) {
        tessellateForDrawing(face);
        return;
    }
    // outer contour only, each corner paired with its normal; the pairs live
    // until the polygon ends
    GLUtesselator* tess = createSharedTessellator();
    if (!tess || n == 0)
        return;
    Array<Point3D> normals;
    for (int32_t i = 0; i < n; ++i)
        normals.append(cornerNormal(i));
    CornerNormalPair* pairs = new CornerNormalPair[n];
    for (int32_t i = 0; i < n; ++i) {
        pairs[i].corner = &face.corners[i];
        pairs[i].normal = &normals[i];
    }
    gluTessBeginPolygon(tess, nullptr);
    gluTessBeginContour(tess);
    for (int32_t i = 0; i < n; ++i) {
        const Vertex* v = face.corners[i].vertex;
        GLdouble location[3] = {GLdouble(v->x), GLdouble(v->y), GLdouble(v->z)};
        gluTessVertex(tess, location, &pairs[i]);
    }
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    delete[] pairs;
}

void MeshPainter::drawFaceInColor(Face& face, const uint8_t rgb[3])
{
    if (face.flags & ElementFlags::Hidden)
        return;
    glColor3ub(rgb[0], rgb[1], rgb[2]);
    if (face.corners.count == 3) {
        glBegin(GL_POLYGON);
        for (int32_t i = 0; i < 3; ++i)
            glVertex3f(face.corners[i].vertex->x, face.corners[i].vertex->y, face.corners[i].vertex->z);
        glEnd();
        return;
    }
    face.draw();
}
