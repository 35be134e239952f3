/*
 * Builds the shared reference frame in a namespace-scope initializer, whose constructors must not
 * rely on globals from other source files.
 */
#include "scene/tools/ReferenceManipulator.h"

#include "shapes/TransformSet.h"

ReferenceManipulator::ReferenceManipulator(TransformSet* set) : Manipulator(set) {}

ReferenceManipulator::~ReferenceManipulator() { delete transformSet; }

ReferenceManipulator* referenceManipulator = new ReferenceManipulator(
    new TransformSet(Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f), Point3D()));
