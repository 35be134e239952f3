// The exchange layer's writer, backed by assimp's FBX and COLLADA exporters.
//
// assimp 5.2.5 writes binary FBX files that leave out the records ending
// nested lists, so that no reader (its own included) takes them; "fbx" is
// therefore written as ASCII FBX, which every FBX reader accepts.
// assimp's FBX writer gives each of a node's meshes a child node named after
// the mesh; the meshes carry their node's name so the reader can join them.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include "platform/SceneExchange.h"

namespace {

// Narrows the exchange layer's doubles to the floats assimp stores. An exchange colour has no
// alpha, so opacity travels as a material property of its own.
aiColor3D colour(const ExchangeVector3& c) { return aiColor3D(float(c[0]), float(c[1]), float(c[2])); }

// Turns one exchange material into an assimp material that the caller owns. A null from gives a
// material with nothing but assimp's default name, which stands in wherever a polygon has no
// usable material.
aiMaterial* makeMaterial(const ExchangeMaterial* from)
{
    auto* made = new aiMaterial();
    if (!from) {
        const aiString name(AI_DEFAULT_MATERIAL_NAME);
        made->AddProperty(&name, AI_MATKEY_NAME);
        return made;
    }
    const aiString name(from->name);
    made->AddProperty(&name, AI_MATKEY_NAME);
    // Lambert becomes Gouraud and any other kind becomes Phong. The value is kept in an int
    // because assimp stores the shading model as an integer property, and AddProperty copies the
    // bytes it is pointed at.
    int model = from->kind == ExchangeMaterialKind::Lambert ? aiShadingMode_Gouraud : aiShadingMode_Phong;
    made->AddProperty(&model, 1, AI_MATKEY_SHADING_MODEL);
    const aiColor3D diffuse = colour(from->diffuse), ambient = colour(from->ambient), specular = colour(from->specular),
                    emissive = colour(from->emissive);
    made->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    made->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    made->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    made->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    float shininess = float(from->shininess);
    made->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    float opacity = float(from->opacity);
    made->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    // Textures of the DiffuseColor channel become diffuse texture slots 0, 1, 2 and so on, in list
    // order. Textures of other channels are not carried over.
    if (const ExchangeChannel* channel = from->channel("DiffuseColor"))
        for (size_t t = 0; t < channel->textures.size(); ++t) {
            const aiString path(channel->textures[t]);
            made->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(unsigned(t)));
        }
    return made;
}

// Builds the assimp scene in one pass. Materials come first, so that node() can turn a polygon's
// material into a slot; meshes and perhaps a default material pile up while the nodes are made;
// the finished lists are then copied into the scene. The vectors hold plain pointers whose
// ownership passes to that scene, so build() is meant to run once per writer.
class SceneWriter
{
public:
    explicit SceneWriter(const ExchangeScene& source) : source(source) {}

    // The assimp scene of source; its parts are freed with it.
    std::unique_ptr<aiScene> build()
    {
        auto made = std::make_unique<aiScene>();
        made->mRootNode = new aiNode("RootNode");
        for (size_t m = 0; m < source.materials.size(); ++m) {
            // The slot is the material's position in materials, taken just before the push. Meshes
            // refer to materials by this number, so the order must not change afterwards.
            materialSlot[source.materials[m].get()] = unsigned(materials.size());
            materials.push_back(makeMaterial(source.materials[m].get()));
        }
        // Only mesh nodes directly below the root are taken. The children are gathered before the
        // arrays are allocated, because their number is known only after filtering.
        std::vector<aiNode*> children;
        for (const auto& child : source.root.children)
            if (child && child->kind == ExchangeNodeKind::Mesh && child->mesh)
                children.push_back(node(*child));
        if (!children.empty()) {
            made->mRootNode->mNumChildren = unsigned(children.size());
            made->mRootNode->mChildren = new aiNode*[children.size()];
            for (size_t c = 0; c < children.size(); ++c) {
                // assimp nodes link both ways, so the parent has to be set by hand along with the
                // child array.
                children[c]->mParent = made->mRootNode;
                made->mRootNode->mChildren[c] = children[c];
            }
        }
        // Materials are counted only now because slotOf() may have appended the default one while
        // the nodes were built. The list is still empty here when the source has no materials and
        // no polygon asked for one; a default is then added so that the scene has at least one
        // material.
        if (materials.empty())
            materials.push_back(makeMaterial(nullptr));
        made->mNumMaterials = unsigned(materials.size());
        made->mMaterials = new aiMaterial*[materials.size()];
        for (size_t m = 0; m < materials.size(); ++m)
            made->mMaterials[m] = materials[m];
        if (!meshes.empty()) {
            made->mNumMeshes = unsigned(meshes.size());
            made->mMeshes = new aiMesh*[meshes.size()];
            for (size_t m = 0; m < meshes.size(); ++m)
                made->mMeshes[m] = meshes[m];
        }
        return made;
    }

private:
    const ExchangeScene& source;
    // Finds a material's slot in the assimp scene by its address, since nodes refer to materials
    // by pointer.
    std::map<const ExchangeMaterial*, unsigned> materialSlot;
    std::vector<aiMaterial*> materials;
    std::vector<aiMesh*> meshes;
    // Slot of the shared default material, or -1 until a polygon first needs it.
    int defaultSlot = -1;

