#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/LargeBlocks.h"
#include "core/String.h"
#include "mesh/Geometry.h"
#include "mesh/MirrorPlane.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"

class Bitmap;
class Edge;
class Face;
class Shape;
class TransformSet;

// Bits of InnerShape::display.
namespace DisplayFlags {
enum : uint16_t {
    FaceNormals = 0x1,              // face normals are drawn
    Textured = 0x2,                 // faces are drawn with their material textures
    Seams = 0x4,                    // texture seams are drawn
    Wireframe = 0x8,                // wireframe over the shaded surface
    QuadLevel = 0x10,               // subdivision level mesh of quads only (fast quad drawing)
    Locked = 0x20,                  // elements not offered to selection or sculpting
    Symmetry = 0x40,                // edits keep mirror partners
    ShadeModeMask = 0x780,          // current ShadeMode, bits 7 to 10
    PreviousShadeModeMask = 0x7800, // previous ShadeMode, bits 11 to 14
    ResetValue = 0xa,               // flat, textured, wireframe over shaded
};
}

// Values of the ShadeMode field of the display word.
namespace ShadeMode {
enum : int { Flat = 0, Smooth = 1, Fast = 2, Ghosted = 3, Wireframe = 4 };
}

// One revision stamp of the UV-proxy synchronisation; flag 0 marks an open stamp.
struct RevisionStamp {
    int32_t revision = 0;
    int32_t flag = 0;
    bool operator==(const RevisionStamp& o) const { return revision == o.revision && flag == o.flag; }
};

// Process-wide counter of mark values that no element holds yet. It starts at
// 100000000 and only grows; take values through takeVisitStamps.
extern int32_t visitStamp;
constexpr int32_t kFirstVisitStamp = 100000000;

// Takes count consecutive fresh mark values and returns the first. Before the
// counter would pass INT32_MAX it restarts at kFirstVisitStamp and sets
// *restarted (when given): the caller must then clear the marks and keys of
// the elements it walks that hold values of kFirstVisitStamp or more.
// InnerShape::takeVisitStamps does that for a whole mesh.
int32_t takeVisitStamps(int32_t count, bool* restarted = nullptr);

// Display options read by the mesh drawing; the option table binds its items
// to these live values.
extern float normalsLength;              // "Normals Length", 0.3
extern float selectionHighlightColor[3]; // "Selection Highlighting", (1, 0, 0)
extern float selectedVertexSize;         // "Selected Vertex Size", 4
extern float selectedEdgeWidth;          // "Selected Edge Width", 2
extern float faceAlpha;                  // "Face Alpha", 0.4

// The faces around one vertex: data[0] .. data[count - 1].
struct FacesAround {
    Face* const* data = nullptr;
    int32_t count = 0;
    Face* operator[](int32_t i) const { return data[i]; }
};

// What a mesh's creased corner normals were last built over, kept by a mesh
// that asks for it (InnerShape::keepsCornerNormalsBasis): its faces, the
// vertex and edge of each outer corner face by face (face i's from
// cornerStart[i] to cornerStart[i + 1]), and its creased edges, each in
// order. Each face noted keeps its place (Face::cornerNormalsPlace). The
// pointers are only compared: a face, vertex or edge noted may have been
// released since.
struct CornerNormalsBasis {
    LargeVector<Face*> faces;
    LargeVector<int32_t> cornerStart;
    LargeVector<std::pair<Vertex*, Edge*>> corners;
    LargeVector<Edge*> creased;
};

// InnerShape is the mesh every edit works on: a ShapeCore with a local axis
// frame, a symmetry plane, a revision counter with stamps, creased corner
// normals, a name and a display word. Bare InnerShapes serve as subdivision
// level meshes and temporary meshes; Shape derives from it and appends its own
// virtual operations after freeVertexFaceLists.
//
// Element ownership: the elements in the three arrays belong to the mesh and
// go back to their pools in release and the destructor. copyFrom makes two
// meshes share the same element pointers; of two such meshes only one may
// release them, the other must call clearElementArrays first (see copyFrom).
class InnerShape : public ShapeCore
{
public:
    Array<RevisionStamp> stamps;
    Vertex axisOrigin;
    Vertex axisX;
    Vertex axisY;
    Vertex axisZ;
    MirrorPlane mirrorPlane;
    int32_t revision = 0;
    Array<Array<Float3>> cornerNormals; // per face, one normal per outer corner
    // The faces around each vertex while sculpting, kept from
    // buildVertexFaceLists to freeVertexFaceLists (see facesAround): those of
    // vertex i are vertexFaces[vertexFaceStart[i]] .. [vertexFaceStart[i + 1] - 1].
    std::vector<int32_t> vertexFaceStart;
    std::vector<Face*> vertexFaces;
    // Whether buildCornerNormals notes what it built over, for
    // refreshCornerNormals (a Shape's base does; level meshes, which the
    // partial level rebuild leaves to build whole, do not).
    bool keepsCornerNormalsBasis = false;
    CornerNormalsBasis cornerNormalsBasis;
    String name;
    uint16_t display = DisplayFlags::ResetValue;

