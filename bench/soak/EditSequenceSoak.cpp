// The long run of the random edit sequences that the test suite samples:
// many more sequences of twice the length on every base, level and symmetry
// setting. Every unsound sequence is printed with its steps and counted.
//   edit_sequence_soak                        200 sequences per setting
//   ZARN_SOAK_SEQUENCES=n edit_sequence_soak  n per setting
//   ZARN_SOAK_SEED=s edit_sequence_soak       only the sequence of seed s
// The seeds are numbered through the settings, so a seed replays with the
// count it was found with.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/shapes/EditSequences.h"

using namespace zarn::test;

namespace {

int envNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

void EditSequenceSoak(benchmark::State& state)
{
    const int level = int(state.range(0));
    const int perSetting = envNumber("ZARN_SOAK_SEQUENCES", 200);
    const int only = envNumber("ZARN_SOAK_SEED", 0);
    int failures = 0;
    int runs = 0;
    int perLevel[4] = {0, 0, 0, 0};
    perLevel[level] = perSetting;
    for (auto _ : state) {
        for (const EditSequence& sequence : editSequences(1000000u + unsigned(level) * 100000u, perLevel, 12)) {
            if (only && unsigned(only) != sequence.seed)
                continue;
            ++runs;
            const ::testing::AssertionResult sound = runEditSequence(sequence);
            if (!sound) {
                ++failures;
                std::fprintf(stderr, "%s\n\n", sound.message());
            }
        }
    }
    state.counters["sequences"] = runs;
    state.counters["unsound"] = failures;
}

} // namespace

BENCHMARK(EditSequenceSoak)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);
