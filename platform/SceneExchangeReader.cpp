// The exchange layer's reader, backed by assimp's FBX and COLLADA importers.
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <string_view>
#include <vector>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "platform/SceneExchange.h"
#include "platform/SceneExchangeChecks.h"
#include "platform/SceneExchangeStream.h"

namespace {

const char* const kNotExchangeFile = "The file is neither FBX nor COLLADA";
const char* const kNeedsMoreMemory = "The file needs more memory than the reader may take";

// The search runs over the stated length rather than to a terminator, so zero bytes inside a
// binary file do not end it early.
bool contains(const unsigned char* data, size_t size, const char* word)
{
    return std::string_view(reinterpret_cast<const char*>(data), size).find(word) != std::string_view::npos;
}

// "fbx" or "dae" from the bytes themselves; null for anything else, so that
// no other of assimp's readers ever sees the file.
const char* formatOf(const unsigned char* data, size_t size)
{
    // The array's size counts its terminating zero, hence the minus one. The length is tested
    // first so that memcmp never reads past a file shorter than the mark.
    static const char binaryFbx[] = "Kaydara FBX Binary";
    if (size >= sizeof binaryFbx - 1 && std::memcmp(data, binaryFbx, sizeof binaryFbx - 1) == 0)
        return "fbx";
    // Both text formats are looked for in the first 4096 bytes only. A mark that begins later, say
    // behind a very long leading comment, leaves the file unrecognised.
    const size_t head = size < 4096 ? size : 4096;
    if (contains(data, head, "<COLLADA"))
        return "dae";
    // COLLADA has been tested by now, so a head holding both words counts as "dae".
    if (contains(data, head, "FBXHeaderExtension") || (size >= 5 && std::memcmp(data, "; FBX", 5) == 0))
        return "fbx";
    return nullptr;
}

// Reduces assimp's shading models to the kinds the exchange scene knows. A material that states no
// model counts as Phong; one that states a model outside the four listed becomes Other.
ExchangeMaterialKind kindOf(const aiMaterial& material)
{
    int mode = 0;
    if (material.Get(AI_MATKEY_SHADING_MODEL, mode) != aiReturn_SUCCESS)
        return ExchangeMaterialKind::Phong;
    switch (mode) {
    case aiShadingMode_Phong:
    case aiShadingMode_Blinn: return ExchangeMaterialKind::Phong;
    case aiShadingMode_Gouraud:
    case aiShadingMode_Flat: return ExchangeMaterialKind::Lambert;
    default: return ExchangeMaterialKind::Other;
    }
}

struct ChannelType {
    const char* name;
    aiTextureType type;
};

// The texture types assimp tells apart, by the channel they stand for.
const ChannelType kChannels[] = {
    {"DiffuseColor", aiTextureType_DIFFUSE},
    {"EmissiveColor", aiTextureType_EMISSIVE},
    {"AmbientColor", aiTextureType_AMBIENT},
    {"SpecularColor", aiTextureType_SPECULAR},
    {"ShininessExponent", aiTextureType_SHININESS},
    {"NormalMap", aiTextureType_NORMALS},
    {"Bump", aiTextureType_HEIGHT},
    {"TransparentColor", aiTextureType_OPACITY},
    {"ReflectionColor", aiTextureType_REFLECTION},
    {"DisplacementColor", aiTextureType_DISPLACEMENT},
};

// Fills an ExchangeScene from assimp's scene. The constructor gathers the names of cameras, lights
// and bones; build then walks the node tree, fillNode picks each node's kind and joinMeshes makes
// its geometry, adding materials to the target as meshes first use them. Both scenes are held by
// reference and must outlive the builder.
class SceneBuilder
{
public:
    SceneBuilder(const aiScene& source, ExchangeScene& target) : source(source), target(target)
    {
        // assimp ties a camera or a light to its node by name alone, so the names are collected
        // before the walk and looked up in fillNode.
        for (unsigned i = 0; i < source.mNumCameras; ++i)
            if (source.mCameras && source.mCameras[i])
                cameras.insert(source.mCameras[i]->mName.C_Str());
        for (unsigned i = 0; i < source.mNumLights; ++i)
            if (source.mLights && source.mLights[i])
                lights.insert(source.mLights[i]->mName.C_Str());
        // Bones carry the name of the node that moves them; a node without meshes found in this
        // set becomes a Skeleton node.
        for (unsigned m = 0; m < source.mNumMeshes; ++m) {
            const aiMesh* mesh = source.mMeshes ? source.mMeshes[m] : nullptr;
            for (unsigned b = 0; mesh && mesh->mBones && b < mesh->mNumBones; ++b)
                if (mesh->mBones[b])
                    bones.insert(mesh->mBones[b]->mName.C_Str());
        }
    }

