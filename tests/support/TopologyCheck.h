#pragma once

#include <gtest/gtest.h>

#include "mesh/TopologyCheck.h"

namespace zarn::test {

namespace TopologyCheck = ::TopologyCheck;

// topologyFaults as a gtest assertion; the failure message lists the first
// twelve violations and counts the rest.
//     EXPECT_TRUE(checkTopology(mesh));
::testing::AssertionResult checkTopology(const ShapeCore& mesh, unsigned checks = TopologyCheck::All);

} // namespace zarn::test
