// The option table as the application manager builds it: the 61 groups in
// order, the values other subsystems rely on, the lookup rules and the
// bound items.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <set>
#include <vector>

#include "core/PrefItem.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/FileTypes.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/UndoStack.h"
#include "shapes/Light.h"
#include "shapes/MirroredInstance.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/PlanarUVs.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/TextureProxy.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/FakeApplicationWindow.h"
#include "tests/support/gl/GLContext.h"

namespace {

// Every live variable the table binds, put back when a test ends.
struct SavedOptionVariables {
    // The copies are taken by the member initialisers, so constructing the struct is what saves
    // the values. It has to exist before a test writes through a bound item. Variables that live
    // inside the scene, such as the window position and the mouse commands, need no copy because
    // they go with it.
    ToolDefaults tools = toolDefaults;
    EditOptions edits = editOptions;
    GeneralOptions general = generalOptions;
    ToolOptions toolSettings = toolOptions;
    ColorSettings colours = colorSettings;
    DisplayOptions display = displayOptions;
    ViewToggles toggles = viewToggles;
    SelectionOptions selection = selectionOptions;
    DisplacementMapOptions displacement = displacementMapOptions;
    UVOptions uv = uvOptions;
    LightOptions lights = lightOptions;
    ShapeDrawOptions draw = shapeDrawOptions;
    NormalMapOptions normal = normalMapOptions;
    int32_t undo = maxUndoLevels;
    int32_t subdivision = maxSubdivisionLevel;
    bool toBase = propagateDisplacementToBase;
    bool toLower = propagateDisplacementToLower;
    int32_t smoothShade = smoothShadeAtSubdivisionLevel;
    int32_t mirrorAxis = instanceMirrorAxis;
    float mirrorTolerance = instanceMirrorTolerance;
    int textureIndex = textureResolutionIndex;
    bool triangulate = triangulateQuads;
    float spacing = layoutSpacing;
    float degreeTolerance = planarDegreeTolerance;
    float selectedEdge = selectedEdgeWidth;
    float selectedVertex = selectedVertexSize;
    float faces = faceAlpha;
    float normals = normalsLength;

    // Each member above needs its line here. A variable saved but not written back, or bound by
    // the table and not saved, would carry one test's value into the next, and SpotValues, which
    // expects the initial values, would then depend on the order of the tests.
    ~SavedOptionVariables()
    {
        toolDefaults = tools;
        editOptions = edits;
        generalOptions = general;
        toolOptions = toolSettings;
        colorSettings = colours;
        displayOptions = display;
        viewToggles = toggles;
        selectionOptions = selection;
        displacementMapOptions = displacement;
        uvOptions = uv;
        lightOptions = lights;
        shapeDrawOptions = draw;
        normalMapOptions = normal;
        maxUndoLevels = undo;
        maxSubdivisionLevel = subdivision;
        propagateDisplacementToBase = toBase;
        propagateDisplacementToLower = toLower;
        smoothShadeAtSubdivisionLevel = smoothShade;
        instanceMirrorAxis = mirrorAxis;
        instanceMirrorTolerance = mirrorTolerance;
        textureResolutionIndex = textureIndex;
        triangulateQuads = triangulate;
        layoutSpacing = spacing;
        planarDegreeTolerance = degreeTolerance;
        selectedEdgeWidth = selectedEdge;
        selectedVertexSize = selectedVertex;
        faceAlpha = faces;
        normalsLength = normals;
    }
};

// Gives each test a scene of its own with the option table built, and two helpers that look into
// the table without changing it.
class OptionTableTest : public ::testing::Test
{
protected:
    // A new scene starts with no groups, so the table has to be built before any lookup. This runs
    // after the members are constructed, and so after the variables were saved.
    void SetUp() override { app->buildOptionTable(); }

    // Searches the list directly rather than through the manager's own lookup, because that one
    // appends a group when the comID is unknown and would change the table under test. An unknown
    // comID gives nullptr here.
    PrefGroup* group(int32_t comID)
    {
        for (int32_t i = 0; i < app->prefGroups.count; ++i)
            if (app->prefGroups[i]->comID == comID)
                return app->prefGroups[i];
        return nullptr;
    }
    // The group is checked first, so a wrong comID ends as a null item for the caller's assertion
    // instead of a crash inside the helper.
    PrefItem* item(int32_t comID, const char* name)
    {
        PrefGroup* g = group(comID);
        return g ? g->findItem(name) : nullptr;
    }

