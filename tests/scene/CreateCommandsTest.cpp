// The create family through the dispatcher: primitives from their option
// groups, objects made from the selection with their refusals, lights, the
// rebuild of the last primitive on an option edit, the other option-change
// notifications, recent files and Recreate UVs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Light.h"
#include "shapes/TextureProxy.h"
#include "tests/support/scene/CommandDoubles.h"

using namespace zarn::test;

namespace {

// Counts the colour settings it is given.
class ColourWindow : public DispatchingWindow
{
public:
    int colourCalls = 0;
    void applyColorSettings(const float[8][3]) override { ++colourCalls; }
};

// A started scene with its option table, dispatching through the window.
struct CreateFixture {
    // Members are built in this order and destroyed in reverse. The window must exist before the
    // Scene takes its address and must outlive it, and the references below are read through the
    // scene, so they have to come after it.
    ColourWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    SceneObjectManager& objects = *scene->objectManager;
    SceneSelectionManager& selection = *scene->selectionManager;
    SceneApplicationManager& app = *scene->applicationManager;
    // Bound through commands, so it must stay declared after it. It is the manager's own stack,
    // not a copy, which is why the counts read here change as commands run.
    UndoStack& undo = commands.modelUndoStack;

    // The window needs its scene pointer before a command can be run through it, and the option
    // table is built before start-up. The event log is cleared last so that entries from the
    // set-up do not reach the test.
    CreateFixture()
    {
        window.scene = scene.get();
        app.buildOptionTable();
        scene->startUp();
        eventLog().clear();
    }
    ~CreateFixture() { eventLog().clear(); }

    // Goes through the window instead of calling the command manager, so the tests cover the
    // dispatch path as well.
    void run(int comID) { window.executeCommand(comID, "", CommandPhase::Menu, 0, 0); }
    // The name has to match an item of the group, because the found item is used without a check.
    // Tests that want the scene to react to the new value then run the group's matching Changed
    // command. The same holds for setInt and setBool.
    void setFloat(int group, const char* name, float value)
    {
        app.prefGroup(group)->findItem(name)->setFloatValue(value);
    }
    void setInt(int group, const char* name, int value) { app.prefGroup(group)->findItem(name)->setIntValue(value); }
    void setBool(int group, const char* name, bool value) { app.prefGroup(group)->findItem(name)->setBoolValue(value); }
    // Popups pile up over a test, so this is the latest one. The empty case is handled first
    // because back() needs at least one element.
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // Only the listed shapes are selected.
    void select(std::initializer_list<Shape*> shapes)
    {
        // Every shape loses the flag first, so an earlier selection cannot leak into the new one.
        // The cast keeps the low 16 bits of the complement, the width of the flags.
        for (int32_t i = 0; i < objects.allShapes.count; ++i)
            objects.allShapes[i]->flags &= uint16_t(~ElementFlags::Selected);
        for (Shape* shape : shapes)
            shape->flags |= ElementFlags::Selected;
        // Up to here only flags have changed. The manager is told afterwards, once the flags are
        // final, and the tests then read its shapeList. The order of the shapes argument is not
        // recorded anywhere, since a flag carries no position.
        selection.selectionChanged(true);
    }
    // Relies on new shapes being appended to allShapes. It needs at least one shape, as an empty
    // list would give the index -1. Where texture proxies are created too, the last entry may be a
    // proxy, so the UV test searches with its own lambda.
    Shape* newest() const { return objects.allShapes[objects.allShapes.count - 1]; }
};

// The limits start far outside any model size, so the first vertex replaces both. A cube with x
// from -0.5 to 0.5 gives 1. Without vertices the result would be -2e30, so it is only meaningful
// for a shape that has some.
float extentX(const Shape& shape)
{
    float low = 1e30f, high = -1e30f;
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        low = std::min(low, shape.vertices[i]->x);
        high = std::max(high, shape.vertices[i]->x);
    }
    return high - low;
}

