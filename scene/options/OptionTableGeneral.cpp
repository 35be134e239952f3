/*
 * Builds the groups for the geometry commands, the general and subdivision settings, the drawing
 * tools and the main window's placement. Items bound to a variable share its value with the code
 * that uses it, while items built from a literal keep the value themselves; several groups mix the
 * two kinds. The window items go through the pointers in owners, so the fields behind those
 * pointers have to outlive the groups.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"
#include "scene/options/OptionVariables.h"
#include "scene/undo/UndoStack.h"
#include "shapes/MirroredInstance.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

void addGeneralGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners)
{
    PrefGroup* g = appendGroup(groups, "Save Incremental Options", ComID::SaveIncrementalOptions);
    // Bounded on both sides, so a number is padded to between 1 and 10 places.
    g->addItem((new PrefItem(3, "Number Padding"))->withMinimum(1.0f)->withMaximum(10.0f));
    // 0 is the off value named in the label, so the minimum has to admit it.
    g->addItem((new PrefItem(100, "Max Index (0 to disable)"))->withMinimum(0.0f));

    g = appendGroup(groups, "Flatten", ComID::FlattenOptions);
    // Seven choices by position: 0 to 2 are the local axes, 3 to 5 the world axes and 6 the
    // selection normal.
    g->addItem(new PrefItem(
        &editOptions.flattenAxis,
        choiceList({"Local X", "Local Y", "Local Z", "World X", "World Y", "World Z", "Selection Normal"}), "Axis"));
    g->addItem(new PrefItem(187, "Flatten", "Flatten"));

    g = appendGroup(groups, "Mirror Geometry", ComID::MirrorGeometryOptions);
    // The position covers axis and sign: 0 to 2 are the positive world axes and 3 to 5 the
    // negative ones, so 4 is World -Y. "Instance Mirror" has just three local axes, and its
    // numbers can't be exchanged with these.
    g->addItem(new PrefItem(0, choiceList({"World X", "World Y", "World Z", "World -X", "World -Y", "World -Z"}),
                            "Mirror From Axis"));
    g->addItem((new PrefItem(0.0f, "Tolerance"))->withMinimum(0.0f)->asLength());
    g->addItem(new PrefItem(true, "Enable Symmetry"));
    g->addItem(new PrefItem(67, "Mirror", "Mirror"));

    // the axis is the mirrored instances' own variable, so it is bound
    g = appendGroup(groups, "Instance Mirror", ComID::InstanceMirrorOptions);
    g->addItem(new PrefItem(&instanceMirrorAxis, choiceList({"Local X", "Local Y", "Local Z"}), "Mirror From Axis"));
    g->addItem((new PrefItem(&instanceMirrorTolerance, "Tolerance"))->withMinimum(0.0f)->asLength());
    g->addItem(new PrefItem(182, "Toggle Mirror", "Toggle Mirror"));

    g = appendGroup(groups, "Symmetry", ComID::SymmetryOptions);
    // The axis is held by the item, but the tolerance below is bound to editOptions, so the two
    // settings of this group are read from different places.
    g->addItem(new PrefItem(0, choiceList({"Local X", "Local Y", "Local Z"}), "Symmetry Axis"));
    g->addItem((new PrefItem(&editOptions.symmetryTolerance, "Tolerance"))->withMinimum(0.0f)->asLength());
    g->addItem(new PrefItem(40, "Calculate", "Calculate"));

    g = appendGroup(groups, "Merge", ComID::MergeOptions);
    g->addItem(new PrefItem(&editOptions.mergeVertexTolerance, "Vertex Tolerance"));

    g = appendGroup(groups, "Booleans", ComID::BooleanOptions);
    g->addItem(new PrefItem(&editOptions.booleanDeleteOriginals, "Delete Originals"));
    g->addItem(new PrefItem(59, "Subtract", "Subtract"));
    g->addItem(new PrefItem(61, "Intersect", "Intersect"));
    g->addItem(new PrefItem(60, "Combine", "Combine"));

    // The one group in this function that has a notification comID; the others leave it at -1.
    g = appendGroup(groups, "General Settings", ComID::GeneralSettings, ComID::GeneralSettingsChanged);
    g->addItem(
        new PrefItem(&generalOptions.openWindows,
                     choiceList({"Docked Left", "Docked Right", "Floating Left", "Floating Right", "Floating Center"}),
                     "Open Windows"));
    // Held by the item in minutes: from 15, steps of 5 lead to 10 or 20, and 0 is the lowest value
    // allowed.
    g->addItem((new PrefItem(15, "Minutes To Autosave"))->withMinimum(0.0f)->withStep(5.0f));
    // The minimum of 1 keeps the undo limit from being set to 0.
    g->addItem((new PrefItem(&maxUndoLevels, "Undo Level"))->withMinimum(1.0f)->withStep(1.0f));
    g->addItem((new PrefItem(&generalOptions.selectionRadius, "Selection Radius"))->withMinimum(1.0f)->withStep(1.0f));
    g->addItem((new PrefItem(&generalOptions.manipulatorSensitivity, "Manipulator Sensitivity"))
                   ->withMinimum(1.0f)
                   ->withStep(1.0f));
    // Units and scale are both held by their items and start at position 0, Generic, with a scale
    // of 1.
    g->addItem(new PrefItem(0, choiceList({"Generic", "Metric", "English"}), "Units"));
    g->addItem(new PrefItem(1.0f, "Unit Scale"));

    g = appendGroup(groups, "Subdivision Settings", ComID::SubdivisionSettings);
    g->addItem((new PrefItem(&maxSubdivisionLevel, "Max Subdivision Level"))->withMinimum(1.0f)->withStep(1.0f));
    g->addItem(new PrefItem(&propagateDisplacementToBase, "Propagate Displacement to Base"));
    g->addItem(new PrefItem(&propagateDisplacementToLower, "Propagate Displacement to Lower Subdivisions"));
    // The same variable that "Display Settings" binds, with the same step, so a change through
    // either item is a change to both.
    g->addItem((new PrefItem(&displayOptions.optimizedFaceDrawLimit, "Optimized Face Draw Limit"))->withStep(1000.0f));
    // Starts from 0 and not from 1 like the maximum level above, because 0 switches the feature
    // off.
    g->addItem((new PrefItem(&smoothShadeAtSubdivisionLevel, "Smooth Shade At SubD Level (0 to disable)"))
                   ->withMinimum(0.0f)
                   ->withStep(1.0f));

    g = appendGroup(groups, "Edge Tool Options", ComID::EdgeToolOptions);
    // "Polygon Tool Options" has an item of the same name with a value of its own; the group tells
    // them apart.
    g->addItem((new PrefItem(0, "Subsegments"))->withMinimum(0.0f));
    g->addItem(new PrefItem(71, "Initialize Tool", "Initialize Tool"));

    g = appendGroup(groups, "Polygon Tool Options", ComID::PolygonToolOptions);
    g->addItem((new PrefItem(0, "Subsegments"))->withMinimum(0.0f));
    g->addItem(new PrefItem(72, "Initialize Tool", "Initialize Tool"));

    g = appendGroup(groups, "Surface Tool Options", ComID::SurfaceToolOptions);
    g->addItem(new PrefItem(&toolOptions.surfaceSnappingOnStart, "Enable Surface Snapping on Tool Startup"));
    g->addItem(new PrefItem(&toolOptions.ghostUnselectedOnStart, "Ghost Shade Unselected Objects on Tool Startup"));
    g->addItem(new PrefItem(275, "Initialize Tool", "Initialize Tool"));

    // the application manager's saved placement of the main window
    g = appendGroup(groups, "Window Options", ComID::WindowOptions);
    // The pointers are passed on as they are and not read here, so owners has to be filled in
    // before the table is built.
    g->addItem(new PrefItem(owners.windowX, "Window X"));
    g->addItem(new PrefItem(owners.windowY, "Window Y"));
    g->addItem(new PrefItem(owners.windowWidth, "Window Width"));
    g->addItem(new PrefItem(owners.windowHeight, "Window Height"));
    g->addItem(new PrefItem(owners.windowMaximized, "Window Maximized"));
}
