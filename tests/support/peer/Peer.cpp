// A reader that is not Zarn's: loads a model file with assimp (no
// post-processing) and prints what the round-trip and peer tests compare.
//
//     mesh <material index>                (before each mesh's faces)
//     meshes <number of meshes in the node tree>
//     sizes <corners>:<faces> ...        (ascending by corner count)
//     face <x> <y> <z> ...                 (each face's corner positions,
//                                           through the node transforms)
//     uv <u> <v> ...                       (after a face whose mesh has
//                                           texture coordinates: its corners')
//     material <name>                      (each material of the scene)
//     up <axis> <sign>                     (the up axis a file states in
//                                           metadata: FBX's global settings)
//
// Exit status 0 when the file loaded, 1 with assimp's reason on standard
// error otherwise.
#include <cstdio>
#include <map>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

// assimp keeps a few allocations until exit; they are not the files' fault.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

void printNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parent, int& meshes,
               std::map<unsigned, unsigned>& sizes)
{
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        ++meshes;
        std::printf("mesh %u\n", mesh.mMaterialIndex);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            ++sizes[face.mNumIndices];
            std::printf("face");
            for (unsigned c = 0; c < face.mNumIndices; ++c) {
                const aiVector3D p = transform * mesh.mVertices[face.mIndices[c]];
                std::printf(" %.9g %.9g %.9g", double(p.x), double(p.y), double(p.z));
            }
            std::printf("\n");
            if (mesh.HasTextureCoords(0)) {
                std::printf("uv");
                for (unsigned c = 0; c < face.mNumIndices; ++c) {
                    const aiVector3D& t = mesh.mTextureCoords[0][face.mIndices[c]];
                    std::printf(" %.9g %.9g", double(t.x), double(t.y));
                }
                std::printf("\n");
            }
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        printNode(scene, *node.mChildren[c], transform, meshes, sizes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
        return 2;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], 0);
    if (!scene || !scene->mRootNode) {
        std::fprintf(stderr, "%s\n", importer.GetErrorString());
        return 1;
    }
    int meshes = 0;
    std::map<unsigned, unsigned> sizes;
    printNode(*scene, *scene->mRootNode, aiMatrix4x4(), meshes, sizes);
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString name;
        if (scene->mMaterials[m]->Get(AI_MATKEY_NAME, name) != AI_SUCCESS)
            name = aiString();
        std::printf("material %s\n", name.C_Str());
    }
    int32_t axis = 0, sign = 1;
    if (scene->mMetaData && scene->mMetaData->Get("UpAxis", axis)) {
        if (!scene->mMetaData->Get("UpAxisSign", sign))
            sign = 1;
        std::printf("up %d %d\n", int(axis), int(sign));
    }
    std::printf("meshes %d\nsizes", meshes);
    for (const auto& entry : sizes)
        std::printf(" %u:%u", entry.first, entry.second);
    std::printf("\n");
    return 0;
}
