#include "shapes/TextureProxy.h"

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/TextureProxyLink.h"

namespace {

bool selectable(const Geometry* g) { return (g->flags & ElementFlags::NotSelectable) == 0; }

bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

void selectProxyWithSource(TextureProxy* proxy)
{
    if (selected(proxy->sourceShape) && selectable(proxy))
        proxy->flags = uint16_t(proxy->flags | ElementFlags::Selected);
}

void writeContour(Array<FaceCorner>& proxyCorners, Array<FaceCorner>& sourceCorners)
{
    if (proxyCorners.count == 0 || proxyCorners.count != sourceCorners.count)
        return;
    for (int32_t k = 0; k < proxyCorners.count; ++k) {
        const Vertex* v = proxyCorners[k].vertex;
        for (FaceCorner* corner : {&proxyCorners[k], &sourceCorners[k]}) {
            corner->u = v->x;
            corner->v = v->y;
            corner->w = v->z;
        }
    }
}

// Other Shape classes may answer ShapeKind 4 too; only this class has links.
TextureProxy* asProxy(Shape* shape) { return dynamic_cast<TextureProxy*>(shape); }

const TextureProxy* asProxy(const Shape* shape) { return dynamic_cast<const TextureProxy*>(shape); }

} // namespace

TextureProxy::TextureProxy() = default;

TextureProxy::~TextureProxy()
{
    faceLinks.clear();
    clear();
}

void TextureProxy::release()
{
    faceLinks.clear();
    clear();
    ObjectPool<TextureProxy>::release(this);
}

int TextureProxy::shapeKind() const { return ShapeKind::TextureProxy; }

void TextureProxy::addFaceLink(Face* proxyFace, Face* sourceFace)
{
    FaceLink link;
    link.proxyFace = proxyFace;
    link.sourceFace = sourceFace;
    faceLinks.append(link);
}

Face* TextureProxy::linkedSourceFace(const Face* proxyFace) const
{
    const int32_t i = proxyFace->index;
    if (i >= 0 && i < faceLinks.count && faceLinks[i].proxyFace == proxyFace)
        return faceLinks[i].sourceFace;
    for (int32_t l = 0; l < faceLinks.count; ++l)
        if (faceLinks[l].proxyFace == proxyFace)
            return faceLinks[l].sourceFace;
    return nullptr;
}

void TextureProxy::writeTexCoords()
{
    for (int32_t l = 0; l < faceLinks.count; ++l) {
        Face* proxyFace = faceLinks[l].proxyFace;
        Face* sourceFace = faceLinks[l].sourceFace;
        writeContour(proxyFace->corners, sourceFace->corners);
        if (proxyFace->holes.count != sourceFace->holes.count)
            continue;
        for (int32_t h = 0; h < sourceFace->holes.count; ++h)
            writeContour(proxyFace->holes[h].corners, sourceFace->holes[h].corners);
    }
    if (sourceShape && (sourceShape->display & DisplayFlags::Textured) &&
        sourceShape->shapeKind() == ShapeKind::Shape)
        sourceShape->propagateTexCoords();
}

void TextureProxy::copyVertexSelectionFromSource()
{
    if (!sourceShape)
        return;
    selectProxyWithSource(this);
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        if (!v->isProxy())
            continue;
        const Vertex* source = static_cast<ProxyVertex*>(v)->source;
        if (!source)
            continue;
        if (!selected(source))
            v->flags = uint16_t(v->flags & ~ElementFlags::Selected);
        else if (selectable(v))
            v->flags = uint16_t(v->flags | ElementFlags::Selected);
    }
}

void TextureProxy::copyCornerSelectionFromSource()
{
    if (!sourceShape)
        return;
    selectProxyWithSource(this);
    for (int32_t l = 0; l < faceLinks.count; ++l) {
        const Array<FaceCorner>& sourceCorners = faceLinks[l].sourceFace->corners;
        const Array<FaceCorner>& proxyCorners = faceLinks[l].proxyFace->corners;
        for (int32_t k = 0; k < sourceCorners.count && k < proxyCorners.count; ++k) {
            const Edge* sourceEdge = sourceCorners[k].edge;
            Edge* proxyEdge = proxyCorners[k].edge;
            if (sourceEdge && proxyEdge && selected(sourceEdge) && selectable(proxyEdge))
                proxyEdge->flags = uint16_t(proxyEdge->flags | ElementFlags::Selected);
        }
    }
}

void installTextureProxyLink()
{
    // an operation already installed (by a layer above or a test) stays
    TextureProxyLink& link = textureProxyLink;
    if (!link.writeTexCoords)
        link.writeTexCoords = [](Shape* proxy) {
            if (TextureProxy* p = asProxy(proxy))
                p->writeTexCoords();
        };
    if (!link.sourceShape)
        link.sourceShape = [](const Shape* proxy) -> Shape* {
            const TextureProxy* p = asProxy(proxy);
            return p ? p->sourceShape : nullptr;
        };
    if (!link.linkedSourceFace)
        link.linkedSourceFace = [](const Shape* proxy, const Face* proxyFace) -> Face* {
            const TextureProxy* p = asProxy(proxy);
            return p ? p->linkedSourceFace(proxyFace) : nullptr;
        };
    if (!link.copyCornerSelection)
        link.copyCornerSelection = [](Shape* proxy) {
            if (TextureProxy* p = asProxy(proxy))
                p->copyCornerSelectionFromSource();
        };
    if (!link.copyVertexSelection)
        link.copyVertexSelection = [](Shape* proxy) {
            if (TextureProxy* p = asProxy(proxy))
                p->copyVertexSelectionFromSource();
        };
}
