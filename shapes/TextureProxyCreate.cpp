// TextureProxy creation: from positions, per face, planar regions,
// neighbours and conformal maps.

#include <cmath>
#include <new>
#include <unordered_set>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/VectorMath.h"
#include "shapes/PlanarUVs.h"
#include "shapes/TextureProxy.h"

float planarDegreeTolerance = 5.0f;

namespace {

// A proxy vertex at the 3D position of the model vertex it stands for.
ProxyVertex* proxyVertexAt(Vertex* model)
{
    auto* v = new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex();
    v->x = model->x;
    v->y = model->y;
    v->z = model->z;
    v->source = model;
    v->weight = 1.0f;
    return v;
}

// One corner per source corner, each at a new proxy vertex (appended to
// vertices and to island); corners get no edge and zero coordinates.
void copyContour(const Array<FaceCorner>& from, Array<FaceCorner>& to, Array<Vertex*>& vertices, Array<Vertex*>& island)
{
    for (int32_t k = 0; k < from.count; ++k) {
        ProxyVertex* v = proxyVertexAt(from[k].vertex);
        vertices.append(v);
        island.append(v);
        FaceCorner corner;
        corner.vertex = v;
        to.append(corner);
    }
}

bool isZero(const Point3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// Angle in degrees between two unit normals; 0 where acos gives no number.
double angleBetween(const Point3D& a, const Point3D& b)
{
    const double d = std::acos(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
    return std::isnan(d) ? 0.0 : std::fabs(d) * (180.0 / 3.14159265358979323846);
}

} // namespace

TextureProxy::TextureProxy(Shape* source, int method, const Array<Face*>* faces)
{
    name = source->name + " UV Proxy";
    const uint16_t kept = uint16_t(display & ~(DisplayFlags::ShadeModeMask | 0x5f));
    display =
        uint16_t(kept | DisplayFlags::Textured | DisplayFlags::Seams | (source->display & DisplayFlags::Wireframe));
    InnerShape::setShadeMode(source->shadeMode());
    flags = uint16_t(flags & ~ElementFlags::Selected);
    source->mirrorPlane.updateMatrix();
    mirrorPlane = source->mirrorPlane;
    sourceShape = source;

    // a list made for the whole scene may hold faces of other shapes: only
    // the source's own count
    Array<Face*> own;
    const bool listed = faces && faces->count > 0;
    if (listed) {
        std::unordered_set<const Face*> ofSource(source->faces.data, source->faces.data + source->faces.count);
        for (int32_t i = 0; i < faces->count; ++i)
            if (ofSource.erase((*faces)[i])) // each face once
                own.append((*faces)[i]);
    }
    const Array<Face*>* chosen = listed ? &own : nullptr;
    if (listed && own.count == 0)
        method = UVCreationMethod::KeepExisting; // nothing of the source is listed: an empty proxy

    switch (method) {
    case UVCreationMethod::XYZ: createFromPositions(chosen); break;
    case UVCreationMethod::PerFace: createPerFace(chosen); break;
    case UVCreationMethod::PlanarRegions: createPlanarRegions(chosen); break;
    case UVCreationMethod::Neighbors: createFromNeighbours(chosen); break;
    case UVCreationMethod::LSCM: createConformal(chosen); break;
    default: rebuildFromSource(listed ? faces : nullptr, true, false); break;
    }
    ++source->revision;
}

void TextureProxy::createFromPositions(const Array<Face*>* faces)
{
    assignPlanarTexCoords(faces ? faces : &sourceShape->faces);
    rebuildFromSource(faces, false, false);
    centreVertexListXY(vertices);
    resetAxis();
    writeTexCoords();
}

void TextureProxy::createPerFace(const Array<Face*>* listed)
{
    const Array<Face*>& list = listed ? *listed : sourceShape->faces;
    Array<Array<Vertex*>> islands;
    for (int32_t f = 0; f < list.count; ++f) {
        Face* sourceFace = list[f];
        if (sourceFace->corners.count < 3)
            continue;

        // a face of its own: new vertices, holes without edges
        Face* face = new (ObjectPool<Face>::allocate()) Face();
        Array<Vertex*> island;
        copyContour(sourceFace->corners, face->corners, vertices, island);
        for (int32_t h = 0; h < sourceFace->holes.count; ++h) {
            Face hole;
            copyContour(sourceFace->holes[h].corners, hole.corners, vertices, island);
            face->holes.append(hole);
        }
        const int32_t n = face->corners.count;
        for (int32_t k = 0; k < n; ++k) {
            Edge* e =
                new (ObjectPool<Edge>::allocate()) Edge(face->corners[k].vertex, face->corners[(k + 1) % n].vertex);
            e->addFace(face);
            edges.append(e);
            face->corners[k].edge = e;
        }
        faces.append(face);
        addFaceLink(face, sourceFace);

        // lay it flat, first side along +x; a zero direction turns nothing
        // (the rotation would squash the face to its centroid)
        face->computeNormal();
        if (!isZero(face->normal))
            face->rotateAboutCentroid(face->normal, Point3D(0.0f, 0.0f, 1.0f));
        const Point3D side = normalized(*face->corners[1].vertex - *face->corners[0].vertex);
        if (!isZero(side))
            face->rotateAboutCentroid(side, Point3D(1.0f, 0.0f, 0.0f));
        face->computeNormal();
        islands.append(island);
    }

    numberElements();
    packUVIslands(islands);
    markSeamsFromBorders();
    centreVertexListXY(vertices);
    resetAxis();
    writeTexCoords();
    writeTexCoords();
    resetAxis();
}

void TextureProxy::createPlanarRegions(const Array<Face*>* listed)
{
    Shape* source = sourceShape;
    const Array<Face*>& list = listed ? *listed : source->faces;
    // every normal current, for the faces reached outside the list too
    for (int32_t i = 0; i < source->faces.count; ++i) {
        source->faces[i]->computeNormal();
        source->faces[i]->mark = -1;
    }
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;

    Array<Array<Vertex*>> regions;
    for (int32_t d = 0; d < list.count; ++d) {
        Face* seed = list[d];
        if (seed->mark != 1)
            continue;

        // grow by the angle to the seed's normal
        Array<Face*> region;
        std::unordered_set<const Face*> inRegion;
        region.append(seed);
        inRegion.insert(seed);
        for (int32_t r = 0; r < region.count; ++r) {
            const Face* visited = region[r];
            for (int32_t k = 0; k < visited->corners.count; ++k) {
                const Edge* e = visited->corners[k].edge;
                if (!e)
                    continue;
                for (int32_t g = 0; g < e->faces.count; ++g) {
                    Face* other = e->faces[g];
                    if (inRegion.count(other) || angleBetween(seed->normal, other->normal) >= planarDegreeTolerance)
                        continue;
                    region.append(other);
                    inRegion.insert(other);
                }
            }
        }

        // proxy faces for the listed faces not yet given one
        Array<Vertex*> regionVertices;
        for (int32_t r = 0; r < region.count; ++r) {
            Face* sourceFace = region[r];
            if (sourceFace->mark != 1)
                continue;
            sourceFace->mark = -1;
            Face* face = new (ObjectPool<Face>::allocate()) Face();
            copyContour(sourceFace->corners, face->corners, vertices, regionVertices);
            // holes too, so that their corners take the same projection
            for (int32_t h = 0; h < sourceFace->holes.count; ++h) {
                Face hole;
                copyContour(sourceFace->holes[h].corners, hole.corners, vertices, regionVertices);
                face->holes.append(hole);
            }
            faces.append(face);
            addFaceLink(face, sourceFace);
        }
        rotateVerticesToDirection(regionVertices, seed->normal, Point3D(0.0f, 0.0f, 1.0f));
        regions.append(regionVertices);
    }

    packUVIslands(regions);
    centreVertexListXY(vertices);
    resetAxis();
    writeTexCoords();
    writeTexCoords();
    // joins each region again where the coordinates agree, with edges
    rebuildFromSource(listed, false, false);
}

void TextureProxy::createFromNeighbours(const Array<Face*>* listed)
{
    if (!listed)
        return;
    sourceShape->mapTexCoordsOfNewFaces(*listed);
    rebuildFromSource(listed, false, false);
    for (int32_t f = 0; f < listed->count; ++f) {
        const Face* face = (*listed)[f];
        for (int32_t k = 0; k < face->corners.count; ++k)
            if (Edge* e = face->corners[k].edge)
                e->flags = uint16_t(e->flags & ~ElementFlags::Seam);
    }
}

void TextureProxy::createConformal(const Array<Face*>* listed)
{
    rebuildFromSource(listed, true, false);
    const Array<Face*> all = faces;
    unwrapIslands(all);
    arrangeUVIslands(all);
    centreVertexListXY(vertices);
    resetAxis();
    writeTexCoords();
}
