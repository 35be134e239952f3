// Selection groups: names, copies of the lists, and selecting the members.

#include <gtest/gtest.h>

#include "mesh/SelectionGroup.h"
#include "tests/mesh/QueryMeshes.h"

using namespace querytest;

namespace {

// Tests the one bit by mask, so other flags on the element don't affect the answer.
bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

} // namespace

TEST(SelectionGroup, NamesByKind)
{
    struct Case {
        int32_t kind;
        const char* name;
    };
    // Kinds 0 to 3 have names of their own; 4 and values outside the range on either side, here 7
    // and -1, fall back to "Group" while the kind itself is kept as given.
    const Case cases[] = {{0, "Vertex Group"}, {1, "Edge Group"}, {2, "Face Group"}, {3, "Object Group"},
                          {4, "Group"},        {7, "Group"},      {-1, "Group"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SelectionGroup group(c.kind, Array<Geometry*>(), Array<Shape*>());
        EXPECT_STREQ(group.name.text(), c.name);
        EXPECT_EQ(group.kind, c.kind);
    }
    SelectionGroup unset;
    EXPECT_EQ(unset.kind, 4);
    EXPECT_STREQ(unset.name.text(), "Group");
    EXPECT_EQ(unset.members.count, 0);
    EXPECT_EQ(unset.shapes.count, 0);
}

TEST(SelectionGroup, HoldsExactCopiesOfItsListsAndAddMemberAppends)
{
    MeshPtr s = grid(2, 1);
    Array<Geometry*> members;
    members.append(s->faces[0]);
    members.append(s->faces[1]);
    // The same face a second time: the copy must keep duplicates, so the count below is 3 and not
    // 2.
    members.append(s->faces[0]);
    SelectionGroup group(SelectionGroup::FaceGroup, members, Array<Shape*>());
    // Growing and overwriting the source list after construction shows that the group has its own
    // array: slot 0 must still hold faces[0], not vertices[1].
    members.append(s->vertices[0]);
    members[0] = s->vertices[1];
    ASSERT_EQ(group.members.count, 3);
    // The copy has no spare room, so the first addMember below has to grow the array.
    EXPECT_EQ(group.members.capacity, 3);
    EXPECT_EQ(group.members[0], s->faces[0]);

    group.addMember(s->faces[1]);
    group.addMember(s->faces[1]);
    EXPECT_EQ(group.members.count, 5);
    EXPECT_EQ(group.members[4], s->faces[1]);
}

TEST(SelectionGroup, SelectSkipsHiddenAndLockedAndSelectsTheListedShapes)
{
    MeshPtr s = grid(3, 1);
    MeshPtr hiddenShape = grid(1, 1);
    hiddenShape->flags |= ElementFlags::Hidden;
    s->faces[1]->flags |= ElementFlags::Hidden;
    s->faces[2]->flags |= ElementFlags::Locked;

    SelectionGroup group;
    for (int i = 0; i < 3; ++i)
        group.addMember(s->faces[i]);
    Array<InnerShape*> meshes;
    meshes.append(s.get());
    meshes.append(hiddenShape.get());
    group.selectWithShapes(meshes);

    EXPECT_TRUE(selected(s->faces[0]));
    EXPECT_FALSE(selected(s->faces[1]));
    EXPECT_FALSE(selected(s->faces[2]));
    EXPECT_TRUE(selected(s.get()));
    EXPECT_FALSE(selected(hiddenShape.get()));
    // nothing is deselected
    s->vertices[0]->flags |= ElementFlags::Selected;
    // The vertex is no member of the group, so a call that cleared the old selection first would
    // lose its flag here.
    group.selectWithShapes(meshes);
    EXPECT_TRUE(selected(s->vertices[0]));
}

TEST(SelectionGroup, SelectNeverTouchesAMemberThatWentBackToItsPool)
{
    MeshPtr s = grid(2, 1);
    MeshPtr other = grid(1, 1);
    // a member released to its pool, and one that left the group's shapes
    Vertex* released = new (ObjectPool<Vertex>::allocate()) Vertex(0, 0, 0);
    released->release();
    // Read after the release, so a later write by the selection shows up as a difference.
    const uint16_t releasedFlags = released->flags;
    Edge* elsewhere = other->edges[0];

    SelectionGroup group;
    group.addMember(released);
    group.addMember(elsewhere);
    group.addMember(s->edges[0]);
    Array<InnerShape*> meshes;
    meshes.append(s.get());
    // Each member takes a different path: the released vertex fails the pool check, the edge of
    // the other mesh belongs to no listed shape, and only the edge of s passes both.
    group.selectWithShapes(meshes);
    EXPECT_EQ(released->flags, releasedFlags);
    EXPECT_FALSE(selected(elsewhere));
    EXPECT_TRUE(selected(s->edges[0]));

    // without listed shapes only the pool state is checked
    SelectionGroup loose;
    loose.addMember(released);
    loose.addMember(elsewhere);
    loose.selectWithShapes(Array<InnerShape*>());
    EXPECT_EQ(released->flags, releasedFlags);
    EXPECT_TRUE(selected(elsewhere));
}

TEST(SelectionGroup, AnObjectGroupSelectsItsShapes)
{
    MeshPtr a = grid(1, 1);
    MeshPtr b = grid(1, 1);
    b->flags |= ElementFlags::Locked;
    SelectionGroup group;
    group.kind = SelectionGroup::ObjectGroup;
    // The members are the shapes themselves and the argument is empty, so the selection can only
    // come from the member list.
    group.addMember(a.get());
    group.addMember(b.get());
    group.selectWithShapes(Array<InnerShape*>());
    EXPECT_TRUE(selected(a.get()));
    EXPECT_FALSE(selected(b.get()));
    // The flag goes on the shape alone and is not passed down to its faces.
    EXPECT_FALSE(selected(a->faces[0]));
}
