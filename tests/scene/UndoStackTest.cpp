// The undo stack: groups, the limit, the change counter and the ownership of
// records, against scripted cases and against a plain model of random runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scene/undo/UndoCommand.h"
#include "scene/undo/UndoStack.h"

namespace {

// What the records act on: the set of changes applied to the "scene", the
// number of times each record was destroyed, and a log of calls.
struct World {
    // Ids whose change is in effect: the tests insert an id before pushing its record, undo erases
    // it and redo puts it back.
    std::set<int> applied;
    std::map<int, int> destroyed;
    // Sticky, so one read after many calls still shows a double destruction at any earlier point.
    bool destroyedTwice = false;
    std::vector<std::string> calls;
};

// A record of one change, or of none (changes false: a step that leaves the
// world alone). It can be told to refuse its commit, undo or redo.
class FakeRecord : public UndoCommand
{
public:
    FakeRecord(World& world, int id, bool refuseUndo = false, bool refuseRedo = false, bool refuseCommit = false,
               bool changes = true)
        : world(world), id(id), refuseUndo(refuseUndo), refuseRedo(refuseRedo), refuseCommit(refuseCommit),
          changes(changes)
    {
    }
    // The map starts a missing id at 0, so the first destruction gives 1 and a second gives 2,
    // which sets the flag. The destructor writes to the world, so a World must be declared before
    // the stack that holds its records.
    ~FakeRecord() override { world.destroyedTwice |= ++world.destroyed[id] > 1; }

    // Only logs the call and gives the answer. It does not insert the id into applied, so a test
    // that wants the change to show must do that itself before the push.
    bool commit() override
    {
        world.calls.push_back("c" + std::to_string(id));
        return !refuseCommit;
    }
    bool undo() override
    {
        world.calls.push_back("u" + std::to_string(id));
        // A refusal is logged but leaves applied as it was, so the change stays in the world even
        // after the stack has destroyed the record.
        if (refuseUndo)
            return false;
        if (changes)
            world.applied.erase(id);
        return true;
    }
    bool redo() override
    {
        world.calls.push_back("r" + std::to_string(id));
        if (refuseRedo)
            return false;
        if (changes)
            world.applied.insert(id);
        return true;
    }
    bool changesScene() const override { return changes; }

