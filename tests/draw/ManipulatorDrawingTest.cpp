// Each draw and pick operation of the manipulators reaches its own method of
// the installed ManipulatorDrawing, with its own object.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scene/tools/ManipulatorDrawing.h"
#include "scene/tools/Manipulators.h"
#include "scene/tools/ReferenceManipulator.h"
#include "shapes/TransformSet.h"

namespace {

constexpr int32_t kPicked = 42;

// Records each operation it receives, named with the class it was for, and
// the object.
class RecordingDrawing : public ManipulatorDrawing
{
public:
    std::vector<std::pair<std::string, const void*>> calls;

    int32_t pickHandle(Manipulator& m, int, int, Viewport*) override
    {
        add("pickHandle", &m);
        return kPicked;
    }
    void applyFrame(const Manipulator& m) override { add("applyFrame", &m); }
    void draw3D(Manipulator& m) override { add("draw3D", &m); }
    void setHandleMaterials() override { add("setHandleMaterials", nullptr); }
    void drawHandles(TranslateManipulator& m) override { add("drawHandles translate", &m); }
    void drawPickHandles(TranslateManipulator& m) override { add("drawPickHandles translate", &m); }
    void drawHandles(ScaleManipulator& m) override { add("drawHandles scale", &m); }
    void drawPickHandles(ScaleManipulator& m) override { add("drawPickHandles scale", &m); }
    void drawHandles(RotateManipulator& m) override { add("drawHandles rotate", &m); }
    void drawPickHandles(RotateManipulator& m) override { add("drawPickHandles rotate", &m); }
    void drawHandles(UniversalManipulator& m) override { add("drawHandles universal", &m); }
    void drawPickHandles(UniversalManipulator& m) override { add("drawPickHandles universal", &m); }
    void drawHandles(SnappingManipulator& m) override { add("drawHandles snapping", &m); }
    void drawPickHandles(SnappingManipulator& m) override { add("drawPickHandles snapping", &m); }
    void drawHandles(ValueManipulator& m) override { add("drawHandles value", &m); }
    void drawPickHandles(ValueManipulator& m) override { add("drawPickHandles value", &m); }
    void drawHandles(OrientManipulator& m) override { add("drawHandles orient", &m); }
    void drawPickHandles(OrientManipulator& m) override { add("drawPickHandles orient", &m); }
    void draw3D(MultiManipulator& m) override { add("draw3D multi", &m); }
    void drawHandles(MultiManipulator& m) override { add("drawHandles multi", &m); }
    void drawPickHandles(MultiManipulator& m) override { add("drawPickHandles multi", &m); }
    void drawHandles(ReferenceManipulator& m) override { add("drawHandles reference", &m); }

private:
    void add(const std::string& name, const void* object) { calls.emplace_back(name, object); }
};

// Installs the recording drawing and puts back the one installed before.
struct Installed {
    ManipulatorDrawing& before = manipulatorDrawing();
    RecordingDrawing drawing;
    Installed() { installManipulatorDrawing(&drawing); }
    ~Installed() { installManipulatorDrawing(&before); }
};

} // namespace

// Through the base class, as the tool manager calls them: drawHandles,
// drawPickHandles, draw3D, pickHandle and applyFrame each reach the method
// for the manipulator's class; the shared ones reach the shared methods.
TEST(ManipulatorDrawing, EachOperationReachesItsOwnMethod)
{
    TransformSet set;
    TranslateManipulator translate(&set);
    ScaleManipulator scale(&set);
    RotateManipulator rotate(&set);
    UniversalManipulator universal(&set);
    SnappingManipulator snapping(&set);
    BevelManipulator bevel(&set);
    OrientManipulator orient(&set);
    MultiManipulator multi(&set);
    ReferenceManipulator reference(new TransformSet());
    struct Case {
        const char* kind;
        Manipulator* manipulator;
        const char* draw3D; // the drawing's draw3D method the override reaches
        bool picks = true;  // false: no pick shape, nothing to forward
    };
    const Case cases[] = {
        {"translate", &translate, "draw3D"},
        {"scale", &scale, "draw3D"},
        {"rotate", &rotate, "draw3D"},
        {"universal", &universal, "draw3D"},
        {"snapping", &snapping, "draw3D"},
        {"value", &bevel, "draw3D"},
        {"orient", &orient, "draw3D"},
        {"multi", &multi, "draw3D multi"},
        {"reference", &reference, "draw3D", false},
    };
    using Calls = std::vector<std::pair<std::string, const void*>>;
    Installed installed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Manipulator& m = *c.manipulator;
        const std::string kind = c.kind;
        installed.drawing.calls.clear();
        m.drawHandles();
        m.drawPickHandles();
        m.draw3D();
        EXPECT_EQ(m.pickHandle(1, 2, nullptr), kPicked);
        m.applyFrame();
        Calls expected = {{"drawHandles " + kind, &m}};
        if (c.picks)
            expected.emplace_back("drawPickHandles " + kind, &m);
        expected.insert(expected.end(), {{c.draw3D, &m}, {"pickHandle", &m}, {"applyFrame", &m}});
        EXPECT_EQ(installed.drawing.calls, expected);
    }
}
