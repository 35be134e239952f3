#pragma once

#include "core/Array.h"

class Edge;
class Face;
class Vertex;

// Free-standing mesh walks. The walks that belong to one mesh are members of
// InnerShape (boundaryEdges, triangulateAll, filterOwnEdges, collectEdgeRing,
// collectEdgeLoop, collectFaceLoop, spreadMarksAlongEdges,
// spreadMarksAcrossFaces); their bodies live beside these.

// Splits faces into islands connected through shared outer-contour edges and
// appends one face list per island to islands: islands in the order of their
// first faces in the list, faces breadth-first from that face. Faces outside
// the list never join or link an island. Takes three visit stamp values (also
// for an empty list) and leaves the listed faces' marks changed.
void groupFacesIntoIslands(const Array<Face*>& faces, Array<Array<Face*>>& islands);

// The edge that continues a loop straight through vertex v, one of edge's
// ends: across from edge where four quads meet, the edge outside edge's face
// at a vertex of valence 3. Null when no face of edge yields one.
Edge* nextLoopEdge(Edge* edge, Vertex* v);

// Labels faces breadth-first from the front across shared edges until the
// face marked -2 (the target) is entered. Face marks: -1 unvisited, -2 the
// target, -5 never entered, 0 or more visited (the corner of the face whose
// edge the search came through). The caller sets the marks first; a target
// in the front gets the corner of its last side towards a visited face.
void expandShortestPathFront(const Array<Face*>& front);
