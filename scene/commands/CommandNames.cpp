/*
 * Translates between command ids and the texts shown for them. commandName reads the main and
 * mouse tables by position and searches a list of pairs for the sparse page ids, while
 * commandMenuLabel tries a list of shorter labels first and falls back to commandName.
 * comIDFromName goes the other way, but only over the main names below 310 and the mouse names.
 * The tables are constant and the lookups keep no state, so they can be called in any order. The
 * returned texts are string literals that callers must not free.
 */
#include "scene/commands/CommandNames.h"

#include <cstddef>
#include <cstring>

#include "scene/commands/ComID.h"

namespace {

// Display names of the main command table, comID 0 to 312; 310 has none.
const char* const kMainNames[lastMainComID + 1] = {
    // 0-9
    "Copy", "Paste", "Array", "Instance", "Group Selection", "Move Selection Up", "Move Selection Down",
    "Move Selection Left", "Move Selection Right", "Exit",
    // 10-19
    "Delete", "Hide Selection", "Show All", "Hide Unselected", "Select All", "Deselect Inactive", "Invert Selection",
    "Convert To Faces", "Convert To Edges", "Convert To Vertices",
    // 20-29
    "Expand Selection", "Walkthrough Mode Toggle", "Manipulator Edit Mode Toggle", "Cycle Shading Forward",
    "Left Orthographic View", "Right Orthographic View", "Front Orthographic View", "Back Orthographic View",
    "Top Orthographic View", "Bottom Orthographic View",
    // 30-39
    "Free Perspective View", "Free Orthographic View", "Vertex Selection Mode", "Edge Selection Mode",
    "Face Selection Mode", "Object Selection Mode", "Lock Scene Lighting To Camera", "Extrude", "No Snapping",
    "Bevel",
    // 40-49
    "Calculate Symmetry", "Append Polygon", "Lasso-Style Selection", "Select Special Geometry", "Append Edges",
    "Split Loop", "Triangulate", "Subdivide", "Refine Control Mesh", "Cut Options",
    // 50-59
    "Unsubdivide", "Make Scene Lights Default", "Universal Manipulator Tool", "Move Manipulator Tool",
    "Rotate Manipulator Tool", "Scale Manipulator Tool", "Select Loop", "Cycle Shading Reverse",
    "Generate Normal Map", "Boolean Subtract",
    // 60-69
    "Boolean Combine", "Boolean Intersect", "Duplicate", "Crease Edges", "Uncrease Edges", "Set Object Axis", "Shell",
    "Mirror Geometry", "Undo", "Redo",
    // 70-79
    "Combine Objects", "Edge Tool", "Polygon Tool", "Merge", "Merge Options", "Unify Normals", "Reverse Normals",
    "Orient Manipulator To World", "Orient Selection To World", "Orient Manipulator To Normal",
    // 80-89
    "Wireframe Mode", "Flat Shade Mode", "Show Wireframe", "Hide Wireframe", "Unselected To Wireframe",
    "De-Instantiate Instance", "Numerical Editor", "Material Editor", "Clear Higher Subdivision", "Show Normals",
    // 90-99
    "Hide Normals", "4 View Layout", "Single View Layout", "Horizontal Split Layout", "Vertical Split Layout",
    "New Scene", "Open Scene", "Save Scene", "Save Scene As", "Load Into Scene",
    // 100-109
    "Toggle Current Subdivision", "Save Selected Objects", "Circle", "Cone", "Torus", "Sphere", "Arc", "Grid", "Cube",
    "Cylinder",
    // 110-119
    "Lathe Object", "Extrusion Object", "Path Extrusion Object", "General Settings", "Color Settings",
    "Button Settings", "Keyboard Settings", "Display Settings", "Scene Info", "Select Special Options",
    // 120-129
    "Online Manual", "Enable Manip Repositioning Toggle", "Revert To Autosaved", "Show Manipulator Toggle",
    "Instance Mirror Options", "Area Selection Options", "Context Help", "Focus Selection", "Save Screenshot",
    "Tutorials",
    // 130-139
    "Orient", "Show Work Grids Toggle", "Show Buttons Toggle", "Previous Button Page", "Next Button Page",
    "Select Affected Groups", "Show Textures", "Hide Textures", "Boolean Options", "Slide Options",
    // 140-149
    "Bevel Options", "Inset Options", "Shell Options", "Spin Edge", "Set Viewport Image...", "Select Viewport Image",
    "Delete Viewport Image", "Manipulator Options", "Surface Snapping", "Show Viewport Images Toggle",
    // 150-159
    "No Function", "Button Page 1", "Button Page 2", "Button Page 3", "Button Page 4", "Button Page 5",
    "Button Page 6", "Button Page 7", "Button Page 8", "Button Page 9",
    // 160-169
    "Soft Selection Toggle", "Soft Selection Options", "Select Next Group", "Restore Symmetry", "Cube Options",
    "Cylinder Options", "Sphere Options", "Cone Options", "Torus Options", "Lathe Options",
    // 170-179
    "Extrusion Object Options", "Path Extrusion Options", "Edge Tool Options", "Polygon Tool Options",
    "Circle Options", "Arc Options", "Grid Options", "Mirror Geometry Options", "Cut", "Select Ring",
    // 180-189
    "Frame Selection", "Repeat", "Instance Mirror Toggle", "Ghosted Shade Mode", "Component Snapping",
    "Paint-Style Selection", "Area-Style Selection", "Flatten", "Deselect", "Flatten Options",
    // 190-199
    "Render External", "Render External Options", "Add Light", "Object Properties", "Light Options",
    "Use Scene Lights Toggle", "Show Lights Toggle", "File Format Settings", "Auto Orient Manip To World",
    "Auto Orient Manip To Object",
    // 200-209
    "Auto Orient Manip To Normal", "Auto Orient Manip Off", "Auto Orient Manip Standard",
    "Orient Manipulator To Object", "Normal Map Options", "Local Move", "Constrain To X Axis", "Constrain To Y Axis",
    "Constrain To Z Axis", "Constrain To XY Plane",
    // 210-219
    "Constrain To YZ Plane", "Constrain To XZ Plane", "Constrain Free", "Constrain To Screen", "Subdivision Settings",
    "Inset Scale", "Local Scale", "Mouse Settings", "Extrude Options", "Smooth Shade Mode",
    // 220-229
    "Fast Shade Mode", "Fast Shade Wire Mode", "Ghosted Wire Shade Mode", "Break", "Soft Selection Falloff Up",
    "Soft Selection Falloff Down", "Soft Selection Radius Up", "Soft Selection Radius Down", "Zoom View In",
    "Zoom View Out",
    // 230-239
    "Symmetry Options", "Bridge", "Recenter Object Axis", "Undo Selection", "Redo Selection", "Grow Selection",
    "Shrink Selection", "Save All Settings", "Load All Settings", "Topology Tool",
    // 240-249
    "Topology Tool Options", "Select Path", "Slide", "Smooth", "Smooth Options", "Fill Hole", "Multi Selection Mode",
    "Grid Snapping", "Recreate UVs Using XYZ Coords", "Unwrap UVs Using LSCM",
    // 250-259
    "Paint Displacement", "Brush Editor", "Scene Editor", "Tool Properties", "Create Properties",
    "3 View Layout (Right)", "3 View Layout (Left)", "Pin UV Vertices", "Mark UV Seams Toggle",
    "Symmetry Mode Toggle",
    // 260-269
    "UV 2D View", "UV 3D View", "Live UV Unwrapping Toggle", "Local Move Options", "Local Scale Options",
    "No Manipulator Tool", "Pin UV Vertices Toggle", "Unpin UV Vertices", "Mark UV Seams", "Unmark UV Seams",
    // 270-279
    "Generate Displacement Map", "Displacement Map Options", "Save Incremental", "Save Incremental Options",
    "Assign Soft Selection Radius", "Surface Tool", "Recreate UVs Per Face", "Recreate UVs Using Planar Regions",
    "Recreate UVs Using LSCM Unwrapping", "Recreate UVs Using Neighbors",
    // 280-289
    "Arrange UVs In Bounds", "Scale UVs To Bounds", "Scale UVs Proportionally", "Recreate UVs Planar Regions Options",
    "Recreate UVs Options", "Move and Sew", "Mirror UVs", "Nudge UVs U +", "Nudge UVs V +", "Nudge UVs U -",
    // 290-299
    "Nudge UVs V -", "Nudge UVs Rotation +", "Nudge UVs Rotation -", "Nudge UVs Options", "Flip UVs",
    "Export UVs To Image", "Export UVs To Image Options", "Select All With Same Material", "Select All Creased Edges",
    "Select All UV Seams",
    // 300-309
    "Surface Tool Options", "Unselected To Ghost Shading", "Show UV Seams", "Export Scene...",
    "Snap Manipulator Tool", "Snap Manipulator Tool Options", "Reveal Preferences Folder",
    "Reveal Custom Primitives Folder", "Hide UV Seams", "Toggle Edge Crease",
    // 310-312
    "", "Test Function", "Test Tool",
};

// Mouse-binding commands, comID 9001 to 9014; 9014 is the hover style.
const char* const kMouseNames[lastMouseComID - firstMouseComID + 1] = {
    "Tweak", "Context Menu", "Select Thru Complement", "Select Thru Subtract", "Select Thru Add", "Select Thru New",
    "Select Visible Complement", "Select Visible Subtract", "Select Visible Add", "Select Visible New", "Pan View",
    "Zoom View", "Rotate View", "Hover-Style View Manipulation",
};

// Pairs an id with its text for tables whose ids have gaps. The main and mouse names need no such
// pair because their position gives the id, which also means that inserting a name in the middle
// of those arrays would shift every later command to the wrong text.
struct NamedComID {
    // Written out in each entry, so the order of the entries carries no meaning and an id can be
    // added anywhere in its table.
    int32_t comID;
    // Points to a string literal, which lives as long as the program. Texts need not be unique:
    // "To World" is the menu label of both 77 and 198, so a label alone does not identify a
    // command.
    const char* text;
};

// The named ids of the range 100000 to 100149.
const NamedComID kPageNames[] = {
    {100000, "Obj Options"}, {100001, "3ds Options"}, {100002, "Dxf Options"}, {100003, "Fact Options"},
    {100004, "Stl Options"}, {100005, "Rib Options"}, {100006, "Pov Options"}, {100008, "About Dialog"},
    {100017, "Viewport Layout"}, {100018, "Viewport Camera"}, {100019, "Boolean"}, {100020, "Selection Mode"},
    {100021, "Convert Selection To"}, {100022, "Manipulator Tool"}, {100023, "Selection Style"}, {100024, "Snapping"},
    {100026, "Orient Manipulator"}, {100027, "Auto Orient Manipulator"}, {100028, "Object Display"},
    {100029, "Append"}, {100030, "Mirroring"}, {100116, "Clear File History"}, {100117, "Divide"},
    {100118, "Local Rotate"}, {100119, "Local Rotate Options"}, {100121, "Recreate UVs"}, {100122, "LSCM Unwrapping"},
    {100123, "Select By"}, {100124, "File"}, {100125, "Edit"}, {100126, "Create"}, {100127, "Modify"},
    {100128, "Subdivision"}, {100129, "Selection"}, {100130, "UVs/Materials"}, {100131, "Display"},
    {100132, "Editors/Options"}, {100133, "Help"}, {100134, "Test"}, {100145, "Custom Primitives"},
    {100146, "Nudge UVs"}, {100147, "Fbx/Dae Options"}, {100148, "DAE Options"}, {100149, "Other Options"},
};

// Menu labels that differ from the display name.
const NamedComID kMenuLabels[] = {
    {17, "Faces"}, {18, "Edges"}, {19, "Vertices"}, {21, "Walkthrough Mode"}, {22, "Manipulator Edit Mode"},
    {32, "Vertex"}, {33, "Edge"}, {34, "Face"}, {35, "Object"}, {42, "Lasso"}, {52, "Universal"}, {53, "Move"},
    {54, "Rotate"}, {55, "Scale"}, {77, "To World"}, {79, "To Normal Vector"}, {96, "Open Scene..."},
    {98, "Save Scene As..."}, {99, "Load Into Scene..."}, {101, "Save Selected Objects..."},
    {121, "Enable Repositioning"}, {123, "Show Manipulator"}, {128, "Save Screenshot..."}, {131, "Show Work Grids"},
    {132, "Show Buttons"}, {148, "Surface"}, {149, "Show Viewport Images"}, {160, "Soft Selection"},
    {184, "Component"}, {185, "Paint"}, {186, "Area"}, {195, "Use Scene Lights"}, {196, "Show Lights"},
    {198, "To World"}, {199, "To Object"}, {200, "To Normal Vector"}, {201, "Auto Orienting Off"}, {202, "Standard"},
    {203, "To Object"}, {237, "Save All Settings..."}, {238, "Load All Settings..."}, {246, "Multi"}, {247, "Grid"},
    {248, "Using XYZ Coords"}, {262, "Live UV Unwrapping"}, {265, "None"}, {276, "Per Face"},
    {277, "Using Planar Regions"}, {278, "Using LSCM Unwrapping"}, {279, "Using Neighbors"},
    {297, "Faces With Same Material"}, {298, "Creased Edges"}, {299, "UV Seams"}, {304, "Snap"}, {100008, "About..."},
};

// Searches the pairs from the front and returns the first match, so a second entry for the same id
// would never be reached. N is deduced from the array, which lets tables of different lengths
// share this function without passing a size.
template <size_t N>
const char* findNamed(const NamedComID (&table)[N], int32_t comID)
{
    for (const NamedComID& entry : table)
        if (entry.comID == comID)
            return entry.text;
    // Null rather than an empty text, so that callers can tell a missing entry from a found one
    // and choose their own fallback: commandName turns it into an empty string, commandMenuLabel
    // into the display name.
    return nullptr;
}

} // namespace

