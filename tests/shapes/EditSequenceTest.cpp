// Random sequences of topology edits on shapes with subdivision levels: every
// step leaves a sound base, sound levels and the levels a fresh build gives.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/shapes/EditSequences.h"

using namespace zarn::test;

// ZARN_EDIT_SEED=n replays the one sequence of that seed. The deeper
// levels get fewer sequences, each costing more; the longer run is the
// edit_sequence_soak program.
TEST(EditSequences, RandomEditsKeepTheMeshAndLevelsSound)
{
    const char* only = std::getenv("ZARN_EDIT_SEED");
    for (const EditSequence& sequence : editSequences(0, {12, 10, 5, 2}, 6)) {
        if (only && unsigned(std::atoi(only)) != sequence.seed)
            continue;
        EXPECT_TRUE(runEditSequence(sequence));
    }
}
