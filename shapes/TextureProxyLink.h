#pragma once

#include "core/Array.h"

class Face;
class Shape;

// The UV-proxy operations that a move runs on a texture proxy (a Shape of
// ShapeKind 4). The proxies live in a layer above the shapes, which installs
// its operations here at start-up; while an operation is not installed the
// call does nothing.
struct TextureProxyLink {
    // Solves least-squares conformal texture coordinates for one island of
    // the proxy, holding vertices flagged Pinned in place.
    void (*unwrapLSCM)(Shape* proxy, const Array<Face*>& island, int maxIterations) = nullptr;
    // Copies every proxy vertex position into the texture coordinates of the
    // proxy's faces and of the model faces they stand for.
    void (*writeTexCoords)(Shape* proxy) = nullptr;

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
};
extern TextureProxyLink textureProxyLink;
