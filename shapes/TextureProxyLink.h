#pragma once

#include "core/Array.h"

class Face;
class Shape;

// The UV-proxy operations that the shapes and the scene run on a texture
// proxy (a Shape of ShapeKind 4). installTextureProxyLink puts the proxy
// class's operations here when the scene is made, and the layer that holds
// the conformal solver installs unwrapLSCM; while an operation is not
// installed the call does nothing and the queries answer null, so no proxy
// exists.
struct TextureProxyLink {
    // Solves least-squares conformal texture coordinates for one island of
    // the proxy, holding vertices flagged Pinned in place.
    void (*unwrapLSCM)(Shape* proxy, const Array<Face*>& island, int maxIterations) = nullptr;
    // Copies every proxy vertex position into the texture coordinates of the
    // proxy's faces and of the model faces they stand for.
    void (*writeTexCoords)(Shape* proxy) = nullptr;
    // The model shape whose texture coordinates the proxy shows.
    Shape* (*sourceShape)(const Shape* proxy) = nullptr;
    // The source face linked to a face of the proxy; null when the face lies
    // beyond the link list.
    Face* (*linkedSourceFace)(const Shape* proxy, const Face* proxyFace) = nullptr;
    // A new pooled proxy of the source. Methods 1 to 5 write new texture
    // coordinates into the source's faces (only the listed ones when faces is
    // not null): 1 from the positions, 2 per face, 3 planar regions, 4 from
    // neighbouring faces, 5 conformal unwrapping; 0 keeps them.
    Shape* (*makeProxy)(Shape* source, int method, const Array<Face*>* faces) = nullptr;
    // Rebuilds the proxy's mesh from its source's faces, texture
    // coordinates and seams (the listed faces only when faces is not null),
    // split along seams and welded across edges as asked; pins stay.
    void (*rebuildProxy)(Shape* proxy, const Array<Face*>* faces, bool splitAtSeams, bool weldAcrossEdges) = nullptr;
    // Selects the proxy when its source is selected, and each proxy corner
    // vertex whose source corner vertex is selected.
    void (*copyCornerSelection)(Shape* proxy) = nullptr;
    // Selects the proxy when its source is selected, and gives each proxy
    // vertex the selected flag of its source vertex.
    void (*copyVertexSelection)(Shape* proxy) = nullptr;

    void unwrap(Shape* proxy, const Array<Face*>& island, int maxIterations) const
    {
        if (unwrapLSCM)
            unwrapLSCM(proxy, island, maxIterations);
    }
    void write(Shape* proxy) const
    {
        if (writeTexCoords)
            writeTexCoords(proxy);
    }
    // Null for a shape that is not a proxy.
    Shape* source(const Shape* proxy) const { return sourceShape ? sourceShape(proxy) : nullptr; }
    Face* sourceFace(const Shape* proxy, const Face* proxyFace) const
    {
        return linkedSourceFace ? linkedSourceFace(proxy, proxyFace) : nullptr;
    }
    Shape* make(Shape* sourceShapeOfProxy, int method, const Array<Face*>* faces) const
    {
        return makeProxy ? makeProxy(sourceShapeOfProxy, method, faces) : nullptr;
    }
    void rebuildFromSource(Shape* proxy, const Array<Face*>* faces, bool splitAtSeams, bool weldAcrossEdges) const
    {
        if (rebuildProxy)
            rebuildProxy(proxy, faces, splitAtSeams, weldAcrossEdges);
    }
    void copyCornerSelectionFromSource(Shape* proxy) const
    {
        if (copyCornerSelection)
            copyCornerSelection(proxy);
    }
    void copyVertexSelectionFromSource(Shape* proxy) const
    {
        if (copyVertexSelection)
            copyVertexSelection(proxy);
    }
};
extern TextureProxyLink textureProxyLink;
