/*
 * Creates the TransformSet that OrientManipulator owns and deletes it at destruction.
 */
#include "scene/tools/Manipulators.h"

#include "shapes/TransformSet.h"

OrientManipulator::OrientManipulator(TransformSet* set) : Manipulator(set), ownSet(new TransformSet()) { }

OrientManipulator::~OrientManipulator() { delete ownSet; }
