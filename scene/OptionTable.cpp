/*
 * Builds the option groups and hands them to the caller's list; the items are bound to mesh
 * variables by address, so an edit writes the variable itself.
 */
#include "scene/OptionTable.h"

#include <initializer_list>

#include "core/PrefItem.h"
#include "mesh/Face.h"
#include "mesh/Material.h"

namespace {

PrefGroup* buildDisplaySettings()
{
    PrefGroup* group = new PrefGroup(String("Display Settings"), displaySettingsComID);

    Array<String> resolutions;
    for (const char* size : {"128", "512", "1024", "2048"})
        resolutions.append(String(size));
    group->addItem(new PrefItem(&textureResolutionIndex, resolutions, String("Texture Resolution")));
    group->addItem(new PrefItem(&triangulateQuads, String("Triangulate Quads")));

    // The constructor leaves this at -1, so it has to be set here.
    group->valueChangedComID = displaySettingsChangedComID;
    return group;
}

}  // namespace

void buildOptionTable(Array<PrefGroup*>& groups)
{
    groups.append(buildDisplaySettings());
}
