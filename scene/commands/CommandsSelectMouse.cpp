// The mouse-bound select commands 9001 and 9003 to 9010: Tweak and the
// click selections (visible or through the geometry) that the drag after
// the press continues.
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SceneSelectionManager.h"

namespace {

// Ties the mouse-bound select commands to three small handlers, each of which hands the call's x
// and y to the selection manager. The click type or region operation and the thru flag are
// template arguments, so the handlers have no branches and each table entry is a function of its
// own. New and Complement go through clickSelect, Add and Subtract through regionCommand.
constexpr int replaceClick = 1;
constexpr int toggleClick = 4;
constexpr int addOperation = 2;
constexpr int removeOperation = 3;

void tweakCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Pushes no selection record, unlike the two handlers below.
    selectionOf(commands).tweakSelect(call.x, call.y);
}

template <int type, bool thru>
void clickCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Comes before clickSelect because the record is built from the selection manager as it stands
    // at this moment.
    commands.recordSelection();
    selectionOf(commands).clickSelect(call.x, call.y, type, thru);
}

template <int operation, bool thru>
void regionCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.recordSelection();
    selectionOf(commands).regionCommand(call.x, call.y, operation, thru);
}

} // namespace

void installSelectMouseCommands(CommandCaseTable& table)
{
    table.install(ComID::Tweak, tweakCase);
    table.install(ComID::SelectThruComplement, clickCase<toggleClick, true>);
    table.install(ComID::SelectThruSubtract, regionCase<removeOperation, true>);
    table.install(ComID::SelectThruAdd, regionCase<addOperation, true>);
    table.install(ComID::SelectThruNew, clickCase<replaceClick, true>);
    table.install(ComID::SelectVisibleComplement, clickCase<toggleClick, false>);
    table.install(ComID::SelectVisibleSubtract, regionCase<removeOperation, false>);
    table.install(ComID::SelectVisibleAdd, regionCase<addOperation, false>);
    table.install(ComID::SelectVisibleNew, clickCase<replaceClick, false>);
}