    World& world;
    const int id;
    const bool refuseUndo, refuseRedo, refuseCommit, changes;
};

// One step of a list as text: "5" for a record, "(1 2)" for a group.
std::string describe(const UndoCommand* record)
{
    if (const auto* fake = dynamic_cast<const FakeRecord*>(record))
        return std::to_string(fake->id);
    // Anything that is not a FakeRecord is taken to be a group. A further kind of record in these
    // tests would need its own branch above, since the cast would then give null.
    const auto* group = dynamic_cast<const URcombinedCommands*>(record);
    std::string text = "(";
    for (int32_t i = 0; i < group->children.count; ++i)
        text += (i ? " " : "") + describe(group->children[i]);
    return text + ")";
}

// Calls the overload above for its items, oldest first. An empty list gives an empty string, while
// an empty group inside a list still shows as "()".
std::string describe(const Array<UndoCommand*>& list)
{
    std::string text;
    for (int32_t i = 0; i < list.count; ++i)
        text += (i ? " " : "") + describe(list[i]);
    return text;
}

// The limit is a global shared by all tests. The destructor puts it back on every way out of a
// scope, including the early return of a failed ASSERT.
struct LimitGuard {
    int32_t saved = maxUndoLevels;
    ~LimitGuard() { maxUndoLevels = saved; }
};

// --- Scripted cases -------------------------------------------------------

// Ops: "p<id>" push (the change applied first), "x<id>" push of a record
// that refuses undo, "y<id>" one that refuses redo, "n<id>" one that changes
// nothing, "z<id>" one that changes nothing and refuses undo, "u" undo, "r" redo,
// "o" open group, "c" close group, "l<n>" limit, "s" save, "k" clear, "d<n>"
// discard the records of id n and above.
void run(const std::string& script, UndoStack& stack, World& world)
{
    std::istringstream in(script);
    std::string op;
    while (in >> op) {
        // "p12" gives the letter p and n = 12; an op of one letter gives n = 0, which its case
        // does not use.
        const int n = op.size() > 1 ? std::stoi(op.substr(1)) : 0;
        switch (op[0]) {
        case 'p':
        case 'x':
        case 'y':
            // The change goes in before the push because commit does not apply it; the record only
            // takes it out on undo and puts it back on redo.
            world.applied.insert(n);
            stack.push(new FakeRecord(world, n, op[0] == 'x', op[0] == 'y'));
            break;
        case 'n':
        case 'z': stack.push(new FakeRecord(world, n, op[0] == 'z', false, false, false)); break;
        case 'u': stack.undo(); break;
        case 'r': stack.redo(); break;
        case 'o': stack.openGroup(); break;
        case 'c': stack.closeGroup(); break;
        // Writes the global, so a test whose script uses this op needs a LimitGuard. The stack is
        // not told, and the cases expect a lowered limit to show only at later appends.
        case 'l': maxUndoLevels = n; break;
        case 's': stack.markSaved(); break;
        case 'k': stack.clear(); break;
        case 'd':
            // A group fails the cast and is not selected by the predicate; the cases expect the
            // stack to look inside groups and to remove those left empty by itself.
            stack.discardRecords([n](const UndoCommand* record) {
                const auto* fake = dynamic_cast<const FakeRecord*>(record);
                return fake && fake->id >= n;
            });
            break;
        // FAIL returns from this function only, so the calling test goes on to its own checks. It
        // also requires the function to return void.
        default: FAIL() << "bad op " << op;
        }
    }
}

struct ScriptCase {
    const char* name;
    const char* script;
    const char* undoList;
    const char* redoList;
    int changeCount;       // -99: any value but 0
    const char* destroyed; // ids destroyed so far, in ascending order
};

TEST(UndoStack, ScriptedCases)
{
    // Both lists read from the oldest entry to the one used next. In "p1 s p2 n3 u u" record 3 is
    // undone first, then 2, so the redo list is "3 2" and the next redo takes 2. In the long
    // discard case the lists before d10 are "1 10 2" and "(12) (11 3)"; dropping ids from 10 up
    // leaves "1 2" and "(3)", as the group of 12 is emptied and goes too.
    const ScriptCase cases[] = {
        {"empty undo and redo change nothing", "u r", "", "", 0, ""},
        {"push after undo discards the redo list", "p1 p2 u p3", "1 3", "", 2, "2"},
        {"eleventh push drops the oldest", "p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 p11", "2 3 4 5 6 7 8 9 10 11", "", 11, "1"},
        {"lowered limit drops one record per append", "p1 p2 p3 p4 p5 l2 p6", "2 3 4 5 6", "", 6, "1"},
        {"redo appends under the lowered limit", "p1 p2 p3 u l1 r", "2 3", "", 3, "1"},
        {"limit below 1 counts as 1", "l0 p1 p2", "2", "", 2, "1"},
        {"nested groups reach the list at the outermost close", "o o p1 p2 p3 c", "", "", 0, ""},
        {"nested groups append one step", "o o p1 p2 p3 c c", "(1 2 3)", "", 1, ""},
        {"an empty group is a step that changes nothing", "o c", "()", "", 0, ""},
        {"a record of no change is a step that changes nothing", "p1 s n2", "1 2", "", 0, ""},
        {"a group of such records changes nothing", "p1 s o n2 n3 c", "1 (2 3)", "", 0, ""},
        {"one change makes the group count", "o n1 p2 c", "(1 2)", "", 1, ""},
        {"undoing past it reaches the saved state", "p1 s p2 n3 u u", "1", "3 2", 0, ""},
        {"its refused undo keeps the saved state", "p1 s p2 z3 u u", "1", "2", 0, "3"},
        {"closing a group discards the redo list", "p1 u o p2 c", "(2)", "", -99, "1"},
        {"close without a group does nothing", "c p1", "1", "", 1, ""},
        {"group undo and redo move it between the lists", "o p1 p2 c u", "", "(1 2)", 0, ""},
        {"a refused undo destroys the record and leaves the counter", "p1 x2 u", "1", "", 2, "2"},
        {"a refused redo destroys the record", "p1 y2 u r", "1", "", 1, "2"},
        {"undo back to the saved state reads clean", "p1 s p2 u", "1", "2", 0, ""},
        {"redo back to the saved state reads clean", "p1 p2 s u r", "1 2", "", 0, ""},
        {"save, undo, then a new change stays dirty", "p1 s u p2", "2", "", -99, "1"},
        {"and stays dirty when that change is undone", "p1 s u p2 u", "", "2", -99, "1"},
        {"saved state pushed out by the limit stays dirty", "l2 p1 s p2 p3 p4 u u", "", "4 3", -99, "1 2"},
        {"clear keeps the counter", "p1 p2 k", "", "", 2, "1 2"},
        {"a refused undo at the saved state keeps it clean", "p1 x2 s u", "1", "", 0, "2"},
        {"a refused undo on the way back stays dirty", "p1 s x2 u", "1", "", -99, "2"},
        {"discard takes records out of both lists and groups, and emptied groups",
         "p1 p10 p2 o p11 p3 c o p12 c u u d10", "1 2", "(3)", -99, "10 11 12"},
        {"discard at the saved state keeps it clean", "p1 p10 s d10", "1", "", 0, "10"},
        {"discarding nothing keeps the saved state", "p1 s p2 d10 u", "1", "2", 0, ""},
        {"discard inside the open group", "o p10 p1 d10 c", "(1)", "", 1, "10"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        LimitGuard limit;
        World world;
        {
            // The inner block ends the stack's life while the world still exists, so the records
            // destroyed with it can be counted below.
            UndoStack stack;
            run(c.script, stack, world);
            EXPECT_EQ(describe(stack.undoList), c.undoList);
            EXPECT_EQ(describe(stack.redoList), c.redoList);
            if (c.changeCount == -99)
                EXPECT_NE(stack.changeCount, 0);
            else
                EXPECT_EQ(stack.changeCount, c.changeCount);
            std::string destroyed;
            // Only destructors add entries here, so ids still held by the stack are absent. The
            // map iterates by number, which gives "10 11 12" in the order the table uses.
            for (const auto& [id, times] : world.destroyed) {
                EXPECT_EQ(times, 1) << "record " << id;
                destroyed += (destroyed.empty() ? "" : " ") + std::to_string(id);
            }
            EXPECT_EQ(destroyed, c.destroyed);
        }
        for (const auto& [id, times] : world.destroyed)
            EXPECT_EQ(times, 1) << "record " << id << " after the stack is gone";
    }
}

TEST(UndoStack, GroupUndoesInReverseAndRedoesInPushOrder)
{
    World world;
    UndoStack stack;
    run("o p1 p2 p3 c", stack, world);
    // Drops the three commits logged by the pushes, leaving only the calls of the undo and redo
    // under test.
    world.calls.clear();
    stack.undo();
    stack.redo();
    EXPECT_EQ(world.calls, (std::vector<std::string>{"u3", "u2", "u1", "r1", "r2", "r3"}));
    EXPECT_EQ(world.applied, (std::set<int>{1, 2, 3}));
}

TEST(UndoStack, RecordInsideAGroupIsCommittedOnPushAndKeptWhenItRefuses)
{
    World world;
    UndoStack stack;
    stack.openGroup();
    stack.push(new FakeRecord(world, 1, false, false, true));
    // Checked before the group is closed, which proves that the commit ran on the push and not at
    // the close.
    EXPECT_EQ(world.calls, std::vector<std::string>{"c1"});
    stack.closeGroup();
    EXPECT_EQ(describe(stack.undoList), "(1)");
    EXPECT_TRUE(world.destroyed.empty());
}

TEST(UndoStack, RefusedCommitOutsideAGroupIsDestroyedAndLeavesTheSceneDirty)
{
    World world;
    UndoStack stack;
    stack.push(new FakeRecord(world, 1, false, false, true));
    EXPECT_EQ(stack.undoList.count, 0);
    // A record that was not destroyed would read as 0 here, so the check catches a leak as well as
    // a double destruction.
    EXPECT_EQ(world.destroyed[1], 1);
    EXPECT_NE(stack.changeCount, 0);
}

// --- The model ------------------------------------------------------------

// A step of the model's lists: one record or a group (a step even when
// empty).
struct Step {
    // Kept apart from the number of ids, because a group may hold none or one and must still print
    // with brackets.
    bool group = false;
    std::vector<int> ids;
    // Looked at only for single records; a group step keeps both false.
    bool refuseUndo = false, refuseRedo = false;
};

std::string describe(const Step& step)
{
    if (!step.group)
        return std::to_string(step.ids[0]);
    std::string text = "(";
    for (size_t i = 0; i < step.ids.size(); ++i)
        text += (i ? " " : "") + std::to_string(step.ids[i]);
    return text + ")";
}

// The random test compares this text with that of the stack's lists, so spaces and brackets must
// match the overloads for the real records exactly.
std::string describe(const std::vector<Step>& list)
{
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i ? " " : "") + describe(list[i]);
    return text;
}

struct Model {
    explicit Model(World& w) : world(w) {}