    // --- Construction and the ShapeCore operations overridden here
    // (InnerShape.cpp; the deletes in InnerShapeSymmetricDelete.cpp)
    // Builds an empty mesh named "Generic" with display 0xa and world axes.
    InnerShape();
    // Deep copy: new vertices, edges and faces from the pools (crease kept,
    // selection, seam and mirror links dropped), then rebuild and recompute.
    InnerShape(const InnerShape& source) : InnerShape(source, true) {}
    // The same; without normals the recompute is left out, and the faces
    // keep the normals they were copied with.
    InnerShape(const InnerShape& source, bool normals);
    InnerShape& operator=(const InnerShape&) = delete;
    ~InnerShape() override;

    void release() override;
    // Takes over the source mesh's element pointers (shared afterwards, not
    // copied), its name, display bits 0x2, 0x4 and the ShadeMode, and its axis
    // frame; a source that is not a mesh only raises the revision.
    void copyFrom(const Geometry* source) override;
    void deleteVertices(const Array<Vertex*>& list) override;
    void deleteEdges(const Array<Edge*>& list) override;
    void deleteFaces(const Array<Face*>& list) override;
    void rebuildTopology(bool releaseUnused) override;

    // --- InnerShape's own virtual operations, in table order
    // Kind (InnerShape.cpp).
    virtual int shapeKind() const;
    virtual bool isInnerShape() const;

    // Drawing: each forwards to meshDrawing() (mesh/MeshDrawing.h).
    virtual void drawFlat();
    virtual void drawInColor(const uint8_t rgb[3]);
    virtual void drawInColorRGBA(float r, float g, float b, float a);
    virtual void drawSmooth();
    virtual void drawSmoothWithNormals(const Array<Array<Float3>>* normals);
    virtual void drawImmediate();
    virtual void drawEdges();
    virtual void drawVertices();
    virtual void drawFaceNormals();
    // Highlights a vertex, edge or face of this mesh (and its mirror partner);
    // returns false and draws nothing when the element is not found here.
    virtual bool drawHighlight(Geometry* element, int index);
    virtual void drawFaceInColor(int index, const uint8_t rgb[3]);
    virtual void drawEdgeInColor(int index, const uint8_t rgb[3]);
    virtual void drawVertexInColor(int index, const uint8_t rgb[3]);
    virtual void drawObjectInColor(const uint8_t rgb[3]);
    virtual void drawEdgesInColor(const uint8_t rgb[3]);

    // Shade mode (InnerShape.cpp).
    virtual int shadeMode() const;
    virtual void setShadeMode(int mode);

