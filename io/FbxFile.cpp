/*
 * Converts between the scene's shapes and an in-memory exchange scene, which helpers elsewhere
 * turn into FBX or Collada bytes and back. On import the file is decoded completely first, by a
 * separate reader process for a path or in this process for bytes, and importExchangeScene then
 * walks the nodes and adds shapes and materials to the contents, not to the scene. On export
 * exportExchangeScene builds the materials, then one mesh node per chosen shape, and writeFbx
 * serialises the result. The exporter uses the marks of vertices and faces as scratch indices, so
 * a mark is meaningful only while its shape is being converted.
 */
#include "io/FbxFile.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "platform/ReaderProcess.h"
#include "platform/SceneExchange.h"
#include "platform/SceneExchangeStream.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

// Import and export read their options from this one group, so "Convert To Y Up" acts in both
// directions.
constexpr int32_t kFbxOptions = 100147;

// Texture channels in the order they are tried; the last texture that
// loads stays.
const char* const kTextureChannels[] = {
    "DiffuseColor",
    "DiffuseFactor",
    "EmissiveColor",
    "EmissiveFactor",
    "AmbientColor",
    "AmbientFactor",
    "SpecularColor",
    "SpecularFactor",
    "ShininessExponent",
    "NormalMap",
    "Bump",
    "TransparentColor",
    "TransparencyFactor",
    "ReflectionColor",
    "ReflectionFactor",
    "DisplacementColor",
    "VectorDisplacementColor",
};

// A double from the file as a float; NaN, the infinities and values beyond
// the float range become 0.
float toFloat(double value)
{
    // The range test has to precede the cast, because converting a double outside float's range is
    // undefined in C++.
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX) ? float(value) : 0.0f;
}

// The negated comparison sends NaN to 0 as well, since comparisons with NaN are false: -3 and NaN
// give 0, 0.25 stays, 1.7 gives 1.
float unitColour(double value) { return !(value > 0.0) ? 0.0f : value >= 1.0 ? 1.0f : float(value); }

void setColour(float* rgba, const ExchangeVector3& rgb)
{
    for (size_t k = 0; k < 3; ++k)
        rgba[k] = unitColour(rgb[k]);
    // The source colour has only three components, so alpha is set to opaque here.
    rgba[3] = 1.0f;
}

bool isRegularFile(const String& path)
{
    // With an error_code the query answers false for a path it cannot examine instead of throwing.
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(path.text()), error);
}

// A point of a file whose points hold up the axis given (0 X, 1 Y, 2 Z,
// sign 1 or -1) turned so that this axis points along Y; Z up is the inverse
// of the export's "Convert To Y Up".
Point3D upright(const Point3D& p, int32_t axis, int32_t sign)
{
    // The product folds axis and sign into one case: Z with sign -1 is -2. Y up with sign 1 gives
    // 1 and falls through to the unchanged point. X gives 0 for either sign, so it is told apart
    // after the switch.
    switch (axis * sign) {
    case 2: return fromYUp(p);
    // The turns written out here are rotations, not mirrors, so they keep the winding of faces.
    // With -Z up, (0, 0, -1) becomes (0, 1, 0).
    case -2: return Point3D(p.x, -p.z, p.y);
    case -1: return Point3D(p.x, -p.y, -p.z);
    default: break;
    }
    // With X up, (1, 0, 0) becomes (0, 1, 0); with -X up, (-1, 0, 0) does.
    if (axis == 0)
        return sign > 0 ? Point3D(-p.y, p.x, p.z) : Point3D(p.y, -p.x, p.z);
    return p;
}

// Turns exchange nodes into shapes and materials, one node per call. It keeps references to the
// scene and the contents, so both must outlive it. Materials are matched by name through the
// contents, which lets a later node, or another instance working on the same contents, reuse what
// an earlier one made.
class FbxImport
{
public:
    FbxImport(const String& path, Scene& scene, SceneContents& contents, int32_t upAxis, int32_t upAxisSign)
        : scene(scene), contents(contents), path(path), folder(path.folderPath())
    {
        SceneApplicationManager& options = *scene.applicationManager;
        scale = options.getFloatOption(kFbxOptions, "Import Scale Factor");
        // the axis the file declares decides; "Convert To Y Up" reads a file
        // that declares none as Z up
        if (upAxis >= 0 && upAxis <= 2) {
            // A declared sign of 0 counts as positive. When the file declares no valid axis, its
            // sign is ignored too and stays 1.
            axis = upAxis;
            sign = upAxisSign < 0 ? -1 : 1;
        } else {
            axis = options.getBoolOption(kFbxOptions, "Convert To Y Up") ? 2 : 1;
        }
    }

