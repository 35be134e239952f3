#pragma once

// A started scene with the scene formats installed and no materials; the
// groups and the materials made or taken in are deleted afterwards.

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

#include "io/FileFormats.h"
#include "io/ZrbSceneWriter.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/SceneFileFormats.h"
#include "tests/support/scene/SceneFileFixture.h"

namespace zarn::test {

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
    std::vector<Material*> madeMaterials;

    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
        scene->objectManager->materials.clear();
    }
    void TearDown() override
    {
        // the object manager's destructor leaves the groups alone
        Array<SelectionGroup*>& groups = scene->objectManager->selectionGroups;
        for (int32_t i = 0; i < groups.count; ++i)
            delete groups[i];
        groups.clear();
        // nor does it own the materials, made here or read from a file
        std::set<Material*> materials(madeMaterials.begin(), madeMaterials.end());
        for (int32_t i = 0; i < scene->objectManager->materials.count; ++i)
            materials.insert(scene->objectManager->materials[i]);
        SceneFileTest::TearDown();
        for (Material* m : materials)
            delete m;
        registerSceneWriter("zrb", SceneWriter());
        registerSceneReader("zrb", SceneReader());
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
