// Random sequences of topology edits on shapes with subdivision levels: every
// step leaves a sound base, sound levels and the levels a fresh build gives.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/EditSequences.h"

using namespace zarn::test;

// ZARN_EDIT_SEED=n replays the one sequence of that seed. The deeper
// levels get fewer sequences, each costing more; the longer run is the
// edit_sequence_soak program.
TEST(EditSequences, RandomEditsKeepTheMeshAndLevelsSound)
{
    const char* only = std::getenv("ZARN_EDIT_SEED");
    const int perLevel[4] = {12, 10, 5, 2};
    unsigned seed = 0;
    for (EditBase base : {EditBase::Cube, EditBase::Torus, EditBase::OpenGrid, EditBase::OpenBox})
        for (int level = 0; level <= 3; ++level)
            for (bool symmetry : {false, true})
                for (int k = 0; k < perLevel[level]; ++k) {
                    EditSequence sequence;
                    sequence.seed = ++seed;
                    sequence.base = base;
                    sequence.level = level;
                    sequence.symmetry = symmetry;
                    sequence.steps = 6;
                    if (only && unsigned(std::atoi(only)) != seed)
                        continue;
                    EXPECT_TRUE(runEditSequence(sequence));
                }
}