    // The node's children below target; depth-first, iterative so that a
    // deep tree cannot exhaust the stack. False, with the reason, for a tree
    // deeper than kMaxExchangeNodeDepth.
    bool build(const aiNode& rootNode, std::string& reason)
    {
        // The pointer into the exchange tree stays good while siblings are added, because a
        // children list holds owning pointers: its growth moves those, not the nodes.
        struct Pending {
            const aiNode* node;
            ExchangeNode* into;
            aiMatrix4x4 parent;
            int depth;
        };
        std::vector<Pending> stack;
        stack.push_back({&rootNode, &target.root, aiMatrix4x4(), 0});
        std::set<const aiNode*> visited;
        while (!stack.empty()) {
            const Pending at = stack.back();
            stack.pop_back();
            // A node reached a second time is not walked again, so the loop ends even if the links
            // lead back to an ancestor.
            if (!visited.insert(at.node).second)
                continue;
            // The root has depth 0, so nodes exactly kMaxExchangeNodeDepth levels below it still
            // pass. The stream's Reader draws the same line.
            if (at.depth > kMaxExchangeNodeDepth) {
                reason = "The file nests its nodes more than " + std::to_string(kMaxExchangeNodeDepth) + " levels deep";
                return false;
            }
            // Parent on the left: assimp's matrices act on column vectors, so the node's own
            // transformation applies first. The root is not filled in below, yet its
            // transformation reaches every descendant through this product.
            const aiMatrix4x4 global = at.parent * at.node->mTransformation;
            if (at.node != &rootNode)
                fillNode(*at.node, global, *at.into);
            // When splitIntoChildren holds, fillNode has already joined the children's meshes into
            // this node; walking them as well would bring the same geometry in twice.
            if (!at.node->mChildren || (at.node != &rootNode && splitIntoChildren(*at.node)))
                continue;
            // children in order: pushed last to first
            std::vector<ExchangeNode*> made;
            for (unsigned c = 0; c < at.node->mNumChildren; ++c) {
                if (!at.node->mChildren[c])
                    continue;
                at.into->children.push_back(std::make_unique<ExchangeNode>());
                made.push_back(at.into->children.back().get());
            }
            // Null children have no entry in made, so k counts down on its own. With children A,
            // null, B, made holds two nodes: B is pushed with made[1], then A with made[0], and A
            // is popped first.
            size_t k = made.size();
            for (unsigned c = at.node->mNumChildren; c-- > 0;)
                if (at.node->mChildren[c])
                    stack.push_back({at.node->mChildren[c], made[--k], global, at.depth + 1});
        }
        return true;
    }

private:
    const aiScene& source;
    ExchangeScene& target;
    std::set<std::string> cameras, lights, bones;
    std::map<unsigned, ExchangeMaterial*> materials; // by assimp's index; null: no material

    ExchangeMaterial* material(unsigned index)
    {
        // Each index is converted once, so meshes that share an assimp material share one exchange
        // material. A null result is remembered too, which is why this asks find and not whether
        // the stored pointer is set.
        const auto found = materials.find(index);
        if (found != materials.end())
            return found->second;
        ExchangeMaterial* made = nullptr;
        // An index past the material list gives null, and the mesh's polygons then carry no
        // material.
        const aiMaterial* from = index < source.mNumMaterials && source.mMaterials ? source.mMaterials[index] : nullptr;
        aiString name;
        if (from && from->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) {
            // the material assimp makes for meshes that have none
            if (std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) != 0)
                made = convertMaterial(*from, name.C_Str());
        } else if (from) {
            // A material without a name is still a real one and is kept under an empty name; only
            // assimp's own default is dropped.
            made = convertMaterial(*from, "");
        }
        materials[index] = made;
        return made;
    }