// Gives the display name of an id and never returns null. An id without a name yields an empty
// string, so callers can build a string from the result without a check. Examples: 47 gives
// "Subdivide", 100117 gives "Divide", and -1 or 100007 gives the empty string.
const char* commandName(int32_t comID)
{
    // The id is the index, so both bounds are needed to stay inside the array. Id 310 passes the
    // test and returns the empty text stored in its place; that entry has to stay, or 311 and 312
    // would move down by one.
    if (comID >= 0 && comID <= lastMainComID)
        return kMainNames[comID];
    // The offset from the first mouse id is the index: 9014 becomes 13, the last entry,
    // "Hover-Style View Manipulation".
    if (comID >= firstMouseComID && comID <= lastMouseComID)
        return kMouseNames[comID - firstMouseComID];
    // Reached only by ids outside the two arrays. The page ids have gaps, 100007 for one, so they
    // are searched instead of indexed.
    const char* page = findNamed(kPageNames, comID);
    return page ? page : "";
}

// Gives the text for a menu entry, where the surrounding menu can make a shorter wording clear. Id
// 17 gives "Faces" although its display name is "Convert To Faces"; 47 has no label of its own and
// gives "Subdivide" from commandName. Like commandName, it never returns null.
const char* commandMenuLabel(int32_t comID)
{
    const char* label = findNamed(kMenuLabels, comID);
    // Falling back to the display name means that kMenuLabels has to list only the commands whose
    // menu wording differs.
    return label ? label : commandName(comID);
}