    // Handles this node alone; visiting the children is the caller's task. Kinds other than Mesh,
    // Group and Other are passed over without a message.
    void node(ExchangeNode& node)
    {
        if (node.kind == ExchangeNodeKind::Mesh) {
            if (!node.mesh) {
                std::printf("NULL Node Attribute\n\n");
                return;
            }
            // Materials come first: the faces made by mesh() look theirs up by name and would
            // otherwise keep the default one.
            materials(node);
            mesh(node);
        } else if (node.kind == ExchangeNodeKind::Group || node.kind == ExchangeNodeKind::Other) {
            std::printf("\nunknown/unsupported fbx attribute type\n");
        }
    }

private:
    Scene& scene;
    SceneContents& contents;
    String path;
    String folder;
    float scale = 1.0f;
    int32_t axis = 1;
    int32_t sign = 1;

    // The last material of the scene's list, then of those this import made,
    // with exactly that name.
    Material* findMaterial(const String& name) const
    {
        Material* found = nullptr;
        const Array<Material*>& listed = scene.objectManager->materials;
        for (int32_t i = 0; i < listed.count; ++i)
            if (listed[i] && listed[i]->name == name)
                found = listed[i];
        for (int32_t i = 0; i < contents.materials.count; ++i)
            if (contents.materials[i]->name == name)
                found = contents.materials[i];
        return found;
    }

    // Tries the path as the file gives it, then the same file name in the imported file's folder,
    // then whatever locateTexture finds. True as soon as one of them loads.
    bool loadTexture(Material& material, const std::string& name) const
    {
        if (name.empty())
            return false;
        const String path(name.c_str());
        if (isRegularFile(path) && material.setTexture(path))
            return true;
        const String beside = folder + path.fileName();
        if (isRegularFile(beside) && material.setTexture(beside))
            return true;
        const String found = locateTexture(path, folder);
        // A search result equal to a path already tried above is not tried a second time.
        return !found.isEmpty() && found != path && found != beside && material.setTexture(found);
    }

    // Makes a material for each usable entry of the node whose name is still unknown. Null entries
    // and those of kind Other make none, so faces that use them look for an existing material of
    // that name and otherwise stay with the default.
    void materials(const ExchangeNode& node)
    {
        for (const ExchangeMaterial* from : node.materials) {
            if (!from || from->kind == ExchangeMaterialKind::Other)
                continue;
            const String name(from->name.c_str());
            // The name alone decides: a material already in the scene or made earlier in this
            // import is reused unchanged, even if the file gives it other colours.
            if (findMaterial(name))
                continue;
            Material* made = new Material();
            made->name = name;
            setColour(made->diffuse, from->diffuse);
            setColour(made->ambient, from->ambient);
            setColour(made->emission, from->emissive);
            // Only Phong entries supply specular and shininess; for other kinds the new material
            // keeps its initial values.
            if (from->kind == ExchangeMaterialKind::Phong) {
                setColour(made->specular, from->specular);
                made->shininess = finiteOrZero(toFloat(from->shininess));
            }
            for (const char* channelName : kTextureChannels)
                if (const ExchangeChannel* channel = from->channel(channelName))
                    for (const std::string& texture : channel->textures)
                        loadTexture(*made, texture);
            contents.materials.append(made);
        }
    }

