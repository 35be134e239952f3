/*
 * Builds the groups for mouse bindings, the topology tool, manipulators, special selection, the
 * Display menu, cutting and the two kinds of generated map. Apart from the cut sections and the
 * items that take a number and two texts, the items are bound to variables, so the item and the
 * code that uses the setting share one value. The mouse items are made in a loop that pairs each
 * name with the table entry at the same index, and the order of the name table is therefore part
 * of the binding.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/InputBindings.h"
#include "scene/options/OptionTable.h"
#include "scene/options/OptionVariables.h"
#include "shapes/NormalMapGenerator.h"

namespace {

// The names of the mouse entries in entry order: a modifier prefix and a
// button, "D" for a double click.
const char* const kMouseItemNames[InputBindings::mouseEntryCount] = {
    "LMB",         "AltLMB",      "ShiftLMB",    "CtrlLMB",  "AltShiftLMB", "CtrlAltLMB", "CtrlShiftLMB", "DLMB",
    "MMB",         "AltMMB",      "ShiftMMB",    "CtrlMMB",  "AltShiftMMB", "CtrlAltMMB", "CtrlShiftMMB", "DMMB",
    "RMB",         "AltRMB",      "ShiftRMB",    "CtrlRMB",  "AltShiftRMB", "CtrlAltRMB", "CtrlShiftRMB", "DRMB",
    "LMMB",        "AltLMMB",     "ShiftLMMB",   "CtrlLMMB", "SU",          "AltSU",      "ShiftSU",      "CtrlSU",
    "AltShiftSU",  "CtrlAltSU",   "CtrlShiftSU", "SD",       "AltSD",       "ShiftSD",    "CtrlSD",       "AltShiftSD",
    "CtrlAltSD",   "CtrlShiftSD", "X1",          "AltX1",    "ShiftX1",     "CtrlX1",     "AltShiftX1",   "CtrlAltX1",
    "CtrlShiftX1", "DX1",         "X2",          "AltX2",    "ShiftX2",     "CtrlX2",     "AltShiftX2",   "CtrlAltX2",
    "CtrlShiftX2", "DX2",
};

// Shared by both map groups, so their sample counts keep the same limit and step.
PrefItem* raycastSamples(int32_t* variable)
{
    return (new PrefItem(variable, "Raycast Samples"))->withMinimum(1.0f)->withStep(1000.0f);
}

// A distance in the scene, hence asLength; 0 is allowed and there is no upper limit.
PrefItem* raycastDistance(float* variable)
{
    return (new PrefItem(variable, "Raycast Distance"))->withMinimum(0.0f)->asLength();
}

} // namespace

void addInputAndMapGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners)
{
    PrefGroup* g = appendGroup(groups, "Mouse Settings", ComID::MouseSettings);
    // Name and entry must agree with the index that mouseBindingCommand computes: index 14 is
    // "CtrlShiftMMB", and the middle button with Ctrl+Shift also gives 8 + 6 = 14. A name moved in
    // the table would put the user's choice on another button.
    for (int32_t entry = 0; entry < InputBindings::mouseEntryCount; ++entry) {
        // The test comes first because the entry's address is formed through the pointer. Without
        // bindings the items are still made, with a null variable, so the group keeps its 58
        // names. The typed pointer also selects the same constructor in both cases.
        int32_t* variable = owners.inputBindings ? &owners.inputBindings->mouseCommand[entry] : nullptr;
        g->addItem(new PrefItem(variable, kMouseItemNames[entry]));
    }

    g = appendGroup(groups, "Topology Tool Options", ComID::TopologyToolOptions);
    // A face needs at least three corners, hence the minimum.
    g->addItem((new PrefItem(&toolOptions.topologyMaxFaceSize, "Maximum Face Size"))->withMinimum(3.0f));
    g->addItem(new PrefItem(&toolOptions.topologyOffset, "Offset"));
    g->addItem((new PrefItem(&toolOptions.topologyMergeTolerance, "Merge Tolerance"))
                   ->withMinimum(0.0f)
                   ->withStep(0.001f)
                   ->asLength());
    g->addItem(new PrefItem(&toolOptions.topologyAutoTolerance, "Use Auto Tolerance"));
    g->addItem(new PrefItem(100073, "Delete All Strokes", "Delete All Strokes"));
    g->addItem(new PrefItem(239, "Initialize", "Topology Tool"));

    // The one group in this function with a notification comID.
    g = appendGroup(groups, "Manipulator Options", ComID::ManipulatorOptions, ComID::ManipulatorOptionsChanged);
    g->addItem((new PrefItem(&toolOptions.manipulatorSize, "Manipulator Size"))->withMinimum(1.0f));
    g->addItem(new PrefItem(&toolOptions.manipulatorHandleOffset, "Manipulator Handle Offset"));
    g->addItem(new PrefItem(&toolOptions.showPlanarHandles, "Show Planar Handles"));

    g = appendGroup(groups, "Snap Manipulator Tool Options", ComID::SnapManipulatorToolOptions);
    g->addItem((new PrefItem(&toolOptions.rotationSnapAngle, "Rotation Snapping Angle"))->withStep(1.0f));
    g->addItem((new PrefItem(&toolOptions.distanceSnapAmount, "Distance Snapping Amount"))->withStep(0.1f)->asLength());

    g = appendGroup(groups, "Select Special Options", ComID::SelectSpecialOptions);
    // Three kinds of four comparisons each, in the order =, !=, <, >. The position is 4 times the
    // kind plus the comparison: "Vertices with edges <" is 4 * 1 + 2 = 6. A new comparison would
    // have to be added to all three kinds and would shift the later numbers.
    g->addItem(new PrefItem(
        &selectionOptions.selectSpecialType,
        choiceList({"Faces with sides =", "Faces with sides !=", "Faces with sides <", "Faces with sides >",
                    "Vertices with edges =", "Vertices with edges !=", "Vertices with edges <", "Vertices with edges >",
                    "Edges with faces =", "Edges with faces !=", "Edges with faces <", "Edges with faces >"}),
        "Type"));
    // the number compared with; its row has no label
    g->addItem((new PrefItem(&selectionOptions.selectSpecialCount, ""))->withMinimum(0.0f));
    g->addItem(new PrefItem(43, "Select", "Select Special Geometry"));

    // the Display menu's toggles; no window
    g = appendGroup(groups, "Display", ComID::Display);
    g->addItem(new PrefItem(&viewToggles.showButtons, "Show Buttons"));
    g->addItem(new PrefItem(&viewToggles.showGrids, "Show Grids"));
    g->addItem(new PrefItem(&viewToggles.showManipulators, "Show Manipulators"));
    g->addItem(new PrefItem(&viewToggles.showViewportImages, "Show Viewport Images"));

    // starts below its minimum: the cut command reads 0 until it is edited
    g = appendGroup(groups, "Cut Options", ComID::CutOptions);
    g->addItem((new PrefItem(0, "Cut Sections"))->withMinimum(1.0f));

    // A reference to the global record, like normal further down, so the bound addresses stay
    // valid after this function returns.
    DisplacementMapOptions& displacement = displacementMapOptions;
    g = appendGroup(groups, "Displacement Map Options", ComID::DisplacementMapOptions);
    g->addItem((new PrefItem(&displacement.width, "Width"))->withMinimum(1.0f));
    g->addItem((new PrefItem(&displacement.height, "Height"))->withMinimum(1.0f));
    g->addItem(raycastSamples(&displacement.raycastSamples));
    g->addItem(raycastDistance(&displacement.raycastDistance));
    g->addItem(new PrefItem(270, "Generate", "Generate Displacement Map"));

    NormalMapOptions& normal = normalMapOptions;
    g = appendGroup(groups, "Normal Map Options", ComID::NormalMapOptions);
    g->addItem((new PrefItem(&normal.width, "Width"))->withMinimum(1.0f));
    g->addItem((new PrefItem(&normal.height, "Height"))->withMinimum(1.0f));
    // Position 0 is world space and 1 is tangent space.
    g->addItem(new PrefItem(&normal.coordinateSpace, choiceList({"World", "Tangent"}), "Coordinate Space"));
    // The six possible orders of three channels, by position: 0 is RGB and 5 is BGR.
    g->addItem(new PrefItem(&normal.rgbOrder, choiceList({"RGB", "RBG", "GRB", "GBR", "BRG", "BGR"}), "RGB Order"));
    // One switch per channel, separate from the order above. Normal maps are in use with green
    // pointing either way, and inverting that channel converts one kind to the other.
    g->addItem(new PrefItem(&normal.invertRed, "Invert Red"));
    g->addItem(new PrefItem(&normal.invertGreen, "Invert Green"));
    g->addItem(new PrefItem(&normal.invertBlue, "Invert Blue"));
    g->addItem(raycastSamples(&normal.raycastSamples));
    g->addItem(raycastDistance(&normal.raycastDistance));
    // Found in this group alone; the displacement map has no matching item.
    g->addItem(new PrefItem(&normal.raycastSelf, "Raycast Self"));
    g->addItem(new PrefItem(58, "Generate", "Generate Normal Map"));
}
