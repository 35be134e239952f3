// TextureProxy: links to the source faces, texture coordinates written back,
// the edits it allows, rebuild from the source and unwrapping.

#include "shapes/TextureProxy.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "shapes/ShapeDrawOptions.h"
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

bool hasFlag(const Geometry* g, uint16_t flag) { return (g->flags & flag) != 0; }

void setFlag(Geometry* g, uint16_t flag, bool on)
{
    g->flags = on ? uint16_t(g->flags | flag) : uint16_t(g->flags & ~flag);
}

bool samePosition(const Point3D& a, float u, float v, float w) { return a.x == u && a.y == v && a.z == w; }

bool samePosition(const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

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
        if (!sourceFace || !hasFace(proxyFace))
            continue;
        writeContour(proxyFace->corners, sourceFace->corners);
        if (proxyFace->holes.count != sourceFace->holes.count)
            continue;
        for (int32_t h = 0; h < sourceFace->holes.count; ++h)
            writeContour(proxyFace->holes[h].corners, sourceFace->holes[h].corners);
    }
    if (sourceShape && (sourceShape->display & DisplayFlags::Textured) && sourceShape->shapeKind() == ShapeKind::Shape)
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
        if (!faceLinks[l].sourceFace || !hasFace(faceLinks[l].proxyFace))
            continue;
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

bool TextureProxy::hasFace(const Face* face) const
{
    // a face that left the proxy may be back in its pool, where only its
    // flag word may be read; handed out again, its index proves nothing alone
    if (!face || !(face->flags & ElementFlags::InUse))
        return false;
    const int32_t i = face->index;
    if (i >= 0 && i < faces.count && faces[i] == face)
        return true;
    return faces.indexOf(const_cast<Face*>(face)) >= 0;
}

void TextureProxy::emptyMesh()
{
    revision += 2;
    releaseElements();
    cornerNormals.clear();
    subdivision.clear();
    changedFaces.clear();
    fastPositions.clear();
    fastNormals.clear();
    fastQuadIndices.clear();
}

// ---------------------------------------------------------------- break

void TextureProxy::breakVertices(const Array<Vertex*>& list)
{
    setVertexMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;
    Array<Edge*> touching;
    for (int32_t i = 0; i < edges.count; ++i)
        if (edges[i]->start->mark == 1 || edges[i]->end->mark == 1)
            touching.append(edges[i]);
    breakEdges(touching);
}

Shape* TextureProxy::separateFaces(const Array<Face*>& list)
{
    breakEdges(boundaryEdges(list));
    return nullptr;
}

int32_t TextureProxy::breakEdges(const Array<Edge*>& list)
{
    setEdgeMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;
    for (int32_t l = 0; l < faceLinks.count; ++l) {
        const Face* proxyFace = faceLinks[l].proxyFace;
        Face* sourceFace = faceLinks[l].sourceFace;
        if (!sourceFace || !hasFace(proxyFace))
            continue;
        for (int32_t i = 0; i < proxyFace->corners.count && i < sourceFace->corners.count; ++i) {
            const Edge* e = proxyFace->corners[i].edge;
            if (e && e->mark == 1 && sourceFace->corners[i].edge)
                setFlag(sourceFace->corners[i].edge, ElementFlags::Seam, true);
        }
    }
    rebuildFromSource(nullptr, true, false);
    return 0;
}

