#include "mesh/TessCallbacks.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/Array.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

GLUtesselator* sharedTessellator = nullptr;

GLUtesselator* createSharedTessellator()
{
    if (!sharedTessellator)
        sharedTessellator = gluNewTess();
    return sharedTessellator;
}

namespace {

void feedContour(GLUtesselator* tess, Array<FaceCorner>& corners)
{
    gluTessBeginContour(tess);
    for (int32_t i = 0; i < corners.count; ++i) {
        const Vertex* v = corners[i].vertex;
        GLdouble location[3] = {GLdouble(v->x), GLdouble(v->y), GLdouble(v->z)};
        gluTessVertex(tess, location, &corners[i]);
    }
    gluTessEndContour(tess);
}

} // namespace

void feedFaceLoops(GLUtesselator* tess, Face& face)
{
    feedContour(tess, face.corners);
    for (int32_t h = 0; h < face.holes.count; ++h)
        feedContour(tess, face.holes[h].corners);
}

namespace {

int32_t primitiveCode(unsigned int type)
{
    switch (type) {
    case GL_TRIANGLE_FAN: return -1;
    case GL_TRIANGLE_STRIP: return -2;
    case GL_TRIANGLES: return -3;
    case GL_LINE_LOOP: return -4;
    default: return 0;
    }
}

} // namespace

void tessBegin(unsigned int type) { glBegin(type); }

void tessEnd() { glEnd(); }

void tessVertex(void* data)
{
    const FaceCorner* corner = static_cast<const FaceCorner*>(data);
    const Vertex* v = corner->vertex;
    glTexCoord2f(corner->u, corner->v);
    glVertex3f(v->x, v->y, v->z);
}

void tessVertexSmooth(void* data)
{
    const FaceCorner* corner = static_cast<const FaceCorner*>(data);
    const Vertex* v = corner->vertex;
    glTexCoord2f(corner->u, corner->v);
    glNormal3f(v->normal.x, v->normal.y, v->normal.z);
    glVertex3f(v->x, v->y, v->z);
}

void tessVertexWithNormal(void* data)
{
    const CornerNormalPair* pair = static_cast<const CornerNormalPair*>(data);
    const FaceCorner* corner = pair->corner;
    const Vertex* v = corner->vertex;
    glTexCoord2f(corner->u, corner->v);
    glNormal3f(pair->normal->x, pair->normal->y, pair->normal->z);
    glVertex3f(v->x, v->y, v->z);
}

void tessBeginRecord(unsigned int type, void* record)
{
    glBegin(type);
    tessBeginRecordOnly(type, record);
}

void tessVertexRecord(void* data, void* record)
{
    const Vertex* v = static_cast<const FaceCorner*>(data)->vertex;
    glVertex3f(v->x, v->y, v->z);
    tessVertexRecordOnly(data, record);
}

void tessEndRecord(void* record)
{
    glEnd();
    tessEndRecordOnly(record);
}

void tessBeginRecordOnly(unsigned int type, void* record)
{
    const int32_t code = primitiveCode(type);
    if (code != 0)
        static_cast<Array<int32_t>*>(record)->append(code);
}

void tessVertexRecordOnly(void* data, void* record)
{
    const Vertex* v = static_cast<const FaceCorner*>(data)->vertex;
    static_cast<Array<int32_t>*>(record)->append(v->mark);
}

void tessEndRecordOnly(void*) {}
