/*
 * Appends one option group for each creation command, filled with default values and lower limits.
 * The helpers length, count and create build the recurring kinds of item, and g is pointed at each
 * new group in turn. Options are looked up by exact name within a group, so an item's name is a
 * key as well as a label.
 */
#include "core/PrefItem.h"
#include "scene/OptionTable.h"

namespace {

// A length of a primitive: at least 0, dragged in steps of step.
PrefItem* length(float value, const char* name, float step = 0.05f)
{
    // Each with call hands back the item, so the chain ends in the pointer that addItem stores.
    return (new PrefItem(value, name))->withMinimum(0.0f)->withStep(step)->asLength();
}

// The minimum is passed as a float even though the value is an integer.
PrefItem* count(int32_t value, const char* name, float minimum)
{
    return (new PrefItem(value, name))->withMinimum(minimum);
}

// Holds the comID of the command that builds the primitive; it closes each group below.
PrefItem* create(int32_t comID)
{
    return new PrefItem(comID, "Create", "Create");
}

} // namespace

// Every value is held: the creation commands read their group on each build.
void addPrimitiveGroups(Array<PrefGroup*>& groups)
{
    // The key 164 must agree with the option command's comID: prefGroup makes an empty group for a
    // key it cannot find, and the dialog would then show no items.
    PrefGroup* g = appendGroup(groups, "Cube", 164, 100051);
    g->addItem(length(1.0f, "Height", 0.5f));
    g->addItem(length(1.0f, "Width", 0.5f));
    g->addItem(length(1.0f, "Depth", 0.5f));
    g->addItem(count(1, "Height Sections", 1.0f));
    g->addItem(count(1, "Width Sections", 1.0f));
    g->addItem(count(1, "Depth Sections", 1.0f));
    g->addItem(create(108));

    g = appendGroup(groups, "Circle", 174, 100060);
    g->addItem(new PrefItem(false, "Fill"));
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(1.0f, "Radius"));
    // Three sections are the fewest that can enclose an area.
    g->addItem(count(5, "Sections", 3.0f));
    g->addItem(create(102));

    g = appendGroup(groups, "Cone", 167, 100061);
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(0.0f, "Top Radius"));
    g->addItem(length(1.0f, "Bottom Radius"));
    g->addItem(length(2.0f, "Height"));
    g->addItem(count(12, "Sections", 3.0f));
    g->addItem(count(1, "Height Sections", 1.0f));
    g->addItem(create(103));

    g = appendGroup(groups, "Torus", 168, 100062);
    g->addItem(length(1.0f, "Inner Radius"));
    g->addItem(length(2.0f, "Outer Radius"));
    g->addItem(count(10, "Radial Sections", 3.0f));
    g->addItem(count(10, "Circumference Sections", 3.0f));
    g->addItem(create(104));

    g = appendGroup(groups, "Sphere", 166, 100063);
    g->addItem(length(1.0f, "Radius"));
    g->addItem(count(12, "Sections", 2.0f));
    g->addItem(count(6, "Height Sections", 2.0f));
    g->addItem(create(105));

    g = appendGroup(groups, "Arc", 175, 100064);
    g->addItem(length(1.0f, "Radius"));
    g->addItem(length(1.0f, "Inner Radius"));
    g->addItem(length(1.0f, "Height"));
    // An angle, so it is not built with length; steps of 2.5 make 144 to a full turn.
    g->addItem((new PrefItem(360.0f, "Degrees"))->withMinimum(0.0f)->withStep(2.5f));
    g->addItem(count(20, "Sections", 1.0f));
    g->addItem(create(106));

    g = appendGroup(groups, "Grid", 176, 100065);
    g->addItem(length(1.0f, "Width"));
    g->addItem(length(1.0f, "Depth"));
    g->addItem(length(0.0f, "Height"));
    g->addItem(count(1, "Width Sections", 1.0f));
    g->addItem(count(1, "Depth Sections", 1.0f));
    // The one count that may be 0, in keeping with the default height of 0.
    g->addItem(count(0, "Height Sections", 0.0f));
    g->addItem(create(107));

    // the axis choices are read as the axis code the command receives
    g = appendGroup(groups, "Lathe", 169);
    g->addItem(new PrefItem(false, "Cap Ends"));
    g->addItem(count(1, "Sections", 1.0f));
    g->addItem((new PrefItem(1.0f, "Degrees"))->withMinimum(0.0f)->withStep(1.0f));
    g->addItem((new PrefItem(1.0f, "Merge Tolerance"))->withMinimum(0.0f)->withStep(0.005f));
    g->addItem(new PrefItem(
        1, choiceList({"World X", "World Y", "World Z", "Local X", "Local Y", "Local Z", "Endpoints"}), "Axis"));
    g->addItem(create(110));

    g = appendGroup(groups, "Extrusion", 170, 100068);
    g->addItem(length(1.0f, "Height"));
    g->addItem(count(1, "Sections", 1.0f));
    // The order of the choices matters, as the index is the axis code. The fourth entry is
    // "Normal" here but "Local X" for the lathe.
    g->addItem(new PrefItem(1, choiceList({"World X", "World Y", "World Z", "Normal"}), "Axis"));
    g->addItem(create(111));

    g = appendGroup(groups, "Path Extrusion", 171, 100069);
    g->addItem(new PrefItem(false, "Cap Ends"));
    g->addItem((new PrefItem(1.0f, "Scale"))->withMinimum(0.0f)->withStep(0.05f));
    g->addItem((new PrefItem(1.0f, "Rotation"))->withMinimum(0.0f)->withStep(1.0f));
    g->addItem(create(112));

    // Its place in the list, not its comID, decides where the group is written in the preference
    // file.
    g = appendGroup(groups, "Cylinder", 165, 100066);
    g->addItem(new PrefItem(false, "Spokes"));
    g->addItem(length(1.0f, "Radius"));
    g->addItem(length(2.0f, "Height"));
    g->addItem(count(12, "Sections", 1.0f));
    g->addItem(count(4, "Height Sections", 1.0f));
    g->addItem(create(109));
}