void TextureProxy::mergeUVVertices(const Array<Vertex*>& list, float tolerance)
{
    // what each linked face shows before the weld
    struct Shown {
        Face* proxyFace;
        Face* sourceFace;
        int32_t corners;
        Array<Vertex*> vertices;
        Array<Point3D> places;
    };
    std::vector<Shown> shown;
    for (int32_t l = 0; l < faceLinks.count; ++l) {
        Face* proxyFace = faceLinks[l].proxyFace;
        Face* sourceFace = faceLinks[l].sourceFace;
        if (!sourceFace || !hasFace(proxyFace) || proxyFace->corners.count != sourceFace->corners.count)
            continue;
        Shown entry{proxyFace, sourceFace, proxyFace->corners.count, {}, {}};
        for (int32_t k = 0; k < proxyFace->corners.count; ++k) {
            entry.vertices.append(proxyFace->corners[k].vertex);
            entry.places.append(*proxyFace->corners[k].vertex);
        }
        shown.push_back(entry);
    }

    mergeVertices(list, tolerance);
    writeTexCoords();

    // the faces the weld changed
    const std::unordered_set<const Vertex*> left(vertices.data, vertices.data + vertices.count);
    Array<Vertex*> listedLeft;
    for (int32_t i = 0; i < list.count; ++i)
        if (left.count(list[i]))
            listedLeft.append(list[i]);
    bool changed = false;
    for (const Shown& entry : shown) {
        if (hasFace(entry.proxyFace) && entry.proxyFace->corners.count == entry.corners)
            continue;
        if (entry.sourceFace->corners.count != entry.corners)
            continue;
        for (int32_t k = 0; k < entry.corners; ++k) {
            Point3D place = entry.places[k];
            if (left.count(entry.vertices[k])) {
                place = *entry.vertices[k];
            } else {
                float nearest = -1.0f;
                for (int32_t i = 0; i < listedLeft.count; ++i) {
                    const float d = float(length(*listedLeft[i] - entry.places[k]));
                    if (nearest < 0.0f || d < nearest) {
                        nearest = d;
                        place = *listedLeft[i];
                    }
                }
            }
            FaceCorner& corner = entry.sourceFace->corners[k];
            corner.u = place.x;
            corner.v = place.y;
            corner.w = place.z;
        }
        changed = true;
    }
    if (changed && sourceShape && (sourceShape->display & DisplayFlags::Textured) &&
        sourceShape->shapeKind() == ShapeKind::Shape)
        sourceShape->propagateTexCoords();
}

void TextureProxy::smoothVertices(const Array<Vertex*>& list, int iterations, float volumePreservation)
{
    InnerShape::smoothVertices(list, iterations, volumePreservation);
    writeTexCoords();
}

// ---------------------------------------------------------------- rebuild

namespace {

// The position of the first corner of the contour holding v; -1 without one.
int32_t cornerOf(const Array<FaceCorner>& corners, const Vertex* v)
{
    for (int32_t k = 0; k < corners.count; ++k)
        if (corners[k].vertex == v)
            return k;
    return -1;
}

bool joins(const Edge* e, const Vertex* a, const Vertex* b)
{
    return (e->start == a && e->end == b) || (e->start == b && e->end == a);
}

// In the contour, the first corner holding old gets replacement, and the
// edges of that corner and of the one before it take it at the ends where
// they held old.
void replaceInContour(Array<FaceCorner>& corners, Vertex* old, Vertex* replacement)
{
    const int32_t k = cornerOf(corners, old);
    if (k < 0)
        return;
    corners[k].vertex = replacement;
    for (Edge* e : {corners[k].edge, corners[(k + corners.count - 1) % corners.count].edge}) {
        if (!e)
            continue;
        if (e->start == old)
            e->start = replacement;
        if (e->end == old)
            e->end = replacement;
    }
}

// A pinned proxy corner, by source face and corner.
struct ProxyPin {
    Face* face;
    int32_t corner;
};

// The pins of the links that are still whole.
Array<ProxyPin> pinsOf(const TextureProxy& proxy)
{
    Array<ProxyPin> pins;
    for (int32_t l = 0; l < proxy.faceLinks.count; ++l) {
        const Face* proxyFace = proxy.faceLinks[l].proxyFace;
        if (!proxy.faceLinks[l].sourceFace || !proxy.hasFace(proxyFace))
            continue;
        for (int32_t i = 0; i < proxyFace->corners.count; ++i)
            if (hasFlag(proxyFace->corners[i].vertex, ElementFlags::Pinned))
                pins.append(ProxyPin{proxy.faceLinks[l].sourceFace, i});
    }
    return pins;
}

// A proxy being built again from its source: the proxy face built for each
// source face, found through the source face's mark (its index).
struct ProxyBuild {
    TextureProxy& proxy;
    Shape& source;
    Array<Face*> proxyFaceOf;