TEST(CreateCommands, CubeIsSelectedAndUndoesInOneStep)
{
    CreateFixture f;
    f.run(ComID::Cube);
    ASSERT_EQ(f.objects.allShapes.count, 1);
    Shape* cube = f.objects.allShapes[0];
    EXPECT_STREQ(cube->name.text(), "Cube");
    EXPECT_EQ(cube->vertices.count, 8);
    EXPECT_FLOAT_EQ(extentX(*cube), 1.0f);
    EXPECT_EQ(f.selection.mode, SelectionMode::Object);
    ASSERT_EQ(f.selection.shapeList.count, 1);
    EXPECT_EQ(f.selection.shapeList[0], cube);
    // Written as a number, not as ComID::Cube, so that renumbering the command makes the test
    // fail.
    EXPECT_EQ(f.commands.lastComID, 108);
    EXPECT_EQ(f.undo.changeCount, 1);

    f.run(ComID::Undo);
    EXPECT_EQ(f.objects.allShapes.count, 0);
    f.run(ComID::Redo);
    ASSERT_EQ(f.objects.allShapes.count, 1);
    // Pointer equality: redo has to bring back the very same object, not an equal copy, so the
    // undo step must keep the removed shape intact.
    EXPECT_EQ(f.objects.allShapes[0], cube);
}

TEST(CreateCommands, EveryPrimitiveAddsOneSelectedShape)
{
    // A null name means that only the selection and a non-empty vertex list are checked. The other
    // counts depend on option values, and none is set here, so they belong to the values in force
    // when the fixture is built.
    const struct {
        int comID;
        const char* name;
        int vertices;
    } cases[] = {
        {ComID::Circle, "Line Segment", 5}, {ComID::Cone, nullptr, 0},        {ComID::Torus, "Torus", 100},
        {ComID::Sphere, "Sphere", 62},      {ComID::Arc, "Line Segment", 21}, {ComID::Grid, nullptr, 0},
        {ComID::Cube, "Cube", 8},           {ComID::Cylinder, nullptr, 0},
    };
    // One fixture serves all cases, so each creation must also take the selection away from the
    // shape made before it.
    CreateFixture f;
    for (const auto& c : cases) {
        f.run(c.comID);
        Shape* shape = f.newest();
        ASSERT_EQ(f.selection.shapeList.count, 1) << c.comID;
        EXPECT_EQ(f.selection.shapeList[0], shape) << c.comID;
        EXPECT_GT(shape->vertices.count, 0) << c.comID;
        if (c.name) {
            EXPECT_STREQ(shape->name.text(), c.name) << c.comID;
            EXPECT_EQ(shape->vertices.count, c.vertices) << c.comID;
        }
    }
    EXPECT_EQ(f.objects.allShapes.count, 8);
    // The undo list is capped at maxUndoLevels, so eight creations leave eight steps only if the
    // cap allows it.
    EXPECT_EQ(f.undo.undoList.count, std::min(8, int(maxUndoLevels)));
}

TEST(CreateCommands, ObjectsFromTheSelectedCircle)
{
    CreateFixture f;
    f.run(ComID::Circle);
    Shape* circle = f.newest();

    f.run(ComID::ExtrusionObject); // extrusion
    ASSERT_EQ(f.objects.allShapes.count, 2);
    EXPECT_GT(f.newest()->faces.count, 0);
    ASSERT_EQ(f.selection.shapeList.count, 1);
    EXPECT_EQ(f.selection.shapeList[0], f.newest());

    // The extrusion selected its result, so the circle has to be selected again to become the
    // source of the lathe.
    f.select({circle});
    f.setInt(ComID::LatheOptions, "Axis", 6); // endpoints
    f.setInt(ComID::LatheOptions, "Sections", 8);
    f.setFloat(ComID::LatheOptions, "Degrees", 360.0f);
    f.run(ComID::LatheObject);
    ASSERT_EQ(f.objects.allShapes.count, 3);
    EXPECT_GT(f.newest()->faces.count, 0);
    EXPECT_EQ(f.selection.shapeList[0], f.newest());

    // two sources give two results, both selected
    f.select({circle, f.objects.allShapes[1]});
    f.setInt(ComID::LatheOptions, "Axis", 1);
    f.run(ComID::LatheObject);
    // Three shapes were there, and each of the two sources adds one: 3 + 2 = 5.
    EXPECT_EQ(f.objects.allShapes.count, 5);
    EXPECT_EQ(f.selection.shapeList.count, 2);
}

