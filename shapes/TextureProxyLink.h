#pragma once

#include "core/Array.h"

class Face;
class Shape;

// The one UV-proxy operation that lives above the shapes: the conformal
// solver, which the layer that holds it installs at start-up. While it is not
// installed, unwrapping does nothing.
struct TextureProxyLink {
    // Solves least-squares conformal texture coordinates for one island of
    // the proxy, holding vertices flagged Pinned in place.
    void (*unwrapLSCM)(Shape* proxy, const Array<Face*>& island, int maxIterations) = nullptr;

    void unwrap(Shape* proxy, const Array<Face*>& island, int maxIterations) const
    {
        if (unwrapLSCM)
            unwrapLSCM(proxy, island, maxIterations);
    }
};
extern TextureProxyLink textureProxyLink;