    Face* proxyOf(const Face* sourceFace) const
    {
        const int32_t m = sourceFace->mark;
        return m >= 0 && m < proxyFaceOf.count && source.faces[m] == sourceFace ? proxyFaceOf[m] : nullptr;
    }
};

// The proxy vertex for a corner at source vertex v: one that a built face
// around v holds at the corner's coordinates, else a new one (noted in
// made). candidates gets the built edges at v. A vertex on a seam (mark 1)
// is never shared.
Vertex* proxyVertexFor(ProxyBuild& build, const FaceCorner& corner, Array<Edge*>& candidates, Array<Vertex*>& made)
{
    Vertex* v = corner.vertex;
    const float u = corner.u, tv = corner.v, w = corner.w;
    Vertex* reused = nullptr;
    candidates.clear();
    const FacesAround facesAtV = build.source.facesAround(v);
    if (v->mark != 1)
        for (int32_t g = 0; g < facesAtV.count; ++g) {
            const Face* around = facesAtV[g];
            const Face* built = build.proxyOf(around);
            if (!built)
                continue;
            const int32_t b = cornerOf(around->corners, v);
            if (b < 0 || b >= built->corners.count)
                continue;
            const int32_t n = built->corners.count;
            candidates.append(built->corners[b].edge);
            candidates.append(built->corners[(b + n - 1) % n].edge);
            if (!reused && samePosition(*built->corners[b].vertex, u, tv, w))
                reused = built->corners[b].vertex;
        }
    if (!reused) {
        auto* fresh = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex();
        fresh->x = u;
        fresh->y = tv;
        fresh->z = w;
        fresh->source = v;
        fresh->weight = 1.0f;
        fresh->mark = 1;
        build.proxy.vertices.append(fresh);
        made.append(fresh);
        reused = fresh;
    }
    return reused;
}

// One contour of a source face as a proxy face, or as a hole of holeOwner:
// its vertices shared with the faces built around it where the coordinates
// agree, its edges with theirs (never a hole's, so that each lists one
// face). A contour of fewer than three corners leaves nothing behind.
void buildContour(ProxyBuild& build, const Array<FaceCorner>& contour, Face* sourceFace, Face* holeOwner)
{
    TextureProxy& proxy = build.proxy;
    Array<Vertex*> contourVertices;
    Array<Edge*> contourEdges;
    Array<Edge*> candidates;
    Array<Vertex*> made;
    Array<Edge*> madeEdges;
    auto edgeBetween = [&](Vertex* a, Vertex* b) -> Edge* {
        if (!holeOwner && a->mark != 1 && b->mark != 1)
            for (int32_t c = 0; c < candidates.count; ++c)
                if (candidates[c] && joins(candidates[c], a, b))
                    return candidates[c];
        Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
        e->mark = 0;
        proxy.edges.append(e);
        madeEdges.append(e);
        return e;
    };
    for (int32_t c = 0; c < contour.count; ++c) {
        Vertex* reused = proxyVertexFor(build, contour[c], candidates, made);
        contourVertices.append(reused);
        if (c > 0)
            contourEdges.append(edgeBetween(contourVertices[c - 1], reused));
        if (c == contour.count - 1 && c > 0)
            contourEdges.append(edgeBetween(reused, contourVertices[0]));
    }
    for (int32_t k = 0; k < contourVertices.count; ++k)
        contourVertices[k]->mark = 0;
    if (contourVertices.count <= 2 || contourEdges.count != contourVertices.count) {
        // no face: what this contour made goes again
        for (int32_t k = 0; k < made.count; ++k) {
            proxy.vertices.removeValue(made[k]);
            made[k]->release();
        }
        for (int32_t k = 0; k < madeEdges.count; ++k) {
            proxy.edges.removeValue(madeEdges[k]);
            madeEdges[k]->release();
        }
        return;
    }
    // a hole's edges list the face that owns the hole
    Face* face = holeOwner ? nullptr : new (ObjectPool<Face>::allocate()) Face();
    Face hole;
    Face& target = holeOwner ? hole : *face;
    target.material = sourceFace->material;
    for (int32_t k = 0; k < contourVertices.count; ++k) {
        FaceCorner corner;
        corner.vertex = contourVertices[k];
        corner.edge = contourEdges[k];
        target.corners.append(corner);
        contourEdges[k]->addFace(holeOwner ? holeOwner : face);
    }
    if (holeOwner) {
        holeOwner->holes.append(hole);
        return;
    }
    proxy.faces.append(face);
    build.proxyFaceOf[sourceFace->mark] = face;
    proxy.addFaceLink(face, sourceFace);
}

// What joining across edges takes out of the proxy once it is done.
struct ProxyJoin {
    Array<Vertex*> droppedVertices;
    Array<Edge*> droppedEdges;
};

// Every built contour around the source vertex of old takes replacement
// where it held old; old is dropped.
void replaceAround(const ProxyBuild& build, ProxyJoin& join, Vertex* old, Vertex* replacement)
{
    const FacesAround around = build.source.facesAround(static_cast<ProxyVertex*>(old)->source);
    for (int32_t g = 0; g < around.count; ++g)
        if (Face* p = build.proxyOf(around[g])) {
            replaceInContour(p->corners, old, replacement);
            for (int32_t h = 0; h < p->holes.count; ++h)
                replaceInContour(p->holes[h].corners, old, replacement);
        }
    if (join.droppedVertices.indexOf(old) < 0)
        join.droppedVertices.append(old);
}

// Joins the proxy face p of source face s, at its corner i on source edge e,
// with the proxy face of another source face across e: that side's ends take
// this side's vertices where the coordinates agree (always with
// weldAcrossEdges), and then this side's edge.
void joinAcrossEdge(const ProxyBuild& build, ProxyJoin& join, Face* s, Face* p, int32_t i, Edge* e,
                    bool weldAcrossEdges)
{
    const int32_t n = s->corners.count;
    for (int32_t g = 0; g < e->faces.count; ++g) {
        Face* other = e->faces[g];
        Face* q = other == s ? nullptr : build.proxyOf(other);
        if (!q || q->corners.count == 0)
            continue;
        int32_t j = -1;
        for (int32_t k = 0; k < other->corners.count && j < 0; ++k)
            if (other->corners[k].edge == e)
                j = k;
        if (j < 0 || j >= q->corners.count)
            continue;
        // this side's ends, read now: earlier joins may have moved them
        Vertex* mine[2] = {p->corners[i].vertex, p->corners[(i + 1) % p->corners.count].vertex};
        const int32_t m = q->corners.count;
        Vertex* theirs[2] = {q->corners[j].vertex, q->corners[(j + 1) % m].vertex};
        // the other face runs the edge the other way when it starts
        // at this side's end (the same vertex, not merely the same
        // place: vertices may coincide)
        if (other->corners[j].vertex == s->corners[(i + 1) % n].vertex)
            std::swap(theirs[0], theirs[1]);
        bool replaced = false;
        for (int32_t t = 0; t < 2; ++t) {
            if (theirs[t] == mine[t])
                continue;
            if (!weldAcrossEdges && !samePosition(*theirs[t], *mine[t]))
                continue;
            replaceAround(build, join, theirs[t], mine[t]);
            replaced = true;
        }
        if (!replaced)
            continue;
        Edge* kept = p->corners[i].edge;
        Edge* former = q->corners[j].edge;
        if (former == kept)
            continue;
        q->corners[j].edge = kept;
        if (kept->faces.indexOf(q) < 0)
            kept->addFace(q);
        if (former && join.droppedEdges.indexOf(former) < 0) {
            // hole contours never take part in a join, so only
            // this corner held the former edge
            join.droppedEdges.append(former);
        }
    }
}

// Joins the pieces again across the source edges that are not seams, then
// releases the edges and vertices the joins replaced.
void joinAcrossEdges(ProxyBuild& build, const Array<Face*>& list, bool weldAcrossEdges)
{
    ProxyJoin join;
    for (int32_t f = 0; f < list.count; ++f) {
        Face* s = list[f];
        Face* p = build.proxyOf(s);
        if (!p)
            continue;
        const int32_t n = s->corners.count;
        for (int32_t i = 0; i < n && i < p->corners.count; ++i) {
            Edge* e = s->corners[i].edge;
            if (!e || e->faces.count < 2 || hasFlag(e, ElementFlags::Seam))
                continue;
            joinAcrossEdge(build, join, s, p, i, e, weldAcrossEdges);
        }
    }
    for (int32_t i = 0; i < join.droppedEdges.count; ++i) {
        build.proxy.edges.removeValue(join.droppedEdges[i]);
        join.droppedEdges[i]->release();
    }
    for (int32_t i = 0; i < join.droppedVertices.count; ++i) {
        build.proxy.vertices.removeValue(join.droppedVertices[i]);
        join.droppedVertices[i]->release();
    }
}

// Pins back on every proxy corner at the same source vertex (a recorded face
// may have left the source: only its mark is read).
void restorePins(TextureProxy& proxy, Shape& source, const Array<ProxyPin>& pins)
{
    for (int32_t i = 0; i < source.faces.count; ++i)
        source.faces[i]->mark = -1;
    for (int32_t l = 0; l < proxy.faceLinks.count; ++l)
        proxy.faceLinks[l].sourceFace->mark = l;
    for (int32_t i = 0; i < pins.count; ++i) {
        const Face* sourceFace = pins[i].face;
        const int32_t l = sourceFace->mark;
        if (l < 0 || l >= proxy.faceLinks.count || proxy.faceLinks[l].sourceFace != sourceFace)
            continue;
        if (pins[i].corner >= sourceFace->corners.count)
            continue;
        const Vertex* at = sourceFace->corners[pins[i].corner].vertex;
        Face* proxyFace = proxy.faceLinks[l].proxyFace;
        for (int32_t k = 0; k < proxyFace->corners.count; ++k) {
            Vertex* v = proxyFace->corners[k].vertex;
            if (v->isProxy() && static_cast<ProxyVertex*>(v)->source == at)
                setFlag(v, ElementFlags::Pinned, true);
        }
    }
}

} // namespace