    // Maps an index into the node's own material list to a slot in the scene's list. A negative or
    // too large index, or a pointer the scene doesn't list, gets the default material, which is
    // made once and shared by all nodes. With two scene materials, the first such polygon creates
    // slot 2 and later ones reuse it.
    unsigned slotOf(const ExchangeNode& from, int32_t index)
    {
        if (index >= 0 && size_t(index) < from.materials.size()) {
            const auto found = materialSlot.find(from.materials[size_t(index)]);
            if (found != materialSlot.end())
                return found->second;
        }
        if (defaultSlot < 0) {
            defaultSlot = int(materials.size());
            materials.push_back(makeMaterial(nullptr));
        }
        return unsigned(defaultSlot);
    }

    // One node; each run of polygons of one material is one of its meshes,
    // every corner a vertex of its own.
    aiNode* node(const ExchangeNode& from)
    {
        auto* made = new aiNode(from.name);
        // Both sides are taken row by row, so g[3], g[7] and g[11] land in assimp's translation
        // column. The global matrix can serve as the local one because the node hangs directly
        // below the root.
        const std::array<double, 16>& g = from.globalMatrix;
        made->mTransformation =
            aiMatrix4x4(float(g[0]), float(g[1]), float(g[2]), float(g[3]), float(g[4]), float(g[5]), float(g[6]),
                        float(g[7]), float(g[8]), float(g[9]), float(g[10]), float(g[11]), float(g[12]), float(g[13]),
                        float(g[14]), float(g[15]));
        const ExchangeMesh& mesh = *from.mesh;
        // Only the first UV set is written, and normals only when they are stored by corner; with
        // another mapping the meshes carry no normals.
        const ExchangeElement<ExchangeVector2>* uvs = mesh.uvSets.empty() ? nullptr : &mesh.uvSets[0];
        const ExchangeElement<ExchangeVector3>* normals =
            mesh.normals && mesh.normals->mapping == ExchangeMapping::ByCorner ? &*mesh.normals : nullptr;

        std::vector<unsigned> nodeMeshes;
        int32_t p = 0;
        // Splits the polygons into runs without reordering them. Slots 0, 0, 1, 0 give three
        // meshes covering polygons 0 to 1, 2 and 3. Slots are compared rather than raw indices, so
        // neighbouring polygons with different invalid indices still share one run.
        while (p < mesh.polygonCount()) {
            const unsigned slot = slotOf(from, polygonMaterial(mesh, p));
            int32_t end = p + 1;
            while (end < mesh.polygonCount() && slotOf(from, polygonMaterial(mesh, end)) == slot)
                ++end;
            // The size before the push is the index the new mesh is about to get in the scene's
            // list.
            nodeMeshes.push_back(unsigned(meshes.size()));
            meshes.push_back(run(mesh, p, end, slot, uvs, normals));
            // the FBX writer makes a node of this name for each mesh of a
            // node that has several; the reader takes them back as one
            meshes.back()->mName = aiString(from.name);
            p = end;
        }
        if (!nodeMeshes.empty()) {
            made->mNumMeshes = unsigned(nodeMeshes.size());
            made->mMeshes = new unsigned[nodeMeshes.size()];
            std::memcpy(made->mMeshes, nodeMeshes.data(), nodeMeshes.size() * sizeof(unsigned));
        }
        return made;
    }

