/*
 * Feeds GLU tessellator output straight into OpenGL immediate mode. Drawing code gets the one
 * shared tessellator, installs a callback set on it, then runs polygons through it; GLU calls back
 * with begin, vertices and end. The recording callbacks draw in the same way and also pass each
 * event to the record-only functions.
 */
#include "draw/TessDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/Array.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

GLUtesselator* sharedTessellator = nullptr;

GLUtesselator* createSharedTessellator()
{
    // A failed gluNewTess leaves the pointer null, so the next call tries again.
    if (!sharedTessellator)
        sharedTessellator = gluNewTess();
    return sharedTessellator;
}

void tessBegin(unsigned int type) { glBegin(type); }

void tessEnd() { glEnd(); }

void tessVertex(void* data)
{
    const FaceCorner* corner = static_cast<const FaceCorner*>(data);
    const Vertex* v = corner->vertex;
    // Texture coordinate and normal are current state that glVertex3f picks up, so they must be
    // sent before it.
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
    // The pair and the normal it points to must stay alive until the polygon has been tessellated,
    // as GLU keeps only the pointer.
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
    // Sends position alone, so texture coordinate and normal stay whatever was current before.
    const Vertex* v = static_cast<const FaceCorner*>(data)->vertex;
    glVertex3f(v->x, v->y, v->z);
    tessVertexRecordOnly(data, record);
}

void tessEndRecord(void* record)
{
    glEnd();
    tessEndRecordOnly(record);
}

void installTessCallbacks(TessEmit emit)
{
    GLUtesselator* tess = createSharedTessellator();
    if (!tess)
        return;
    // Replaces what the last user of the shared tessellator left in these three slots; other
    // callbacks stay as they are.
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
    switch (emit) {
    case TessEmit::Flat: gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex)); break;
    case TessEmit::Smooth:
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertexSmooth));
        break;
    case TessEmit::WithNormal:
        gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertexWithNormal));
        break;
    }
}
