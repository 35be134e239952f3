/*
 * Builds the option groups of the shape creation commands and appends them to groups. For each
 * one, g is pointed at the group that appendGroup returns, then filled with values and closed with
 * a "Create" button. The group owns its items from addItem on and keeps their order. A saved value
 * is matched by group comID and exact item name, so renaming an item loses what was saved under
 * its old name.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"

namespace {

// A length of a primitive: at least 0, dragged in steps of step.
PrefItem* length(float value, const char* name, float step = 0.05f)
{
    return (new PrefItem(value, name))->withMinimum(0.0f)->withStep(step)->asLength();
}

PrefItem* count(int32_t value, const char* name, float minimum)
{
    // The limit is a float even for a whole number. No step is set here, so the item keeps its
    // own.
    return (new PrefItem(value, name))->withMinimum(minimum);
}

// An int with two strings makes a command button, while an int with one string makes a number.
// Buttons hold no setting, so writeItem skips them.
PrefItem* create(int32_t comID) { return new PrefItem(comID, "Create", "Create"); }

} // namespace

// Every value is held: the creation commands read their group on each build.
void addPrimitiveGroups(Array<PrefGroup*>& groups)
{
    PrefGroup* g = appendGroup(groups, "Cube", ComID::CubeOptions, ComID::CubeOptionsChanged);
    // Steps of 0.5 take an edge from 1 to 2 in two steps; the helper's default of 0.05 would need
    // twenty.
    g->addItem(length(1.0f, "Height", 0.5f));
    g->addItem(length(1.0f, "Width", 0.5f));
    g->addItem(length(1.0f, "Depth", 0.5f));
    g->addItem(count(1, "Height Sections", 1.0f));
    g->addItem(count(1, "Width Sections", 1.0f));
    g->addItem(count(1, "Depth Sections", 1.0f));
    g->addItem(create(ComID::Cube));

    g = appendGroup(groups, "Circle", ComID::CircleOptions, ComID::CircleOptionsChanged);
    g->addItem(new PrefItem(false, "Fill"));
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(1.0f, "Radius"));
    // Three is the fewest sides that can enclose an area.
    g->addItem(count(5, "Sections", 3.0f));
    g->addItem(create(ComID::Circle));

    g = appendGroup(groups, "Cone", ComID::ConeOptions, ComID::ConeOptionsChanged);
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(0.0f, "Top Radius"));
    g->addItem(length(1.0f, "Bottom Radius"));
    g->addItem(length(2.0f, "Height"));
    g->addItem(count(12, "Sections", 3.0f));
    g->addItem(count(1, "Height Sections", 1.0f));
    g->addItem(create(ComID::Cone));

    g = appendGroup(groups, "Torus", ComID::TorusOptions, ComID::TorusOptionsChanged);
    g->addItem(length(1.0f, "Inner Radius"));
    g->addItem(length(2.0f, "Outer Radius"));
    g->addItem(count(10, "Radial Sections", 3.0f));
    g->addItem(count(10, "Circumference Sections", 3.0f));
    g->addItem(create(ComID::Torus));

    g = appendGroup(groups, "Sphere", ComID::SphereOptions, ComID::SphereOptionsChanged);
    g->addItem(length(1.0f, "Radius"));
    g->addItem(count(12, "Sections", 2.0f));
    g->addItem(count(6, "Height Sections", 2.0f));
    g->addItem(create(ComID::Sphere));

    g = appendGroup(groups, "Arc", ComID::ArcOptions, ComID::ArcOptionsChanged);
    g->addItem(length(1.0f, "Radius"));
    g->addItem(length(1.0f, "Inner Radius"));
    g->addItem(length(1.0f, "Height"));
    // An angle, so it is not marked as a length. No maximum is set: 360 is just the starting
    // value, and steps of 2.5 make a full turn in 144.
    g->addItem((new PrefItem(360.0f, "Degrees"))->withMinimum(0.0f)->withStep(2.5f));
    g->addItem(count(20, "Sections", 1.0f));
    g->addItem(create(ComID::Arc));

    g = appendGroup(groups, "Grid", ComID::GridOptions, ComID::GridOptionsChanged);
    g->addItem(length(1.0f, "Width"));
    g->addItem(length(1.0f, "Depth"));
    g->addItem(length(0.0f, "Height"));
    g->addItem(count(1, "Width Sections", 1.0f));
    g->addItem(count(1, "Depth Sections", 1.0f));
    // Zero is allowed, unlike for the other section counts, because the default height of 0 gives
    // a flat grid.
    g->addItem(count(0, "Height Sections", 0.0f));
    g->addItem(create(ComID::Grid));

    // the axis choices are read as the axis code the command receives
    g = appendGroup(groups, "Lathe", ComID::LatheOptions);
    g->addItem(new PrefItem(false, "Cap Ends"));
    g->addItem(count(1, "Sections", 1.0f));
    g->addItem((new PrefItem(1.0f, "Degrees"))->withMinimum(0.0f)->withStep(1.0f));
    g->addItem((new PrefItem(1.0f, "Merge Tolerance"))->withMinimum(0.0f)->withStep(0.005f));
    // The preference file stores the choice as its number in this list, counted from 0, so 1
    // starts at World Y. Reordering the entries would change what saved files mean.
    g->addItem(new PrefItem(
        1, choiceList({"World X", "World Y", "World Z", "Local X", "Local Y", "Local Z", "Endpoints"}), "Axis"));
    g->addItem(create(ComID::LatheObject));

    g = appendGroup(groups, "Extrusion", ComID::ExtrusionObjectOptions, ComID::ExtrusionObjectOptionsChanged);
    g->addItem(length(1.0f, "Height"));
    g->addItem(count(1, "Sections", 1.0f));
    // Number 3 is Normal here but Local X in the Lathe list, so the two lists are not
    // interchangeable.
    g->addItem(new PrefItem(1, choiceList({"World X", "World Y", "World Z", "Normal"}), "Axis"));
    g->addItem(create(ComID::ExtrusionObject));

    g = appendGroup(groups, "Path Extrusion", ComID::PathExtrusionOptions, ComID::PathExtrusionOptionsChanged);
    g->addItem(new PrefItem(false, "Cap Ends"));
    g->addItem((new PrefItem(1.0f, "Scale"))->withMinimum(0.0f)->withStep(0.05f));
    g->addItem((new PrefItem(1.0f, "Rotation"))->withMinimum(0.0f)->withStep(1.0f));
    g->addItem(create(ComID::PathExtrusionObject));

    g = appendGroup(groups, "Cylinder", ComID::CylinderOptions, ComID::CylinderOptionsChanged);
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(1.0f, "Radius"));
    g->addItem(length(2.0f, "Height"));
    g->addItem(count(12, "Sections", 1.0f));
    g->addItem(count(4, "Height Sections", 1.0f));
    g->addItem(create(ComID::Cylinder));
}