    // Declared first, so it is constructed before the scene and destroyed after it: the variables
    // are put back once nothing in the scene can write to them any more.
    SavedOptionVariables saved;
    FakeApplicationWindow window;
    // The order of these members matters: the scene takes the address of the window, and the
    // pointer below is read from the scene.
    Scene scene{&window};
    SceneApplicationManager* app = scene.applicationManager;
};

// Compares the whole table with a literal list, group by group, so a moved, renamed or missing
// group shows up at its own row.
TEST_F(OptionTableTest, SixtyOneGroupsInOrder)
{
    // The notification is the command number a group carries for value changes, with -1 in the
    // groups that have none. The items are compared by number alone; their contents are the matter
    // of SpotValues.
    struct Row {
        int32_t comID;
        const char* title;
        int32_t notification;
        int32_t items;
    } rows[] = {
        {ComID::SoftSelectionOptions, "Soft Selection", 100052, 5},
        {ComID::BevelOptions, "Bevel", 100053, 2},
        {ComID::SlideOptions, "Slide", 100059, 2},
        {ComID::ExtrudeOptions, "Extrude", 100054, 3},
        {ComID::LocalMoveOptions, "Local Move", 100055, 2},
        {ComID::InsetOptions, "Inset Scale", 100056, 2},
        {ComID::LocalScaleOptions, "Local Scale", 100057, 2},
        {ComID::ShellOptions, "Shell", 100058, 2},
        {ComID::SmoothOptions, "Smooth", -1, 3},
        {ComID::CubeOptions, "Cube", 100051, 7},
        {ComID::CircleOptions, "Circle", 100060, 5},
        {ComID::ConeOptions, "Cone", 100061, 7},
        {ComID::TorusOptions, "Torus", 100062, 5},
        {ComID::SphereOptions, "Sphere", 100063, 4},
        {ComID::ArcOptions, "Arc", 100064, 6},
        {ComID::GridOptions, "Grid", 100065, 7},
        {ComID::LatheOptions, "Lathe", -1, 6},
        {ComID::ExtrusionObjectOptions, "Extrusion", 100068, 4},
        {ComID::PathExtrusionOptions, "Path Extrusion", 100069, 4},
        {ComID::CylinderOptions, "Cylinder", 100066, 6},
        {ComID::SaveIncrementalOptions, "Save Incremental Options", -1, 2},
        {ComID::FlattenOptions, "Flatten", -1, 2},
        {ComID::MirrorGeometryOptions, "Mirror Geometry", -1, 4},
        {ComID::InstanceMirrorOptions, "Instance Mirror", -1, 3},
        {ComID::SymmetryOptions, "Symmetry", -1, 3},
        {ComID::MergeOptions, "Merge", -1, 1},
        {ComID::BooleanOptions, "Booleans", -1, 4},
        {ComID::GeneralSettings, "General Settings", 100074, 7},
        {ComID::SubdivisionSettings, "Subdivision Settings", -1, 5},
        {ComID::EdgeToolOptions, "Edge Tool Options", -1, 2},
        {ComID::PolygonToolOptions, "Polygon Tool Options", -1, 2},
        {ComID::SurfaceToolOptions, "Surface Tool Options", -1, 3},
        {ComID::WindowOptions, "Window Options", -1, 5},
        {ComID::LightOptions, "Light Options", 100072, 13},
        {ComID::ColorSettings, "Color Settings", 100070, 44},
        {ComID::DisplaySettings, "Display Settings", 100071, 27},
        {ComID::MouseSettings, "Mouse Settings", -1, 58},
        {ComID::TopologyToolOptions, "Topology Tool Options", -1, 6},
        {ComID::ManipulatorOptions, "Manipulator Options", 100110, 3},
        {ComID::SnapManipulatorToolOptions, "Snap Manipulator Tool Options", -1, 2},
        {ComID::SelectSpecialOptions, "Select Special Options", -1, 3},
        {ComID::Display, "Display", -1, 4},
        {ComID::CutOptions, "Cut Options", -1, 1},
        {ComID::DisplacementMapOptions, "Displacement Map Options", -1, 5},
        {ComID::NormalMapOptions, "Normal Map Options", -1, 11},
        {ComID::ObjOptions, "Obj Options", -1, 7},
        {ComID::DxfOptions, "Dxf Options", -1, 4},
        {ComID::ThreeDsOptions, "3ds Options", -1, 5},
        {ComID::FbxDaeOptions, "FBX/DAE Options", -1, 3},
        {ComID::FactOptions, "Fact Options", -1, 3},
        {ComID::RibOptions, "Rib Options", -1, 8},
        {ComID::StlOptions, "Stl Options", -1, 5},
        {ComID::PovOptions, "Pov Options", -1, 7},
        {ComID::FileFormatSettings, "File Format Settings", -1, 1},
        {ComID::RenderExternalOptions, "Render External Options", -1, 4},
        {ComID::SelectionStyle, "Selection Style Options", -1, 1},
        {ComID::AreaSelectionOptions, "Area Selection Options", -1, 1},
        {ComID::RecreateUVsPlanarRegionsOptions, "Recreate UVs Planar Regions Options", -1, 2},
        {ComID::RecreateUVsOptions, "Recreate UVs Options", -1, 6},
        {ComID::NudgeUVsOptions, "Nudge UVs Options", -1, 9},
        {ComID::ExportUVsToImageOptions, "Export UVs To Image Options", -1, 5},
    };
    constexpr int32_t count = int32_t(sizeof rows / sizeof rows[0]);
    // Checks the literal list itself at compile time. A row lost in an edit stops the build
    // instead of showing up as a difference in the table.
    static_assert(count == 61, "the table has 61 groups");
    // This has to stop the test, since the loop below uses the same count to index the group list.
    ASSERT_EQ(app->prefGroups.count, count);
    int32_t hidden = 0;
    for (int32_t i = 0; i < count; ++i) {
        const PrefGroup* g = app->prefGroups[i];
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(g->comID, rows[i].comID);
        EXPECT_STREQ(g->name.text(), rows[i].title);
        EXPECT_EQ(g->valueChangedComID, rows[i].notification);
        EXPECT_EQ(g->items.count, rows[i].items);
        // Groups of the fixed table have this off. It is on for a group that a lookup makes for an
        // unknown comID, as LookupRules shows.
        EXPECT_FALSE(g->createItemsOnRead);
        // Adds one for each item without the Shown flag, over all groups, so the sum holds
        // wherever in the table such an item sits.
        for (int32_t k = 0; k < g->items.count; ++k)
            hidden += !(g->items[k]->flags & PrefItem::Shown);
    }
    EXPECT_EQ(hidden, 6) << "only the default material is kept out of the windows";
}

// Values that commands, tools, readers and windows depend on.
TEST_F(OptionTableTest, SpotValues)
{
    // Short names for the flag bits, so that a row can list its flags as one expression, such as
    // shown | min | step.
    constexpr uint8_t min = PrefItem::HasMinimum, max = PrefItem::HasMaximum, step = PrefItem::HasStep,
                      rel = PrefItem::HasRelativeStep, mag = PrefItem::HasMinimumMagnitude, len = PrefItem::IsLength,
                      shown = PrefItem::Shown;
    // One row describes an item in full. A limit or step that the item does not use is given as 0
    // and is compared as well, so a stray value without its flag is also found.
    struct Row {
        int32_t comID;
        const char* name;
        uint8_t type;
        double value; // float or int value, or the bool
        uint8_t flags;
        float minimum;
        float maximum;
        float step;
    } rows[] = {
        {ComID::SoftSelectionOptions, "Type", PrefType::Choice, 1, shown, 0, 0, 0},
        {ComID::SoftSelectionOptions, "Radius", PrefType::Float, 2, shown | min | rel | len, 0, 0, 0},
        {ComID::SoftSelectionOptions, "Radius From Sel", PrefType::Command, 274, shown, 0, 0, 0},
        {ComID::BevelOptions, "Default Amount", PrefType::FloatRef, 0.1f, shown | min | step | rel | mag | len, 0, 0,
         0.01f},
        {ComID::SlideOptions, "Default Amount", PrefType::FloatRef, 0.2f, shown | min | max | step | len, -1, 1, 0.01f},
        {ComID::ExtrudeOptions, "Keep Faces Together", PrefType::BoolRef, 1, shown, 0, 0, 0},
        {ComID::LocalMoveOptions, "Default Amount", PrefType::FloatRef, 0.1f, shown | rel | mag | len, 0, 0, 0},
        {ComID::LocalScaleOptions, "Default Amount", PrefType::FloatRef, 0.1f, shown | rel | mag, 0, 0, 0},
        {ComID::CubeOptions, "Width", PrefType::Float, 1, shown | min | step | len, 0, 0, 0.5f},
        {ComID::CubeOptions, "Create", PrefType::Command, 108, shown, 0, 0, 0},
        {ComID::CylinderOptions, "Sections", PrefType::Int, 12, shown | min, 1, 0, 0},
        {ComID::SphereOptions, "Sections", PrefType::Int, 12, shown | min, 2, 0, 0},
        {ComID::ConeOptions, "Sections", PrefType::Int, 12, shown | min, 3, 0, 0},
        {ComID::GridOptions, "Height Sections", PrefType::Int, 0, shown | min, 0, 0, 0},
        {ComID::ArcOptions, "Degrees", PrefType::Float, 360, shown | min | step, 0, 0, 2.5f},
        {ComID::LatheOptions, "Axis", PrefType::Choice, 1, shown, 0, 0, 0},
        {ComID::LatheOptions, "Create", PrefType::Command, 110, shown, 0, 0, 0},
        {ComID::SaveIncrementalOptions, "Number Padding", PrefType::Int, 3, shown | min | max, 1, 10, 0},
        {ComID::InstanceMirrorOptions, "Mirror From Axis", PrefType::ChoiceRef, 0, shown, 0, 0, 0},
        {ComID::MergeOptions, "Vertex Tolerance", PrefType::FloatRef, 0.01f, shown, 0, 0, 0},
        {ComID::GeneralSettings, "Minutes To Autosave", PrefType::Int, 15, shown | min | step, 0, 0, 5},
        {ComID::GeneralSettings, "Undo Level", PrefType::IntRef, 10, shown | min | step, 1, 0, 1},
        {ComID::GeneralSettings, "Unit Scale", PrefType::Float, 1, shown, 0, 0, 0},
        {ComID::SubdivisionSettings, "Optimized Face Draw Limit", PrefType::IntRef, 20000, shown | step, 0, 0, 1000},
        {ComID::WindowOptions, "Window Maximized", PrefType::BoolRef, 0, shown, 0, 0, 0},
        {ComID::LightOptions, "Spot Cutoff", PrefType::FloatRef, 45, shown | min | max | step, 0, 180, 0.5f},
        {ComID::ColorSettings, "Default Shininess", PrefType::Float, 1, 0, 0, 0, 0},
        {ComID::DisplaySettings, "Camera Field Of View", PrefType::FloatRef, 20, shown | min | max | step, 1, 89, 0.5f},
        {ComID::DisplaySettings, "Near Clipping Plane Ratio", PrefType::FloatRef, 0.001f,
         shown | min | max | step | mag, 0.000001f, 0.5f, 0.0005f},
        {ComID::DisplaySettings, "Work Grid Width", PrefType::FloatRef, 10, shown | min | len, 0.001f, 0, 0},
        {ComID::DisplaySettings, "UV Grid Width", PrefType::FloatRef, 1, shown | min, 1, 0, 0},
        {ComID::DisplaySettings, "Work Grid Heavy Step", PrefType::IntRef, 5, shown | min | step, 1, 0, 1},
        {ComID::DisplaySettings, "Anti-aliasing (Must Restart)", PrefType::Choice, 3, shown, 0, 0, 0},
        {ComID::MouseSettings, "LMB", PrefType::IntRef, 0, shown, 0, 0, 0},
        {ComID::MouseSettings, "DX2", PrefType::IntRef, 0, shown, 0, 0, 0},
        {ComID::TopologyToolOptions, "Delete All Strokes", PrefType::Command, 100073, shown, 0, 0, 0},
        {ComID::TopologyToolOptions, "Topology Tool", PrefType::Command, 239, shown, 0, 0, 0},
        {ComID::SelectSpecialOptions, "", PrefType::IntRef, 0, shown | min, 0, 0, 0},
        {ComID::CutOptions, "Cut Sections", PrefType::Int, 0, shown | min, 1, 0, 0},
        {ComID::NormalMapOptions, "Raycast Samples", PrefType::IntRef, 1000000, shown | min | step, 1, 0, 1000},
        {ComID::StlOptions, "Import Vertex Merge Tolerance", PrefType::Float, 0.0001f, shown | min | step, 0, 0,
         0.0001f},
        {ComID::RibOptions, "Render Width", PrefType::Int, 800, shown | min | step, 0, 0, 10},
        {ComID::FileFormatSettings, "File Format", PrefType::SubPage, 0, shown, 0, 0, 0},
        {ComID::RenderExternalOptions, "Render Command", PrefType::FilePath, 0, shown, 0, 0, 0},
        {ComID::RenderExternalOptions, "Command Line Options", PrefType::Text, 0, shown, 0, 0, 0},
        {ComID::SelectionStyle, "Selection Style", PrefType::IntRef, 1, shown, 0, 0, 0},
        {ComID::RecreateUVsOptions, "Layout Spacing", PrefType::FloatRef, 0.01f, shown | min | max | step, 0, 1,
         0.005f},
        {ComID::NudgeUVsOptions, "Nudge Rotation Degrees", PrefType::FloatRef, 45, shown | step, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.comID << " \"" << r.name << "\"");
        // The name has to match exactly, including the empty name of the one item in
        // SelectSpecialOptions.
        const PrefItem* it = item(r.comID, r.name);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->type, r.type);
        // The flags are compared as a whole, so a flag too many fails just like a missing one.
        EXPECT_EQ(it->flags, r.flags);
        // The held type decides how to read the value, so bound and unbound items share the same
        // cases. What is neither a float nor a bool is compared as an int: a choice by its index,
        // a command by its comID, such as 108 for Create in the cube group.
        switch (it->heldType()) {
        // The row keeps the number as a double; casting it back gives the same float that was
        // written, so 0.1f compares with 0.1f.
        case PrefType::Float: EXPECT_FLOAT_EQ(it->floatValue(), float(r.value)); break;
        case PrefType::Bool: EXPECT_EQ(it->boolValue(), r.value != 0); break;
        default: EXPECT_EQ(it->intValue(), int32_t(r.value));
        }
        EXPECT_FLOAT_EQ(it->minimum, r.minimum);
        EXPECT_FLOAT_EQ(it->maximum, r.maximum);
        EXPECT_FLOAT_EQ(it->step, r.step);
    }

