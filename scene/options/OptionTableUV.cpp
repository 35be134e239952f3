/*
 * Builds the option groups for selection and for the UV commands. The selection style comes from
 * the caller through owners; the other settings are bound to shared variables, so edits and
 * preference file reads reach the commands directly. The UV groups also carry buttons, which run
 * commands by comID and are not saved.
 */
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"
#include "scene/options/OptionVariables.h"
#include "shapes/PlanarUVs.h"
#include "shapes/TextureProxy.h"

void addSelectionAndUVGroups(Array<PrefGroup*>& groups, const OptionTableOwners& owners)
{
    // stored through the preference file only; the Selection Style menu
    // changes the selection manager's style directly
    PrefGroup* g = appendGroup(groups, "Selection Style Options", ComID::SelectionStyle);
    g->addItem(new PrefItem(owners.selectionStyle, "Selection Style"));

    g = appendGroup(groups, "Area Selection Options", ComID::AreaSelectionOptions);
    g->addItem(new PrefItem(&selectionOptions.onlySelectFullyEnclosed, "Only Select Fully Enclosed"));

    // This must stay a reference: the items keep addresses of its members, and those of a local
    // copy would dangle once the function returns.
    UVOptions& uv = uvOptions;
    g = appendGroup(groups, "Recreate UVs Planar Regions Options", ComID::RecreateUVsPlanarRegionsOptions);
    // 180 degrees is the largest angle possible between two directions.
    g->addItem((new PrefItem(&planarDegreeTolerance, "Degree Tolerance"))
                   ->withMinimum(0.0f)
                   ->withMaximum(180.0f)
                   ->withStep(1.0f));
    g->addItem(new PrefItem(277, "Recreate UVs", "Recreate UVs Using Planar Regions"));

    g = appendGroup(groups, "Recreate UVs Options", ComID::RecreateUVsOptions);
    g->addItem(
        (new PrefItem(&layoutSpacing, "Layout Spacing"))->withMinimum(0.0f)->withMaximum(1.0f)->withStep(0.005f));
    g->addItem(new PrefItem(248, "XYZ", "Recreate UVs Using XYZ Coords"));
    g->addItem(new PrefItem(276, "Per Face", "Recreate UVs Per Face"));
    // The same command as the button in the planar regions group, which also shows the Degree
    // Tolerance.
    g->addItem(new PrefItem(277, "Planar", "Recreate UVs Using Planar Regions"));
    g->addItem(new PrefItem(278, "LSCM", "Recreate UVs Using LSCM Unwrapping"));
    g->addItem(new PrefItem(279, "Neighbors", "Recreate UVs Using Neighbors"));

    // the buttons are listed U+, U-, V+, V-, while their comIDs run 287, 289, 288, 290
    g = appendGroup(groups, "Nudge UVs Options", ComID::NudgeUVsOptions);
    // The amount stays at 0 or above because the direction comes from the choice of the + or -
    // button.
    g->addItem((new PrefItem(&uv.nudgeU, "Nudge U Amount"))->withMinimum(0.0f)->withStep(0.005f));
    g->addItem((new PrefItem(&uv.nudgeV, "Nudge V Amount"))->withMinimum(0.0f)->withStep(0.005f));
    // Unlike the U and V amounts, this has no minimum, so a negative angle is accepted.
    g->addItem((new PrefItem(&uv.nudgeRotation, "Nudge Rotation Degrees"))->withStep(1.0f));
    g->addItem(new PrefItem(287, "Nudge U+", "Nudge UVs U +"));
    g->addItem(new PrefItem(289, "Nudge U-", "Nudge UVs U -"));
    g->addItem(new PrefItem(288, "Nudge V+", "Nudge UVs V +"));
    g->addItem(new PrefItem(290, "Nudge V-", "Nudge UVs V -"));
    g->addItem(new PrefItem(291, "Rotate +", "Nudge UVs Rotation +"));
    g->addItem(new PrefItem(292, "Rotate -", "Nudge UVs Rotation -"));

    g = appendGroup(groups, "Export UVs To Image Options", ComID::ExportUVsToImageOptions);
    g->addItem((new PrefItem(&uv.imageWidth, "Image Width"))->withMinimum(0.0f)->withStep(1.0f));
    g->addItem((new PrefItem(&uv.imageHeight, "Image Height"))->withMinimum(0.0f)->withStep(1.0f));
    // The array is passed as a pointer, and true binds the item to it; newItem passes false for
    // its temporary array. Only red, green and blue are saved, so alpha is not kept in the file.
    g->addItem(new PrefItem(uv.imageBackground, "Background Color", true));
    g->addItem(new PrefItem(uv.imageLine, "Line Color", true));
    g->addItem(new PrefItem(295, "Export Image", "Export UVs To Image"));
}
