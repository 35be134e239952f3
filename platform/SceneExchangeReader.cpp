// The exchange layer's reader, backed by assimp's FBX and COLLADA importers.
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <vector>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "platform/SceneExchange.h"

namespace {

const char* const kNotExchangeFile = "The file is neither FBX nor COLLADA";

bool contains(const unsigned char* data, size_t size, const char* word)
{
    const size_t length = std::strlen(word);
    for (size_t i = 0; i + length <= size; ++i)
        if (std::memcmp(data + i, word, length) == 0)
            return true;
    return false;
}

// "fbx" or "dae" from the bytes themselves; null for anything else, so that
// no other of assimp's readers ever sees the file.
const char* formatOf(const unsigned char* data, size_t size)
{
    static const char binaryFbx[] = "Kaydara FBX Binary";
    if (size >= sizeof binaryFbx - 1 && std::memcmp(data, binaryFbx, sizeof binaryFbx - 1) == 0)
        return "fbx";
    const size_t head = size < 4096 ? size : 4096;
    if (contains(data, head, "<COLLADA"))
        return "dae";
    if (contains(data, head, "FBXHeaderExtension") || (size >= 5 && std::memcmp(data, "; FBX", 5) == 0))
        return "fbx";
    return nullptr;
}

// assimp's readers reserve room for the counts a file states before they
// read the values; a damaged count would ask for gigabytes. Counts are
// checked against the bytes that could hold them first.
const char* const kDamagedCounts = "The file is damaged: a count is larger than the file could hold";

// Every number after prefix (COLLADA's count="N", ASCII FBX's *N) is at
// most limit.
bool statedCountsFit(const unsigned char* data, size_t size, const char* prefix, uint64_t limit)
{
    const size_t length = std::strlen(prefix);
    for (size_t i = 0; i + length <= size; ++i) {
        if (std::memcmp(data + i, prefix, length) != 0)
            continue;
        uint64_t value = 0;
        for (size_t k = i + length; k < size && data[k] >= '0' && data[k] <= '9'; ++k) {
            value = value * 10 + uint64_t(data[k] - '0');
            if (value > limit)
                return false;
        }
    }
    return true;
}

template <typename T>
T readLittle(const unsigned char* at)
{
    T value = 0;
    for (size_t k = sizeof(T); k-- > 0;)
        value = T((value << 8) | at[k]);
    return value;
}

// Walks the records of a binary FBX file: every array property must unpack
// into no more than its packed bytes could give. Anything else damaged is
// left to assimp's reader, which refuses it.
bool binaryArraysFit(const unsigned char* data, size_t size)
{
    if (size < 27)
        return true;
    const bool wide = readLittle<uint32_t>(data + 23) >= 7500;
    const size_t header = wide ? 25 : 13;
    size_t pos = 27;
    std::vector<uint64_t> ends{size};
    while (!ends.empty()) {
        if (pos >= ends.back()) {
            pos = size_t(ends.back());
            ends.pop_back();
            continue;
        }
        if (size - pos < header)
            return true;
        const uint64_t end = wide ? readLittle<uint64_t>(data + pos) : readLittle<uint32_t>(data + pos);
        const uint64_t properties = wide ? readLittle<uint64_t>(data + pos + 8) : readLittle<uint32_t>(data + pos + 4);
        const size_t nameLength = data[pos + header - 1];
        if (end == 0) { // the end of a nested list
            pos += header;
            continue;
        }
        if (end <= pos || end > ends.back())
            return true;
        size_t p = pos + header + nameLength;
        for (uint64_t i = 0; i < properties && p < end; ++i) {
            const unsigned char type = data[p++];
            size_t element = 0;
            switch (type) {
            case 'C': p += 1; break;
            case 'Y': p += 2; break;
            case 'I': case 'F': p += 4; break;
            case 'D': case 'L': p += 8; break;
            case 'S': case 'R':
                if (end - p < 4)
                    return true;
                p += 4 + size_t(readLittle<uint32_t>(data + p));
                break;
            case 'b': element = 1; break;
            case 'i': case 'f': element = 4; break;
            case 'l': case 'd': element = 8; break;
            default:
                return true;
            }
            if (element == 0)
                continue;
            if (end - p < 12)
                return true;
            const uint64_t count = readLittle<uint32_t>(data + p);
            const uint32_t encoding = readLittle<uint32_t>(data + p + 4);
            const uint64_t packed = readLittle<uint32_t>(data + p + 8);
            // zlib unpacks at most about 1032 bytes from one
            const uint64_t room = encoding == 0 ? packed : packed * 1032 + 1024;
            if (count * element > room)
                return false;
            p += 12 + size_t(packed);
        }
        if (p < end) {
            ends.push_back(end);
            pos = p;
        } else {
            pos = size_t(end);
        }
    }
    return true;
}

// COLLADA's index lists (<p>, <vcount>, <h>) hold digits and blanks only:
// assimp reads <p> until its end without a bound, and a stray character
// stalls it there while the list grows.
bool indexListsClean(const unsigned char* data, size_t size)
{
    static const char* const tags[] = {"<p>", "<vcount>", "<h>"};
    for (const char* tag : tags) {
        const size_t length = std::strlen(tag);
        for (size_t i = 0; i + length <= size; ++i) {
            if (std::memcmp(data + i, tag, length) != 0)
                continue;
            for (size_t k = i + length; k < size && data[k] != '<'; ++k) {
                const unsigned char c = data[k];
                if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    return false;
            }
        }
    }
    return true;
}

bool countsFit(const unsigned char* data, size_t size, const char* format)
{
    if (std::strcmp(format, "dae") == 0)
        return statedCountsFit(data, size, "count=\"", size) && indexListsClean(data, size);
    if (size >= 18 && std::memcmp(data, "Kaydara FBX Binary", 18) == 0)
        return binaryArraysFit(data, size);
    return statedCountsFit(data, size, "*", size);
}

ExchangeMaterialKind kindOf(const aiMaterial& material)
{
    int mode = 0;
    if (material.Get(AI_MATKEY_SHADING_MODEL, mode) != aiReturn_SUCCESS)
        return ExchangeMaterialKind::Phong;
    switch (mode) {
    case aiShadingMode_Phong:
    case aiShadingMode_Blinn:
        return ExchangeMaterialKind::Phong;
    case aiShadingMode_Gouraud:
    case aiShadingMode_Flat:
        return ExchangeMaterialKind::Lambert;
    default:
        return ExchangeMaterialKind::Other;
    }
}

struct ChannelType {
    const char* name;
    aiTextureType type;
};

// The texture types assimp tells apart, by the channel they stand for.
const ChannelType kChannels[] = {
    {"DiffuseColor", aiTextureType_DIFFUSE},       {"EmissiveColor", aiTextureType_EMISSIVE},
    {"AmbientColor", aiTextureType_AMBIENT},       {"SpecularColor", aiTextureType_SPECULAR},
    {"ShininessExponent", aiTextureType_SHININESS}, {"NormalMap", aiTextureType_NORMALS},
    {"Bump", aiTextureType_HEIGHT},                {"TransparentColor", aiTextureType_OPACITY},
    {"ReflectionColor", aiTextureType_REFLECTION}, {"DisplacementColor", aiTextureType_DISPLACEMENT},
};

class SceneBuilder
{
public:
    SceneBuilder(const aiScene& source, ExchangeScene& target) : source(source), target(target)
    {
        for (unsigned i = 0; i < source.mNumCameras; ++i)
            if (source.mCameras && source.mCameras[i])
                cameras.insert(source.mCameras[i]->mName.C_Str());
        for (unsigned i = 0; i < source.mNumLights; ++i)
            if (source.mLights && source.mLights[i])
                lights.insert(source.mLights[i]->mName.C_Str());
        for (unsigned m = 0; m < source.mNumMeshes; ++m) {
            const aiMesh* mesh = source.mMeshes ? source.mMeshes[m] : nullptr;
            for (unsigned b = 0; mesh && mesh->mBones && b < mesh->mNumBones; ++b)
                if (mesh->mBones[b])
                    bones.insert(mesh->mBones[b]->mName.C_Str());
        }
    }

