// Compiled into the test programs whose tests draw the model (picking
// through the selection buffer, views, tools): installs the drawing layer
// before the first test, as the program does at start-up.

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