    // Builds one shape in a fixed order: a vertex per control point, faces from the usable
    // polygons, edges with their creases, and then the topology over all of them. A mesh whose
    // polygons are all skipped still yields a shape with its vertices.
    void mesh(ExchangeNode& node)
    {
        ExchangeMesh& mesh = *node.mesh;
        Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
        shape->name = String(node.name.c_str());

        // control points in world space
        Array<Vertex*> local;
        // Every control point gets a vertex, used or not, so that an index from the file is also
        // the index into local.
        for (size_t k = 0; k < mesh.controlPoints.size(); ++k) {
            const ExchangeVector3 p = node.transform(mesh.controlPoints[k]);
            // The check follows the multiplication because a finite coordinate can still overflow
            // float once scaled.
            Point3D position(finiteOrZero(toFloat(p[0]) * scale), finiteOrZero(toFloat(p[1]) * scale),
                             finiteOrZero(toFloat(p[2]) * scale));
            position = upright(position, axis, sign);
            Vertex* vertex = new (ObjectPool<Vertex>::allocate()) Vertex(position.x, position.y, position.z);
            vertex->mark = int32_t(k);
            local.append(vertex);
            shape->vertices.append(vertex);
        }

        // polygons
        const ExchangeElement<ExchangeVector2>* uvs = mesh.uvSets.empty() ? nullptr : &mesh.uvSets[0];
        // Position of the current polygon's first corner in the list of all corners, by which the
        // UV entries are found. After polygons of 4 and 3 corners it stands at 7, and the last
        // corner of the second was entry 6.
        size_t counter = 0;
        std::vector<FaceCorner> corners;
        for (int32_t p = 0; p < mesh.polygonCount(); ++p) {
            const int32_t size = mesh.polygonSize(p);
            if (size > maxFaceCorners) {
                // Only the first oversized polygon sets the notice; an earlier notice is kept.
                if (contents.notice.isEmpty())
                    contents.notice = tooManyCornersNotice(path);
                // A skipped polygon still owns its UV entries, so the counter must pass them or
                // all later polygons would read shifted coordinates.
                counter += size_t(size);
                continue;
            }
            corners.clear();
            bool inRange = true;
            for (int32_t j = 0; j < size; ++j) {
                const int32_t index = mesh.polygonVertex(p, j);
                FaceCorner corner;
                // A missing control point condemns the whole polygon, but the loop runs on and the
                // polygon is dropped after it.
                if (index < 0 || index >= local.count) {
                    inRange = false;
                } else {
                    corner.vertex = local[index];
                }
                if (uvs) {
                    size_t entry = counter + size_t(j);
                    bool held = true;
                    // Indexed sets take one more step: if corner entry 5 has index 2, the
                    // coordinates are direct[2]. A missing or negative index leaves the corner
                    // with its initial coordinates, as does an entry beyond the direct list.
                    if (uvs->reference == ExchangeReference::IndexToDirect) {
                        held = entry < uvs->index.size() && uvs->index[entry] >= 0;
                        entry = held ? size_t(uvs->index[entry]) : 0;
                    }
                    if (held && entry < uvs->direct.size()) {
                        corner.u = finiteOrZero(toFloat(uvs->direct[entry][0]));
                        corner.v = finiteOrZero(toFloat(uvs->direct[entry][1]));
                    }
                }
                corners.push_back(corner);
            }
            counter += size_t(size);
            // The range check must come first, since usableCorners compares vertices and a corner
            // out of range was given none.
            if (!inRange || !usableCorners(corners))
                continue;

            Face* face = new (ObjectPool<Face>::allocate()) Face();
            // Stays in place when the polygon has no material index, the index is negative or too
            // large, or no material of that name is found.
            face->material = defaultMaterial;
            for (const FaceCorner& corner : corners)
                face->corners.append(corner);
            int32_t materialIndex = -1;
            if (mesh.materials && size_t(p) < mesh.materials->index.size())
                materialIndex = mesh.materials->index[size_t(p)];
            // The index refers to this node's own material list. The name of the entry there leads
            // to the material made or reused by materials().
            if (materialIndex >= 0 && size_t(materialIndex) < node.materials.size() &&
                node.materials[size_t(materialIndex)])
                if (Material* material = findMaterial(String(node.materials[size_t(materialIndex)]->name.c_str())))
                    face->material = material;
            shape->faces.append(face);
        }

        // Edges are added before the topology is rebuilt and those without faces dropped only
        // afterwards. A new edge knows just its two vertices, so dropping earlier would discard
        // them all.
        hardEdges(mesh, local, *shape);

        shape->rebuildTopology(true);
        dropEdgesWithoutFaces(*shape);
        shape->recompute(true, false, -1);
        shape->resetAxis();
        contents.shapes.append(shape);
    }