    // Editing operations, one file per family in mesh/edit/: SplitTool.cpp
    // (splitFaceByLoop, sliceByQuad, addPointsOnEdge), Extrude.cpp (the
    // extrusions, breakVertices), Shell.cpp, Bevel.cpp, RingSplit.cpp,
    // Append.cpp, Smooth.cpp, Combine.cpp, Spin.cpp, Bridge.cpp, Cut.cpp
    // (cutEdges, cutVertices), Weld.cpp (mergeEdgesAndFaces).
    virtual void splitFaceByLoop(const Array<Vertex*>& loop, Face* face);
    virtual void sliceByQuad(Vertex* a, Vertex* b, Vertex* c, Vertex* d);
    virtual void addPointsOnEdge(Edge* edge, const Array<Vertex*>& points);
    virtual void extrudeEdges(const Array<Edge*>& edges, Array<Edge*>& newCapEdges, int unused);
    virtual void extrudeFacesTogether(const Array<Face*>& faces, TransformSet* set);
    // extrudeFacesTogether's work, leaving in `around` the faces around the
    // region whose normals it recomputed; false, with `around` empty, when it
    // refused the region.
    bool extrudeRegion(const Array<Face*>& faces, TransformSet* set, Array<Face*>& around);
    virtual void extrudeFacesSeparately(const Array<Face*>& faces, TransformSet* set);
    virtual void breakVertices(const Array<Vertex*>& vertices);
    virtual bool shell(TransformSet* set);
    virtual bool bevelEdges(const Array<Edge*>& edges, TransformSet* set);
    virtual bool bevelVertices(const Array<Vertex*>& vertices, TransformSet* set);
    virtual void splitEdgeRing(const Array<Face*>& faces, TransformSet* set, Array<Face*>* newFaces);
    virtual void appendPolygon(const Array<Vertex*>& vertices);
    virtual void appendEdges(const Array<Vertex*>& vertices);
    virtual void smoothVertices(const Array<Vertex*>& vertices, int iterations, float volumePreservation);
    // Shape's mesh is out of this layer's sight: a bare mesh only raises its
    // revision; Shape moves the meshes in (combineMeshes).
    virtual void combineShapes(const Array<Shape*>& shapes);
    virtual bool spinEdge(Edge* edge, bool spinMirror);
    virtual bool bridgeFaces(Face* first, Face* second);
    virtual bool bridgeEdges(const Array<Edge*>& edges);
    virtual void cutEdges(const Array<Edge*>& edges, Array<Edge*>* newEdges, int sections);
    virtual void cutVertices(const Array<Vertex*>& vertices);
    virtual void mergeEdgesAndFaces(const Array<Edge*>& edges, const Array<Face*>& faces);

    // Normals and positions (InnerShapeRecompute.cpp: recompute,
    // recomputeForFaces, reverseFaces and the vertex face lists;
    // InnerShape.cpp: recomputeChanged, unifyNormals and the Changed flags).
    // Recomputes face and vertex normals (normals) and level-vertex positions
    // from their stencils (positions); shadeMode -1 uses the current one.
    virtual void recompute(bool normals, bool positions, int shadeMode);
    virtual void recomputeChanged();
    // As recompute for the vertices of the listed faces only.
    virtual void recomputeForFaces(const Array<Face*>& faces, bool normals, bool positions, int shadeMode);
    virtual void unifyNormals();
    // Reverses each listed face of this mesh once.
    virtual void reverseFaces(const Array<Face*>& faces);
    virtual void clearChangedFlags();
    virtual void setChangedFlags();
    // Numbers the vertices and lists the faces around each, one per corner at
    // it, in face order; freeVertexFaceLists drops the lists.
    virtual void buildVertexFaceLists();
    virtual void freeVertexFaceLists();

    // --- Not virtual
    // The faces around v while the lists are kept; none for a vertex that is
    // not this mesh's own at its number (InnerShapeRecompute.cpp).
    FacesAround facesAround(const Vertex* v) const;
    // v's normal := the normalised sum of the stored normals of the faces
    // around it; (0, 0, 0) when there are none or they cancel.
    void setNormalFromFaces(Vertex* v) const;
    // Defaults, axis and revision (InnerShape.cpp).
    void resetDefaults();
    // Origin at the centre of the vertices' bounding box, axes on world X, Y, Z;
    // does nothing on a mesh without vertices.
    void resetAxis();
    void stampRevision();
    // takeVisitStamps for a walk over this mesh: on a restart of the counter
    // the marks and keys of this mesh's elements that hold stamp values are
    // cleared, so no stale mark reads as visited.
    int32_t takeVisitStamps(int32_t count);
    // The faces of this mesh, in mesh order, that share a corner with a face
    // having one of the seed faces' corners (holes included) or one of the
    // moved vertices (acrossWireEdges: or a vertex a wire edge joins to one of
    // those, for levels whose vertex points follow wire edges): the list
    // whose recomputeForFaces brings normals up to date after those corners
    // moved or the seed faces changed. Uses the vertex marks
    // (InnerShapeRecompute.cpp).
    void collectFacesAround(const Array<Face*>& seed, Array<Face*>& out, const Array<Vertex*>& moved = Array<Vertex*>(),
                            bool acrossWireEdges = false);
    // recomputeForFaces for a mesh whose every vertex lies on a face, told by
    // the caller whether an edge is creased (the corner normals are rebuilt
    // then, and dropped otherwise) and whether they may be updated around the
    // listed faces (updateCornerNormals then, else they are rebuilt whole):
    // reads nothing else beyond the listed faces and their ring.
    void recomputeForFacesOnly(const Array<Face*>& faces, bool creased, int shadeMode, bool topologyKept = false);
    // The normals step of recomputeForFaces (shadeMode resolved): face
    // normals, and vertex normals of the faces' corners that no face outside
    // the list shares.
    void recomputeNormalsForFaces(const Array<Face*>& faces, int shadeMode);
    // After an edit that changed only the listed faces (nothing else moved),
    // shadeMode resolved: smooth, the normals of the faces around their
    // corners and of those corners as recompute gives them (each vertex
    // summing its faces in mesh order); flat, the listed faces' normals, their
    // corners' cleared. Vertex marks are kept.
    void recomputeNormalsAround(const Array<Face*>& changed, int shadeMode);