void TextureProxy::rebuildFromSource(const Array<Face*>* listed, bool splitAtSeams, bool weldAcrossEdges)
{
    Shape* source = sourceShape;
    if (!source)
        return;

    // 1. pins, by source face and corner, from the links that are still whole
    const Array<ProxyPin> pins = pinsOf(*this);

    // 2-3. start from nothing
    faceLinks.clear();
    emptyMesh();
    source->buildVertexFaceLists();
    for (int32_t i = 0; i < source->faces.count; ++i)
        source->faces[i]->mark = i;
    ProxyBuild build{*this, *source, {}};
    for (int32_t i = 0; i < source->faces.count; ++i)
        build.proxyFaceOf.append(nullptr);
    const Array<Face*>& list = listed && listed->count > 0 ? *listed : source->faces;

    // 4. vertices on seams are never shared across faces while building
    source->setVertexMarks(0);
    if (splitAtSeams)
        for (int32_t i = 0; i < source->edges.count; ++i) {
            Edge* e = source->edges[i];
            if (hasFlag(e, ElementFlags::Seam)) {
                e->start->mark = 1;
                e->end->mark = 1;
            }
        }

    // 5. one contour at a time
    for (int32_t f = 0; f < list.count; ++f) {
        Face* sourceFace = list[f];
        const int32_t m = sourceFace->mark;
        if (m < 0 || m >= source->faces.count || source->faces[m] != sourceFace || build.proxyFaceOf[m])
            continue; // not a face of the source, or listed twice
        buildContour(build, sourceFace->corners, sourceFace, nullptr);
        Face* built = build.proxyOf(sourceFace);
        if (!built)
            continue;
        for (int32_t h = 0; h < sourceFace->holes.count; ++h)
            buildContour(build, sourceFace->holes[h].corners, sourceFace, built);
    }

    // 6. join the pieces again across the edges that are not seams
    if (splitAtSeams)
        joinAcrossEdges(build, list, weldAcrossEdges);

    // 7. seams, numbering, coordinates, normals
    markSeamsFromBorders();
    numberElements();
    writeTexCoords();
    recompute(true, false, -1);
    source->freeVertexFaceLists();
    resetAxis();

    // 8. pins back on every proxy corner at the same source vertex
    restorePins(*this, *source, pins);
}

