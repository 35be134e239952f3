#pragma once

#include <cstdint>

class Manipulator;
class MultiManipulator;
class OrientManipulator;
class ReferenceManipulator;
class RotateManipulator;
class ScaleManipulator;
class SnappingManipulator;
class TranslateManipulator;
class UniversalManipulator;
class ValueManipulator;
class Viewport;

// What the manipulators' draw and pick operations do, implemented by the
// drawing layer above. Each manipulator member whose body sends anything to
// OpenGL forwards here with its object as first argument; overloads take the
// class whose override forwards. Until installManipulatorDrawing runs, a
// do-nothing drawing is in place: nothing is drawn and pickHandle finds no
// handle (ManipulatorHandle::None).
class ManipulatorDrawing
{
public:
    virtual ~ManipulatorDrawing() = default;

    // Manipulator's shared operations.
    virtual int32_t pickHandle(Manipulator& manipulator, int x, int y, Viewport* viewport) = 0;
    virtual void applyFrame(const Manipulator& manipulator) = 0;
    virtual void draw3D(Manipulator& manipulator) = 0;
    virtual void setHandleMaterials() = 0;

    // Each manipulator's handles and pick shapes.
    virtual void drawHandles(TranslateManipulator& manipulator) = 0;
    virtual void drawPickHandles(TranslateManipulator& manipulator) = 0;
    virtual void drawHandles(ScaleManipulator& manipulator) = 0;
    virtual void drawPickHandles(ScaleManipulator& manipulator) = 0;
    virtual void drawHandles(RotateManipulator& manipulator) = 0;
    virtual void drawPickHandles(RotateManipulator& manipulator) = 0;
    virtual void drawHandles(UniversalManipulator& manipulator) = 0;
    virtual void drawPickHandles(UniversalManipulator& manipulator) = 0;
    virtual void drawHandles(SnappingManipulator& manipulator) = 0;
    virtual void drawPickHandles(SnappingManipulator& manipulator) = 0;
    virtual void drawHandles(ValueManipulator& manipulator) = 0;
    virtual void drawPickHandles(ValueManipulator& manipulator) = 0;
    virtual void drawHandles(OrientManipulator& manipulator) = 0;
    virtual void drawPickHandles(OrientManipulator& manipulator) = 0;
    virtual void draw3D(MultiManipulator& manipulator) = 0;
    virtual void drawHandles(MultiManipulator& manipulator) = 0;
    virtual void drawPickHandles(MultiManipulator& manipulator) = 0;
    virtual void drawHandles(ReferenceManipulator& manipulator) = 0;
};

// The installed drawing; the do-nothing one until installManipulatorDrawing
// runs.
ManipulatorDrawing& manipulatorDrawing();
// Installs drawing (kept, not owned); null puts the do-nothing one back.
void installManipulatorDrawing(ManipulatorDrawing* drawing);