TEST(CreateCommands, RefusalsPushAStepThatChangesNothing)
{
    const struct {
        int comID;
        const char* refusal;
    } cases[] = {
        {ComID::LatheObject, "You must select at least one object to lathe"},
        {ComID::ExtrusionObject, "You must select at least one object to extrude"},
        {ComID::PathExtrusionObject, "You must select exactly two objects to create a path extrusion"},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so nothing is selected and both undo counters start from
        // zero.
        CreateFixture f;
        f.run(c.comID);
        EXPECT_EQ(f.lastPopup(), c.refusal);
        EXPECT_EQ(f.objects.allShapes.count, 0);
        // The two counters part here: the list grows by the pushed step while changeCount stays at
        // 0, because the model was not altered.
        EXPECT_EQ(f.undo.undoList.count, 1) << c.comID;
        EXPECT_EQ(f.undo.changeCount, 0) << c.comID;
    }
}

TEST(CreateCommands, PathExtrusionSweepsTheFirstAlongTheSecond)
{
    CreateFixture f;
    f.setFloat(ComID::CircleOptions, "Radius", 0.25f);
    f.run(ComID::Circle);
    Shape* profile = f.newest();
    f.setFloat(ComID::ArcOptions, "Degrees", 90.0f);
    f.setFloat(ComID::ArcOptions, "Height", 0.0f);
    f.run(ComID::Arc);
    Shape* path = f.newest();

    f.select({profile, path});
    f.run(ComID::PathExtrusionObject);
    ASSERT_EQ(f.objects.allShapes.count, 3);
    EXPECT_GT(f.newest()->faces.count, 0);
    // Two sources make one result, and only that result stays selected.
    EXPECT_EQ(f.selection.shapeList.count, 1);

    // a closed surface cannot be swept: the notice, nothing added, one empty step
    f.run(ComID::Cube);
    Shape* cube = f.newest();
    f.select({cube, path});
    // Read after the cube was created and selected, so the difference below comes from the refused
    // sweep alone.
    const int steps = f.undo.undoList.count;
    f.run(ComID::PathExtrusionObject);
    EXPECT_EQ(f.lastPopup(), "Invalid geometry for path extrusion. Make sure the source object is not a closed "
                             "surface and that the path object contains no faces.");
    // Profile, path, the earlier sweep and the cube make four; a fifth shape would mean the
    // refused sweep had added something.
    EXPECT_EQ(f.objects.allShapes.count, 4);
    EXPECT_EQ(f.undo.undoList.count, std::min(steps + 1, int(maxUndoLevels)));
}

