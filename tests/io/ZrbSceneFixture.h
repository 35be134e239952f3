/*
 * Gives scene file tests a scene to fill, write and read back, and takes it apart so that each
 * material is deleted once. addMaterial enters a material both in the scene's list and in
 * madeMaterials, and TearDown joins the two lists before deleting. buildFixture adds the cube
 * first, because the instance, the proxy and a group refer to it or its parts. The base SetUp has
 * to run before this one touches the scene, and the base TearDown runs between collecting the
 * materials and deleting them.
 */
#pragma once

// A started scene with the scene formats installed and no materials; the
// groups and the materials made or taken in are deleted afterwards.

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/FileFormats.h"
#include "io/ZrbSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/support/scene/SceneFileFixture.h"

namespace zarn::test {

// Naming T at the call converts the items, so listOf<Geometry*>({cube->edges[1]}) gives the list
// of Geometry pointers that a SelectionGroup takes.
template <class T>
Array<T> listOf(std::initializer_list<T> items)
{
    Array<T> list;
    for (T item : items)
        list.append(item);
    return list;
}

class ZrbSceneTest : public SceneFileTest
{
protected:
    // Materials to delete in TearDown even if they are not in this scene's list. A test that fills
    // a second scene appends that scene's materials here.
    std::vector<Material*> madeMaterials;

    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
        // The first material a test adds then has number 0, which the file's material numbers
        // depend on.
        scene->objectManager->materials.clear();
    }
    void TearDown() override
    {
        // Done while the scene still exists, since the list is reached through it. Clearing the
        // list afterwards leaves no dangling pointers for the base TearDown.
        Array<SelectionGroup*>& groups = scene->objectManager->selectionGroups;
        for (int32_t i = 0; i < groups.count; ++i)
            delete groups[i];
        groups.clear();
        // nor does it own the materials, made here or read from a file
        std::set<Material*> materials(madeMaterials.begin(), madeMaterials.end());
        // A material from addMaterial usually stands in both lists; the set keeps one entry, so it
        // is deleted once. The deletion waits until the base TearDown is over, so nothing in the
        // scene points at a freed material while it is taken down.
        for (int32_t i = 0; i < scene->objectManager->materials.count; ++i)
            materials.insert(scene->objectManager->materials[i]);
        SceneFileTest::TearDown();
        for (Material* m : materials)
            delete m;
        // The registry is not part of the scene. Empty handlers replace those from
        // installSceneFormats, so the formats do not stay registered for the next test.
        for (const char* extension : {"zrb", "zra"}) {
            registerSceneWriter(extension, SceneWriter());
            registerSceneReader(extension, SceneReader());
        }
    }

    // The writer's fixture scene: materials, a displaced cube with creases,
    // seams and mirror partners, a holed quad, an instance, a light, a proxy
    // and three groups.
    Shape* buildFixture(Shape** holedOut = nullptr)
    {
        Material* a = addMaterial("A");
        // The fraction is deliberate: the file keeps a whole number, and the round trip expects
        // 31.
        a->shininess = 31.7f;
        addMaterial("B");
        Shape* cube = addCube();
        // The last byte is above 0x7F, which exercises the sign-extended characters of the file.
        cube->name = "Cube\xE9";
        cube->faces[0]->material = a;
        cube->edges[0]->flags |= ElementFlags::Crease;
        cube->edges[2]->flags |= ElementFlags::Seam;
        // Partners are set in both directions, because the reader drops a mirror that is not
        // mutual.
        cube->vertices[0]->mirror = cube->vertices[1];
        cube->vertices[1]->mirror = cube->vertices[0];
        cube->faces[2]->mirror = cube->faces[3];
        cube->faces[3]->mirror = cube->faces[2];
        cube->faces[1]->corners[2].u = 0.25f;
        Shape* holed = shapetest::makeQuadWithHole().release();
        holed->name = "Holed";
        scene->objectManager->addShape(holed);
        cube->setSubdivisionLevel(2);
        // A displaced vertex on level 2 is what brings the cube back at level 2; without
        // displacements the reader leaves a shape at its base.
        Vertex* moved = cube->subdivision.levels[2]->mesh->vertices[7];
        moved->setDisplacement(Point3D(0.0f, 0.5f, 0.0f));
        ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
        instance->name = "Inst";
        instance->scaleMatrix[5] = 2.0f;
        scene->objectManager->addShape(instance);
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        Light* light = new (ObjectPool<Light>::allocate()) Light(LightType::Spot, Point3D(0, 3, 0), colour);
        light->name = "L";
        light->spotCutoff = 33.0f;
        scene->objectManager->addShape(light);
        TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
        proxy->sourceShape = cube;
        proxy->addVertex(1.0f, 0.0f, 0.0f);
        proxy->addVertex(1.0f, 1.0f, 0.0f);
        proxy->addVertex(0.0f, 1.0f, 0.0f);
        proxy->addVertex(0.0f, 0.0f, 0.0f);
        proxy->addFace(listOf<int>({0, 1, 2, 3}));
        proxy->vertices[1]->flags |= ElementFlags::Pinned;
        proxy->addFaceLink(proxy->faces[0], cube->faces[2]);
        // Needs the face link made just before, through which the proxy's positions reach the UVs
        // of cube face 2. Without this call the first save would hold other UVs than a save after
        // reading, and the byte comparison of the two would fail.
        proxy->writeTexCoords(); // as the reader leaves the source faces
        scene->objectManager->addShape(proxy);
        scene->objectManager->addSelectionGroup(
            new SelectionGroup(SelectionGroup::EdgeGroup, listOf<Geometry*>({cube->edges[1]}), listOf<Shape*>({cube})));
        scene->objectManager->addSelectionGroup(new SelectionGroup(
            SelectionGroup::FaceGroup, listOf<Geometry*>({holed->faces[0]}), listOf<Shape*>({holed})));
        scene->objectManager->addSelectionGroup(
            new SelectionGroup(SelectionGroup::ObjectGroup, listOf<Geometry*>({holed}), Array<Shape*>()));
        // The third group was added last and so has index 2. It lists whole objects and has no
        // owner shapes.
        scene->objectManager->selectionGroups[2]->name = "objects";
        if (holedOut)
            *holedOut = holed;
        return cube;
    }
    // Finds shape number nth of a kind, counted from 0, or gives nullptr if there are fewer. nth
    // goes down on matching shapes alone, since && skips the decrement for other kinds: with nth 1
    // the first match lowers it to 0 and the second is returned.
    static Shape* ofKind(const SceneContents& c, int kind, int nth = 0)
    {
        for (int32_t i = 0; i < c.shapes.count; ++i)
            if (c.shapes[i]->shapeKind() == kind && nth-- == 0)
                return c.shapes[i];
        return nullptr;
    }

    Material* addMaterial(const char* name)
    {
        Material* m = new Material(0.2f, 0.4f, 0.6f);
        m->name = name;
        madeMaterials.push_back(m);
        scene->objectManager->materials.append(m);
        return m;
    }
};

} // namespace zarn::test