    // the file format pages, listed by command name, FBX/COLLADA first
    const PrefItem* pages = item(197, "File Format");
    const int32_t order[] = {100147, 100000, 100001, 100002, 100003, 100005, 100004, 100006};
    const char* entries[] = {"Fbx/Dae Options", "Obj Options", "3ds Options", "Dxf Options",
                             "Fact Options",    "Rib Options", "Stl Options", "Pov Options"};
    // Both counts used by the loop are 8, so this has to hold before the pages are indexed.
    ASSERT_EQ(pages->pageComIDs.count, 8);
    EXPECT_EQ(pages->choices.count, 0);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(pages->pageComIDs[i], order[i]);
        // The entries are command names, which can differ from the titles of the groups they lead
        // to: 100147 is listed as "Fbx/Dae Options" while its group is titled "FBX/DAE Options".
        EXPECT_STREQ(commandName(pages->pageComIDs[i]), entries[i]);
        // Each page must lead to a group that the table really holds; the helper cannot make one
        // by accident.
        EXPECT_NE(group(order[i]), nullptr);
    }

    // Render External chooses among the export list's extensions
    Array<String> types;
    // The list alternates extension and description, so choice i matches entry 2 * i: choice 1 is
    // "zra" at entry 2. With 22 strings there are 11 choices, the last at index 10.
    exportFileTypes(types);
    const PrefItem* format = item(191, "File Format");
    ASSERT_EQ(format->choices.count * 2, types.count);
    for (int32_t i = 0; i < format->choices.count; ++i)
        EXPECT_EQ(format->choices[i], types[2 * i]);
    // The item starts at index 0, the first extension.
    EXPECT_STREQ(app->getChoiceText(ComID::RenderExternalOptions, "File Format").text(), "zrb");
    EXPECT_STREQ(format->choices[format->choices.count - 1].text(), "pov");

    // the nudge buttons in window order, with their comIDs out of order
    const PrefGroup* nudge = group(293);
    const int32_t buttons[] = {287, 289, 288, 290, 291, 292};
    // The buttons follow three other items, which makes up the group's nine. Button 1 is item 4
    // and holds 289, button 2 is item 5 and holds 288.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(nudge->items[3 + i]->intValue(), buttons[i]);
    EXPECT_STREQ(nudge->items[3]->label.text(), "Nudge U+");

    EXPECT_STREQ(app->getChoiceText(ComID::SoftSelectionOptions, "Type").text(), "Surface");
    // The option stores an index and not a size. There is no 256 among the sizes, so a size cannot
    // be worked out by doubling from the index; index 1 already means 512.
    const PrefItem* resolution = item(117, "Texture Resolution");
    const char* sizes[] = {"128", "512", "1024", "2048"};
    ASSERT_EQ(resolution->choices.count, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(resolution->choices[i].text(), sizes[i]);
    EXPECT_STREQ(app->getChoiceText(ComID::DisplaySettings, "Texture Resolution").text(), "512");
    EXPECT_STREQ(item(114, "Default Texture Map")->text()->text(), "");
    EXPECT_EQ(item(114, "Default Texture Map")->type, PrefType::FilePath);
}

