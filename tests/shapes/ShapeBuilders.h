#pragma once

// The builders moved to the test-support library; this path stays for the
// files that still include it.
#include "tests/support/shapes/ShapeBuilders.h"