    ExchangeMaterial* convertMaterial(const aiMaterial& from, const std::string& name)
    {
        ExchangeMaterial* made = target.addMaterial(name, kindOf(from));
        // The AI_MATKEY macros expand to three arguments, key, type and index, which is why this
        // takes three for what reads as one. A colour the file lacks leaves the value addMaterial
        // gave.
        auto colour = [&](const char* key, unsigned type, unsigned index, ExchangeVector3& into) {
            aiColor3D c;
            if (from.Get(key, type, index, c) == aiReturn_SUCCESS)
                into = {double(c.r), double(c.g), double(c.b)};
        };
        colour(AI_MATKEY_COLOR_DIFFUSE, made->diffuse);
        colour(AI_MATKEY_COLOR_AMBIENT, made->ambient);
        colour(AI_MATKEY_COLOR_SPECULAR, made->specular);
        colour(AI_MATKEY_COLOR_EMISSIVE, made->emissive);
        float shininess = 0.0f;
        if (from.Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS)
            made->shininess = double(shininess);
        for (const ChannelType& channel : kChannels) {
            const unsigned count = from.GetTextureCount(channel.type);
            ExchangeChannel textures;
            textures.name = channel.name;
            for (unsigned i = 0; i < count; ++i) {
                aiString path;
                // A texture that cannot be fetched is left out without a gap, so positions in the
                // list may differ from assimp's. A channel left with no textures is not added at
                // all.
                if (from.GetTexture(channel.type, i, &path) != aiReturn_SUCCESS)
                    continue;
                textures.textures.push_back(textureName(path.C_Str()));
            }
            if (!textures.textures.empty())
                made->channels.push_back(std::move(textures));
        }
        return made;
    }

    // An embedded image ("*n") goes by the file name it was stored under.
    std::string textureName(const char* path) const
    {
        if (path[0] != '*')
            return path;
        // An embedded image that cannot be found, or has no stored name, yields an empty string,
        // which still takes its place in the channel.
        const aiTexture* texture = source.GetEmbeddedTexture(path);
        return texture ? std::string(texture->mFilename.C_Str()) : std::string();
    }

    void fillNode(const aiNode& node, const aiMatrix4x4& global, ExchangeNode& into)
    {
        into.name = node.mName.C_Str();
        const aiMatrix4x4& m = global;
        // assimp's letters name rows and its digits columns, so the sixteen values go out row by
        // row, with the translation (a4, b4, c4) at positions 3, 7 and 11.
        into.globalMatrix = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4,
                             m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
        // Geometry decides before names do: a node with meshes is a Mesh even if a bone or a light
        // shares its name. Among the names, camera goes before light and light before bone.
        if (node.mNumMeshes > 0 && node.mMeshes) {
            into.kind = ExchangeNodeKind::Mesh;
            joinMeshes({&node}, into);
        } else if (splitIntoChildren(node)) {
            into.kind = ExchangeNodeKind::Mesh;
            // The children are unmoved, so their vertices already lie in this node's space and its
            // global matrix fits them as they are.
            joinMeshes(std::vector<const aiNode*>(node.mChildren, node.mChildren + node.mNumChildren), into);
        } else if (cameras.count(into.name)) {
            into.kind = ExchangeNodeKind::Camera;
        } else if (lights.count(into.name)) {
            into.kind = ExchangeNodeKind::Light;
        } else if (bones.count(into.name)) {
            into.kind = ExchangeNodeKind::Skeleton;
        } else {
            into.kind = ExchangeNodeKind::Group;
        }
    }

    // A node without meshes whose children are childless nodes of its own
    // name, unmoved, holding meshes: how assimp's FBX writer stores one mesh
    // of several materials. They are read as the node's own meshes.
    static bool splitIntoChildren(const aiNode& node)
    {
        // Asked by both build and fillNode, which must get the same answer: if they differed, the
        // children would be read twice or not at all. A single matching child is enough.
        if (node.mNumMeshes > 0 || node.mNumChildren == 0 || !node.mChildren)
            return false;
        for (unsigned c = 0; c < node.mNumChildren; ++c) {
            const aiNode* child = node.mChildren[c];
            if (!child || child->mNumChildren > 0 || child->mNumMeshes == 0 || !child->mMeshes ||
                child->mName != node.mName || !child->mTransformation.IsIdentity())
                return false;
        }
        return true;
    }

