#pragma once

// Callbacks handed to the GLU tessellator that draw, and the one tessellator
// shared by all drawing code. The signatures are GLU's (GLenum is unsigned
// int; the calling convention is the default one); cast them to _GLUfuncptr
// when installing them with gluTessCallback.
//
// Callback sets:
//   flat            tessBegin, tessVertex, tessEnd           vertex data: FaceCorner*
//   smooth          tessBegin, tessVertexSmooth, tessEnd     vertex data: FaceCorner*
//   corner normals  tessBegin, tessVertexWithNormal, tessEnd vertex data: CornerNormalPair*
//   recording       tessBeginRecord, tessVertexRecord, tessEndRecord (also draw)
// The recording set takes an Array<int32_t>* as polygon data and appends as
// the record-only set of mesh/TessCallbacks.h does.

#include "mesh/TessCallbacks.h"

struct FaceCorner;
class Point3D;

// Vertex data of the corner-normals set: a corner and the normal to send with it.
struct CornerNormalPair {
    FaceCorner* corner;
    Point3D* normal;
};

// glBegin(type).
void tessBegin(unsigned int type);
// glEnd().
void tessEnd();
// glTexCoord2f(u, v), glVertex3f(position) of the corner.
void tessVertex(void* corner);
// As tessVertex with the corner vertex's normal between the two.
void tessVertexSmooth(void* corner);
// As tessVertex with the pair's normal between the two.
void tessVertexWithNormal(void* pair);

// glBegin(type) and the primitive's code appended to the record.
void tessBeginRecord(unsigned int type, void* record);
// glVertex3f(position) and the vertex's mark appended to the record.
void tessVertexRecord(void* corner, void* record);
// glEnd(); appends nothing.
void tessEndRecord(void* record);

// The vertex callback a drawing installs: tessVertex, tessVertexSmooth or
// tessVertexWithNormal.
enum class TessEmit { Flat, Smooth, WithNormal };
// Installs tessBegin, tessEnd and the chosen vertex callback on the shared
// tessellator (made on first use).
void installTessCallbacks(TessEmit emit);

// The tessellator shared by all drawing code; null until
// createSharedTessellator runs. Drawing installs its callbacks before each use.
extern GLUtesselator* sharedTessellator;
// Creates the shared tessellator on the first call and returns it; later
// calls return the same one. Null when GLU cannot make one.
GLUtesselator* createSharedTessellator();
