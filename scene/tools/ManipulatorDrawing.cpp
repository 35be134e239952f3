// The do-nothing manipulator drawing in place until one is installed, and
// the manipulators' draw and pick operations that forward to the installed
// ManipulatorDrawing.

#include "scene/tools/ManipulatorDrawing.h"

#include "scene/tools/Manipulators.h"
#include "scene/tools/ReferenceManipulator.h"

namespace {

// Stands in while no drawing is installed, so the forwarding calls below need no null check. Its
// pickHandle reports no handle, which makes Manipulator::mousePress return false and leaves
// nothing to highlight.
class NoManipulatorDrawing : public ManipulatorDrawing
{
public:
    int32_t pickHandle(Manipulator&, int, int, Viewport*) override { return ManipulatorHandle::None; }
    void applyFrame(const Manipulator&) override {}
    void draw3D(Manipulator&) override {}
    void setHandleMaterials() override {}
    void drawHandles(TranslateManipulator&) override {}
    void drawPickHandles(TranslateManipulator&) override {}
    void drawHandles(ScaleManipulator&) override {}
    void drawPickHandles(ScaleManipulator&) override {}
    void drawHandles(RotateManipulator&) override {}
    void drawPickHandles(RotateManipulator&) override {}
    void drawHandles(UniversalManipulator&) override {}
    void drawPickHandles(UniversalManipulator&) override {}
    void drawHandles(SnappingManipulator&) override {}
    void drawPickHandles(SnappingManipulator&) override {}
    void drawHandles(ValueManipulator&) override {}
    void drawPickHandles(ValueManipulator&) override {}
    void drawHandles(OrientManipulator&) override {}
    void drawPickHandles(OrientManipulator&) override {}
    void draw3D(MultiManipulator&) override {}
    void drawHandles(MultiManipulator&) override {}
    void drawPickHandles(MultiManipulator&) override {}
    void drawHandles(ReferenceManipulator&) override {}
};

NoManipulatorDrawing noManipulatorDrawing;
// Starts at the address of a static object, which is a constant, so the pointer is set before any
// dynamic initialiser runs.
ManipulatorDrawing* installedManipulatorDrawing = &noManipulatorDrawing;

} // namespace

// Looked up afresh by each forwarding call, so a newly installed drawing takes effect at the next
// one.
ManipulatorDrawing& manipulatorDrawing() { return *installedManipulatorDrawing; }

void installManipulatorDrawing(ManipulatorDrawing* drawing)
{
    // The pointer is not owned: a drawing must stay alive until another one, or null, is
    // installed. Null brings back the do-nothing drawing, so the pointer itself does not become
    // null.
    installedManipulatorDrawing = drawing ? drawing : &noManipulatorDrawing;
}

// ---------------------------------------------------------------- Manipulator

int32_t Manipulator::pickHandle(int x, int y, Viewport* viewport)
{
    // Passes the manipulator itself, so the installed drawing can call its virtual
    // drawPickHandles, which comes back through the forwarders below to reach the overload for the
    // derived type.
    return manipulatorDrawing().pickHandle(*this, x, y, viewport);
}
void Manipulator::applyFrame() const { manipulatorDrawing().applyFrame(*this); }
void Manipulator::draw3D() { manipulatorDrawing().draw3D(*this); }
void Manipulator::setHandleMaterials() { manipulatorDrawing().setHandleMaterials(); }

// ---------------------------------------------------------------- The manipulators

void TranslateManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
// These bodies look alike but cannot be merged into Manipulator: the static type of *this picks
// the overload of drawHandles or drawPickHandles, and that type is known only inside each class's
// own member.
void TranslateManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void ScaleManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void ScaleManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void RotateManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void RotateManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void UniversalManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void UniversalManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void SnappingManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void SnappingManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void ValueManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void ValueManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
void OrientManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void OrientManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
// Reaches the MultiManipulator overload of draw3D, whereas Manipulator::draw3D passes a plain
// Manipulator.
void MultiManipulator::draw3D() { manipulatorDrawing().draw3D(*this); }
void MultiManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
void MultiManipulator::drawPickHandles() { manipulatorDrawing().drawPickHandles(*this); }
// Forwards the visible handles alone; no pick shapes are forwarded for this type here.
void ReferenceManipulator::drawHandles() { manipulatorDrawing().drawHandles(*this); }