    World& world;
    std::vector<Step> undo, redo;
    int depth = 0;
    bool groupOpen = false;
    // Collects ids while depth is above 0 and is copied into the undo list when the outermost
    // group closes.
    Step group;
    int limit = 10;
    std::set<int> expectedDestroyed;
    std::set<int> saved; // the world when last saved

    // Only notes the ids as destroyed; the caller must take the step out of its list.
    void destroy(const Step& step)
    {
        for (int id : step.ids)
            expectedDestroyed.insert(id);
    }
    void destroyRedo()
    {
        for (const Step& s : redo)
            destroy(s);
        redo.clear();
    }
    void append(const Step& step)
    {
        // Drops at most one step per append, even when the list is far over the limit: five steps
        // under a limit of 2 become four, then five again. A limit of 0 or -1 counts as 1.
        if (int(undo.size()) >= std::max(limit, 1)) {
            destroy(undo.front());
            undo.erase(undo.begin());
        }
        undo.push_back(step);
    }
};

TEST(UndoStack, AgreesWithAPlainModelOverRandomRuns)
{
    LimitGuard limitGuard;
    // Fixed seeds and plain remainders instead of a library distribution give the same runs on
    // every platform, so a failing seed and step can be repeated.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto chance = [&](int percent) { return int(random() % 100) < percent; };
        World world;
        Model model(world);
        // Both limits must be set together, and again for each seed, since the run before may have
        // left another value.
        maxUndoLevels = model.limit = 10;
        // Ids are not reused within a run. The last loop walks all of them, and a leaked record
        // shows there as 0.
        int nextId = 1;
        {
            UndoStack stack;
            for (int stepNumber = 0; stepNumber < 2500; ++stepNumber) {
                // Outside a group, out of 100 rolls: 38 push, 20 undo, 14 redo, 8 open, 10 close,
                // 4 change the limit, 5 save and 1 clears. Inside a group 70 push, 10 open, 10
                // close, 4 change the limit and the last 6 do nothing, so undo, redo, save and
                // clear run only with no group open.
                const int roll = int(random() % 100);
                const bool inGroup = model.depth > 0;
                if (roll < 38 || (inGroup && roll < 70)) {
                    // push; refusals only outside groups, as no group child refuses
                    const int id = nextId++;
                    const bool refuseUndo = !inGroup && chance(6);
                    const bool refuseRedo = !inGroup && chance(6);
                    const bool refuseCommit = !inGroup && chance(3);
                    const bool changes = !chance(15);
                    if (changes)
                        world.applied.insert(id);
                    stack.push(new FakeRecord(world, id, refuseUndo, refuseRedo, refuseCommit, changes));
                    if (inGroup) {
                        model.group.ids.push_back(id);
                    } else {
                        // Comes before the test for a refused commit: the redo list is lost even
                        // when the new record is not kept. A refused record skips append, so it
                        // does not push out the oldest step.
                        model.destroyRedo();
                        if (refuseCommit) {
                            model.expectedDestroyed.insert(id);
                        } else {
                            Step step;
                            step.ids = {id};
                            step.refuseUndo = refuseUndo;
                            step.refuseRedo = refuseRedo;
                            model.append(step);
                        }
                    }
                } else if (roll < 58 && !inGroup) {
                    stack.undo();
                    if (!model.undo.empty()) {
                        Step step = model.undo.back();
                        model.undo.pop_back();
                        // A refused step ends up in neither list, while its change stays in
                        // world.applied.
                        if (!step.group && step.refuseUndo)
                            model.destroy(step);
                        else
                            model.redo.push_back(step);
                    }
                } else if (roll < 72 && !inGroup) {
                    // A step that is redone goes back through append, so under a lowered limit a
                    // redo can destroy the oldest undo step.
                    stack.redo();
                    if (!model.redo.empty()) {
                        Step step = model.redo.back();
                        model.redo.pop_back();
                        if (!step.group && step.refuseRedo)
                            model.destroy(step);
                        else
                            model.append(step);
                    }
                } else if (roll < 80) {
                    stack.openGroup();
                    // Only the outermost open starts a new group; inner ones just raise the depth.
                    // Nested groups therefore come out flat, as "(1 2 3)".
                    if (model.depth++ == 0) {
                        model.group = Step();
                        model.group.group = true;
                    }
                } else if (roll < 90) {
                    stack.closeGroup();
                    // The test order keeps a close without an open group from taking the depth
                    // below 0. Redo steps survive the opening of a group and go only here, even if
                    // the group is empty.
                    if (model.depth > 0 && --model.depth == 0) {
                        model.destroyRedo();
                        model.append(model.group);
                    }
                } else if (roll < 94) {
                    // Gives -1 to 6, so limits below 1 are covered. The cast must come before the
                    // subtraction, as unsigned arithmetic would wrap. Neither list is trimmed at
                    // this point.
                    maxUndoLevels = model.limit = int(random() % 8) - 1;
                } else if (roll < 99 && !inGroup) {
                    stack.markSaved();
                    model.saved = world.applied;
                } else if (!inGroup) {
                    // Clearing touches neither the world nor the saved copy, so whether the scene
                    // is dirty must stay the same.
                    stack.clear();
                    for (const Step& s : model.undo)
                        model.destroy(s);
                    model.undo.clear();
                    model.destroyRedo();
                }

                ASSERT_EQ(describe(stack.undoList), describe(model.undo)) << "step " << stepNumber;
                ASSERT_EQ(describe(stack.redoList), describe(model.redo)) << "step " << stepNumber;
                ASSERT_EQ(stack.groupDepth, model.depth);
                ASSERT_FALSE(world.destroyedTwice) << "step " << stepNumber;
                // Comparing sizes is cheap enough for each step. The membership check every 100
                // steps, together with equal sizes, shows that the two sets are the same.
                ASSERT_EQ(world.destroyed.size(), model.expectedDestroyed.size()) << "step " << stepNumber;
                if (stepNumber % 100 == 0) {
                    for (const auto& entry : world.destroyed)
                        ASSERT_TRUE(model.expectedDestroyed.count(entry.first)) << "record " << entry.first;
                }
                // Inside a group the pushed changes are already in the world, but the counter
                // moves only at the outermost close, so the two can be compared only at depth 0.
                // As ids are not reused, save at {1}, undo, then push 2 gives {2}, which differs
                // from the saved set and must read as dirty.
                if (model.depth == 0) {
                    ASSERT_EQ(stack.changeCount != 0, world.applied != model.saved) << "step " << stepNumber;
                }
            }
        }
        // the stack's end destroys every record it still held, once
        for (int id = 1; id < nextId; ++id)
            ASSERT_EQ(world.destroyed[id], 1) << "record " << id;
    }
}

} // namespace