    // Gives the polygon's index into its node's material list, or -1 when there is none, which
    // slotOf() turns into the default. AllSame reads entry 0 for every polygon. Direct elements
    // hold the material index in their values; otherwise it is taken from the index list itself,
    // without a further lookup.
    static int32_t polygonMaterial(const ExchangeMesh& mesh, int32_t polygon)
    {
        if (!mesh.materials)
            return -1;
        const ExchangeElement<int32_t>& element = *mesh.materials;
        const size_t entry = element.mapping == ExchangeMapping::AllSame ? 0 : size_t(polygon);
        if (element.reference == ExchangeReference::Direct)
            return entry < element.direct.size() ? element.direct[entry] : -1;
        return entry < element.index.size() ? element.index[entry] : -1;
    }

    // Makes the mesh for polygons first to end - 1, giving each corner its own vertex so that
    // normals and UVs that differ between corners need no splitting. The caller owns the result.
    static aiMesh* run(const ExchangeMesh& mesh, int32_t first, int32_t end, unsigned slot,
                       const ExchangeElement<ExchangeVector2>* uvs, const ExchangeElement<ExchangeVector3>* normals)
    {
        auto* made = new aiMesh();
        made->mMaterialIndex = slot;
        const size_t begin = size_t(mesh.polygonStarts[size_t(first)]);
        // The run stops where the polygon after it starts, or at the last corner if there is none.
        // With starts 0, 3, 7 and 10 corners, polygons 1 and 2 give begin 3 and stop 10, so 7
        // vertices.
        const size_t stop = size_t(end) < mesh.polygonStarts.size() ? size_t(mesh.polygonStarts[size_t(end)])
                                                                    : mesh.polygonVertices.size();
        const size_t corners = stop - begin;
        made->mNumVertices = unsigned(corners);
        made->mVertices = new aiVector3D[corners];
        if (normals)
            made->mNormals = new aiVector3D[corners];
        if (uvs) {
            made->mTextureCoords[0] = new aiVector3D[corners];
            made->mNumUVComponents[0] = 2;
        }
        for (size_t c = 0; c < corners; ++c) {
            const int32_t point = mesh.polygonVertices[begin + c];
            // A corner whose point index is out of range keeps the zero position that aiVector3D
            // starts with. Skipping the corner instead would shift the vertices after it away from
            // their faces.
            if (point >= 0 && size_t(point) < mesh.controlPoints.size()) {
                const ExchangeVector3& position = mesh.controlPoints[size_t(point)];
                made->mVertices[c] = aiVector3D(float(position[0]), float(position[1]), float(position[2]));
            }
            // Elements are looked up by the corner's position in the whole mesh, hence begin + c,
            // while the new arrays count from 0 within the run. A missing value leaves the vector
            // zero.
            if (normals)
                if (const ExchangeVector3* n = normals->value(begin + c))
                    made->mNormals[c] = aiVector3D(float((*n)[0]), float((*n)[1]), float((*n)[2]));
            if (uvs)
                if (const ExchangeVector2* t = uvs->value(begin + c))
                    made->mTextureCoords[0][c] = aiVector3D(float((*t)[0]), float((*t)[1]), 0.0f);
        }
        made->mNumFaces = unsigned(end - first);
        made->mFaces = new aiFace[made->mNumFaces];
        unsigned types = 0;
        // Vertices were laid out in corner order, so faces simply take the next numbers: sizes 4
        // and 3 give 0 to 3 and 4 to 6. This relies on the polygon sizes adding up to the run's
        // corners.
        size_t at = 0;
        for (int32_t p = first; p < end; ++p) {
            aiFace& face = made->mFaces[p - first];
            const int32_t size = mesh.polygonSize(p);
            face.mNumIndices = unsigned(size);
            face.mIndices = new unsigned[size_t(size)];
            for (int32_t j = 0; j < size; ++j)
                face.mIndices[j] = unsigned(at++);
            // assimp wants the union of the face kinds in a mesh, so a run mixing triangles and
            // quads carries both the triangle and the polygon bit.
            types |= size == 1   ? aiPrimitiveType_POINT
                     : size == 2 ? aiPrimitiveType_LINE
                     : size == 3 ? aiPrimitiveType_TRIANGLE
                                 : aiPrimitiveType_POLYGON;
        }
        made->mPrimitiveTypes = types;
        return made;
    }
};