// Reads options by comID and name through the manager, first for groups the table has, then for
// unknown ones, which are added to it.
TEST_F(OptionTableTest, LookupRules)
{
    // Kept to tell the two cases apart: lookups in known groups must leave this count as it is,
    // even when the item name is unknown.
    const int32_t tableSize = app->prefGroups.count;

    // Each lookup by (comID, name) with its expected result; a text result
    // is compared for the two text lookups, a number for the others.
    enum Lookup { FloatLookup, IntLookup, BoolLookup, StringLookup, ChoiceLookup };
    // This and the next line set bound variables directly. The rows below expect index 2 to read
    // as "Local Z" and the item with the empty name to read as 4.
    instanceMirrorAxis = 2;
    selectionOptions.selectSpecialCount = 4;
    // Assigns to the string the item itself holds, reached through the pointer that text()
    // returns.
    item(191, "Render Command")->text()->operator=("/usr/bin/render");
    // The two text lookups are compared with the text and ignore the number; the other three do
    // the reverse.
    struct Row {
        const char* rule;
        Lookup lookup;
        int32_t comID;
        const char* name;
        double number;
        const char* text;
    } rows[] = {
        {"exact name", FloatLookup, ComID::SoftSelectionOptions, "Radius", 2.0, nullptr},
        {"case matters", FloatLookup, ComID::SoftSelectionOptions, "radius", 0.0, nullptr},
        {"no trimming", FloatLookup, ComID::SoftSelectionOptions, "Radius ", 0.0, nullptr},
        {"held float", FloatLookup, ComID::CubeOptions, "Width", 1.0, nullptr},
        {"missing int", IntLookup, ComID::CubeOptions, "Nope", 0, nullptr},
        {"missing bool", BoolLookup, ComID::CubeOptions, "Nope", 0, nullptr},
        {"missing text", StringLookup, ComID::CubeOptions, "Nope", 0, ""},
        {"missing choice", ChoiceLookup, ComID::CubeOptions, "Nope", 0, ""},
        {"int of a float", IntLookup, ComID::CubeOptions, "Width", 0, nullptr},
        {"float of an int", FloatLookup, ComID::CubeOptions, "Height Sections", 0.0, nullptr},
        {"bool of a command", BoolLookup, ComID::CubeOptions, "Create", 0, nullptr},
        {"int of a command", IntLookup, ComID::CubeOptions, "Create", 0, nullptr},
        {"held choice as index", IntLookup, ComID::LatheOptions, "Axis", 1, nullptr},
        {"bound choice as index", IntLookup, ComID::InstanceMirrorOptions, "Mirror From Axis", 2, nullptr},
        {"bound choice text", ChoiceLookup, ComID::InstanceMirrorOptions, "Mirror From Axis", 0, "Local Z"},
        {"held choice text", ChoiceLookup, ComID::SoftSelectionOptions, "Type", 0, "Surface"},
        {"the empty name", IntLookup, ComID::SelectSpecialOptions, "", 4, nullptr},
        {"held bool", BoolLookup, ComID::MirrorGeometryOptions, "Enable Symmetry", 1, nullptr},
        {"file path", StringLookup, ComID::RenderExternalOptions, "Render Command", 0, "/usr/bin/render"},
        {"text of a choice", StringLookup, ComID::RenderExternalOptions, "File Format", 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rule);
        // A getter does not convert between types. Width holds the float 1.0, and asking for it as
        // an int gives 0, not 1; Create holds a comID and also reads as 0. A choice does read as
        // an int, which is its index.
        switch (r.lookup) {
        case FloatLookup: EXPECT_FLOAT_EQ(app->getFloatOption(r.comID, r.name), float(r.number)); break;
        case IntLookup: EXPECT_EQ(app->getIntOption(r.comID, r.name), int32_t(r.number)); break;
        case BoolLookup: EXPECT_EQ(app->getBoolOption(r.comID, r.name), r.number != 0); break;
        case StringLookup: EXPECT_STREQ(app->getStringOption(r.comID, r.name).text(), r.text); break;
        case ChoiceLookup: EXPECT_STREQ(app->getChoiceText(r.comID, r.name).text(), r.text); break;
        }
    }
    // The rows include missing item names and wrong types, and none of them made a group or needed
    // one.
    EXPECT_EQ(app->prefGroups.count, tableSize) << "a known group is never made again";

    // a choice index outside its choices reads as no text
    PrefItem* format = item(191, "File Format");
    // The choices run from 0 to 10, so 11 is the first index past the end. setIntValue stores
    // these as they are: if it clamped 11 to 10, the text would be "pov" instead of empty.
    for (int32_t index : {11, -1, INT32_MAX}) {
        format->setIntValue(index);
        EXPECT_TRUE(app->getChoiceText(ComID::RenderExternalOptions, "File Format").isEmpty()) << index;
    }
    // The last valid index, right at the edge of the range tried above.
    format->setIntValue(10);
    EXPECT_STREQ(app->getChoiceText(ComID::RenderExternalOptions, "File Format").text(), "pov");

    // texts are copies
    String command = app->getStringOption(ComID::RenderExternalOptions, "Render Command");
    // Changes the returned string; the option still reads as before, so a caller cannot edit it
    // this way.
    command = "changed";
    EXPECT_STREQ(app->getStringOption(ComID::RenderExternalOptions, "Render Command").text(), "/usr/bin/render");

    // a missing group is made once, at the end, empty, and keeps what the
    // reader adds; the first of two items of one name wins
    EXPECT_EQ(app->getIntOption(9999, "X"), 0);
    // An assertion, because the next line indexes the new last entry.
    ASSERT_EQ(app->prefGroups.count, tableSize + 1);
    PrefGroup* made = app->prefGroups[tableSize];
    EXPECT_EQ(made->comID, 9999);
    EXPECT_STREQ(made->name.text(), "");
    EXPECT_TRUE(made->createItemsOnRead);
    EXPECT_EQ(made->items.count, 0);
    EXPECT_EQ(made->valueChangedComID, -1);
    // Two items share the name, with values 1 and 2. The search goes in the order they were added,
    // so the lookup gives 1.
    made->addItem(new PrefItem(1, "X"));
    made->addItem(new PrefItem(2, "X"));
    EXPECT_EQ(app->getIntOption(9999, "X"), 1);
    // Asking again returns the same group, and the count stays one above the table size.
    EXPECT_EQ(app->prefGroup(9999), made);
    EXPECT_EQ(app->prefGroups.count, tableSize + 1);
    // a group made on demand is titled by its command name
    EXPECT_STREQ(app->prefGroup(ComID::KeyboardSettings)->name.text(), "Keyboard Settings");
    // The second group made on demand comes after the one for 9999, in the order of asking.
    EXPECT_EQ(app->prefGroups[tableSize + 1]->comID, 116);

    // the soft-selection accessors write through to the option
    bool* enabled = app->softSelectionFlag("Enabled");
    EXPECT_FALSE(*enabled);
    *enabled = true;
    EXPECT_TRUE(app->getBoolOption(ComID::SoftSelectionOptions, "Enabled"));
    // The accessor returns the very item of group 161 and not a copy, which is why the new radius
    // is seen by the lookup after it.
    EXPECT_EQ(app->softSelectionItem("Radius"), item(161, "Radius"));
    app->softSelectionItem("Radius")->setFloatValue(3.5f);
    EXPECT_FLOAT_EQ(app->getFloatOption(ComID::SoftSelectionOptions, "Radius"), 3.5f);
    // An unknown name gives the shared null item rather than nullptr, so the result can be used
    // without a check. As elsewhere, case matters.
    EXPECT_EQ(app->softSelectionItem("Nope"), nullPrefItem);
    EXPECT_EQ(app->softSelectionItem("enabled"), nullPrefItem);
    // asking a non-bool for its flag gives a flag that changes nothing
    bool* notAFlag = app->softSelectionFlag("Radius");
    EXPECT_FALSE(*notAFlag);
    *notAFlag = true;
    // The radius is still 3.5: the write through the unrelated flag reached neither the float item
    // nor, as the next line checks, the null item.
    EXPECT_FLOAT_EQ(app->getFloatOption(ComID::SoftSelectionOptions, "Radius"), 3.5f);
    EXPECT_EQ(nullPrefItem->intValue(), 0);
    // A true was just written through the flag of a non-bool, yet the next request for a flag that
    // does not exist reads false again.
    EXPECT_FALSE(*app->softSelectionFlag("Nope"));
}