TEST(CreateCommands, AddLightShowsLightsWithoutAnUndoStep)
{
    CreateFixture f;
    // Switched off first, so that finding it on after the command proves the command did it.
    lightOptions.showLights = false;
    lightOptions.type = LightType::Spot;
    f.run(ComID::AddLight);
    ASSERT_EQ(f.objects.lights.count, 1);
    auto* light = static_cast<Light*>(f.objects.lights[0]);
    EXPECT_EQ(light->lightType, LightType::Spot);
    EXPECT_EQ(f.selection.shapeList.count, 1);
    EXPECT_TRUE(lightOptions.showLights);
    // Unlike the refusals above, which push an empty step, adding a light leaves the undo list
    // itself empty.
    EXPECT_EQ(f.undo.undoList.count, 0);
    EXPECT_EQ(f.undo.changeCount, 0);

    // the Light Options notification converts and updates the selected lights
    lightOptions.type = LightType::Point;
    // The light is still selected from its creation, which is what lets the notification reach it.
    // Type, exponent and one colour component are changed to show that both the conversion and the
    // plain values arrive.
    lightOptions.spotExponent = 3.0f;
    lightOptions.diffuse[1] = 0.25f;
    f.run(ComID::LightOptionsChanged);
    EXPECT_EQ(light->lightType, LightType::Point);
    EXPECT_FLOAT_EQ(light->spotExponent, 3.0f);
    EXPECT_FLOAT_EQ(light->diffuse[1], 0.25f);
    // lightOptions is a global that outlives the fixture, so it goes back to its defaults for the
    // tests that follow.
    lightOptions = LightOptions();
}

TEST(CreateCommands, UVSpaceRefusesTheFamily)
{
    CreateFixture f;
    // Space 1 is UV space, as the refusal text below confirms.
    f.objects.setSpace(1);
    f.run(ComID::Cube);
    EXPECT_EQ(f.objects.allShapes.count, 0);
    EXPECT_EQ(f.lastPopup(), "You cannot perform that operation in UV space");
}

// ---- Rebuilding the last primitive ----------------------------------------

TEST(RebuildLastPrimitive, EditsReplaceTheCubeAndOneUndoRemovesIt)
{
    CreateFixture f;
    f.run(ComID::Cube);
    // Two rounds, because in the second the cube being replaced is itself the product of a
    // rebuild, so the new shape must count as the last primitive again. Both widths differ from
    // the 1.0 a cube starts with.
    for (float width : {2.0f, 3.0f}) {
        Shape* old = f.newest();
        f.setFloat(ComID::CubeOptions, "Width", width);
        f.run(ComID::CubeOptionsChanged);
        ASSERT_EQ(f.objects.allShapes.count, 1);
        EXPECT_FLOAT_EQ(extentX(*f.newest()), width);
        EXPECT_EQ(f.selection.shapeList.count, 1);
        // The rebuild takes the place of the creation step instead of adding one, and the step it
        // replaces must not turn up as something to redo.
        EXPECT_EQ(f.undo.undoList.count, 1);
        EXPECT_EQ(f.undo.redoList.count, 0);
        // Reading old after the rebuild relies on the pool keeping its returned objects in memory.
        EXPECT_FALSE(old->flags & ElementFlags::InUse); // went back to its pool
        EXPECT_NE(f.newest(), old);
    }
    Shape* last = f.newest();
    EXPECT_EQ(f.undo.changeCount, 1);

    f.run(ComID::Undo);
    EXPECT_EQ(f.objects.allShapes.count, 0);
    EXPECT_EQ(f.undo.undoList.count, 0);
    f.run(ComID::Redo);
    ASSERT_EQ(f.objects.allShapes.count, 1);
    // Redo gives back the cube of the last round, with width 3, not one of the replaced ones.
    EXPECT_EQ(f.newest(), last);
}

TEST(RebuildLastPrimitive, AnotherCommandOrSelectionStopsIt)
{
    CreateFixture f;
    f.run(ComID::Torus);
    f.run(ComID::Cube); // the last command is Cube now
    f.setInt(ComID::TorusOptions, "Radial Sections", 4);
    f.run(ComID::TorusOptionsChanged);
    EXPECT_EQ(f.objects.allShapes.count, 2);
    // Still the 100 vertices it was created with, so the edited section count did not reach the
    // existing torus.
    EXPECT_EQ(f.objects.allShapes[0]->vertices.count, 100);

    // two shapes selected: the Cube edit rebuilds nothing
    f.select({f.objects.allShapes[0], f.objects.allShapes[1]});
    f.run(ComID::CubeOptionsChanged);
    EXPECT_EQ(f.objects.allShapes.count, 2);
}