    // A vertex twice in a row counts once; twice elsewhere, or fewer than
    // three corners left, and the polygon is skipped.
    static bool usableCorners(std::vector<FaceCorner>& corners)
    {
        // Corners a, a, b, c, a shrink to a, b, c and are usable; a, b, a, c keeps its second a
        // and is refused. Of a run of equal corners the first survives, with its texture
        // coordinates.
        std::vector<FaceCorner> kept;
        for (const FaceCorner& corner : corners)
            if (kept.empty() || kept.back().vertex != corner.vertex)
                kept.push_back(corner);
        // The polygon is closed, so its last corner also neighbours the first and a repeat across
        // that seam is removed too.
        while (kept.size() > 1 && kept.back().vertex == kept.front().vertex)
            kept.pop_back();
        std::vector<const Vertex*> vertices;
        for (const FaceCorner& corner : kept)
            vertices.push_back(corner.vertex);
        // Sorting brings equal vertices together, so that one pass over neighbours finds a repeat
        // anywhere in the polygon. The order of corners itself is untouched.
        std::sort(vertices.begin(), vertices.end());
        if (std::adjacent_find(vertices.begin(), vertices.end()) != vertices.end())
            return false;
        corners.swap(kept);
        return corners.size() >= 3;
    }

    // Adds the mesh's edges to the shape and creases the hard ones. Everything is brought to one
    // smoothing value per edge first: values per polygon are converted, and without any smoothing
    // the normals per corner serve as the source. If neither leads there, no edges are added. The
    // conversions change the mesh passed in.
    static void hardEdges(ExchangeMesh& mesh, const Array<Vertex*>& local, Shape& shape)
    {
        if (!mesh.smoothing) {
            if (!mesh.normals || mesh.normals->mapping != ExchangeMapping::ByCorner)
                return;
            mesh.computeEdgeSmoothingFromNormals();
            // The computation may leave the mesh without smoothing, so this is tested again before
            // it is dereferenced.
            if (!mesh.smoothing)
                return;
        }
        if (mesh.smoothing->mapping == ExchangeMapping::ByPolygon)
            mesh.computeEdgeSmoothingFromPolygonSmoothing();
        if (mesh.smoothing->mapping != ExchangeMapping::ByEdge)
            return;
        // Smoothing values are matched to edges by position, so the loop below needs an edge list
        // even when the file brought none.
        if (mesh.edges.empty())
            mesh.buildEdgeArray();

        const ExchangeElement<int32_t>& smoothing = *mesh.smoothing;
        for (size_t e = 0; e < mesh.edges.size(); ++e) {
            const int32_t a = mesh.edges[e][0];
            const int32_t b = mesh.edges[e][1];
            // Edges that name a missing control point or join a point to itself are skipped; e
            // still advances, so the remaining edges keep their own smoothing values.
            if (a < 0 || b < 0 || a >= local.count || b >= local.count || a == b)
                continue;
            Edge* edge = new (ObjectPool<Edge>::allocate()) Edge(local[a], local[b]);
            shape.edges.append(edge);

            size_t entry = e;
            // With values {1, 0} and indices {1, 0}, edge 0 reads direct[1], which is 0, and
            // becomes a crease. A missing or negative index is replaced by the list's size, which
            // fails the range test below and leaves the edge smooth.
            if (smoothing.reference == ExchangeReference::IndexToDirect)
                entry = e < smoothing.index.size() && smoothing.index[e] >= 0 ? size_t(smoothing.index[e])
                                                                              : smoothing.direct.size();
            else if (smoothing.reference == ExchangeReference::Index)
                entry = 0;
            if (entry < smoothing.direct.size() && smoothing.direct[entry] == 0)
                edge->flags |= ElementFlags::Crease;
        }
    }

    // Mesh edges no kept polygon uses go back to their pool.
    static void dropEdgesWithoutFaces(Shape& shape)
    {
        // Survivors are gathered in a second list in their old order, and the shape's own list is
        // replaced only when something was dropped.
        Array<Edge*> kept;
        bool dropped = false;
        for (int32_t i = 0; i < shape.edges.count; ++i) {
            Edge* edge = shape.edges[i];
            if (edge->faces.count == 0) {
                edge->release();
                dropped = true;
            } else {
                kept.append(edge);
            }
        }
        if (!dropped)
            return;
        shape.edges = kept;
        // The remaining edges have moved up in the list, so the elements are numbered anew.
        shape.numberElements();
    }
};

// Alpha is left out here; the export passes the diffuse alpha on separately as opacity.
ExchangeVector3 channelOf(const float* rgba) { return {double(rgba[0]), double(rgba[1]), double(rgba[2])}; }

