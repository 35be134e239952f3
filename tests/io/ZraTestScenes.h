#pragma once

// The fixture of the ASCII scene tests: saving to text, and the small scene
// of the golden file.

#include <string>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/ZraSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/io/ZrbSceneFixture.h"
#include "tests/support/ScratchFolder.h"

namespace zarn::test {

class ZraSceneTest : public ZrbSceneTest
{
protected:
    std::string saveText(bool selectedOnly = false, const std::string& name = "s.zra")
    {
        EXPECT_TRUE(writeZraScene(String(path(name).c_str()), *scene, selectedOnly));
        return readWholeFile(path(name));
    }
    // A one-quad proxy of source linked to its face 2, at UVs in 1/64 steps.
    TextureProxy* addProxy(Shape* source)
    {
        TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        proxy->sourceShape = source;
        proxy->addVertex(0.984375f, 0.015625f, 0.0f);
        proxy->addVertex(0.984375f, 0.75f, 0.0f);
        proxy->addVertex(0.125f, 0.75f, 0.0f);
        proxy->addVertex(0.125f, 0.015625f, 0.0f);
        proxy->addFace(listOf<int>({0, 1, 2, 3}));
        proxy->addFaceLink(proxy->faces[0], source->faces[2]);
        scene->objectManager->addShape(proxy);
        return proxy;
    }
    // A cube with two materials and the default, a crease, a seam, mirror
    // partners, a proxy and a displacement at level 1; a holed quad; a light;
    // an instance; a group of each kind and one of no kind.
    Shape* buildSmallScene()
    {
        Material* a = addMaterial("Red");
        a->shininess = 20.0f;
        Material* b = addMaterial("Blue");
        b->diffuse[3] = 0.5f;
        Shape* cube = addCube();
        cube->name = "Box";
        cube->faces[0]->material = a;
        cube->faces[1]->material = b;
        cube->faces[2]->material = a;
        cube->edges[0]->flags |= ElementFlags::Crease;
        cube->edges[2]->flags |= ElementFlags::Seam;
        cube->vertices[0]->mirror = cube->vertices[1];
        cube->vertices[1]->mirror = cube->vertices[0];
        cube->faces[2]->mirror = cube->faces[3];
        cube->faces[3]->mirror = cube->faces[2];
        Shape* holed = shapetest::makeQuadWithHole().release();
        holed->name = "Holed";
        scene->objectManager->addShape(holed);
        TextureProxy* proxy = addProxy(cube);
        proxy->writeTexCoords();
        cube->setSubdivisionLevel(1);
        cube->subdivision.levels[1]->mesh->vertices[9]->setDisplacement(Point3D(0.0f, 0.25f, -0.125f));
        ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
        instance->name = "Copy";
        instance->scaleMatrix[0] = -1.0f;
        scene->objectManager->addShape(instance);
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        Light* light = new (ObjectPool<Light>::allocate()) Light(LightType::Spot, Point3D(0, 3, 0), colour);
        light->name = "Lamp";
        scene->objectManager->addShape(light);
        auto group = [&](int32_t kind, std::initializer_list<Geometry*> members, Shape* owner) {
            scene->objectManager->addSelectionGroup(new SelectionGroup(
                kind, listOf<Geometry*>(members), owner ? listOf<Shape*>({owner}) : Array<Shape*>()));
        };
        group(SelectionGroup::VertexGroup, {cube->vertices[6], holed->vertices[1]}, cube);
        group(SelectionGroup::EdgeGroup, {cube->edges[1]}, cube);
        group(SelectionGroup::FaceGroup, {holed->faces[0]}, holed);
        group(SelectionGroup::ObjectGroup, {holed, light}, nullptr);
        group(SelectionGroup::Unset, {}, nullptr);
        return cube;
    }
};

} // namespace zarn::test
