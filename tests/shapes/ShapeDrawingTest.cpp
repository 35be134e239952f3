/*
 * Checks that draw calls on shapes, instances, lights and texture proxies are passed on to the
 * installed drawing with the right object. A recording drawing stores a name and an address for
 * each call it receives, and a table of cases compares that record with the expected list, order
 * included. The drawing is installed for the whole program, so a guard removes it when the test
 * ends. The last test depends on that, as it needs no drawing to be installed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "shapes/Light.h"
#include "shapes/ShapeDrawing.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"
#include "tests/support/shapes/ShapeBuilders.h"

using namespace shapetest;

namespace {

// Records each operation it receives, named with the kind of object it was
// for, and the object.
class RecordingDrawing : public ShapeDrawing
{
public:
    // The address is untyped so that objects of different classes fit in one list. The recorder
    // takes it from the derived object and the cases from a Shape pointer, so the two agree only
    // while Shape sits at the start of each derived class.
    struct Call {
        std::string name;
        const void* object;
    };
    // Kept in order of arrival, since a proxy is expected to draw its parts in a fixed sequence.
    std::vector<Call> calls;

    void drawVertexMode(Shape& s) override { add("drawVertexMode", &s); }
    void drawEdgeMode(Shape& s) override { add("drawEdgeMode", &s); }
    void drawFaceMode(Shape& s) override { add("drawFaceMode", &s); }
    void drawFaceCentresMode(Shape& s) override { add("drawFaceCentresMode", &s); }
    void drawObjectMode(Shape& s) override { add("drawObjectMode", &s); }
    void drawMultiMode(Shape& s) override { add("drawMultiMode", &s); }
    void drawEdgeLines(Shape& s) override { add("drawEdgeLines", &s); }
    void drawCageOnLevel(Shape& s) override { add("drawCageOnLevel", &s); }
    void drawWire(Shape& s) override { add("drawWire", &s); }
    // Returns true so that the highlight case can tell a result passed back from the drawing from
    // the false given without one.
    bool drawHighlight(Shape& s, Geometry*, int) override
    {
        add("drawHighlight", &s);
        return true;
    }
    void drawFaceInColor(Shape& s, int, const uint8_t[3]) override { add("drawFaceInColor", &s); }
    void drawEdgeInColor(Shape& s, int, const uint8_t[3]) override { add("drawEdgeInColor", &s); }
    void drawVertexInColor(Shape& s, int, const uint8_t[3]) override { add("drawVertexInColor", &s); }
    void drawObjectInColor(Shape& s, const uint8_t[3]) override { add("drawObjectInColor", &s); }
    void drawEdgesInColor(Shape& s, const uint8_t[3]) override { add("drawEdgesInColor", &s); }
    // Overloads share a method name, so the recorded name also carries the kind of object. A call
    // that lands in the wrong overload then shows up as a different name.
    void drawInMode(ShapeInstance& i) override { add("drawInMode instance", &i); }
    void drawFaceNormals(ShapeInstance& i) override { add("drawFaceNormals instance", &i); }
    void drawObjectInColor(ShapeInstance& i, const uint8_t[3]) override { add("drawObjectInColor instance", &i); }
    void drawEdgesInColor(ShapeInstance& i, const uint8_t[3]) override { add("drawEdgesInColor instance", &i); }
    void applyToGL(Light& l) override { add("applyToGL light", &l); }
    // The glyph belongs to no object, so a null address is recorded and expected.
    void drawConeGlyph(float, float) override { add("drawConeGlyph", nullptr); }
    void drawEdges(Light& l) override { add("drawEdges light", &l); }
    void drawObjectInColor(Light& l, const uint8_t[3]) override { add("drawObjectInColor light", &l); }
    void drawObjectMode(Light& l) override { add("drawObjectMode light", &l); }
    void drawVertexMode(Light& l) override { add("drawVertexMode light", &l); }
    // The flag is not recorded, so the cases do not check its value.
    void drawSeams(TextureProxy& p, bool) override { add("drawSeams proxy", &p); }
    void drawPins(TextureProxy& p, bool) override { add("drawPins proxy", &p); }

private:
    void add(const std::string& name, const void* object) { calls.push_back({name, object}); }
};

// Installs the recorder for its own lifetime. The destructor also runs when a failed assertion
// leaves the test early, so no pointer to a destroyed recorder stays installed.
struct Installed {
    RecordingDrawing drawing;
    Installed() { installShapeDrawing(&drawing); }
    ~Installed() { installShapeDrawing(nullptr); }
};

// These objects are constructed in pool memory, which a plain delete must not free, so the smart
// pointers call release instead.
struct Release {
    void operator()(Shape* s) const { s->release(); }
};

} // namespace

// Each draw operation of the shape classes reaches the installed drawing's
// operation for its class, with its own object, through the virtual table;
// the overrides that only combine others reach what they combine.
TEST(ShapeDrawing, EachOperationReachesItsOwnMethod)
{
    // Locals are destroyed in reverse order, so the instance goes before the cube it was built
    // from.
    ShapePtr cube = makeCube();
    std::unique_ptr<ShapeInstance, Release> instance(new (ObjectPool<ShapeInstance>::allocate())
                                                         ShapeInstance(cube.get(), false));
    std::unique_ptr<Light, Release> light(new (ObjectPool<Light>::allocate()) Light());
    std::unique_ptr<TextureProxy, Release> proxy(new (ObjectPool<TextureProxy>::allocate()) TextureProxy());
    // Calls through Shape pointers go to the overrides by virtual dispatch, and the same pointers
    // serve as the expected addresses.
    Shape* s = cube.get();
    Shape* i = instance.get();
    Shape* l = light.get();
    Shape* p = proxy.get();
    // The values are arbitrary: the recorder ignores colours.
    const uint8_t rgb[3] = {1, 2, 3};
    using Calls = std::vector<std::pair<std::string, const void*>>;
    // Expected is a list, because one call may reach several operations or, like a light's face
    // normals, none.
    struct Case {
        const char* name;
        std::function<void()> call;
        Calls expected;
    };
    // The lambdas only run in the loop below, after the drawing is installed. Two kinds of case
    // are not one to one: aiming a light applies it again, and a proxy draws its ordinary mode
    // first, then seams, then pins.
    const Case cases[] = {
        {"vertex mode", [&] { s->drawVertexMode(); }, {{"drawVertexMode", s}}},
        {"edge mode", [&] { s->drawEdgeMode(); }, {{"drawEdgeMode", s}}},
        {"face mode", [&] { s->drawFaceMode(); }, {{"drawFaceMode", s}}},
        {"face centres mode", [&] { s->drawFaceCentresMode(); }, {{"drawFaceCentresMode", s}}},
        {"object mode", [&] { s->drawObjectMode(); }, {{"drawObjectMode", s}}},
        {"multi mode", [&] { s->drawMultiMode(); }, {{"drawMultiMode", s}}},
        {"edge lines", [&] { s->drawEdgeLines(); }, {{"drawEdgeLines", s}}},
        {"cage on level", [&] { s->drawCageOnLevel(); }, {{"drawCageOnLevel", s}}},
        {"wire", [&] { s->drawWire(); }, {{"drawWire", s}}},
        {"highlight", [&] { EXPECT_TRUE(s->drawHighlight(s->faces[0], 0)); }, {{"drawHighlight", s}}},
        {"face in colour", [&] { s->drawFaceInColor(0, rgb); }, {{"drawFaceInColor", s}}},
        {"edge in colour", [&] { s->drawEdgeInColor(0, rgb); }, {{"drawEdgeInColor", s}}},
        {"vertex in colour", [&] { s->drawVertexInColor(0, rgb); }, {{"drawVertexInColor", s}}},
        {"object in colour", [&] { s->drawObjectInColor(rgb); }, {{"drawObjectInColor", s}}},
        {"edges in colour", [&] { s->drawEdgesInColor(rgb); }, {{"drawEdgesInColor", s}}},
        {"instance, every mode",
         [&] {
             // An instance sends all six modes to the same operation, so six equal entries are
             // expected.
             i->drawVertexMode();
             i->drawEdgeMode();
             i->drawFaceMode();
             i->drawFaceCentresMode();
             i->drawObjectMode();
             i->drawMultiMode();
         },
         Calls(6, {"drawInMode instance", i})},
        {"instance normals", [&] { i->drawFaceNormals(); }, {{"drawFaceNormals instance", i}}},
        {"instance object in colour", [&] { i->drawObjectInColor(rgb); }, {{"drawObjectInColor instance", i}}},
        {"instance edges in colour", [&] { i->drawEdgesInColor(rgb); }, {{"drawEdgesInColor instance", i}}},
        {"light applied", [&] { light->applyToGL(); }, {{"applyToGL light", l}}},
        {"light aimed", [&] { light->updateDirection(); }, {{"applyToGL light", l}}},
        {"cone glyph", [] { Light::drawConeGlyph(1, 1); }, {{"drawConeGlyph", nullptr}}},
        {"light edges", [&] { l->drawEdges(); }, {{"drawEdges light", l}}},
        {"light normals", [&] { l->drawFaceNormals(); }, {}},
        {"light object in colour", [&] { l->drawObjectInColor(rgb); }, {{"drawObjectInColor light", l}}},
        {"light vertex mode", [&] { l->drawVertexMode(); }, {{"drawVertexMode light", l}}},
        {"light, the other modes",
         [&] {
             // A light has its own vertex mode; these five modes all end in its object mode.
             l->drawObjectMode();
             l->drawEdgeMode();
             l->drawFaceMode();
             l->drawFaceCentresMode();
             l->drawMultiMode();
         },
         Calls(5, {"drawObjectMode light", l})},
        {"proxy vertex mode",
         [&] { p->drawVertexMode(); },
         {{"drawVertexMode", p}, {"drawSeams proxy", p}, {"drawPins proxy", p}}},
        {"proxy face mode",
         [&] { p->drawFaceMode(); },
         {{"drawFaceMode", p}, {"drawSeams proxy", p}, {"drawPins proxy", p}}},
    };
    // Declared after the shapes, so it is destroyed first and the drawing is gone before they are
    // released.
    Installed installed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case recorded, so each list starts empty.
        installed.drawing.calls.clear();
        c.call();
        // Copied into pairs because Call has no equality operator, while vectors of pairs can be
        // compared directly.
        Calls got;
        for (const RecordingDrawing::Call& call : installed.drawing.calls)
            got.emplace_back(call.name, call.object);
        // The whole lists must match, so an extra, missing or misplaced call fails as well.
        EXPECT_EQ(got, c.expected);
    }
}

// Without an installed drawing nothing is drawn: a highlight reports so.
TEST(ShapeDrawing, WithoutDrawingNothingIsDrawn)
{
    // No guard is created here. The other test's guard sets the drawing back to null, so the two
    // tests can run in either order.
    ShapePtr cube = makeCube();
    // The return value is the only thing that can be observed without a recorder.
    EXPECT_FALSE(cube->drawHighlight(cube->faces[0], 0));
    EXPECT_FALSE(cube->drawHighlight(cube->vertices[0], 0));
}
