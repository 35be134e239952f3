#pragma once

#include "core/Array.h"
#include "shapes/Shape.h"

class Edge;
class Face;
class Vertex;

// How the TextureProxy constructor gives the source its texture coordinates.
// Any value outside 1 to 5 keeps the existing ones.
namespace UVCreationMethod {
enum : int { KeepExisting = 0, XYZ = 1, PerFace = 2, PlanarRegions = 3, Neighbors = 4, LSCM = 5 };
}

// Live value of the option "Degree Tolerance" ("Recreate UVs Planar Regions
// Options"): how far, in degrees, a face normal may turn from the normal of
// its region's first face and still join the region.
extern float planarDegreeTolerance;

// One proxy face and the source face whose corners it mirrors; neither owned.
struct FaceLink {
    Face* proxyFace = nullptr;
    Face* sourceFace = nullptr;
};

// The UV proxy of a shape: a Shape (ShapeKind 4) whose faces stand one for
// one for faces of its source and whose vertices are ProxyVertex objects
// placed at the texture coordinates (u, v, w) of the source corners they
// show. Proxies come from ObjectPool<TextureProxy> and go back through
// release; the proxy owns its mesh and the link storage, never its source.
class TextureProxy : public Shape
{
public:
    // One link per proxy face, in the order of the proxy's face array.
    Array<FaceLink> faceLinks;
    // Not owned; null only while a scene reader is still filling the proxy.
    Shape* sourceShape = nullptr;

    // An empty proxy: no mesh, no links, no source.
    TextureProxy();
    // The proxy of source, named after it with " UV Proxy", over the listed
    // faces of the source (every face when faces is null or empty; listed
    // faces of other shapes are passed over). KeepExisting (and any method
    // outside 1 to 5) shows the coordinates the corners hold; the other
    // methods first write new ones into the source corners and leave the
    // borders of the new layout as seams on the source edges:
    //   XYZ            the planar projection from above, fitted to the unit
    //                  square, no seams inside;
    //   PerFace        every face laid flat on its own, packed in rows;
    //   PlanarRegions  faces whose normals lie within planarDegreeTolerance
    //                  of a seed face's projected together, regions packed;
    //   Neighbors      the listed faces continued from the textured faces
    //                  around them, their edges no seams (nothing without a
    //                  list);
    //   LSCM           each island unwrapped conformally, islands packed.
    // Always raises the source's revision by one.
    TextureProxy(Shape* source, int method, const Array<Face*>* faces);
    TextureProxy(const TextureProxy&) = delete;
    TextureProxy& operator=(const TextureProxy&) = delete;
    ~TextureProxy() override;

    // Empties the links and the shape, then back to ObjectPool<TextureProxy>
    // when the proxy came from it.
    void release() override;
    int shapeKind() const override;

    // Break in UV space cuts the layout, never the geometry: the source
    // edges under the chosen proxy edges become seams and the proxy is
    // rebuilt, opening along them.
    // Every proxy edge that touches a listed vertex goes to breakEdges.
    void breakVertices(const Array<Vertex*>& vertices) override;
    // The border of the listed faces goes to breakEdges; never a new shape.
    Shape* separateFaces(const Array<Face*>& faces) override;
    // Marks the source edges under the listed edges as seams and rebuilds the
    // whole proxy; returns 0.
    int32_t breakEdges(const Array<Edge*>& edges) override;
    // Merge in UV space: Shape::mergeVertices on the proxy, then the welded
    // places go to the source's corners: writeTexCoords for the faces that
    // kept their corners, and for a face the weld shortened or took away
    // each outer source corner takes the place of the proxy vertex it
    // showed, or, when that vertex was welded away, of the listed vertex
    // left nearest to where it stood.
    void mergeUVVertices(const Array<Vertex*>& list, float tolerance);
    // The mesh smoothing, then the positions go to the source's corners.
    void smoothVertices(const Array<Vertex*>& vertices, int iterations, float volumePreservation) override;