    // Rebuilds cornerNormals: empty when no edge is creased, otherwise one
    // normal per outer corner, shared by each smoothing fan around a vertex
    // (InnerShapeRecompute.cpp).
    void buildCornerNormals();
    // The same for the smoothing fans through the listed faces only, after
    // those faces changed (corners moved, or new ones with zeroed normals of
    // their size) and every other face kept its corners, its normals and its
    // order among the faces it shares a fan with; the normals equal a whole
    // build's. Builds whole when cornerNormals does not
    // match the faces it is read for, or a fan is one a whole build could
    // split otherwise (a vertex twice on a face, or on a hole).
    void updateCornerNormals(const Array<Face*>& faces);
    // For a recompute over the listed faces (which reach every vertex that
    // moved or lost a face), on a mesh that keeps the basis: the normals of
    // faces still at their corners and in their order are carried to the
    // faces' new places, and updateCornerNormals redoes the listed faces with
    // every face new, changed or out of order and those at an edge whose
    // crease changed. Builds whole when the mesh keeps no basis or too much
    // changed.
    void refreshCornerNormals(const Array<Face*>& faces);

    // Edits and shared edit steps outside the virtual table, each in the
    // file named (mesh/edit/).
    // Orients faces to agree with their neighbours, spreading from the listed
    // faces, then recomputes normals (Orientation.cpp).
    void unifyNormalsFrom(const Array<Face*>& start);
    // The same without the normals, for an edit that recomputes those around
    // every face it changed, the listed ones included.
    void orientFrom(const Array<Face*>& start);
    // Right-handed axis frame: Y along yDirection, Z as close to zHint as
    // an orthogonal frame allows (AxisFrame.cpp).
    void setAxisFrame(const Point3D& origin, const Point3D& yDirection, const Point3D& zHint);
    // Gives every corner of faces built as bare vertex loops its edge
    // (EdgesFromFaces.cpp).
    void buildEdgesFromFaces();
    // Texture coordinates for the contour corners of new faces, continued
    // from the faces around them (NewFaceTexCoords.cpp).
    void mapTexCoordsOfNewFaces(const Array<Face*>& newFaces);
    // Closes the border loop through a border edge with one face of at most
    // cornerLimit corners (0: no limit; FillHole.cpp).
    void fillHole(Edge* start, int cornerLimit);
    // Faces from the closed cycles of the mesh's edges of 3 to maxCorners
    // corners that no face occupies yet (EdgeNetwork.cpp).
    void facesFromEdgeNetwork(int maxCorners);

    // Weld (Weld.cpp). Tolerance 0 collapses the list to its centroid; above
    // 0 two vertices weld first onto second, more weld every pair closer
    // than the tolerance. Degenerate faces are cleaned up.
    void weldVertices(const Array<Vertex*>& list, float tolerance);
    // Appends the corners of every face whose clean-up after a weld changes
    // it wherever the weld joins: a contour or hole through one vertex
    // twice, too short, or running a step another loop runs too. A record
    // that keeps the sculpting near the welded vertices alone keeps it under
    // these faces as well.
    void appendCornersOfFacesToCleanUp(Array<Vertex*>& out) const;
    // Points every edge end and corner holding old to replacement.
    void replaceVertexReferences(Vertex* old, Vertex* replacement);

    // Moving whole meshes in (Combine.cpp).
    // Moves the elements of every listed mesh (null entries skipped) into
    // this one, leaving the sources empty, and resets the axis frame.
    void combineMeshes(const Array<InnerShape*>& sources);
    // Moves the elements of source into this mesh (each once), releases
    // source to its pool and rebuilds the adjacency.
    void absorbShape(InnerShape* source);

