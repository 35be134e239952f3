// The vertex pool as the program's main code finds it, seen from a fresh
// process (the child of a threadsafe death test runs only this test).

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ObjectPool.h"
#include "mesh/Vertex.h"
#include "scene/tools/ReferenceManipulator.h"

TEST(StartUpPools, OnlyTheReferenceFrameHasTakenVertices)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const bool frameMade = referenceManipulator != nullptr;
            const int32_t handedOut = ObjectPool<Vertex>::BlockSize - ObjectPool<Vertex>::shared.freeList.count;
            std::exit(frameMade && handedOut == 4 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