// The up axis: FBX reads it from the global settings, which the exporter
// takes from the scene's metadata; COLLADA's exporter declares Z_UP (or
// X_UP) when the root node holds the turn that a reader applies to such a
// file to bring it to Y up, and writes no root node then.
void declareUpAxis(const ExchangeScene& source, bool fbx, aiScene& made)
{
    // An axis outside 0 to 2 falls back to 1, which is Y; 0 is X and 2 is Z.
    const int32_t axis = source.upAxis >= 0 && source.upAxis <= 2 ? source.upAxis : 1;
    const int32_t sign = source.upAxisSign < 0 ? -1 : 1;
    if (fbx) {
        // the front and side axes of the usual right-handed frames
        const int32_t front = axis == 2 ? 1 : 2;
        // For a positive up axis, side cross up gives front in each case: X × Y = Z, X × Z = -Y,
        // and -Y × X = Z.
        const int32_t frontSign = axis == 2 ? -1 : 1;
        const int32_t side = axis == 0 ? 1 : 0;
        const int32_t sideSign = axis == 0 ? -1 : 1;
        // The count must cover the indices set below, as Set refuses an index beyond it. The
        // values are int32_t because Set records the type of its argument along with the value.
        made.mMetaData = aiMetadata::Alloc(8);
        made.mMetaData->Set(0, "UpAxis", axis);
        made.mMetaData->Set(1, "UpAxisSign", sign);
        made.mMetaData->Set(2, "FrontAxis", front);
        made.mMetaData->Set(3, "FrontAxisSign", frontSign);
        made.mMetaData->Set(4, "CoordAxis", side);
        made.mMetaData->Set(5, "CoordAxisSign", sideSign);
        made.mMetaData->Set(6, "OriginalUpAxis", axis);
        made.mMetaData->Set(7, "OriginalUpAxisSign", sign);
    } else if (axis == 2) {
        // Takes (x, y, z) to (x, z, -y), so the Z axis (0, 0, 1) becomes (0, 1, 0).
        made.mRootNode->mTransformation = aiMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    } else if (axis == 0) {
        // Takes (x, y, z) to (-y, x, z), so the X axis (1, 0, 0) becomes (0, 1, 0). For Y up the
        // root keeps its identity matrix.
        made.mRootNode->mTransformation = aiMatrix4x4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
}

// assimp's ASCII FBX writer gives every number six decimals, which moves
// small models and loses tiny values. The arrays of positions, normals and
// texture coordinates of each geometry (one per mesh, in order) are written
// again with the shortest form that reads back as the same float, each only
// when its text is exactly what the exporter made of the values expected.
class FbxNumbers
{
public:
    FbxNumbers(const aiScene& scene, std::string& text) : scene(scene), text(text) {}

    // Walks the geometries and the scene's meshes in step, so the scene must be the one the text
    // was exported from. When a geometry or its end isn't found, the rest of the text stays as
    // exported.
    void rewrite()
    {
        size_t at = 0;
        for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
            const size_t geometry = text.find("\tGeometry: ", at);
            if (geometry == std::string::npos)
                return;
            // A closing brace behind a single tab ends the geometry itself; the braces of records
            // nested in it are indented deeper.
            const size_t end = text.find("\n\t}", geometry);
            if (end == std::string::npos)
                return;
            const aiMesh& mesh = *scene.mMeshes[m];
            std::vector<float> values;
            for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                values.insert(values.end(), {mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
            // Kept apart from end because each replacement changes the text's length and moves the
            // geometry's end.
            size_t stop = end;
            replaceArray(geometry, stop, "Vertices: *", values);
            values.clear();
            if (mesh.mNormals)
                forEachCorner(mesh, [&](unsigned v) {
                    values.insert(values.end(), {mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
                });
            if (!values.empty())
                replaceArray(geometry, stop, "Normals: *", values);
            values.clear();
            if (mesh.mTextureCoords[0]) {
                // distinct pairs in the order first used
                std::map<std::pair<float, float>, bool> seen;
                forEachCorner(mesh, [&](unsigned v) {
                    const aiVector3D& t = mesh.mTextureCoords[0][v];
                    // emplace reports true only for a pair not met before, so corners (0,0),
                    // (1,0), (0,0) give the values 0, 0, 1, 0.
                    if (seen.emplace(std::make_pair(t.x, t.y), true).second)
                        values.insert(values.end(), {t.x, t.y});
                });
                replaceArray(geometry, stop, "UV: *", values);
            }
            // The next search starts behind this geometry, at its moved end; otherwise the next
            // mesh would be paired with the same geometry again.
            at = stop;
        }
    }

private:
    const aiScene& scene;
    std::string& text;

    // Visits vertex indices face by face and corner by corner, the order in which normals and UVs
    // are compared with the text. Indices beyond the vertex count are skipped.
    template <class Fn>
    static void forEachCorner(const aiMesh& mesh, Fn fn)
    {
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            for (unsigned c = 0; c < mesh.mFaces[f].mNumIndices; ++c)
                if (mesh.mFaces[f].mIndices[c] < mesh.mNumVertices)
                    fn(mesh.mFaces[f].mIndices[c]);
    }

    // The array after name in [from, stop); stop moves with the text.
    void replaceArray(size_t from, size_t& stop, const char* name, const std::vector<float>& values)
    {
        const size_t head = text.find(name, from);
        // A match at or behind stop belongs to a later object, so this geometry has no such array.
        if (head == std::string::npos || head >= stop)
            return;
        const size_t first = text.find("a: ", head);
        const size_t close = text.find('}', head);
        if (first == std::string::npos || close == std::string::npos || close < first || close >= stop)
            return;
        const size_t begin = first + 3;
        // Trailing white space is left out of the replaced range, so the layout before the closing
        // brace survives.
        size_t last = close;
        while (last > begin &&
               (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\n' || text[last - 1] == '\r'))
            --last;
        std::string written;
        std::string shortest;
        // Large enough for the longest fixed form of a float: a sign, 39 digits, the point and six
        // decimals make 47 characters.
        char buffer[64];
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) {
                written += ',';
                shortest += ',';
            }
            std::to_chars_result r =
                std::to_chars(buffer, buffer + sizeof buffer, double(values[i]), std::chars_format::fixed, 6);
            written.append(buffer, r.ptr);
            // Passing the float itself matters: 0.1f gives "0.1", whereas its value as a double
            // would need many more digits. A value such as 0.0000004f is "0.000000" in the fixed
            // form and "4e-07" here.
            r = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
            shortest.append(buffer, r.ptr);
        }
        // White space is dropped before comparing, so line breaks within the exported array don't
        // count as a difference.
        std::string found = text.substr(begin, last - begin);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }),
                    found.end());
        // On a mismatch the array keeps its exported text. On a match the old and new lists hold
        // equally many numbers, so the count written after the '*' stays right.
        if (found != written)
            return;
        text.replace(begin, last - begin, shortest);
        // Adding before subtracting keeps the unsigned sum from wrapping when the text shrinks:
        // stop 500 with 100 characters replaced by 60 becomes 460.
        stop = stop + shortest.size() - (last - begin);
    }
};

} // namespace

