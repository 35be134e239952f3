#pragma once

#include "scene/tools/ManipulatorDrawing.h"

// The manipulators sent to OpenGL: the shared frame, drawing and GL_SELECT
// pick pass, and each manipulator's handles (ManipulatorPainter.cpp) drawn
// from the glyphs of ManipulatorGlyphs.h. Every operation runs with the
// view's OpenGL 2.1 compatibility context current, but pickHandle, which
// finds no handle without one.
class ManipulatorPainter : public ManipulatorDrawing
{
public:
    int32_t pickHandle(Manipulator& manipulator, int x, int y, Viewport* viewport) override;
    void applyFrame(const Manipulator& manipulator) override;
    void draw3D(Manipulator& manipulator) override;
    void setHandleMaterials() override;

    void drawHandles(TranslateManipulator& manipulator) override;
    void drawPickHandles(TranslateManipulator& manipulator) override;
    void drawHandles(ScaleManipulator& manipulator) override;
    void drawPickHandles(ScaleManipulator& manipulator) override;
    void drawHandles(RotateManipulator& manipulator) override;
    void drawPickHandles(RotateManipulator& manipulator) override;
    void drawHandles(UniversalManipulator& manipulator) override;
    void drawPickHandles(UniversalManipulator& manipulator) override;
    void drawHandles(SnappingManipulator& manipulator) override;
    void drawPickHandles(SnappingManipulator& manipulator) override;
    void drawHandles(ValueManipulator& manipulator) override;
    void drawPickHandles(ValueManipulator& manipulator) override;
    void drawHandles(OrientManipulator& manipulator) override;
    void drawPickHandles(OrientManipulator& manipulator) override;
    void draw3D(MultiManipulator& manipulator) override;
    void drawHandles(MultiManipulator& manipulator) override;
    void drawPickHandles(MultiManipulator& manipulator) override;
    void drawHandles(ReferenceManipulator& manipulator) override;
};
