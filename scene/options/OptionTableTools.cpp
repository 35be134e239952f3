/*
 * Builds the option groups of soft selection and the modeling tools, each ending in a button that
 * runs its command. Soft selection items keep their own values. The other settings are bound by
 * address to members of toolDefaults, so an edit or a preference file read changes the variable
 * that the tools read, with no copying step between them. The defaults of bound items therefore
 * stand in OptionVariables.h, while limits and steps are set here.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"
#include "scene/options/OptionVariables.h"

void addModelingToolGroups(Array<PrefGroup*>& groups)
{
    // Soft selection: read through the lookups, so every value is held.
    PrefGroup* g =
        appendGroup(groups, "Soft Selection", ComID::SoftSelectionOptions, ComID::SoftSelectionOptionsChanged);
    g->addItem(new PrefItem(false, "Enabled"));
    // Choices count from 0, so 1 starts at Surface.
    g->addItem(new PrefItem(1, choiceList({"Spherical", "Surface"}), "Type"));
    g->addItem((new PrefItem(2.0f, "Radius"))->withMinimum(0.0f)->withRelativeStep(0.05f)->asLength());
    g->addItem((new PrefItem(1.0f, "Falloff"))->withMinimum(0.0f)->withMaximum(2.0f)->withStep(0.01f));
    // The second string makes this a button for command 274, not a number with that value, and it
    // is not saved.
    g->addItem(new PrefItem(274, "Radius From Sel", "Radius From Sel"));

    // the value manipulators' default amounts
    g = appendGroup(groups, "Bevel", ComID::BevelOptions, ComID::BevelOptionsChanged);
    // The address binds the item to the variable, which must outlive it; toolDefaults lasts the
    // whole run. Passing the value instead would cut the tool off from later edits.
    g->addItem((new PrefItem(&toolDefaults.bevelAmount, "Default Amount"))
                   ->withMinimum(0.0f)
                   ->withStep(0.01f)
                   ->withRelativeStep(0.25f)
                   ->withMinimumMagnitude(0.001f)
                   ->asLength());
    g->addItem(new PrefItem(39, "Bevel", "Bevel"));

    g = appendGroup(groups, "Slide", ComID::SlideOptions, ComID::SlideOptionsChanged);
    // Negative amounts are valid here, unlike for Bevel. A saved value of 3 is held to 1 when it
    // is read.
    g->addItem((new PrefItem(&toolDefaults.slideAmount, "Default Amount"))
                   ->withMinimum(-1.0f)
                   ->withMaximum(1.0f)
                   ->withStep(0.01f)
                   ->asLength());
    g->addItem(new PrefItem(242, "Slide", "Slide"));

    g = appendGroup(groups, "Extrude", ComID::ExtrudeOptions, ComID::ExtrudeOptionsChanged);
    // No minimum is set, so a negative amount is accepted as well.
    g->addItem((new PrefItem(&toolDefaults.extrudeAmount, "Default Amount"))->withRelativeStep(0.1f)->asLength());
    g->addItem(new PrefItem(&toolDefaults.extrudeKeepFacesTogether, "Keep Faces Together"));
    g->addItem(new PrefItem(37, "Extrude", "Extrude"));

    g = appendGroup(groups, "Local Move", ComID::LocalMoveOptions, ComID::LocalMoveOptionsChanged);
    g->addItem((new PrefItem(&toolDefaults.localMoveAmount, "Default Amount"))
                   ->withRelativeStep(0.05f)
                   ->withMinimumMagnitude(0.01f)
                   ->asLength());
    g->addItem(new PrefItem(205, "Local Move", "Local Move"));

    g = appendGroup(groups, "Inset Scale", ComID::InsetOptions, ComID::InsetOptionsChanged);
    g->addItem((new PrefItem(&toolDefaults.insetAmount, "Default Amount"))
                   ->withRelativeStep(0.1f)
                   ->withMinimumMagnitude(0.001f)
                   ->asLength());
    g->addItem(new PrefItem(215, "Inset Scale", "Inset Scale"));

    // a scale factor, not a length
    g = appendGroup(groups, "Local Scale", ComID::LocalScaleOptions, ComID::LocalScaleOptionsChanged);
    g->addItem((new PrefItem(&toolDefaults.localScaleAmount, "Default Amount"))
                   ->withRelativeStep(0.1f)
                   ->withMinimumMagnitude(0.001f));
    g->addItem(new PrefItem(216, "Local Scale", "Local Scale"));

    g = appendGroup(groups, "Shell", ComID::ShellOptions, ComID::ShellOptionsChanged);
    g->addItem((new PrefItem(&toolDefaults.shellAmount, "Default Amount"))->withRelativeStep(0.1f)->asLength());
    g->addItem(new PrefItem(66, "Shell", "Shell"));

    g = appendGroup(groups, "Smooth", ComID::SmoothOptions);
    // Bound to an int32_t, though the limit is a float. Zero iterations are allowed and no maximum
    // is set.
    g->addItem((new PrefItem(&toolDefaults.smoothIterations, "Iterations"))->withMinimum(0.0f));
    // A fraction from 0 to 1: steps of 0.05 cross the range in twenty, and the default 0.1 lies
    // two steps above 0.
    g->addItem((new PrefItem(&toolDefaults.smoothVolumePreservation, "Volume Preservation"))
                   ->withMinimum(0.0f)
                   ->withMaximum(1.0f)
                   ->withStep(0.05f));
    g->addItem(new PrefItem(243, "Smooth", "Smooth"));
}
