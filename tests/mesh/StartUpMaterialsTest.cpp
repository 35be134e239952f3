// The materials made before main, seen from a fresh process: the child of a
// death test re-runs this program with only this test, so nothing else has
// made a material there yet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "mesh/Material.h"

TEST(StartUpMaterials, TheFirstMaterialMadeAfterStartUpIsMaterial2)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const Material first;
            std::exit(std::strcmp(first.name.text(), "Material2") == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