// Finds the id for a display name, or -1 if there is none. The comparison is exact, including case
// and trailing dots: "Subdivide" gives 47, "subdivide" gives -1. Menu labels and page names are
// not searched, so "Faces" and "About Dialog" give -1 as well. A changed display name is therefore
// no longer found under its old text.
int32_t comIDFromName(const char* name)
{
    // strcmp must not be given a null pointer, so null is answered before the first comparison. It
    // counts as an unknown name, unlike the empty string, which has a meaning of its own below.
    if (!name)
        return -1;
    // 310 has no name; the test entries 311 and 312 are never found
    for (int32_t comID = 0; comID < 310; ++comID)
        if (std::strcmp(kMainNames[comID], name) == 0)
            return comID;
    // An empty name stands for no binding rather than for an unknown command. This works because
    // the loop above stops before 310, whose stored name is empty too; with a higher limit, an
    // empty name would come back as 310.
    if (name[0] == '\0')
        return ComID::NoMouseBinding;
    // The mouse names are tried after the main names, so a text found in both tables would resolve
    // to the main command. The index is turned back into an id by the loop variable itself:
    // "Tweak" at index 0 gives 9001.
    for (int32_t comID = firstMouseComID; comID <= lastMouseComID; ++comID)
        if (std::strcmp(kMouseNames[comID - firstMouseComID], name) == 0)
            return comID;
    // Reached for names that neither loop matched. -1 lies outside the id ranges of this lookup,
    // and passing it on to commandName is harmless: the result is an empty string.
    return -1;
}