// Uses no fixture, so no table has been built. Unlike the lookups by comID, the two accessors
// leave the list of groups empty and answer with the null item and a false flag.
TEST(OptionLookup, SoftSelectionAccessorsNeverMakeTheGroup)
{
    FakeApplicationWindow window;
    Scene scene(&window);
    SceneApplicationManager* app = scene.applicationManager;
    EXPECT_EQ(app->softSelectionItem("Enabled"), nullPrefItem);
    EXPECT_FALSE(*app->softSelectionFlag("Enabled"));
    EXPECT_EQ(app->prefGroups.count, 0);
    // Before the table is built the input bindings are empty too: each mouse entry is 0 and there
    // are no shortcuts.
    for (int32_t entry = 0; entry < InputBindings::mouseEntryCount; ++entry)
        EXPECT_EQ(app->inputBindings->mouseCommand[entry], 0);
    EXPECT_EQ(app->inputBindings->shortcuts.count, 0);
}

// Bound items read their variable and write into it, with no copy between.
TEST_F(OptionTableTest, BoundItemsFollowTheirVariables)
{
    // Exactly one of the three pointers is set in a row; which one decides the branch in the loop
    // below. Several of these variables live in the scene and are reached through the manager.
    struct Row {
        int32_t comID;
        const char* name;
        int32_t* i;
        float* f;
        bool* b;
    } rows[] = {
        {ComID::BevelOptions, "Default Amount", nullptr, &toolDefaults.bevelAmount, nullptr},
        {ComID::SlideOptions, "Default Amount", nullptr, &toolDefaults.slideAmount, nullptr},
        {ComID::SmoothOptions, "Iterations", &toolDefaults.smoothIterations, nullptr, nullptr},
        {ComID::FlattenOptions, "Axis", &editOptions.flattenAxis, nullptr, nullptr},
        {ComID::InstanceMirrorOptions, "Mirror From Axis", &instanceMirrorAxis, nullptr, nullptr},
        {ComID::InstanceMirrorOptions, "Tolerance", nullptr, &instanceMirrorTolerance, nullptr},
        {ComID::BooleanOptions, "Delete Originals", nullptr, nullptr, &editOptions.booleanDeleteOriginals},
        {ComID::GeneralSettings, "Undo Level", &maxUndoLevels, nullptr, nullptr},
        {ComID::SubdivisionSettings, "Max Subdivision Level", &maxSubdivisionLevel, nullptr, nullptr},
        {ComID::SubdivisionSettings, "Propagate Displacement to Base", nullptr, nullptr, &propagateDisplacementToBase},
        {ComID::SubdivisionSettings, "Propagate Displacement to Lower Subdivisions", nullptr, nullptr,
         &propagateDisplacementToLower},
        {ComID::SubdivisionSettings, "Smooth Shade At SubD Level (0 to disable)", &smoothShadeAtSubdivisionLevel,
         nullptr, nullptr},
        {ComID::WindowOptions, "Window X", &app->windowX, nullptr, nullptr},
        {ComID::WindowOptions, "Window Height", &app->windowHeight, nullptr, nullptr},
        {ComID::WindowOptions, "Window Maximized", nullptr, nullptr, &app->windowMaximized},
        {ComID::LightOptions, "Type", &lightOptions.type, nullptr, nullptr},
        {ComID::LightOptions, "Spot Cutoff", nullptr, &lightOptions.spotCutoff, nullptr},
        {ComID::LightOptions, "Use Custom Lights", nullptr, nullptr, &lightOptions.useCustomLights},
        {ComID::DisplaySettings, "Edge Width", nullptr, &shapeDrawOptions.edgeWidth, nullptr},
        {ComID::DisplaySettings, "Selected Edge Width", nullptr, &selectedEdgeWidth, nullptr},
        {ComID::DisplaySettings, "Face Alpha", nullptr, &faceAlpha, nullptr},
        {ComID::DisplaySettings, "Normals Length", nullptr, &normalsLength, nullptr},
        {ComID::DisplaySettings, "Camera Field Of View", nullptr, &displayOptions.cameraFieldOfView, nullptr},
        {ComID::DisplaySettings, "Texture Resolution", &textureResolutionIndex, nullptr, nullptr},
        {ComID::DisplaySettings, "Show Subdivision Cages", nullptr, nullptr, &shapeDrawOptions.showSubdivisionCages},
        {ComID::DisplaySettings, "Triangulate Quads", nullptr, nullptr, &triangulateQuads},
        {ComID::MouseSettings, "LMB", &app->inputBindings->mouseCommand[0], nullptr, nullptr},
        {ComID::MouseSettings, "CtrlSU", &app->inputBindings->mouseCommand[31], nullptr, nullptr},
        {ComID::MouseSettings, "DX2", &app->inputBindings->mouseCommand[57], nullptr, nullptr},
        {ComID::SelectSpecialOptions, "", &selectionOptions.selectSpecialCount, nullptr, nullptr},
        {ComID::Display, "Show Grids", nullptr, nullptr, &viewToggles.showGrids},
        {ComID::NormalMapOptions, "Width", &normalMapOptions.width, nullptr, nullptr},
        {ComID::DisplacementMapOptions, "Width", &displacementMapOptions.width, nullptr, nullptr},
        {ComID::NormalMapOptions, "Raycast Distance", nullptr, &normalMapOptions.raycastDistance, nullptr},
        {ComID::DisplacementMapOptions, "Raycast Distance", nullptr, &displacementMapOptions.raycastDistance, nullptr},
        {ComID::SelectionStyle, "Selection Style", &scene.selectionManager->selectionStyle, nullptr, nullptr},
        {ComID::RecreateUVsOptions, "Layout Spacing", nullptr, &layoutSpacing, nullptr},
        {ComID::RecreateUVsPlanarRegionsOptions, "Degree Tolerance", nullptr, &planarDegreeTolerance, nullptr},
        {ComID::ExportUVsToImageOptions, "Image Width", &uvOptions.imageWidth, nullptr, nullptr},
    };
    // Collects the address of each row's variable. If two rows named the same one, the set would
    // end up smaller than the table, which the check after the loop would notice.
    std::set<const void*> variables;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.comID << " \"" << r.name << "\"");
        PrefItem* it = item(r.comID, r.name);
        ASSERT_NE(it, nullptr);
        EXPECT_TRUE(it->isBound());
        // Each branch tests both directions: it writes the variable and reads the option, then
        // sets the item and reads the variable. The two values differ, so a stale copy on either
        // side would be found.
        if (r.i) {
            variables.insert(r.i);
            *r.i = 2;
            EXPECT_EQ(app->getIntOption(r.comID, r.name), 2);
            // This setter applies no limits, so the value is stored as given; the limits are tried
            // out further down with setClampedValue.
            it->setIntValue(1);
            EXPECT_EQ(*r.i, 1);
        } else if (r.f) {
            variables.insert(r.f);
            *r.f = 0.75f;
            EXPECT_FLOAT_EQ(app->getFloatOption(r.comID, r.name), 0.75f);
            it->setFloatValue(0.5f);
            EXPECT_FLOAT_EQ(*r.f, 0.5f);
        } else {
            // The flag is turned over twice, so whatever it starts as, both true and false pass
            // through the item, and it ends with its starting value.
            variables.insert(r.b);
            *r.b = !*r.b;
            EXPECT_EQ(app->getBoolOption(r.comID, r.name), *r.b);
            it->setBoolValue(!*r.b);
            EXPECT_EQ(app->getBoolOption(r.comID, r.name), *r.b);
        }
    }
    EXPECT_EQ(variables.size(), sizeof rows / sizeof rows[0]) << "every row a variable of its own";

    // one variable behind "Optimized Face Draw Limit" in two groups
    PrefItem* inSubdivision = item(214, "Optimized Face Draw Limit");
    PrefItem* inDisplay = item(117, "Optimized Face Draw Limit");
    // Compares addresses and not values: the item points at the display option, so it needs no
    // update when the other group changes it.
    EXPECT_EQ(inSubdivision->value.intVariable, &displayOptions.optimizedFaceDrawLimit);
    // Set through the subdivision group and read through the display group, both from the item and
    // by name.
    inSubdivision->setClampedValue(45000.0);
    EXPECT_EQ(inDisplay->intValue(), 45000);
    EXPECT_EQ(app->getIntOption(ComID::DisplaySettings, "Optimized Face Draw Limit"), 45000);

    // a bound colour edits red, green and blue and keeps the alpha
    PrefItem* manipulatorX = item(114, "Manipulator X");
    EXPECT_EQ(manipulatorX->colour(), colorSettings.manipulatorX);
    // Takes three components. Index 2 is blue and has the new value, index 3 is the alpha and
    // still has the 0.5 it had before.
    manipulatorX->setClampedColour(0.1, 0.2, 0.3);
    EXPECT_FLOAT_EQ(colorSettings.manipulatorX[2], 0.3f);
    EXPECT_FLOAT_EQ(colorSettings.manipulatorX[3], 0.5f);
    EXPECT_EQ(item(114, "Selected Shape Wireframe")->colour(), shapeDrawOptions.selectedShapeWireframe);
    EXPECT_EQ(item(114, "Selection Highlighting")->colour(), selectionHighlightColor);

    // the limits hold for values from outside
    item(117, "Camera Field Of View")->setClampedValue(179.0);
    EXPECT_FLOAT_EQ(displayOptions.cameraFieldOfView, 89.0f);
    // An item with just a minimum is held at it from below: 0 becomes 1, here and for the heavy
    // step that follows.
    item(113, "Undo Level")->setClampedValue(0.0);
    EXPECT_EQ(maxUndoLevels, 1);
    item(117, "Work Grid Heavy Step")->setClampedValue(0.0);
    EXPECT_EQ(displayOptions.workGridHeavyStep, 1);
    // The sphere's sections are held in the item and not bound, and the minimum of 2 applies all
    // the same. The result is read back by name, as there is no variable to look at.
    item(166, "Sections")->setClampedValue(1.0);
    EXPECT_EQ(app->getIntOption(ComID::SphereOptions, "Sections"), 2);
    // The slide amount has limits on both sides, -1 and 1, so it may go negative but no further
    // than -1.
    item(139, "Default Amount")->setClampedValue(-7.0);
    EXPECT_FLOAT_EQ(toolDefaults.slideAmount, -1.0f);
    // Choices are limited as well. An index past the end goes to the last choice: 9 for the
    // texture resolution becomes 3, which stands for 2048.
    item(194, "Type")->setClampedValue(5.0);
    EXPECT_EQ(lightOptions.type, LightType::Directional);
    item(117, "Texture Resolution")->setClampedValue(9.0);
    EXPECT_EQ(textureSizeForIndex(textureResolutionIndex), 2048);
    // an index written behind the option's back names no choice, and the
    // texture size falls back to 512
    textureResolutionIndex = 7;
    // The stored 7 stays in the variable; the item reports -1 for it, and the choice text is empty
    // instead of being read from outside the list.
    EXPECT_EQ(item(117, "Texture Resolution")->choiceIndex(), -1);
    EXPECT_TRUE(app->getChoiceText(ComID::DisplaySettings, "Texture Resolution").isEmpty());
    EXPECT_EQ(textureSizeForIndex(textureResolutionIndex), 512);
}

