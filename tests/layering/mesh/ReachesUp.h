#pragma once
// A mesh header that reaches up into the shapes layer: the layering check must fail on it.
#include "shapes/Shape.h"