    // The Shape drawing with the seams and pins on top.
    void drawVertexMode() override;
    void drawEdgeMode() override;
    void drawFaceMode() override;
    void drawFaceCentresMode() override;
    void drawObjectMode() override;
    void drawMultiMode() override;
    // Every edge with at most one face in "UV Seam Edges" colour, skipping
    // hidden and (with skipSelected) selected ones; nothing on a hidden proxy.
    void drawSeams(bool skipSelected);
    // Every pinned vertex in "UV Pinned Vertices" colour, skipping hidden
    // and (with skipSelected) selected ones; nothing on a hidden proxy.
    void drawPins(bool skipSelected);

    // Throws the proxy's mesh away and builds it again from the source's
    // faces (the listed ones only, in list order, when faces is neither null
    // nor empty): one proxy vertex per run of corners at one source vertex
    // with exactly equal coordinates, split at seam edges when splitAtSeams.
    // With splitAtSeams, the pieces are joined again across the edges that
    // are not seams: where the coordinates agree, or always (the first face
    // listed keeping its coordinates) with weldAcrossEdges. The source's seams
    // then match the proxy's borders, and pins stay on their source corners.
    void rebuildFromSource(const Array<Face*>* faces, bool splitAtSeams, bool weldAcrossEdges);
    // Proxy edges with fewer than two faces, and the outer source edges
    // behind them, become seams; all other such edges stop being seams. The
    // source shape's own seam flag tells whether any edge is one.
    void markSeamsFromBorders();
    // Whether the face is in the proxy's face array now (a link can outlive
    // its face after a weld or delete on the proxy).
    bool hasFace(const Face* face) const;

    // Appends one link; neither face is checked.
    void addFaceLink(Face* proxyFace, Face* sourceFace);
    // The source face linked to a face of the proxy (found through the
    // face's index, else by search); null beyond the link list.
    Face* linkedSourceFace(const Face* proxyFace) const;
    // Stores every proxy corner's vertex position as the (u, v, w) of that
    // corner and of the source corner it stands for; contours whose corner
    // counts differ are skipped, holes only where both faces have as many,
    // links whose proxy face left the proxy too.
    // A textured plain source then passes them on to its levels.
    void writeTexCoords();
    // Least-squares conformal coordinates for the proxy vertices of one
    // island of faces, pinned vertices held (through textureProxyLink, where
    // the solver's layer installs it); -1 iterations means five per vertex.
    void unwrapLSCM(const Array<Face*>& faces, int maxIterations);
    // Splits the faces into edge-connected islands and unwraps each in turn.
    void unwrapIslands(const Array<Face*>& faces);
    // Selects the proxy when its source is selected, then gives every proxy
    // vertex the selected bit of its source vertex (never selecting a hidden
    // or locked one).
    void copyVertexSelectionFromSource();
    // Selects the proxy when its source is selected, then selects the proxy
    // edge at every corner of a source face whose edge is selected; nothing
    // is deselected.
    void copyCornerSelectionFromSource();

private:
    // The creation methods of the constructor; faces is the source's own
    // listed faces, or null for all.
    void createFromPositions(const Array<Face*>* faces);
    void createPerFace(const Array<Face*>* faces);
    void createPlanarRegions(const Array<Face*>* faces);
    void createFromNeighbours(const Array<Face*>* faces);
    void createConformal(const Array<Face*>* faces);
    // Releases the mesh and the levels above the base; name, axis frame and
    // display word stay.
    void emptyMesh();
};

// The proxy a shape is; null for any other shape (other Shape classes may
// answer ShapeKind 4 too, only this class has links).
TextureProxy* asTextureProxy(Shape* shape);
const TextureProxy* asTextureProxy(const Shape* shape);
// The model shape whose texture coordinates a proxy shows; null for a shape
// that is not a proxy.
Shape* proxySource(const Shape* shape);
// The source face linked to a face of a proxy; null for a shape that is not
// a proxy, and beyond the link list.
Face* proxySourceFace(const Shape* shape, const Face* proxyFace);
// A new proxy from ObjectPool<TextureProxy> (the constructor's arguments).
TextureProxy* makeTextureProxy(Shape* source, int method, const Array<Face*>* faces);
