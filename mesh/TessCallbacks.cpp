/*
 * Sends a face's loops to the GLU tessellator and records its answer as one flat list of integers.
 * A negative code opens each recorded primitive and the marks after it are its vertices, so a
 * reader can tell the two apart only while marks are zero or above.
 */
#include "mesh/TessCallbacks.h"

#include <GL/glu.h>

#include "core/Array.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace {

void feedContour(GLUtesselator* tess, Array<FaceCorner>& corners)
{
    gluTessBeginContour(tess);
    for (int32_t i = 0; i < corners.count; ++i) {
        const Vertex* v = corners[i].vertex;
        GLdouble location[3] = {GLdouble(v->x), GLdouble(v->y), GLdouble(v->z)};
        // GLU hands this corner pointer back through the vertex callback, so the corner arrays
        // must not be resized until the polygon has ended.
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