// One exported shape as a mesh node.
class FbxExportShape
{
public:
    // Keeps references to its arguments, which must outlive it. The proxies are those of the whole
    // scene; node() picks the ones belonging to its shape.
    FbxExportShape(const ExportShape& chosen, const Array<TextureProxy*>& proxies, const Array<Material*>& materials,
                   float scale, bool yUp)
        : chosen(chosen), proxies(proxies), materials(materials), scale(scale), yUp(yUp)
    {
    }

    // Works through marks: a shape vertex holds its control point number, a proxy vertex its UV
    // entry, and a face its slot in proxyFaces. Old marks are overwritten and not restored. The
    // list made must run parallel to materials, because a position found in one is used as an
    // index into the other.
    std::unique_ptr<ExchangeNode> node(const std::vector<ExchangeMaterial*>& made, ProgressReport& progress,
                                       int64_t& facesDone)
    {
        auto node = std::make_unique<ExchangeNode>();
        node->name = chosen.object->name.text();
        node->kind = ExchangeNodeKind::Mesh;
        node->materials = made;
        node->mesh = std::make_unique<ExchangeMesh>();
        ExchangeMesh& mesh = *node->mesh;
        const InnerShape& shape = *chosen.mesh;

        for (int32_t v = 0; v < shape.vertices.count; ++v) {
            Vertex* vertex = shape.vertices[v];
            vertex->mark = v;
            Point3D p = exportPosition(chosen, *vertex);
            p = Point3D(finiteOrZero(p.x * scale), finiteOrZero(p.y * scale), finiteOrZero(p.z * scale));
            if (yUp)
                p = toYUp(p);
            mesh.controlPoints.push_back({double(p.x), double(p.y), double(p.z)});
        }

        // the UV list and proxy face list of the shape's proxies
        std::vector<const Face*> proxyFaces;
        ExchangeElement<ExchangeVector2> uvs;
        uvs.reference = ExchangeReference::IndexToDirect;
        bool hasProxy = false;
        // Clears marks left from earlier use, so that a face without a link is not taken for a
        // linked one.
        for (int32_t f = 0; f < shape.faces.count; ++f)
            shape.faces[f]->mark = -1;
        for (int32_t p = 0; p < proxies.count; ++p) {
            TextureProxy* proxy = proxies[p];
            if (proxy->sourceShape != chosen.source)
                continue;
            hasProxy = true;
            for (int32_t v = 0; v < proxy->vertices.count; ++v) {
                Vertex* vertex = proxy->vertices[v];
                // Entries of several proxies follow one another: if the first has 10 vertices, the
                // second starts at 10.
                vertex->mark = int32_t(uvs.direct.size());
                uvs.direct.push_back({double(finiteOrZero(vertex->x)), double(finiteOrZero(vertex->y))});
            }
            for (int32_t f = 0; f < proxy->faces.count; ++f)
                proxy->faces[f]->mark = -1;
            for (int32_t l = 0; l < proxy->faceLinks.count; ++l) {
                const FaceLink& link = proxy->faceLinks[l];
                if (!link.proxyFace || !link.sourceFace)
                    continue;
                link.proxyFace->mark = int32_t(proxyFaces.size());
                // If several links name the same source face, the last one counts, as it
                // overwrites the mark.
                link.sourceFace->mark = int32_t(proxyFaces.size());
                proxyFaces.push_back(link.proxyFace);
            }
        }

        ExchangeElement<int32_t> materialIndex;
        materialIndex.mapping = ExchangeMapping::ByPolygon;
        materialIndex.reference = ExchangeReference::IndexToDirect;
        // The direct list is simply 0, 1, 2 and so on, so a face's index is the material's
        // position in the node's list. Faces whose material is not exported get -1.
        for (size_t m = 0; m < made.size(); ++m)
            materialIndex.direct.push_back(int32_t(m));
        int32_t sharedZero = -1; // the (0, 0) entry of faces without a link
        std::vector<int32_t> corners;
        std::vector<int32_t> pieces;
        std::vector<std::array<int32_t, 2>> pieceSides; // inside faces with holes
        for (int32_t f = 0; f < shape.faces.count; ++f) {
            const Face* face = shape.faces[f];
            const int32_t mark = face->mark;
            const Face* proxyFace = mark >= 0 && size_t(mark) < proxyFaces.size() ? proxyFaces[size_t(mark)] : nullptr;
            // Proxy corners are found by the same local number as the face's own. A proxy face
            // with fewer corners or another number of holes cannot answer for them and is ignored,
            // which sends the face to the shared (0, 0) entry.
            if (proxyFace &&
                (proxyFace->corners.count < face->corners.count || proxyFace->holes.count != face->holes.count))
                proxyFace = nullptr;
            // the formats have no holes: a face with holes goes out as pieces
            holeFreePieces(*face, pieces);
            const int32_t material = materialPosition(face->material);
            // The list is flat: each piece is its corner count followed by that many local corner
            // numbers. In {4, 0, 1, 2, 3, 3, 4, 5, 6} the pieces start at 0 and 5, and the next
            // step reaches 9, the end.
            for (size_t k = 0; k < pieces.size(); k += size_t(pieces[k]) + 1) {
                corners.clear();
                for (int32_t s = 1; s <= pieces[k]; ++s) {
                    const int32_t local = pieces[k + size_t(s)];
                    corners.push_back(cornerAt(*face, local)->vertex->mark);
                    // Records the side from the previous corner to this one; the side closing the
                    // piece is added after the loop.
                    if (face->holes.count > 0 && s > 1)
                        pieceSides.push_back({corners[corners.size() - 2], corners.back()});
                    if (!hasProxy)
                        continue;
                    const FaceCorner* proxyCorner = proxyFace ? cornerAt(*proxyFace, local) : nullptr;
                    const Vertex* proxyVertex = proxyCorner ? proxyCorner->vertex : nullptr;
                    if (proxyVertex && proxyVertex->mark >= 0 && size_t(proxyVertex->mark) < uvs.direct.size()) {
                        uvs.index.push_back(proxyVertex->mark);
                    } else {
                        // Made on first need, so a shape whose corners all have proxy vertices
                        // gets no extra entry.
                        if (sharedZero < 0) {
                            sharedZero = int32_t(uvs.direct.size());
                            uvs.direct.push_back({0.0, 0.0});
                        }
                        uvs.index.push_back(sharedZero);
                    }
                }
                if (face->holes.count > 0)
                    pieceSides.push_back({corners.back(), corners.front()});
                mesh.addPolygon(corners);
                // One index per polygon, not per face: a face cut into three pieces adds its
                // material three times.
                materialIndex.index.push_back(material);
            }
            progress.update(++facesDone);
        }
        mesh.materials = std::move(materialIndex);
        if (hasProxy)
            mesh.uvSets.push_back(std::move(uvs));

        // edge smoothing from the creases, as normals split at hard edges
        ExchangeElement<int32_t> smoothing;
        // Each edge added to the mesh below adds one value here in the same step, which keeps the
        // two lists parallel.
        smoothing.mapping = ExchangeMapping::ByEdge;
        std::unordered_set<uint64_t> seen;
        for (int32_t e = 0; e < shape.edges.count; ++e) {
            const Edge* edge = shape.edges[e];
            int32_t a = edge->start->mark;
            int32_t b = edge->end->mark;
            if (a == b)
                continue;
            // The smaller index goes into the upper half, so that 3-7 and 7-3 give the same key.
            // Of two edges between the same points only the first is written.
            const uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
            if (!seen.insert(key).second)
                continue;
            mesh.edges.push_back({a, b});
            // 0 marks a hard edge and 1 a smooth one, the convention hardEdges reads on import.
            smoothing.direct.push_back(edge->flags & ElementFlags::Crease ? 0 : 1);
        }
        // the sides between pieces of a face are smooth
        for (const std::array<int32_t, 2>& side : pieceSides) {
            const uint64_t key =
                (uint64_t(uint32_t(std::min(side[0], side[1]))) << 32) | uint32_t(std::max(side[0], side[1]));
            // The recorded sides include those on the face's outline. One that is also an edge of
            // the shape is already in seen and keeps its crease or smoothness, so only the new
            // cuts are added.
            if (side[0] == side[1] || !seen.insert(key).second)
                continue;
            mesh.edges.push_back(side);
            smoothing.direct.push_back(1);
        }
        mesh.smoothing = std::move(smoothing);
        // Comes last because the normals depend on the polygons, the edges and their smoothing.
        mesh.generateNormals();
        return node;
    }

private:
    const ExportShape& chosen;
    const Array<TextureProxy*>& proxies;
    const Array<Material*>& materials;
    float scale;
    bool yUp;
    const Material* lastMaterial = nullptr;
    int32_t lastPosition = -1;