TEST(RebuildLastPrimitive, OlderCreationIsTakenOutInTheSameStep)
{
    CreateFixture f;
    f.run(ComID::Sphere);
    Shape* sphere = f.newest();
    // a later step that the creation record lies under
    f.undo.push(new URaddShapes(&f.objects, true));
    f.setInt(ComID::SphereOptions, "Sections", 6);
    f.run(ComID::SphereOptionsChanged);
    ASSERT_EQ(f.objects.allShapes.count, 1);
    EXPECT_NE(f.newest(), sphere);
    // 6 * 5 + 2 = 32 vertices, against the 62 of the sphere in the primitives test, so the new
    // section count was used.
    EXPECT_EQ(f.newest()->vertices.count, 6 * 5 + 2);
    // Taken after the rebuild. The creation record was not on top of the stack, so the rebuild
    // needs a step of its own that both removes the old sphere and adds the new one.
    const int steps = f.undo.undoList.count;

    f.run(ComID::Undo); // the rebuild undoes in one step: the old sphere is back
    EXPECT_EQ(f.undo.undoList.count, steps - 1);
    ASSERT_EQ(f.objects.allShapes.count, 1);
    EXPECT_EQ(f.newest(), sphere);
    // These two take back the pushed step, which added no shape, and then the creation of the
    // sphere.
    f.run(ComID::Undo);
    f.run(ComID::Undo);
    EXPECT_EQ(f.objects.allShapes.count, 0);
}

// ---- Other notifications, recent files, custom primitives -------------------

TEST(OptionNotifications, FieldOfViewReachesOnlyThePerspectiveCameras)
{
    CreateFixture f;
    SceneDisplayManager& display = *f.scene->displayManager;
    // Kept from before the edit, to show that the orthographic camera is left alone.
    const double top = display.topCamera->fieldOfView;
    f.setFloat(ComID::DisplaySettings, "Camera Field Of View", 33.0f);
    f.run(ComID::DisplaySettingsChanged);
    EXPECT_DOUBLE_EQ(display.perspectiveCamera->fieldOfView, 33.0);
    EXPECT_DOUBLE_EQ(display.uv3DCamera->fieldOfView, 33.0);
    EXPECT_DOUBLE_EQ(display.topCamera->fieldOfView, top);
    // displayOptions is global as well and still holds the 33 degrees, so it is reset for later
    // tests.
    displayOptions = DisplayOptions();
}

TEST(OptionNotifications, ColoursAndUnitsAreApplied)
{
    CreateFixture f;
    // Compared as a difference, so colour calls made during start-up do not matter.
    const int colourCalls = f.window.colourCalls;
    f.run(ComID::ColorSettingsChanged);
    EXPECT_EQ(f.window.colourCalls, colourCalls + 1);
    f.setInt(ComID::GeneralSettings, "Units", 2);
    f.run(ComID::GeneralSettingsChanged);
    EXPECT_EQ(lengthUnit->kind, 2);
    // lengthUnit lives outside the fixture. Kind 0 is sent through the same notification so that
    // kind 2 does not stay behind for later tests.
    f.setInt(ComID::GeneralSettings, "Units", 0);
    f.run(ComID::GeneralSettingsChanged);
}

TEST(RecentFiles, EntriesBeyondTheListDoNothingAndHistoryClears)
{
    CreateFixture f;
    f.app.recentFiles.append(String("/nowhere/a.zrb"));
    // Files and bookmarks are filled as a pair, one bookmark for each file, and the clear command
    // has to empty both.
    f.app.recentBookmarks.append(Array<unsigned char>());
    f.run(100011); // beyond the list
    EXPECT_TRUE(f.window.popups.empty());
    f.run(ComID::ClearFileHistory);
    EXPECT_EQ(f.app.recentFiles.count, 0);
    EXPECT_EQ(f.app.recentBookmarks.count, 0);
}