// Builds the assimp scene, declares its up axis, exports it to memory and, for FBX, rewrites the
// numbers. Returns true with the file in bytes, or false with the reason set. Format names are
// matched exactly, in lower case.
bool writeExchangeScene(const ExchangeScene& scene, const std::string& format, std::vector<unsigned char>& bytes,
                        std::string& reason)
{
    const char* exporterId = format == "fbx" ? "fbxa" : format == "dae" ? "collada" : nullptr;
    if (!exporterId) {
        reason = "The format is neither FBX nor COLLADA";
        return false;
    }
    try {
        std::unique_ptr<aiScene> built = SceneWriter(scene).build();
        const bool fbx = format == "fbx";
        // Has to come before the export, since the exporters read the axis from the metadata or
        // the root node.
        declareUpAxis(scene, fbx, *built);
        Assimp::Exporter exporter;
        // The blob belongs to the exporter, so its contents are copied out while the exporter is
        // still alive.
        const aiExportDataBlob* blob = exporter.ExportToBlob(built.get(), exporterId, 0);
        if (!blob) {
            const char* why = exporter.GetErrorString();
            reason = why && *why ? why : "The file could not be written";
            return false;
        }
        if (!fbx) {
            bytes.assign(static_cast<const unsigned char*>(blob->data),
                         static_cast<const unsigned char*>(blob->data) + blob->size);
            return true;
        }
        std::string text(static_cast<const char*>(blob->data), blob->size);
        FbxNumbers(*built, text).rewrite();
        bytes.assign(text.begin(), text.end());
        return true;
    } catch (const std::exception& error) {
        // Standard exceptions, such as running out of memory while building the scene, are
        // reported as an ordinary failure instead of reaching the caller.
        reason = error.what();
        return false;
    }
}