void TextureProxy::markSeamsFromBorders()
{
    bool any = false;
    for (int32_t i = 0; i < edges.count; ++i) {
        const bool border = edges[i]->faces.count < 2;
        setFlag(edges[i], ElementFlags::Seam, border);
        any = any || border;
    }
    // the proxy's faces in a set: a lookup per link keeps large proxies linear
    const std::unordered_set<const Face*> own(faces.data, faces.data + faces.count);
    for (int32_t l = 0; l < faceLinks.count; ++l) {
        const Face* proxyFace = faceLinks[l].proxyFace;
        const Face* sourceFace = faceLinks[l].sourceFace;
        if (!sourceFace || proxyFace->corners.count != sourceFace->corners.count || !own.count(proxyFace))
            continue;
        for (int32_t j = 0; j < sourceFace->corners.count; ++j) {
            Edge* sourceEdge = sourceFace->corners[j].edge;
            const Edge* proxyEdge = proxyFace->corners[j].edge;
            if (!sourceEdge || !proxyEdge)
                continue;
            const bool border = proxyEdge->faces.count < 2;
            setFlag(sourceEdge, ElementFlags::Seam, border);
            any = any || border;
        }
    }
    if (sourceShape)
        setFlag(sourceShape, ElementFlags::Seam, any);
}