// ---- Recreate UVs ------------------------------------------------------------

// Every corner's (u, v) of the shape, in face order.
std::vector<float> texCoords(const Shape& shape)
{
    // Flat and ordered, so two readings of one shape can be compared with a plain ==. The
    // comparison is exact and depends on faces and corners keeping their order.
    std::vector<float> out;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        for (int32_t c = 0; c < shape.faces[f]->corners.count; ++c) {
            out.push_back(shape.faces[f]->corners[c].u);
            out.push_back(shape.faces[f]->corners[c].v);
        }
    return out;
}

TEST(RecreateUVs, MessagesLSCMCheckAndOneStepForAll)
{
    CreateFixture f;
    f.run(ComID::RecreateUVsUsingXYZCoords);
    EXPECT_EQ(f.lastPopup(), "You must select at least one object or face to recreate UVs");

    // the UV views are shown now: each new shape gets a proxy beside it
    auto newestModel = [&f] {
        for (int32_t i = f.objects.allShapes.count - 1; i >= 0; --i)
            if (f.objects.allShapes[i]->shapeKind() != ShapeKind::TextureProxy)
                return f.objects.allShapes[i];
        // Both returns must have the same type for the lambda's result to be deduced, and a bare
        // nullptr would not match Shape*.
        return static_cast<Shape*>(nullptr);
    };
    f.run(ComID::Cube);
    Shape* cube = newestModel();
    f.run(ComID::Circle);
    Shape* third = newestModel();
    // Fill is set only now, so third is an open circle and disc a filled one.
    f.setBool(ComID::CircleOptions, "Fill", true);
    f.run(ComID::Circle);
    Shape* disc = newestModel();
    f.run(ComID::AddLight);
    Shape* light = newestModel();
    const std::vector<float> cubeBefore = texCoords(*cube);
    const std::vector<float> discBefore = texCoords(*disc);
    const std::vector<float> thirdBefore = texCoords(*third);

    // a closed cube has no border edge and no seam
    f.select({cube, disc});
    f.run(ComID::RecreateUVsUsingLSCMUnwrapping);
    EXPECT_EQ(f.lastPopup(), "You cannot create UVs using LSCM unwrapping unless some edges have only one face "
                             "attached or are marked as texture seams");
    f.select({disc, light});
    f.run(ComID::RecreateUVsUsingLSCMUnwrapping);
    // Checked after both LSCM attempts: neither may have changed the cube, nor the disc that was
    // selected each time.
    EXPECT_EQ(texCoords(*cube), cubeBefore);
    EXPECT_EQ(texCoords(*disc), discBefore);

    // the temporary proxies go back to their pool
    ObjectPool<TextureProxy>::release(ObjectPool<TextureProxy>::allocate());
    // At least one proxy is free by now. A command that returns what it borrows ends at this same
    // count, while one that kept a proxy would end lower.
    const int32_t pooled = ObjectPool<TextureProxy>::shared.freeList.count;
    const int steps = f.undo.undoList.count;
    f.select({cube, disc, third});
    f.run(ComID::RecreateUVsPerFace); // per face
    EXPECT_EQ(ObjectPool<TextureProxy>::shared.freeList.count, pooled);
    EXPECT_NE(texCoords(*cube), cubeBefore);
    for (const Shape* shape : {cube, disc, third})
        for (float t : texCoords(*shape)) {
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 1.0f);
        }
    // Three shapes were changed by one command, so a single undo has to restore them all. The
    // checks after it compare exactly.
    EXPECT_EQ(f.undo.undoList.count, std::min(steps + 1, int(maxUndoLevels)));
    f.run(ComID::Undo);
    EXPECT_EQ(texCoords(*cube), cubeBefore);
    EXPECT_EQ(texCoords(*disc), discBefore);
    EXPECT_EQ(texCoords(*third), thirdBefore);
}

} // namespace
