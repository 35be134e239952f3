#pragma once

// The scene exchange layer: FBX and COLLADA files as a tree of nodes with
// meshes and surface materials, read and written through assimp. Only what
// the importer and exporter of io/ use is here; tests build such scenes by
// hand.
//
// A mesh keeps its control points (shared positions), polygons of any size
// that index them, and layer elements that attach values to corners,
// polygons or edges: the material index per polygon, UV sets, per-corner
// normals and smoothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class ExchangeNodeKind { Mesh, Group, Camera, Light, Skeleton, Other };

enum class ExchangeMaterialKind { Phong, Lambert, Other };

// What an element's entries are attached to.
enum class ExchangeMapping { ByCorner, ByPolygon, ByEdge, AllSame };

// How entry i finds its value: direct[i]; direct at index[i] (IndexToDirect);
// Index alone is taken as the reader of each element decides.
enum class ExchangeReference { Direct, Index, IndexToDirect };

template <typename T>
struct ExchangeElement {
    ExchangeMapping mapping = ExchangeMapping::ByCorner;
    ExchangeReference reference = ExchangeReference::Direct;
    std::vector<T> direct;
    std::vector<int32_t> index;

    // The value of entry by the reference mode; null when an index or the
    // entry is out of range.
    const T* value(size_t entry) const
    {
        size_t at = entry;
        if (reference == ExchangeReference::IndexToDirect) {
            if (entry >= index.size() || index[entry] < 0)
                return nullptr;
            at = size_t(index[entry]);
        }
        return at < direct.size() ? &direct[at] : nullptr;
    }
};

using ExchangeVector2 = std::array<double, 2>;
using ExchangeVector3 = std::array<double, 3>;

// One texture channel of a material ("DiffuseColor", "Bump", ...) with the
// file names of the textures connected to it, in order.
struct ExchangeChannel {
    std::string name;
    std::vector<std::string> textures;
};

struct ExchangeMaterial {
    std::string name;
    ExchangeMaterialKind kind = ExchangeMaterialKind::Phong;
    ExchangeVector3 diffuse{0.8, 0.8, 0.8};
    ExchangeVector3 ambient{0.0, 0.0, 0.0};
    ExchangeVector3 specular{0.0, 0.0, 0.0};
    ExchangeVector3 emissive{0.0, 0.0, 0.0};
    double shininess = 20.0;
    double opacity = 1.0;
    std::vector<ExchangeChannel> channels;

    // The channel of that name, or null.
    const ExchangeChannel* channel(const std::string& channelName) const;
};

struct ExchangeMesh {
    std::vector<ExchangeVector3> controlPoints;
    // Polygon p's control-point indices are polygonVertices[polygonStarts[p]]
    // up to the next polygon's start.
    std::vector<int32_t> polygonStarts;
    std::vector<int32_t> polygonVertices;
    // The material index of each polygon in index (-1: none).
    std::optional<ExchangeElement<int32_t>> materials;
    std::vector<ExchangeElement<ExchangeVector2>> uvSets;
    std::optional<ExchangeElement<ExchangeVector3>> normals;
    // 0 marks a hard edge (ByEdge) or a polygon of no smoothing group
    // (ByPolygon, as bits of groups).
    std::optional<ExchangeElement<int32_t>> smoothing;
    // Each pair of control points that a polygon side joins, once, in the
    // order first met; empty until buildEdgeArray.
    std::vector<std::array<int32_t, 2>> edges;

    int32_t polygonCount() const { return int32_t(polygonStarts.size()); }
    int32_t polygonSize(int32_t polygon) const;
    int32_t polygonVertex(int32_t polygon, int32_t corner) const;
    void addPolygon(const std::vector<int32_t>& vertices);

    // Fills edges from the polygons; sides with an index outside the control
    // points, or with both ends alike, make no edge.
    void buildEdgeArray();
    // Edge smoothing from per-corner normals: an edge is hard (0) where the
    // corner normals of two polygons on it differ at either end, else 1.
    // False, and nothing changed, without normals mapped ByCorner.
    bool computeEdgeSmoothingFromNormals();
    // Edge smoothing from polygon smoothing groups: an edge is hard where two
    // polygons on it share no group. False without smoothing mapped ByPolygon.
    bool computeEdgeSmoothingFromPolygonSmoothing();
    // Per-corner normals (ByCorner, Direct) from edge smoothing: the corners
    // at one control point share the mean of their polygons' normals where
    // smooth edges (1) join their polygons; a hard edge (0), or a side that
    // is no listed edge, splits them. False, and nothing changed, without
    // smoothing mapped ByEdge.
    bool generateNormals();
};

struct ExchangeNode {
    std::string name;
    ExchangeNodeKind kind = ExchangeNodeKind::Group;
    // Row-major, the translation in the last column; applied to (x, y, z, 1).
    std::array<double, 16> globalMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<ExchangeMaterial*> materials; // owned by the scene
    std::unique_ptr<ExchangeMesh> mesh;
    std::vector<std::unique_ptr<ExchangeNode>> children;

    // p through the global matrix.
    ExchangeVector3 transform(const ExchangeVector3& p) const;
};

// One file's content: the node tree (the root itself holds nothing to
// convert) and every material its nodes name. Everything goes with it.
struct ExchangeScene {
    ExchangeNode root;
    std::vector<std::unique_ptr<ExchangeMaterial>> materials;
    // The axis the file's points hold up: 0 X, 1 Y, 2 Z, pointing that way
    // (upAxisSign 1) or the other (-1); upAxis -1 when the file states none,
    // which a write declares as Y up.
    int32_t upAxis = -1;
    int32_t upAxisSign = 1;

    ExchangeMaterial* addMaterial(const std::string& name, ExchangeMaterialKind kind);
};

// Reads an FBX (binary or ASCII) or COLLADA file held in memory into scene:
// polygons as the file has them, pivots folded into the node matrices, the
// points as the file holds them with the up axis it declares; the meshes one
// node holds are joined into one, and
// corners at bit-equal positions share a control point. Returns false with
// the reader's reason when the bytes are neither format or cannot be read.
bool readExchangeScene(const unsigned char* data, size_t size, ExchangeScene& scene, std::string& reason);

// The reason a user reads for the importer's error text: the text itself, or
// plain words where it is empty or only names a failed allocation (the
// importer catches those itself).
std::string exchangeReaderReason(const char* importerError);

// Writes scene as format "fbx" (ASCII FBX) or "dae" (COLLADA, polygons kept)
// into bytes: every mesh node one node holding its polygons in order, the
// materials of its polygons (-1 or out of range: none), its first UV set and
// its per-corner normals, under the scene's up axis (X, Y or Z, pointing
// its way, in COLLADA). ASCII FBX numbers read back as the same floats.
// False with the writer's reason otherwise.
bool writeExchangeScene(const ExchangeScene& scene, const std::string& format, std::vector<unsigned char>& bytes,
                        std::string& reason);
