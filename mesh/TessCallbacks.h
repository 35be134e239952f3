#pragma once

// The record-only callbacks handed to the GLU tessellator by
// Face::tessellate: triangulation without a GL context. The signatures are
// GLU's (GLenum is unsigned int; the calling convention is the default one);
// cast them to _GLUfuncptr when installing them with gluTessCallback.
//
//   tessBeginRecordOnly, tessVertexRecordOnly, tessEndRecordOnly
//   vertex data: FaceCorner*; polygon data: Array<int32_t>*
// They append a code per primitive (-1 fan, -2 strip, -3 triangles, -4 line
// loop; nothing for other types) and the mark of every emitted corner vertex.
// The callbacks that draw, and the tessellator shared by all drawing, are the
// drawing layer's (draw/TessDrawing.h).

class GLUtesselator;

class Face;

void tessBeginRecordOnly(unsigned int type, void* record);
void tessVertexRecordOnly(void* corner, void* record);
void tessEndRecordOnly(void* record);

// Feeds the face's contour, then each hole, to tess as contours with each
// corner's FaceCorner as vertex data; the caller begins and ends the polygon.
void feedFaceLoops(GLUtesselator* tess, Face& face);
