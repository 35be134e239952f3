/*
 * Turns the list of faults from topologyFaults into a gtest result, with one line per listed
 * fault.
 */
#include "tests/support/TopologyCheck.h"

#include <cstddef>

namespace zarn::test {

::testing::AssertionResult checkTopology(const ShapeCore& mesh, unsigned checks)
{
    const std::vector<std::string> faults = topologyFaults(mesh, checks);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    constexpr size_t kListed = 12;
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "mesh topology broken:";
    for (size_t i = 0; i < faults.size() && i < kListed; ++i)
        failure << "\n  " << faults[i];
    // With 15 faults, twelve are listed and the last line says 3 more.
    if (faults.size() > kListed)
        failure << "\n  ... " << faults.size() - kListed << " more";
    return failure;
}

} // namespace zarn::test