    // Boolean of this mesh (A) with other (B), operation a BooleanOperation
    // code: a new pooled mesh owned by the caller, or null (inputs untouched)
    // when an edge of either has more than two faces (Boolean.cpp).
    InnerShape* booleanOperation(InnerShape* other, int operation);

    // Replaces every listed face of this mesh by triangles with its material
    // and texture coordinates (with symmetry on, the mirror face by their
    // mirror images), then rebuilds the topology. A face that gives no
    // triangle stays (Triangulate.cpp).
    void triangulateFaces(const Array<Face*>& list);

    // Splitting faces and edges (SplitFace.cpp).
    // Cuts face (null: the first face holding both ends) along the path of
    // count vertices whose ends are corners of its contour or holes; with
    // symmetry on also the mirror face along the mirror path. Returns the new
    // face of the first cut that made one (a hole bridge: the face itself),
    // null when nothing was cut.
    Face* splitFace(Vertex* const* path, int count, Face* face);
    // Inserts the points (vertices of no face) into the edge, nearest to its
    // first end first, and into every face and hole contour that uses it.
    // Each point joins the vertex array unless it is there already; a caller
    // that knows none is there (fresh vertices) saves the search with
    // pointsAreNew.
    void splitEdgeAtPoints(Edge* edge, const Array<Vertex*>& points, bool pointsAreNew = false);

    // Signs (+1/-1 in the marks) the ring edges reachable from edge so that
    // opposite ring edges of a face point the same way in space. Ring edges
    // not reached yet hold mark 0, other edges a non-zero mark (RingSplit.cpp).
    void orientEdgeRing(Edge* edge);
    // Cuts once through the ring of edges that runs through the listed faces
    // (Cut.cpp).
    void splitLoopFromFaces(const Array<Face*>& faces, Array<Edge*>* newEdges);
    // Removes corner pairs that run out along an edge and straight back; the
    // tip vertices and those edges leave the arrays (Spin.cpp).
    void removeFaceSpikes(Face* face);

    // Mesh walks (Islands.cpp: boundaryEdges, triangulateAll;
    // LoopsAndRings.cpp: the rest; free walks in MeshQueries.h).
    Array<Edge*> boundaryEdges(const Array<Face*>& list);
    void triangulateAll();
    void filterOwnEdges(const Array<Edge*>& list, Array<Edge*>& out);
    void collectEdgeRing(Edge* const* start, int32_t count, Array<Edge*>& out);
    void collectEdgeLoop(const Array<Edge*>& start, Array<Edge*>& out);
    void collectFaceLoop(const Array<Face*>& list, Array<Face*>& out);
    void spreadMarksAlongEdges();
    void spreadMarksAcrossFaces();

    // Paints the vertex normals into image at the corners' texture coordinates,
    // face after face (later faces over earlier ones); other pixels stay
    // (RenderNormalsToImage.cpp).
    void renderNormalsToImage(Bitmap* image);

    // Symmetry: mirror partners across the plane (null plane arguments: the
    // stored mirrorPlane), restoring symmetric positions, mirroring the mesh
    // (Symmetry.cpp; restoreSymmetry in RestoreSymmetry.cpp, mirrorGeometry
    // in MirrorGeometry.cpp).
    void calculateSymmetry(const Point3D* planePoint, const Point3D* planeNormal, Edge* seamEdge, float tolerance);
    void pairFacesByTopology(const Array<Face*>& list);
    void pairVerticesByPosition(Vertex** list, int32_t count);
    void matchMirrorFaces(const Array<Face*>& list, Array<Face*>& out);
    void restoreSymmetry(const Array<Vertex*>& list, bool onLevel);
    void mirrorGeometry(int axis, float tolerance);

    // Mirror partner lists (MirrorPartners.cpp).
    void addMirrorFaces(Array<Face*>& list);
    void addMirrorEdges(Array<Edge*>& list);
    Edge* mirrorEdge(Edge* edge);
    void collectFacesOfVertices(const Array<Vertex*>& list, Array<Face*>& out);
};

// Appends to fan the faces around v that can be reached from start by
// crossing edges at v that are not creased (start included;
// InnerShapeRecompute.cpp).
void collectSmoothingFan(Vertex* v, Face* start, Array<Face*>& fan);

// Gives an empty corner-normal entry room for a face of n corners: n zeroed
// normals, in the arena when small; none for no corner.
inline void makeZeroedCornerNormals(Array<Float3>& entry, int32_t n)
{
    if (n <= 0)
        return;
    entry.reserveInArena(n);
    entry.count = n;
}
