/*
 * Keeps the material list apart from the default material, which faces fall back to when their own
 * is removed. Adding can give a numbered name found by scanning the list; replacing the default
 * makes the two materials change places.
 */
#include <cstdio>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"

namespace {

constexpr int lastMaterialNumber = 999;

bool nameTaken(const Array<Material*>& materials, const String& name)
{
    for (int32_t i = 0; i < materials.count; ++i)
        if (materials[i] && materials[i]->name == name)
            return true;
    return false;
}

} // namespace

void SceneObjectManager::appendMaterials(const Array<Material*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        materials.append(list[i]);
}

void SceneObjectManager::addMaterial(Material* material, bool assignName)
{
    // Listed before the name search, so its current name counts as taken too: a lone material
    // called Material1 becomes Material2.
    materials.append(material);
    if (!assignName)
        return;
    char text[32];
    for (int n = 1; n <= lastMaterialNumber; ++n) {
        std::snprintf(text, sizeof text, "Material%i", n);
        if (!nameTaken(materials, String(text)))
            break;
    }
    material->name = text;
}

void SceneObjectManager::removeMaterial(Material* material)
{
    if (material == defaultMaterial)
        return;
    materials.removeValue(material);
    for (int32_t s = 0; s < allShapes.count; ++s) {
        Shape* shape = allShapes[s];
        for (int32_t i = 0; i < shape->faces.count; ++i)
            if (shape->faces[i]->material == material)
                shape->faces[i]->material = defaultMaterial;
        // Runs once the faces of this shape have their final material, also on shapes that never
        // used the removed one.
        shape->propagateTexCoords();
    }
    material->setTexture(String());
    material->texturePath = "";
    material->textureId = 0;
}

void SceneObjectManager::setDefaultMaterial(Material* material)
{
    Material* old = defaultMaterial;
    defaultMaterial = material;
    if (materials.indexOf(old) < 0)
        materials.append(old);
    // appendMaterials can list a material twice, so removal repeats until none is left. Setting
    // the current default again also ends with it unlisted.
    while (materials.indexOf(material) >= 0)
        materials.removeValue(material);
}