void TextureProxy::unwrapLSCM(const Array<Face*>& faces, int maxIterations)
{
    textureProxyLink.unwrap(this, faces, maxIterations);
}

void TextureProxy::unwrapIslands(const Array<Face*>& faces)
{
    Array<Array<Face*>> islands;
    groupFacesIntoIslands(faces, islands);
    for (int32_t i = 0; i < islands.count; ++i)
        unwrapLSCM(islands[i], -1);
}

TextureProxy* asTextureProxy(Shape* shape) { return dynamic_cast<TextureProxy*>(shape); }

const TextureProxy* asTextureProxy(const Shape* shape) { return dynamic_cast<const TextureProxy*>(shape); }

Shape* proxySource(const Shape* shape)
{
    const TextureProxy* proxy = asTextureProxy(shape);
    return proxy ? proxy->sourceShape : nullptr;
}

Face* proxySourceFace(const Shape* shape, const Face* proxyFace)
{
    const TextureProxy* proxy = asTextureProxy(shape);
    return proxy ? proxy->linkedSourceFace(proxyFace) : nullptr;
}

TextureProxy* makeTextureProxy(Shape* source, int method, const Array<Face*>* faces)
{
    return new (ObjectPool<TextureProxy>::allocate()) TextureProxy(source, method, faces);
}