// Needs neither scene nor table: both functions are called on their own.
TEST(FileTypes, ExportListAndDescriptions)
{
    Array<String> list;
    // An entry put in beforehand, to see that the function adds to the array without clearing it.
    list.append(String("keep"));
    exportFileTypes(list);
    // One entry from before plus 11 pairs of extension and description makes 23.
    ASSERT_EQ(list.count, 23) << "appends to what is there";
    EXPECT_STREQ(list[0].text(), "keep");
    const char* expected[] = {"zrb", "Zarn File",    "zra", "Zarn Ascii File", "obj", "Obj File", "fbx", "Fbx File",
                              "dae", "Collada File", "dxf", "Dxf File",        "3ds", "3ds File", "fac", "Fact File",
                              "rib", "Rib File",     "stl", "Stl File",        "pov", "Pov File"};
    // The offset of 1 steps over the entry that was there first.
    for (int32_t i = 0; i < 22; ++i)
        EXPECT_STREQ(list[i + 1].text(), expected[i]) << i;

    // The match is exact: capitals or a trailing blank are enough to miss, and the answer is then
    // the text "Not Found" rather than a null pointer.
    struct Case {
        const char* extension;
        const char* description;
    } cases[] = {{"zra", "Zarn Ascii File"}, {"dae", "Collada File"}, {"ZRB", "Not Found"},
                 {"zrb ", "Not Found"},      {"", "Not Found"},       {"png", "Not Found"}};
    for (const Case& c : cases)
        EXPECT_STREQ(fileTypeDescription(String(c.extension)), c.description) << c.extension;
    // A String made from a null pointer is treated like any other extension that is not listed.
    EXPECT_STREQ(fileTypeDescription(String(nullptr)), "Not Found");
}

