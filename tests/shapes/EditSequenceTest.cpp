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

// Sequences the long run (edit_sequence_soak) once found unsound, replayed
// as it numbers them with the count per setting it ran: level l from seed
// 1000000 + 100000 l.
TEST(EditSequences, SequencesOnceFoundUnsoundStaySound)
{
    struct Found {
        unsigned seed;
        int level;
        const char* fault;
        int perSetting = 50;
    };
    const Found found[] = {
        {1000198, 0, "deleting edges"},
        {1100293, 1, "a Boolean"},
        {1100395, 1, "bevelling a non-manifold vertex"},
        {1200365, 2, "deleting vertices"},
        {1200389, 2, "moving the vertices of a face with a hole"},
        {1200395, 2, "moving the vertices of a face with a hole"},
        {1300214, 3, "moving the vertices of a face with a hole"},
        {1100134, 1, "spinning an edge beside holes and non-manifold edges"},
        {1300072, 3, "extruding edges beside non-manifold edges"},
        {1000771, 0, "deleting vertices whose faces merge into a handle", 200},
        {1200615, 2, "deleting vertices whose faces merge into a handle", 200},
        {1300543, 3, "deleting vertices whose faces merge into a handle", 200},
        {1100333, 1, "deleting both vertices of a pocket in a face", 200},
        {1101481, 1, "deleting one vertex of a pocket in a face", 200},
        {1000632, 0, "merging vertices of a hole into a spike", 200},
        {1000686, 0, "merging vertices of a hole into a spike", 200},
        {1300766, 3, "cutting between an outline corner and a hole corner", 200},
        {1000499, 0, "merging vertices that fold a face onto itself along an edge", 300},
        {1301170, 3, "deleting a vertex between two faces holding one hole from both sides", 300},
        {1200336, 2, "cutting an outline edge at whose end a hole touches", 100},
        {1000700, 0, "spinning an edge into a contour that then meets a hole of its face", 400},
        {1002377, 0, "bevelling edges at a border vertex with a wire edge", 400},
        {1100754, 1, "bevelling edges at a border vertex with a wire edge", 400},
    };
    for (const Found& f : found) {
        int perLevel[4] = {0, 0, 0, 0};
        perLevel[f.level] = f.perSetting;
        bool replayed = false;
        for (const EditSequence& sequence : editSequences(1000000u + unsigned(f.level) * 100000u, perLevel, 12))
            if (sequence.seed == f.seed) {
                EXPECT_TRUE(runEditSequence(sequence)) << f.fault;
                replayed = true;
            }
        EXPECT_TRUE(replayed) << f.seed;
    }
}

// The long run's sequences in this build, skipped unless asked for:
// ZARN_EDIT_SOAK=n runs n per setting, numbered as edit_sequence_soak numbers
// them (ZARN_EDIT_SOAK_LEVEL=l: only level l).
TEST(EditSequencesSoak, LongRunSequences)
{
    const char* count = std::getenv("ZARN_EDIT_SOAK");
    if (!count)
        GTEST_SKIP() << "ZARN_EDIT_SOAK=n asks for the sequences";
    const char* onlyLevel = std::getenv("ZARN_EDIT_SOAK_LEVEL");
    for (int level = 0; level < 4; ++level) {
        if (onlyLevel && std::atoi(onlyLevel) != level)
            continue;
        int perLevel[4] = {0, 0, 0, 0};
        perLevel[level] = std::atoi(count);
        for (const EditSequence& sequence : editSequences(1000000u + unsigned(level) * 100000u, perLevel, 12))
            EXPECT_TRUE(runEditSequence(sequence));
    }
}
