// Selection groups: Group Selection stores the selection as a group of the
// scene, Select Affected Groups and Select Next Group select stored groups.
#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/SelectionGroup.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

constexpr const char* kGroupRefusal = "You must select vertices, edges, faces, or objects to group";
constexpr const char* kAffectedNothingSelected =
    "You must select vertices, edges, faces, or objects to select affected groups";
constexpr const char* kAffectedNoGroups = "There are no groups in the scene to select affected groups";
constexpr const char* kNextNoGroups = "There are no groups in the scene to select next group";

// Copies the pointers one by one, in order, because an Array of vertices, edges, faces or shapes
// is a different type from the Array of Geometry pointers a group takes, even though each element
// converts by itself.
template <class T>
Array<Geometry*> asMembers(const Array<T*>& list)
{
    Array<Geometry*> members;
    for (int32_t i = 0; i < list.count; ++i)
        members.append(list[i]);
    return members;
}

// The SelectionMode a group of this kind belongs to; -1 for none.
int32_t modeOfGroup(const SelectionGroup& group)
{
    // Both select commands compare the result with selection.mode, so a vertex group is only
    // considered in vertex mode, an edge group in edge mode, and so on.
    switch (group.kind) {
    case SelectionGroup::VertexGroup: return SelectionMode::Vertex;
    case SelectionGroup::EdgeGroup: return SelectionMode::Edge;
    case SelectionGroup::FaceGroup: return SelectionMode::Face;
    case SelectionGroup::ObjectGroup: return SelectionMode::Object;
    default: return -1;
    }
}

// Members that went back to their pool (deleted since) count for nothing.
bool live(const Geometry* g) { return g && (g->flags & ElementFlags::InUse) != 0; }

bool holdsSelectedMember(const SelectionGroup& group)
{
    // One live, selected member is enough. The live test comes first because the list can still
    // point at a deleted element, whose Selected bit must not count.
    for (int32_t i = 0; i < group.members.count; ++i)
        if (live(group.members[i]) && (group.members[i]->flags & ElementFlags::Selected))
            return true;
    return false;
}

// A group whose members are all hidden, or all unselectable, is skipped.
bool blocked(const SelectionGroup& group)
{
    // Both flags start true and a single member without the bit clears them for good. With one
    // member only hidden and the other only locked, both end false and the group is not blocked;
    // all must share the same bit.
    bool any = false, allHidden = true, allLocked = true;
    for (int32_t i = 0; i < group.members.count; ++i) {
        const Geometry* g = group.members[i];
        if (!live(g))
            continue;
        any = true;
        allHidden = allHidden && (g->flags & ElementFlags::Hidden);
        allLocked = allLocked && (g->flags & ElementFlags::Locked);
    }
    // With no live member both flags would still hold their initial true, so `any` turns the
    // answer to false.
    return any && (allHidden || allLocked);
}

// Every selectable member is selected, and there is one.
bool fullySelected(const SelectionGroup& group)
{
    // Example: of five members one is deleted, one is not selectable and three are selected, which
    // gives true; deselecting one of the three gives false.
    bool any = false;
    for (int32_t i = 0; i < group.members.count; ++i) {
        const Geometry* g = group.members[i];
        if (!live(g) || (g->flags & ElementFlags::NotSelectable))
            continue;
        if ((g->flags & ElementFlags::Selected) == 0)
            return false;
        any = true;
    }
    // False for a group with nothing selectable in it, which therefore can't pass for the current
    // group in Select Next Group.
    return any;
}

void groupSelectionCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    // The shapes holding the selection serve as one emptiness test for all modes, instead of
    // testing the list that belongs to each mode.
    if (selection.holdingShapeList.count == 0) {
        showMessage(commands, kGroupRefusal);
        return;
    }
    SelectionGroup* group = nullptr;
    switch (selection.mode) {
    case SelectionMode::Vertex: {
        // the soft-selected vertices at the end of vertexList are no members
        Array<Geometry*> members;
        for (int32_t i = 0; i < selection.vertexList.count; ++i)
            if (selection.vertexList[i]->flags & ElementFlags::Selected)
                members.append(selection.vertexList[i]);
        group = new SelectionGroup(SelectionGroup::VertexGroup, members, selection.holdingShapeList);
        break;
    }
    case SelectionMode::Edge:
        group =
            new SelectionGroup(SelectionGroup::EdgeGroup, asMembers(selection.edgeList), selection.holdingShapeList);
        break;
    case SelectionMode::Face:
        group =
            new SelectionGroup(SelectionGroup::FaceGroup, asMembers(selection.faceList), selection.holdingShapeList);
        break;
    case SelectionMode::Object:
        group =
            new SelectionGroup(SelectionGroup::ObjectGroup, asMembers(selection.shapeList), selection.holdingShapeList);
        break;
    default: break;
    }
    // In a mode without a group kind the switch leaves the pointer null and nothing is stored.
    if (group)
        scene.objectManager->addSelectionGroup(group);
    scene.applicationManager->shapeWindowsDirty = true;
    selection.needsRedrawFlag = true;
}

void selectAffectedGroupsCase(SceneCommandManager& commands, const CommandCall&)
{
    // Must stay ahead of the select() calls below, which change the selection being recorded.
    commands.recordSelection();
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    const Array<SelectionGroup*>& groups = scene.objectManager->selectionGroups;
    if (selection.holdingShapeList.count == 0) {
        showMessage(commands, kAffectedNothingSelected);
        return;
    }
    if (groups.count == 0) {
        showMessage(commands, kAffectedNoGroups);
        return;
    }
    // The groups are collected in a first pass and selected in a second, so that selecting one
    // can't make the next one count as affected. With A holding vertices 1 and 2, B holding 2 and
    // 3, and only vertex 1 selected, A alone is affected; in a single pass A would select vertex 2
    // and thereby pull in B.
    Array<SelectionGroup*> affected;
    for (int32_t i = 0; i < groups.count; ++i)
        if (modeOfGroup(*groups[i]) == selection.mode && holdsSelectedMember(*groups[i]))
            affected.append(groups[i]);
    // There is no clearSelection() here, unlike in Select Next Group: the groups join what is
    // already selected.
    for (int32_t i = 0; i < affected.count; ++i)
        affected[i]->select();
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

void selectNextGroupCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.recordSelection();
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    const Array<SelectionGroup*>& groups = scene.objectManager->selectionGroups;
    if (groups.count == 0) {
        showMessage(commands, kNextNoGroups);
        return;
    }
    // The walk looks for a fully selected group and selects the next usable one after it. With A,
    // B and C in the list and B selected, B sets foundFull and C is chosen; with C selected the
    // loop ends without a choice and the fallback takes A.
    SelectionGroup* first = nullptr;
    bool foundFull = false, chosen = false;
    for (int32_t i = 0; i < groups.count; ++i) {
        SelectionGroup& group = *groups[i];
        if (modeOfGroup(group) != selection.mode || blocked(group))
            continue;
        if (!first)
            first = &group;
        const bool chosenBefore = chosen;
        // This test comes before the fullySelected() check below, so a group found full in this
        // turn only affects the following ones and is never chosen as its own successor.
        if (!chosen && foundFull) {
            selection.clearSelection();
            group.select();
            chosen = true;
        }
        if (!chosenBefore && fullySelected(group))
            foundFull = true;
    }
    // Reached when the full group was the last usable one or when none was full. If no group fits
    // the mode, or all that fit are blocked, `first` is null and the selection stays as it is.
    if (!chosen && first) {
        selection.clearSelection();
        first->select();
    }
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

} // namespace

// The handlers have internal linkage, so the table filled here is how they are reached; a new
// command needs its own line.
void installSelectionGroupCommands(CommandCaseTable& table)
{
    table.install(ComID::GroupSelection, groupSelectionCase);
    table.install(ComID::SelectAffectedGroups, selectAffectedGroupsCase);
    table.install(ComID::SelectNextGroup, selectNextGroupCase);
}