// A light's glyph reads the display options at every draw: after "Edge
// Width" and "Vertex Size" grow it covers more pixels, and a selected light
// takes "Selected Shape Wireframe".
TEST_F(OptionTableTest, LightGlyphFollowsTheDisplayOptions)
{
    // A small target of 96 by 96 pixels. With the view from -2 to 2 on both axes, one unit covers
    // 24 pixels.
    zarn::test::GLContext gl(96, 96);
    ASSERT_TRUE(gl.isValid());
    gl.setOrtho(-2, 2, -2, 2);
    // Lighting would change the colours that reach the pixels, and the last part of the test looks
    // for one exact colour. It is switched on again at the end.
    glDisable(GL_LIGHTING);

    Light light(LightType::Point, Point3D(0, 0, 0), nullptr);
    // Clears to black, draws the light once and returns how many pixels are no longer black.
    // Clearing each time keeps one drawing from adding to the count of the next.
    auto draw = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        light.drawObjectMode();
        const std::vector<uint8_t> pixels = gl.readPixels();
        int lit = 0;
        // Four bytes make a pixel. The alpha is left out, because the clear colour sets it to 1
        // and every pixel would then count as lit.
        for (size_t i = 0; i < pixels.size(); i += 4)
            lit += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        return lit;
    };
    GLfloat widths[2] = {1, 1};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
    if (widths[1] < 4.0f)
        GTEST_SKIP() << "wide lines unsupported";

    // The count at the initial edge width, which the later counts are measured against. It must
    // not be 0, or the comparison would hold for nearly anything.
    const int thin = draw();
    ASSERT_GT(thin, 0);
    // The option is changed through its table item and the light is not told, so the next drawing
    // can learn of it just by reading the variable.
    ASSERT_TRUE(item(117, "Edge Width")->setClampedValue(4.0));
    const int wide = draw();
    // Asks for more than half as many pixels again, not for an exact factor, since lines overlap
    // and drivers differ in how they fill them. With 40 thin pixels, the wide count must be above
    // 60.
    EXPECT_GT(wide, thin + thin / 2);
    GLfloat lineWidth = 0;
    // The drawing leaves its line width set in the context, so the exact value can be read back
    // there.
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_FLOAT_EQ(lineWidth, 4.0f);

    item(117, "Vertex Size")->setClampedValue(10.0);
    // The edge width stays at 4, so any gain over the last count comes from the vertex size.
    EXPECT_GT(draw(), wide);

    // selected: drawn in the selected wireframe colour
    light.flags |= ElementFlags::Selected;
    // Pure green is easy to tell from the rest: a pixel counts if it has no red, no blue and full
    // green.
    item(114, "Selected Shape Wireframe")->setClampedColour(0.0, 1.0, 0.0);
    // The returned count is of no use here, since it does not tell colours apart. The pixels are
    // read again below to look for the green ones.
    draw();
    const std::vector<uint8_t> pixels = gl.readPixels();
    int green = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        green += pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0;
    EXPECT_GT(green, 0);
    glEnable(GL_LIGHTING);
    // OpenGL keeps an error until it is asked for, so this one call at the end also covers the
    // drawing calls before it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
