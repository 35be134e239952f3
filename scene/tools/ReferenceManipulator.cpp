#include "scene/tools/ReferenceManipulator.h"

#include <GL/gl.h>

#include "scene/options/OptionVariables.h"
#include "shapes/TransformSet.h"

ReferenceManipulator::ReferenceManipulator(TransformSet* set) : Manipulator(set) {}

ReferenceManipulator::~ReferenceManipulator() { delete transformSet; }

void ReferenceManipulator::drawHandles()
{
    setHandleMaterials();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colorSettings.manipulatorCenter);
    drawOctahedronGlyph(0.08f);
}

ReferenceManipulator* referenceManipulator = new ReferenceManipulator(
    new TransformSet(Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f), Point3D()));