    // The node's children below target; depth-first, iterative so that a
    // deep tree cannot exhaust the stack.
    void build(const aiNode& rootNode)
    {
        struct Pending {
            const aiNode* node;
            ExchangeNode* into;
            aiMatrix4x4 parent;
        };
        std::vector<Pending> stack;
        stack.push_back({&rootNode, &target.root, aiMatrix4x4()});
        std::set<const aiNode*> visited;
        while (!stack.empty()) {
            const Pending at = stack.back();
            stack.pop_back();
            if (!visited.insert(at.node).second)
                continue;
            const aiMatrix4x4 global = at.parent * at.node->mTransformation;
            if (at.node != &rootNode)
                fillNode(*at.node, global, *at.into);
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
            size_t k = made.size();
            for (unsigned c = at.node->mNumChildren; c-- > 0;)
                if (at.node->mChildren[c])
                    stack.push_back({at.node->mChildren[c], made[--k], global});
        }
    }

private:
    const aiScene& source;
    ExchangeScene& target;
    std::set<std::string> cameras, lights, bones;
    std::map<unsigned, ExchangeMaterial*> materials; // by assimp's index; null: no material

    ExchangeMaterial* material(unsigned index)
    {
        const auto found = materials.find(index);
        if (found != materials.end())
            return found->second;
        ExchangeMaterial* made = nullptr;
        const aiMaterial* from = index < source.mNumMaterials && source.mMaterials ? source.mMaterials[index] : nullptr;
        aiString name;
        if (from && from->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS) {
            // the material assimp makes for meshes that have none
            if (std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) != 0)
                made = convertMaterial(*from, name.C_Str());
        } else if (from) {
            made = convertMaterial(*from, "");
        }
        materials[index] = made;
        return made;
    }

