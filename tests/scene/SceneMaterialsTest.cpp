// The scene's material list: naming, removal and the default material.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

// Remembers the global default material and puts it back when the test ends, also when an ASSERT
// returns early. The materials a test makes die with it, so a default left pointing at one of them
// would dangle in the next test.
struct DefaultMaterialGuard {
    Material* saved = defaultMaterial;
    ~DefaultMaterialGuard() { defaultMaterial = saved; }
};

// The caller owns the material. The scene's list holds the bare pointer, so the unique_ptr must
// stay alive for as long as the list is used.
std::unique_ptr<Material> named(const char* name)
{
    std::unique_ptr<Material> material(new Material());
    material->name = name;
    return material;
}

} // namespace

// Passing true to addMaterial asks for a new name: the lowest number from 1 to 999 whose
// "Material" name is not taken.
TEST(SceneMaterials, NewMaterialsTakeTheFirstFreeName)
{
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        const char* ownName;
        const char* expected;
    };
    std::vector<std::string> all999;
    for (int n = 1; n <= 999; ++n)
        all999.push_back("Material" + std::to_string(n));
    // In the gap case "Material1x" does not block "Material1", because whole names are compared.
    // When all 999 are taken the search ends at "Material999", so two materials then share that
    // name.
    const Case cases[] = {
        {"after Material1 and Material2", {"Material1", "Material2"}, "", "Material3"},
        {"a gap is filled first", {"Material2", "Material1x"}, "", "Material1"},
        {"its own old name counts as taken", {}, "Material1", "Material2"},
        {"all 999 taken: the last one anyway", all999, "", "Material999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f;
        SceneObjectManager& objects = *f.scene->objectManager;
        std::vector<std::unique_ptr<Material>> owned;
        for (const std::string& name : c.listed) {
            owned.push_back(named(name.c_str()));
            // With false the name stays as given, which is how the table puts chosen names in the
            // list.
            objects.addMaterial(owned.back().get(), false);
        }
        owned.push_back(named(c.ownName));
        objects.addMaterial(owned.back().get(), true);
        EXPECT_STREQ(owned.back()->name.text(), c.expected);
        // The new material is added even when its name repeats one already listed.
        EXPECT_EQ(objects.materials.count, int32_t(c.listed.size() + 1));
    }
}

TEST(SceneMaterials, RemovedMaterialLeavesEveryFaceAndLevelAndLosesItsTexture)
{
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    std::unique_ptr<Material> red = named("Red");
    red->texturePath = "bricks.png";
    objects.addMaterial(red.get(), false);
    shapetest::ShapePtr cube = shapetest::makeCube();
    objects.addShapes(arrayOf<Shape*>({cube.get()}));
    cube->faces[0]->material = red.get();
    cube->faces[5]->material = red.get();
    // The levels are made after the materials are set, so their faces take over the red of the
    // faces they came from.
    cube->subdivision.subdivide();
    cube->subdivision.subdivide();
    const InnerShape* level2 = cube->subdivision.levelMesh(2);
    int redOnLevel = 0;
    for (int32_t i = 0; i < level2->faces.count; ++i)
        redOnLevel += level2->faces[i]->material == red.get();
    // Each quad becomes 4 faces on level 1 and 16 on level 2, so the two red faces give 32. This
    // makes sure there is red to remove on the deepest level.
    ASSERT_EQ(redOnLevel, 2 * 16);

    objects.removeMaterial(red.get());
    EXPECT_EQ(objects.materials.count, 0);
    for (int L = 0; L < cube->subdivision.levelCount(); ++L) {
        const InnerShape* mesh = cube->subdivision.levelMesh(L);
        for (int32_t i = 0; i < mesh->faces.count; ++i)
            EXPECT_EQ(mesh->faces[i]->material, defaultMaterial) << "level " << L << " face " << i;
    }
    EXPECT_STREQ(red->texturePath.text(), "");
    EXPECT_EQ(red->textureId, 0u);
    // The cube is declared after the fixture and so destroyed before it; the scene has to let go
    // of it first.
    objects.removeShapes(arrayOf<Shape*>({cube.get()}), false);
}

TEST(SceneMaterials, TheDefaultMaterialStaysOutOfTheList)
{
    // Declared first so that it is destroyed last, after the scene and the materials below.
    DefaultMaterialGuard guard;
    SceneFixture f;
    SceneObjectManager& objects = *f.scene->objectManager;
    Material* oldDefault = defaultMaterial;
    objects.removeMaterial(oldDefault);
    EXPECT_EQ(defaultMaterial, oldDefault) << "removing the default changes nothing";

    std::unique_ptr<Material> chosen = named("Chosen");
    std::unique_ptr<Material> other = named("Other");
    objects.addMaterial(chosen.get(), false);
    objects.addMaterial(other.get(), false);
    // Adding a listed material again has no effect; a second entry would show in the count below.
    objects.addMaterial(chosen.get(), false);
    objects.setDefaultMaterial(chosen.get());
    EXPECT_EQ(defaultMaterial, chosen.get());
    ASSERT_EQ(objects.materials.count, 2);
    // The list goes from {chosen, other} to {other, old default}: the new default leaves it and
    // the old one joins at the end. Setting the old default again below does the reverse.
    EXPECT_EQ(objects.materials[0], other.get());
    EXPECT_EQ(objects.materials[1], oldDefault) << "the old default becomes a scene material";

    objects.setDefaultMaterial(oldDefault);
    ASSERT_EQ(objects.materials.count, 2);
    EXPECT_EQ(objects.materials[1], chosen.get());

    objects.appendMaterials(arrayOf<Material*>({other.get(), other.get()}));
    EXPECT_EQ(objects.materials.count, 4) << "appended without a duplicate check";
}
