// Installs the drawing layer before the first test of the executable.
#include <gtest/gtest.h>

#include "draw/Drawing.h"

namespace {

class InstallDrawing : public ::testing::Environment
{
public:
    void SetUp() override { installDrawing(); }
};

const ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new InstallDrawing);

} // namespace