    // The material's position among the exported ones, -1 when absent; the
    // last answer is kept for runs of faces of one material.
    int32_t materialPosition(const Material* material)
    {
        // A null material is searched for each time, since null is also the initial value of
        // lastMaterial and then has no answer behind it.
        if (lastPosition >= -1 && material == lastMaterial && lastMaterial)
            return lastPosition;
        lastMaterial = material;
        lastPosition = -1;
        for (int32_t m = 0; m < materials.count; ++m)
            if (materials[m] == material) {
                lastPosition = m;
                break;
            }
        return lastPosition;
    }
};

} // namespace

// Fills file with the materials first and the shapes after them, because each mesh node takes the
// finished material list. The nodes refer to materials obtained from file.
void exportExchangeScene(Scene& scene, bool selectedOnly, const String& path, ExchangeScene& file)
{
    SceneApplicationManager& options = *scene.applicationManager;
    float scale = options.getFloatOption(kFbxOptions, "Export Scale Factor");
    // A scale that is not finite would spoil every coordinate, so 1 takes its place.
    if (!std::isfinite(scale))
        scale = 1.0f;
    const bool yUp = options.getBoolOption(kFbxOptions, "Convert To Y Up");
    // converted points are (x, -z, y): they hold Z up
    file.upAxis = yUp ? 2 : 1;
    file.upAxisSign = 1;

    Array<Material*> materials;
    {
        const Array<Material*> listed = exportMaterials(scene, selectedOnly);
        // The default material stays out of the file. Its faces carry index -1, which import
        // answers with the default material again.
        for (int32_t i = 0; i < listed.count; ++i)
            if (listed[i] && listed[i] != defaultMaterial)
                materials.append(listed[i]);
    }
    std::vector<ExchangeMaterial*> made;
    for (int32_t m = 0; m < materials.count; ++m) {
        const Material& from = *materials[m];
        // Phong is the kind for which the import also reads specular and shininess.
        ExchangeMaterial* to = file.addMaterial(from.name.text(), ExchangeMaterialKind::Phong);
        to->diffuse = channelOf(from.diffuse);
        to->ambient = channelOf(from.ambient);
        to->specular = channelOf(from.specular);
        to->emissive = channelOf(from.emission);
        to->shininess = double(finiteOrZero(from.shininess));
        to->opacity = double(finiteOrZero(from.diffuse[3]));
        if (!from.texturePath.isEmpty())
            to->channels.push_back({"DiffuseColor", {std::string(from.texturePath.text())}});
        made.push_back(to);
    }

    Array<TextureProxy*> proxies;
    const Array<Shape*>& uvShapes = scene.objectManager->uvShapes;
    // The list can hold shapes of other kinds; the test of the kind is what makes the cast valid.
    for (int32_t i = 0; i < uvShapes.count; ++i)
        if (uvShapes[i]->shapeKind() == ShapeKind::TextureProxy)
            proxies.append(static_cast<TextureProxy*>(uvShapes[i]));

    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, false);
    int64_t faces = 0;
    // Counted beforehand so that progress has its total; node() then advances it once per face,
    // however many pieces the face is cut into.
    for (int32_t s = 0; s < shapes.count; ++s)
        faces += shapes[s].mesh->faces.count;
    ProgressReport progress(String("Exporting ") + path.fileName(), faces);
    int64_t facesDone = 0;
    for (int32_t s = 0; s < shapes.count; ++s) {
        FbxExportShape shape(shapes[s], proxies, materials, scale, yUp);
        // Shapes are written flat, directly under the root, in the order chosen.
        file.root.children.push_back(shape.node(made, progress, facesDone));
    }
}