    // The meshes of the nodes (assimp's split by material) as one mesh,
    // corners at bit-equal positions on one control point.
    void joinMeshes(const std::vector<const aiNode*>& nodes, ExchangeNode& into)
    {
        // Works in two passes: first the usable parts are gathered to settle which per-corner
        // lists the joined mesh has, then each part's faces are appended. Mesh indices out of
        // range are passed over.
        auto mesh = std::make_unique<ExchangeMesh>();
        std::vector<const aiMesh*> parts;
        for (const aiNode* node : nodes)
            for (unsigned i = 0; i < node->mNumMeshes; ++i)
                if (node->mMeshes[i] < source.mNumMeshes && source.mMeshes && source.mMeshes[node->mMeshes[i]])
                    parts.push_back(source.mMeshes[node->mMeshes[i]]);
        // Normals are kept only if every part has them, since there is no neutral normal to fill
        // in. Texture coordinates are kept if any part has them; the others' corners get (0, 0). A
        // node with no usable part gets neither.
        bool allNormals = !parts.empty();
        bool anyUVs = false;
        for (const aiMesh* part : parts) {
            allNormals = allNormals && part->mNormals;
            anyUVs = anyUVs || part->mTextureCoords[0];
        }
        ExchangeElement<int32_t> materialIndex;
        materialIndex.mapping = ExchangeMapping::ByPolygon;
        materialIndex.reference = ExchangeReference::IndexToDirect;
        ExchangeElement<ExchangeVector2> uvs;
        ExchangeElement<ExchangeVector3> normals;

        // Comparing bits rather than floats keeps 0.0 and -0.0 apart and lets a NaN equal itself,
        // which the map needs to find it again. Each coordinate is copied as four bytes, so this
        // counts on assimp built with single precision.
        struct Key {
            uint32_t bits[3];
            bool operator==(const Key& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
        };
        struct KeyHash {
            size_t operator()(const Key& k) const
            {
                return (size_t(k.bits[0]) * 73856093u) ^ (size_t(k.bits[1]) * 19349663u) ^
                       (size_t(k.bits[2]) * 83492791u);
            }
        };
        std::unordered_map<Key, int32_t, KeyHash> pointOf;
        std::vector<int32_t> corners;
        for (const aiMesh* part : parts) {
            // The slot is the material's position in this node's list, -1 for none. Parts using
            // materials A, B, A get slots 0, 1, 0, and the list holds A and B.
            int32_t slot = -1;
            if (ExchangeMaterial* used = material(part->mMaterialIndex)) {
                for (size_t s = 0; s < into.materials.size() && slot < 0; ++s)
                    if (into.materials[s] == used)
                        slot = int32_t(s);
                if (slot < 0) {
                    slot = int32_t(into.materials.size());
                    into.materials.push_back(used);
                }
            }
            // This comes after the slot is settled, so a part without geometry still enters its
            // material in the node's list.
            if (!part->mVertices || !part->mFaces)
                continue;
            for (unsigned f = 0; f < part->mNumFaces; ++f) {
                const aiFace& face = part->mFaces[f];
                corners.clear();
                // A face without an index array goes on as a polygon of no corners and still gets
                // its material entry below.
                for (unsigned c = 0; face.mIndices && c < face.mNumIndices; ++c) {
                    const unsigned v = face.mIndices[c];
                    // A vertex index out of range becomes corner -1. The zero normal and
                    // coordinates keep those lists at one entry per corner, so later corners still
                    // find their own values.
                    if (v >= part->mNumVertices) {
                        corners.push_back(-1);
                        if (allNormals)
                            normals.direct.push_back({0.0, 0.0, 0.0});
                        if (anyUVs)
                            uvs.direct.push_back({0.0, 0.0});
                        continue;
                    }
                    const aiVector3D& p = part->mVertices[v];
                    Key key;
                    std::memcpy(&key.bits[0], &p.x, 4);
                    std::memcpy(&key.bits[1], &p.y, 4);
                    std::memcpy(&key.bits[2], &p.z, 4);
                    // The size before the insertion is the index a new point will have. Positions
                    // P, Q, P give corners 0, 1, 0 and two control points: the third emplace finds
                    // P's entry and nothing is pushed.
                    const auto inserted = pointOf.emplace(key, int32_t(mesh->controlPoints.size()));
                    if (inserted.second)
                        mesh->controlPoints.push_back({double(p.x), double(p.y), double(p.z)});
                    corners.push_back(inserted.first->second);
                    if (allNormals) {
                        const aiVector3D& n = part->mNormals[v];
                        normals.direct.push_back({double(n.x), double(n.y), double(n.z)});
                    }
                    if (anyUVs) {
                        const aiVector3D t = part->mTextureCoords[0] ? part->mTextureCoords[0][v] : aiVector3D();
                        uvs.direct.push_back({double(t.x), double(t.y)});
                    }
                }
                // One polygon and one slot are added per face, in the same order; the by-polygon
                // mapping relies on that.
                mesh->addPolygon(corners);
                materialIndex.index.push_back(slot);
            }
        }
        // The direct list just counts up, so with two materials it is {0, 1} and an index entry
        // leads to the slot of the same number.
        materialIndex.direct.resize(into.materials.size());
        for (size_t s = 0; s < materialIndex.direct.size(); ++s)
            materialIndex.direct[s] = int32_t(s);
        mesh->materials = std::move(materialIndex);
        if (anyUVs)
            mesh->uvSets.push_back(std::move(uvs));
        if (allNormals)
            mesh->normals = std::move(normals);
        into.mesh = std::move(mesh);
    }
};

// The up axis the file states (see ExchangeScene): COLLADA's <up_axis> in
// the document's asset, FBX's global "UpAxis" and "UpAxisSign", which
// assimp hands over as metadata (with its defaults when the file has none).
void readUpAxis(const unsigned char* data, size_t size, const char* format, const aiScene& read, ExchangeScene& scene)
{
    // An axis of -1 means the file states none; it stays so on each early return below.
    scene.upAxis = -1;
    scene.upAxisSign = 1;
    if (std::strcmp(format, "dae") == 0) {
        static const char tag[] = "<up_axis>";
        const size_t length = sizeof tag - 1;
        for (size_t i = 0; i + length <= size; ++i) {
            // Whichever comes first, the end of the asset or the tag, settles the search, so an
            // <up_axis> after the asset is not taken for the document's.
            if (size - i >= 8 && std::memcmp(data + i, "</asset>", 8) == 0)
                return;
            if (std::memcmp(data + i, tag, length) != 0)
                continue;
            size_t k = i + length;
            while (k < size && (data[k] == ' ' || data[k] == '\t' || data[k] == '\n' || data[k] == '\r'))
                ++k;
            // The letter and "_UP" take four bytes, which must lie inside the file. "Z_UP" after
            // any white space gives 2; a letter other than X, Y or Z leaves -1.
            if (k + 4 <= size && std::memcmp(data + k + 1, "_UP", 3) == 0) {
                const char axis = char(data[k]);
                scene.upAxis = axis == 'X' ? 0 : axis == 'Y' ? 1 : axis == 'Z' ? 2 : -1;
            }
            return;
        }
        return;
    }
    int32_t axis = -1;
    int32_t sign = 1;
    // The file's bytes are searched first because the metadata alone cannot tell a stated axis
    // from assimp's default. Values outside 0 to 2 count as not stated.
    if (!contains(data, size, "UpAxis") || !read.mMetaData || !read.mMetaData->Get("UpAxis", axis) || axis < 0 ||
        axis > 2)
        return;
    scene.upAxis = axis;
    if (read.mMetaData->Get("UpAxisSign", sign) && sign < 0)
        scene.upAxisSign = -1;
}

} // namespace