    ExchangeMaterial* convertMaterial(const aiMaterial& from, const std::string& name)
    {
        ExchangeMaterial* made = target.addMaterial(name, kindOf(from));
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
        const aiTexture* texture = source.GetEmbeddedTexture(path);
        return texture ? std::string(texture->mFilename.C_Str()) : std::string();
    }

    void fillNode(const aiNode& node, const aiMatrix4x4& global, ExchangeNode& into)
    {
        into.name = node.mName.C_Str();
        const aiMatrix4x4& m = global;
        into.globalMatrix = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4,
                             m.c1, m.c2, m.c3, m.c4, m.d1, m.d2, m.d3, m.d4};
        if (node.mNumMeshes > 0 && node.mMeshes) {
            into.kind = ExchangeNodeKind::Mesh;
            joinMeshes({&node}, into);
        } else if (splitIntoChildren(node)) {
            into.kind = ExchangeNodeKind::Mesh;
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
        if (node.mNumMeshes > 0 || node.mNumChildren == 0 || !node.mChildren)
            return false;
        for (unsigned c = 0; c < node.mNumChildren; ++c) {
            const aiNode* child = node.mChildren[c];
            if (!child || child->mNumChildren > 0 || child->mNumMeshes == 0 || !child->mMeshes
                || child->mName != node.mName || !child->mTransformation.IsIdentity())
                return false;
        }
        return true;
    }

    // The meshes of the nodes (assimp's split by material) as one mesh,
    // corners at bit-equal positions on one control point.
    void joinMeshes(const std::vector<const aiNode*>& nodes, ExchangeNode& into)
    {
        auto mesh = std::make_unique<ExchangeMesh>();
        std::vector<const aiMesh*> parts;
        for (const aiNode* node : nodes)
            for (unsigned i = 0; i < node->mNumMeshes; ++i)
                if (node->mMeshes[i] < source.mNumMeshes && source.mMeshes && source.mMeshes[node->mMeshes[i]])
                    parts.push_back(source.mMeshes[node->mMeshes[i]]);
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

        struct Key {
            uint32_t bits[3];
            bool operator==(const Key& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
        };
        struct KeyHash {
            size_t operator()(const Key& k) const
            {
                return (size_t(k.bits[0]) * 73856093u) ^ (size_t(k.bits[1]) * 19349663u) ^ (size_t(k.bits[2]) * 83492791u);
            }
        };
        std::unordered_map<Key, int32_t, KeyHash> pointOf;
        std::vector<int32_t> corners;
        for (const aiMesh* part : parts) {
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
            if (!part->mVertices || !part->mFaces)
                continue;
            for (unsigned f = 0; f < part->mNumFaces; ++f) {
                const aiFace& face = part->mFaces[f];
                corners.clear();
                for (unsigned c = 0; face.mIndices && c < face.mNumIndices; ++c) {
                    const unsigned v = face.mIndices[c];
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
                mesh->addPolygon(corners);
                materialIndex.index.push_back(slot);
            }
        }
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

} // namespace

bool readExchangeScene(const unsigned char* data, size_t size, ExchangeScene& scene, std::string& reason)
{
    const char* format = data ? formatOf(data, size) : nullptr;
    if (!format) {
        reason = kNotExchangeFile;
        return false;
    }
    if (!countsFit(data, size, format)) {
        reason = kDamagedCounts;
        return false;
    }
    try {
        Assimp::Importer importer;
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
        importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
        const aiScene* read = importer.ReadFileFromMemory(data, size, 0, format);
        if (!read || !read->mRootNode) {
            const char* why = importer.GetErrorString();
            reason = why && *why ? why : "The file could not be read";
            return false;
        }
        SceneBuilder(*read, scene).build(*read->mRootNode);
        return true;
    } catch (const std::bad_alloc&) {
        reason = "The file needs more memory than the reader may take";
        return false;
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
}