// Builds the whole file in memory before the first write, so a scene that cannot be encoded leaves
// file untouched. The stream is neither flushed nor closed here; that remains with the caller.
bool writeFbx(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    ExchangeScene exported;
    exportExchangeScene(scene, selectedOnly, path, exported);
    std::string extension = path.extension().text();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Any extension but "dae", in either case, is written as FBX.
    const bool collada = extension == "dae";
    std::vector<unsigned char> bytes;
    std::string why;
    if (!writeExchangeScene(exported, collada ? "dae" : "fbx", bytes, why)) {
        std::printf("Call to FbxExporter::Initialize() failed.\n");
        std::printf("Error returned: %s\n\n", why.c_str());
        reason = String(why.c_str());
        return false;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        reason = "The file could not be written";
        return false;
    }
    return true;
}

void importFbxNode(ExchangeNode& node, const String& path, Scene& scene, SceneContents& contents, int32_t upAxis,
                   int32_t upAxisSign)
{
    FbxImport import(path, scene, contents, upAxis, upAxisSign);
    // depth first in order, without recursion: a file may nest deeply
    std::vector<ExchangeNode*> pending{&node};
    while (!pending.empty()) {
        ExchangeNode* at = pending.back();
        pending.pop_back();
        import.node(*at);
        // The stack gives back the last entry first, so children A, B, C are pushed as C, B, A. A
        // is then visited next, with everything below it, before B.
        for (size_t c = at->children.size(); c-- > 0;)
            if (at->children[c])
                pending.push_back(at->children[c].get());
    }
}

