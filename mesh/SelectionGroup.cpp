/*
 * Reselects the elements of a stored group while passing over pointers that have gone stale. The
 * meshes of the group stamp their current elements through the mark fields, and a member with a
 * mark is selected only if it carries that stamp. Members come first, then the meshes themselves.
 * Marks previously held by those meshes' elements are overwritten.
 */
#include "mesh/SelectionGroup.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

namespace {

// Tested before anything else about a member, since its pointer may outlast the element's use.
bool inUse(const Geometry* g) { return (g->flags & ElementFlags::InUse) != 0; }

void selectUnlessBarred(Geometry* g)
{
    // Other flags are kept, and a barred element that is already selected stays so.
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

// The mark field of a vertex, edge or face; null for other kinds.
int32_t* markOf(Geometry* g)
{
    // Each type has its own mark field, so the kind must be known before the cast.
    switch (g->kind()) {
    case GeometryKind::VertexKind: return &static_cast<Vertex*>(g)->mark;
    case GeometryKind::EdgeKind: return &static_cast<Edge*>(g)->mark;
    case GeometryKind::FaceKind: return &static_cast<Face*>(g)->mark;
    default: return nullptr;
    }
}

} // namespace

const char* SelectionGroup::defaultName(int32_t kind)
{
    switch (kind) {
    case VertexGroup: return "Vertex Group";
    case EdgeGroup: return "Edge Group";
    case FaceGroup: return "Face Group";
    case ObjectGroup: return "Object Group";
    default: return "Group";
    }
}

SelectionGroup::SelectionGroup() : name(defaultName(Unset)) {}

SelectionGroup::SelectionGroup(int32_t groupKind, const Array<Geometry*>& memberList, const Array<Shape*>& shapeList)
    : name(defaultName(groupKind)), members(memberList), shapes(shapeList), kind(groupKind)
{
}

void SelectionGroup::selectWithShapes(const Array<InnerShape*>& meshes)
{
    // the elements of the listed shapes still in use carry a fresh stamp
    int32_t stamp = 0;
    bool checkOwner = false;
    for (int32_t s = 0; s < meshes.count; ++s) {
        InnerShape* mesh = meshes[s];
        if (!inUse(mesh))
            continue;
        // One stamp, taken from the first mesh in use, serves all the meshes: a member may belong
        // to any of them.
        if (!checkOwner) {
            stamp = mesh->takeVisitStamps(1);
            checkOwner = true;
        }
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices[i]->mark = stamp;
        for (int32_t i = 0; i < mesh->edges.count; ++i)
            mesh->edges[i]->mark = stamp;
        for (int32_t i = 0; i < mesh->faces.count; ++i)
            mesh->faces[i]->mark = stamp;
    }
    const bool anyShapes = meshes.count > 0;

    for (int32_t i = 0; i < members.count; ++i) {
        Geometry* member = members[i];
        if (!member || !inUse(member))
            continue;
        if (anyShapes) {
            const int32_t* mark = markOf(member);
            // With shapes listed but none in use, checkOwner is still false and every vertex, edge
            // and face is skipped. Members without a mark, such as shapes, need only be in use. A
            // group that lists no shapes skips this test altogether.
            if (mark && (!checkOwner || *mark != stamp))
                continue;
        }
        selectUnlessBarred(member);
    }
    for (int32_t s = 0; s < meshes.count; ++s) {
        InnerShape* mesh = meshes[s];
        if (mesh && inUse(mesh))
            selectUnlessBarred(mesh);
    }
}

void SelectionGroup::addMember(Geometry* element) { members.append(element); }