std::string exchangeReaderReason(const char* importerError)
{
    if (!importerError || !*importerError)
        return "The file could not be read";
    const std::string text = importerError;
    // assimp catches exceptions itself and keeps only their text, so running out of memory is
    // recognised by comparing with what the standard exceptions say. Other texts pass through
    // unchanged.
    if (text == std::bad_alloc().what() || text == std::bad_array_new_length().what())
        return kNeedsMoreMemory;
    return text;
}

bool readExchangeScene(const unsigned char* data, size_t size, ExchangeScene& scene, std::string& reason)
{
    const char* format = data ? formatOf(data, size) : nullptr;
    if (!format) {
        reason = kNotExchangeFile;
        return false;
    }
    // This must come before assimp sees a byte, as its importers act on the counts and offsets in
    // the file. The check sets the reason itself.
    if (!checkExchangeFile(data, size, format, reason))
        return false;
    try {
        Assimp::Importer importer;
        // Otherwise assimp puts extra helper nodes into the tree for FBX pivots; with this off
        // they are folded into the node's own transformation.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
        // Keeps assimp from turning a COLLADA scene to its own up axis. The coordinates stay as
        // written, and readUpAxis reports the axis that goes with them.
        importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
        // No post-processing flags: polygons are not triangulated and vertices are not merged. The
        // importer owns the scene it returns, so everything needed must be copied out before this
        // block ends.
        const aiScene* read = importer.ReadFileFromMemory(data, size, 0, format);
        if (!read || !read->mRootNode) {
            reason = exchangeReaderReason(importer.GetErrorString());
            return false;
        }
        if (!SceneBuilder(*read, scene).build(*read->mRootNode, reason)) {
            // The walk may stop halfway, so the nodes and materials added so far are dropped.
            scene = ExchangeScene();
            return false;
        }
        readUpAxis(data, size, format, *read, scene);
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand before the general one
        // to give this reason.
        reason = kNeedsMoreMemory;
        return false;
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
}
