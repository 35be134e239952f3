#pragma once

#include "core/Array.h"
#include "shapes/Shape.h"

class Face;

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
class TextureProxy : public Shape {
public:
    // One link per proxy face, in the order of the proxy's face array.
    Array<FaceLink> faceLinks;
    // Not owned; null only while a scene reader is still filling the proxy.
    Shape* sourceShape = nullptr;

    // An empty proxy: no mesh, no links, no source.
    TextureProxy();
    TextureProxy(const TextureProxy&) = delete;
    TextureProxy& operator=(const TextureProxy&) = delete;
    ~TextureProxy() override;

    // Empties the links and the shape, then back to ObjectPool<TextureProxy>
    // when the proxy came from it.
    void release() override;
    int shapeKind() const override;

    // Appends one link; neither face is checked.
    void addFaceLink(Face* proxyFace, Face* sourceFace);
    // The source face linked to a face of the proxy (found through the
    // face's index, else by search); null beyond the link list.
    Face* linkedSourceFace(const Face* proxyFace) const;
    // Stores every proxy corner's vertex position as the (u, v, w) of that
    // corner and of the source corner it stands for; contours whose corner
    // counts differ are skipped, holes only where both faces have as many.
    // A textured plain source then passes them on to its levels.
    void writeTexCoords();
    // Selects the proxy when its source is selected, then gives every proxy
    // vertex the selected bit of its source vertex (never selecting a hidden
    // or locked one).
    void copyVertexSelectionFromSource();
    // Selects the proxy when its source is selected, then selects the proxy
    // edge at every corner of a source face whose edge is selected; nothing
    // is deselected.
    void copyCornerSelectionFromSource();
};

// Installs the proxy operations in textureProxyLink where none is installed
// yet; the scene calls it when it is made.
void installTextureProxyLink();