// The root itself is not converted, only its children and what lies below them. Progress therefore
// counts top-level nodes, null ones included, however large each may be.
void importExchangeScene(ExchangeScene& file, const String& path, Scene& scene, SceneContents& contents)
{
    ProgressReport progress(String("Importing ") + path.fileName(), int64_t(file.root.children.size()));
    for (size_t c = 0; c < file.root.children.size(); ++c) {
        if (file.root.children[c])
            importFbxNode(*file.root.children[c], path, scene, contents, file.upAxis, file.upAxisSign);
        progress.update(int64_t(c) + 1);
    }
}

// Decodes the bytes in this process. The path is not read for the data; it serves the progress
// text, the notice and the search for textures. The contents are touched only after decoding has
// succeeded.
bool readFbxBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason)
{
    ExchangeScene file;
    std::string why;
    if (!readExchangeScene(data, size, file, why)) {
        std::printf("\nCall to FbxImporter::Initialize() failed.\n");
        std::printf("\nError returned: %s\n\n", why.c_str());
        reason = String(why.c_str());
        return false;
    }
    importExchangeScene(file, path, scene, contents);
    return true;
}

// Has a separate program read the file under limits derived from its size and decodes the answer
// it sends back. On false the reason says whether the file could not be opened, the process
// failed, the reader refused the file or its answer was damaged.
bool readExchangeSceneApart(const String& path, const String& programFolder, ExchangeScene& file, String& reason)
{
    std::error_code error;
    const std::filesystem::path where(path.text());
    if (path.isEmpty() || !std::filesystem::is_regular_file(where, error)) {
        reason = "The file could not be opened";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(where, error);
    // On an error file_size returns the largest possible number, which must not set the limits, so
    // 0 is passed instead.
    const ReaderLimits limits = readerLimitsFor(error ? 0 : uint64_t(size));
    const String program = programFolder + kExchangeReaderProgram;
    std::vector<unsigned char> answer;
    std::string why;
    // The reader's arguments are its own path, the memory limit in bytes as text, and the file to
    // read.
    if (!runReaderProcess({program.text(), std::to_string(limits.memoryBytes), path.text()}, limits, answer, why)) {
        reason = String(why.c_str());
        return false;
    }
    switch (decodeExchangeAnswer(answer.data(), answer.size(), file, why)) {
    case ExchangeAnswer::Scene: return true;
    // A refusal carries the reader's own reason, passed on as it is; a damaged answer gets a
    // sentence around it below.
    case ExchangeAnswer::Refused: reason = String(why.c_str()); return false;
    case ExchangeAnswer::Damaged: break;
    }
    reason = String(("The file could not be read: its reader's answer is damaged (" + why + ")").c_str());
    return false;
}

// Nothing is added to the contents until the reader's answer has been decoded completely, so a
// failed read leaves them as they were.
bool importFbx(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    ExchangeScene file;
    if (!readExchangeSceneApart(path, scene.applicationManager->executableFolder, file, reason)) {
        std::printf("\nCall to FbxImporter::Initialize() failed.\n");
        std::printf("\nError returned: %s\n\n", reason.text());
        return false;
    }
    importExchangeScene(file, path, scene, contents);
    return true;
}
