// The selection state: set, toggle, clear and mode changes under the
// selection guard, and the rebuild of the lists and the TransformSet that
// follows every change.

#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "shapes/FalloffCurve.h"
#include "scene/tools/Tool.h"
#include "shapes/BreakApart.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;
using shapetest::makeCube;
using shapetest::makeGrid;
using shapetest::ShapePtr;
using zarn::test::GLContext;

namespace {

// Writes the bit directly, past the guard and without touching the lists. Until selectionChanged
// runs, flags and lists disagree, which is the state many of these tests need.
void flag(Geometry* g) { g->flags |= ElementFlags::Selected; }
void unflag(Geometry* g) { g->flags &= ~ElementFlags::Selected; }
bool flagged(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// An ordered copy for EXPECT_EQ. It also keeps the old contents when the list is rebuilt later.
template <class T>
std::vector<T*> items(const Array<T*>& list)
{
    return std::vector<T*>(list.data, list.data + list.count);
}

// Refuses both kinds of change unless a test turns one refusal off, so a test can tell which of
// the two stopped an operation.
struct RefusingTool : Tool {
    bool refusesSelection = true;
    bool refusesMode = true;
    bool allowsSelectionChange() override { return !refusesSelection; }
    bool allowsSelectionModeChange() override { return !refusesMode; }
};

struct CountingTool : Tool {
    int notices = 0;
    void selectionChanged() override { ++notices; }
};

// Every list holds exactly the flagged elements, in use, of the listed
// shapes, each once; vertexList follows the mode.
::testing::AssertionResult listsFollowFlags(SceneSelectionManager& selection)
{
    // Elements of the listed shapes. A list entry outside this set is stale or belongs to a shape
    // that is no longer selected.
    std::set<Geometry*> inShapes;
    std::set<Geometry*> selectedVertices, selectedEdges, selectedFaces, derived;
    // Flags are gathered from the listed shapes alone. A flagged element in an unlisted shape is
    // therefore not expected in the lists, and its presence there is a failure.
    for (int32_t s = 0; s < selection.shapeList.count; ++s) {
        Shape* shape = selection.shapeList[s];
        for (int32_t i = 0; i < shape->vertices.count; ++i) {
            inShapes.insert(shape->vertices[i]);
            if (flagged(shape->vertices[i]))
                selectedVertices.insert(shape->vertices[i]);
            // In object mode the vertex list is expected to hold all vertices of the listed
            // shapes, flagged or not.
            if (selection.mode == SelectionMode::Object)
                derived.insert(shape->vertices[i]);
        }
        for (int32_t i = 0; i < shape->edges.count; ++i) {
            inShapes.insert(shape->edges[i]);
            if (flagged(shape->edges[i]))
                selectedEdges.insert(shape->edges[i]);
        }
        for (int32_t i = 0; i < shape->faces.count; ++i) {
            inShapes.insert(shape->faces[i]);
            if (flagged(shape->faces[i]))
                selectedFaces.insert(shape->faces[i]);
        }
    }
    // Checks duplicates first, then use and membership, then the contents as a set. Order is not
    // compared here; tests that care about it compare vectors. The list type is left open because
    // the arrays hold different element pointers.
    auto same = [&](const char* name, auto& list, const std::set<Geometry*>& expected) -> ::testing::AssertionResult {
        std::set<Geometry*> listed;
        for (int32_t i = 0; i < list.count; ++i) {
            Geometry* g = list[i];
            if (!listed.insert(g).second)
                return ::testing::AssertionFailure() << name << " lists an element twice";
            if (!(g->flags & ElementFlags::InUse) || !inShapes.count(g))
                return ::testing::AssertionFailure() << name << " lists an element not in use in its shape";
        }
        if (listed != expected)
            return ::testing::AssertionFailure()
                   << name << " holds " << listed.size() << ", expected " << expected.size();
        return ::testing::AssertionSuccess();
    };
    switch (selection.mode) {
    case SelectionMode::Vertex: return same("vertexList", selection.vertexList, selectedVertices);
    case SelectionMode::Edge:
        // The expected vertices are the ends of the selected edges. The set merges an end shared
        // by two edges, matching the rule that a list names an element once.
        for (Geometry* g : selectedEdges) {
            derived.insert(static_cast<Edge*>(g)->start);
            derived.insert(static_cast<Edge*>(g)->end);
        }
        // The edge list is checked before the vertices derived from it, so a failure names the
        // list at fault.
        if (auto r = same("edgeList", selection.edgeList, selectedEdges); !r)
            return r;
        return same("vertexList", selection.vertexList, derived);
    case SelectionMode::Face:
        for (Geometry* g : selectedFaces) {
            const Face* f = static_cast<Face*>(g);
            // Only the outer corners count towards the expected vertices; corners of holes are not
            // collected.
            for (int32_t c = 0; c < f->corners.count; ++c)
                derived.insert(f->corners[c].vertex);
        }
        if (auto r = same("faceList", selection.faceList, selectedFaces); !r)
            return r;
        return same("vertexList", selection.vertexList, derived);
    // Serves object and multi mode. In object mode derived holds all vertices of the listed
    // shapes; in multi mode nothing was put into it, so vertexList has to be empty.
    default: return same("vertexList", selection.vertexList, derived);
    }
}

} // namespace

// The lists keep the order of selection; multi mode resolves to what is
// selected; locked shapes drop out. Each row runs a script of flag changes
// and rebuilds, then checks the outcome.
TEST(SelectionChanged, RebuildTable)
{
    // Script and check are separate so that the loop can run the general list check on the final
    // state of each row as well.
    struct Case {
        const char* name;
        std::function<void(SelectionScene&)> script;
        std::function<void(SelectionScene&)> check;
    };
    const Case cases[] = {
        {"A, B, A dropped and picked again: B, A",
         [](SelectionScene& f) {
             SceneSelectionManager& s = f.selection();
             // A rebuild follows each flag, since flags alone carry no order. The list goes from
             // A, B to B when A is dropped, and to B, A when A is picked again.
             for (Shape* step : {&f.cubeA, &f.cubeB}) {
                 flag(step);
                 s.selectionChanged(true);
             }
             unflag(&f.cubeA);
             s.selectionChanged(true);
             flag(&f.cubeA);
             s.selectionChanged(true);
         },
         [](SelectionScene& f) {
             EXPECT_EQ(items(f.selection().shapeList), (std::vector<Shape*>{&f.cubeB, &f.cubeA}));
             EXPECT_EQ(items(f.transformSet().selectedObjects), (std::vector<Shape*>{&f.cubeB, &f.cubeA}));
         }},
        {"vertices A, B, A dropped and picked again: B, A",
         [](SelectionScene& f) {
             SceneSelectionManager& s = f.selection();
             s.setSelectionMode(SelectionMode::Vertex);
             // Vertex 6 is picked before vertex 1. The list runs 6, 1, then 1 after the drop, then
             // 1, 6, so a vertex picked again goes to the end and does not return to its old
             // place.
             for (Vertex* v : {f.cubeA.vertices[6], f.cubeA.vertices[1]}) {
                 flag(v);
                 s.selectionChanged(true);
             }
             unflag(f.cubeA.vertices[6]);
             s.selectionChanged(true);
             flag(f.cubeA.vertices[6]);
             s.selectionChanged(true);
         },
         [](SelectionScene& f) {
             EXPECT_EQ(items(f.selection().vertexList),
                       (std::vector<Vertex*>{f.cubeA.vertices[1], f.cubeA.vertices[6]}));
             EXPECT_EQ(items(f.transformSet().vertices), items(f.selection().vertexList));
         }},
        {"two faces sharing an edge: shared vertices once, at their last place",
         [](SelectionScene& f) {
             f.selection().setSelectionMode(SelectionMode::Face);
             flag(f.cubeA.faces[0]); // corners 0 2 3 1
             flag(f.cubeA.faces[1]); // corners 0 1 5 4
             f.selection().selectionChanged(true);
         },
         [](SelectionScene& f) {
             Array<Vertex*>& v = f.cubeA.vertices;
             // Face 0 contributes 0 2 3 1 and face 1 contributes 0 1 5 4. Vertices 0 and 1 occur
             // twice and keep their later place, which leaves 2 3 0 1 5 4.
             EXPECT_EQ(items(f.selection().vertexList), (std::vector<Vertex*>{v[2], v[3], v[0], v[1], v[5], v[4]}));
             for (int32_t i = 0; i < f.selection().vertexList.count; ++i)
                 EXPECT_EQ(f.selection().vertexList[i]->weight, 1.0f);
             EXPECT_EQ(f.transformSet().selectedFaces.count, 2);
         }},
        {"multi mode with edges and faces: edge mode, vertices from the edges",
         [](SelectionScene& f) {
             f.selection().setSelectionMode(SelectionMode::Multi);
             flag(f.cubeA.faces[5]);
             flag(f.cubeA.edges[0]);
             f.selection().selectionChanged(true);
         },
         [](SelectionScene& f) {
             SceneSelectionManager& s = f.selection();
             // With both kinds flagged the edge decides the mode. The face keeps its flag and its
             // place in faceList, but neither the vertex list nor the TransformSet takes anything
             // from it.
             EXPECT_EQ(s.mode, SelectionMode::Edge);
             EXPECT_EQ(items(s.faceList), (std::vector<Face*>{f.cubeA.faces[5]})) << "the faces stay listed";
             EXPECT_TRUE(flagged(f.cubeA.faces[5]));
             EXPECT_EQ(items(s.vertexList), (std::vector<Vertex*>{f.cubeA.edges[0]->start, f.cubeA.edges[0]->end}));
             EXPECT_EQ(items(f.transformSet().selectedEdges), (std::vector<Edge*>{f.cubeA.edges[0]}));
             EXPECT_EQ(f.transformSet().selectedFaces.count, 0);
         }},
        {"multi mode with a vertex and an edge: the vertex loses its flag",
         [](SelectionScene& f) {
             f.selection().setSelectionMode(SelectionMode::Multi);
             // In a rebuild from flags the edge wins over the vertex. This differs from
             // setSelection, where a vertex in the given list wins over edges.
             flag(f.cubeB.vertices[7]);
             flag(f.cubeB.edges[2]);
             f.selection().selectionChanged(true);
         },
         [](SelectionScene& f) {
             EXPECT_EQ(f.selection().mode, SelectionMode::Edge);
             EXPECT_FALSE(flagged(f.cubeB.vertices[7]));
             EXPECT_EQ(items(f.selection().edgeList), (std::vector<Edge*>{f.cubeB.edges[2]}));
         }},
        {"soft selection in vertex mode: last pass's soft vertices drop to weight 0",
         [](SelectionScene& f) {
             SceneSelectionManager& s = f.selection();
             s.setSelectionMode(SelectionMode::Vertex);
             s.setSelection(arrayOf<Geometry*>({f.cubeA.vertices[0]}));
             s.softSelectionOn = true;
             // Vertex 1 is listed with a partial weight but carries no flag, like a soft vertex
             // from an earlier pass. The rebuild has to clear its weight as it leaves the list, or
             // it would go on counting as partly selected.
             f.cubeA.vertices[1]->weight = 0.4f; // as a soft pass leaves it
             s.vertexList.append(f.cubeA.vertices[1]);
             s.selectionChanged(true);
             s.softSelectionOn = false;
         },
         [](SelectionScene& f) {
             EXPECT_EQ(f.cubeA.vertices[1]->weight, 0.0f);
             EXPECT_EQ(f.cubeA.vertices[0]->weight, 1.0f);
             EXPECT_EQ(items(f.selection().vertexList), (std::vector<Vertex*>{f.cubeA.vertices[0]}));
         }},
        {"multi mode chosen: deselecting everything in face mode returns to multi",
         [](SelectionScene& f) {
             // The choice of multi mode outlives the switch to face mode that the first selection
             // causes. That is how the manager can return to it once nothing is selected.
             f.selection().setSelectionMode(SelectionMode::Multi);
             flag(f.cubeA.faces[2]);
             f.selection().selectionChanged(true);
             EXPECT_EQ(f.selection().mode, SelectionMode::Face);
             unflag(f.cubeA.faces[2]);
             f.selection().selectionChanged(true);
         },
         [](SelectionScene& f) {
             EXPECT_EQ(f.selection().mode, SelectionMode::Multi);
             EXPECT_EQ(f.selection().faceList.count, 0);
             EXPECT_EQ(f.transformSet().vertices.count, 0);
         }},
    };
    // Each row gets its own scene, and the trace puts the row's name on failures raised inside the
    // lambdas.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionScene f;
        c.script(f);
        c.check(f);
        EXPECT_TRUE(listsFollowFlags(f.selection()));
    }
}

TEST(SelectionChanged, LockedShapeLosesItsFlagInEveryMode)
{
    // Walks the integer mode values from Vertex to Object, both included.
    for (int32_t mode = SelectionMode::Vertex; mode <= SelectionMode::Object; ++mode) {
        SCOPED_TRACE(mode);
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        // The mode is chosen before the lock is set. cubeB can thus be among the edited shapes
        // already, and the rebuild has to remove it from both shape lists.
        s.setSelectionMode(mode);
        flag(&f.cubeA);
        flag(&f.cubeB);
        f.cubeB.display |= DisplayFlags::Locked;
        s.selectionChanged(true);
        EXPECT_FALSE(flagged(&f.cubeB));
        EXPECT_EQ(s.shapeList.indexOf(&f.cubeB), -1);
        EXPECT_EQ(s.holdingShapeList.indexOf(&f.cubeB), -1);
        // Unlocked again so that the scene ends in the state it began in.
        f.cubeB.display &= ~DisplayFlags::Locked;
    }
}

// Tools are told once per completed change, and the windows that follow the
// selection and the TransformSet are marked for refresh.
TEST(SelectionChanged, NotifiesTheActiveToolsAndMarksTheWindows)
{
    // Declared before the scene and so destroyed after it; the pointer in activeTools stays valid
    // for as long as the scene exists.
    CountingTool counting;
    SelectionScene f;
    SceneApplicationManager& application = *f.scene->applicationManager;
    f.scene->toolManager->activeTools.append(&counting);
    // Cleared first, so that finding the marks set afterwards proves that this change set them.
    application.numericWindowsDirty = false;
    application.infoWindowsDirty = false;
    flag(&f.cubeA);
    f.selection().selectionChanged(true);
    EXPECT_EQ(counting.notices, 1);
    EXPECT_TRUE(application.numericWindowsDirty);
    EXPECT_TRUE(application.infoWindowsDirty);

    // inside the UV synchronisation only the lists follow
    application.numericWindowsDirty = false;
    f.selection().syncingUvProxies = true;
    f.selection().setSelectionMode(SelectionMode::Face);
    // Read after the mode change, so the comparison covers the rebuild that follows.
    const int32_t before = f.transformSet().selectedObjects.count;
    flag(f.cubeA.faces[0]);
    f.selection().selectionChanged(true);
    f.selection().syncingUvProxies = false;
    EXPECT_EQ(items(f.selection().faceList), (std::vector<Face*>{f.cubeA.faces[0]}));
    EXPECT_EQ(f.transformSet().selectedObjects.count, before) << "the TransformSet stays";
    // Still one: neither the mode change nor the rebuild made during the synchronisation has
    // notified the tool.
    EXPECT_EQ(counting.notices, 1);
    EXPECT_FALSE(application.numericWindowsDirty);
    f.scene->toolManager->activeTools.removeValue(&counting);
}

TEST(SetSelectionMode, ModeTable)
{
    // no tool allowing the change: the mode stays, the multi choice follows
    {
        // Selection changes are allowed here, so it is the refusal of the mode that holds the mode
        // back.
        RefusingTool refusing;
        refusing.refusesSelection = false;
        SelectionScene f;
        SceneToolManager& tools = *f.scene->toolManager;
        Array<Tool*> saved = tools.activeTools;
        tools.activeTools.clear();
        tools.activeTools.append(&refusing);
        // The return value is the mode in force, not the one asked for. The wish for multi mode is
        // still remembered, and asking for face mode next withdraws it.
        EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Multi), SelectionMode::Object);
        EXPECT_TRUE(f.selection().multiModeChosen);
        EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Face), SelectionMode::Object);
        EXPECT_FALSE(f.selection().multiModeChosen);
        tools.activeTools.clear();
        // An empty tool list blocks the change as well. A mode change needs a tool that allows it,
        // not just the absence of one that refuses.
        EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Face), SelectionMode::Object) << "no active tool";
        tools.activeTools = saved;
    }
    // object to face with nothing selected: every visible, unlocked shape
    {
        SelectionScene f;
        // A local declared after the scene, hence destroyed before it. It is taken out of the
        // scene at the end of the block for that reason.
        CountedShape hidden;
        buildCube(hidden);
        hidden.flags |= ElementFlags::Hidden;
        f.scene->objectManager->addShapes(arrayOf<Shape*>({&hidden}));
        // With one shape hidden and cubeA locked, cubeB is the one of three shapes that can be
        // opened for face editing.
        f.cubeA.display |= DisplayFlags::Locked;
        EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Face), SelectionMode::Face);
        EXPECT_EQ(items(f.selection().shapeList), (std::vector<Shape*>{&f.cubeB}));
        EXPECT_FALSE(flagged(&hidden));
        EXPECT_FALSE(flagged(&f.cubeA));
        EXPECT_TRUE(f.selection().needsRedrawFlag);
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({&hidden}), false);
    }
    // component to object mode: the components go, the shapes stay selected
    {
        SelectionScene f;
        f.selection().setSelectionMode(SelectionMode::Edge);
        // An edge of cubeB alone is selected, yet both cubes are open for editing. On return to
        // object mode both stay selected, with 2 x 8 = 16 vertices.
        f.selection().setSelection(arrayOf<Geometry*>({f.cubeB.edges[1]}));
        // A hovered edge has no meaning in object mode, and the mode change must drop it.
        f.selection().hoverEdge = f.cubeB.edges[3];
        EXPECT_EQ(f.selection().setSelectionMode(SelectionMode::Object), SelectionMode::Object);
        EXPECT_FALSE(flagged(f.cubeB.edges[1]));
        EXPECT_EQ(f.selection().edgeList.count, 0);
        EXPECT_EQ(f.selection().hoverEdge, nullptr);
        EXPECT_EQ(items(f.selection().shapeList), (std::vector<Shape*>{&f.cubeA, &f.cubeB}));
        EXPECT_EQ(f.selection().vertexList.count, 16);
    }
    // a space without shapes ends in object mode
    {
        SceneFixture f;
        EXPECT_EQ(f.scene->selectionManager->setSelectionMode(SelectionMode::Vertex), SelectionMode::Object);
        EXPECT_EQ(f.scene->selectionManager->mode, SelectionMode::Object);
    }
}

TEST(SetSelection, MultiModeTakesTheKindOfTheList)
{
    // a face with its shape: face mode, the other faces deselected first
    {
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        s.setSelectionMode(SelectionMode::Multi);
        // Flagged without a rebuild, so no list knows this face. setSelection still has to
        // deselect it.
        flag(f.cubeA.faces[1]);
        s.setSelection(arrayOf<Geometry*>({f.cubeA.faces[4], &f.cubeA}));
        EXPECT_EQ(s.mode, SelectionMode::Face);
        EXPECT_FALSE(flagged(f.cubeA.faces[1]));
        EXPECT_EQ(items(s.faceList), (std::vector<Face*>{f.cubeA.faces[4]}));
    }
    // a vertex among edges: vertex mode
    {
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        s.setSelectionMode(SelectionMode::Multi);
        // An edge stands first, so the kind is not taken from the first element. Vertex mode is
        // chosen and both edges are left out.
        s.setSelection(arrayOf<Geometry*>({f.cubeA.edges[0], f.cubeA.vertices[3], f.cubeA.edges[1]}));
        EXPECT_EQ(s.mode, SelectionMode::Vertex);
        EXPECT_EQ(items(s.vertexList), (std::vector<Vertex*>{f.cubeA.vertices[3]}));
    }
    // object mode: the shapes listed replace the selected ones
    {
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        s.setSelection(arrayOf<Geometry*>({&f.cubeA}));
        s.setSelection(arrayOf<Geometry*>({&f.cubeB}));
        EXPECT_EQ(items(s.shapeList), (std::vector<Shape*>{&f.cubeB}));
        EXPECT_FALSE(flagged(&f.cubeA));
    }
}

TEST(ToggleSelection, EachListedObjectChangesOnce)
{
    SelectionScene f;
    SceneSelectionManager& s = f.selection();
    s.setSelectionMode(SelectionMode::Face);
    Face* face = f.cubeA.faces[3];
    // Toggling the face for each mention would switch it on and off again. Named twice, it must
    // end up selected.
    s.toggleSelection(arrayOf<Geometry*>({face, face}));
    EXPECT_TRUE(flagged(face));
    EXPECT_EQ(items(s.faceList), (std::vector<Face*>{face}));
    // The face was on and goes off once despite two mentions, while face 0 between them goes on.
    s.toggleSelection(arrayOf<Geometry*>({face, f.cubeA.faces[0], face}));
    EXPECT_FALSE(flagged(face));
    EXPECT_EQ(items(s.faceList), (std::vector<Face*>{f.cubeA.faces[0]}));
    EXPECT_TRUE(flagged(&f.cubeA)) << "the edited shapes keep their flag";
}

TEST(SelectionOperations, HiddenOrUnselectableElementsAreNeverFlagged)
{
    // The cast gives both values the same type, which the braced list needs. Either bit alone must
    // be enough to keep the vertex out.
    for (uint16_t bit : {ElementFlags::Hidden, uint16_t(0x400)}) {
        SCOPED_TRACE(bit);
        SelectionScene f;
        SceneSelectionManager& s = f.selection();
        s.setSelectionMode(SelectionMode::Vertex);
        Vertex* v = f.cubeA.vertices[2];
        v->flags |= bit;
        s.setSelection(arrayOf<Geometry*>({v}));
        EXPECT_FALSE(flagged(v));
        // The vertex is unselected at this point, so a toggle would normally select it. This
        // covers a different path from setSelection and selectAll.
        s.toggleSelection(arrayOf<Geometry*>({v}));
        EXPECT_FALSE(flagged(v));
        s.selectAll();
        EXPECT_FALSE(flagged(v));
        EXPECT_EQ(s.vertexList.indexOf(v), -1);
        // The bit is cleared again before the scene goes away.
        v->flags &= ~bit;
    }
}

// A refusing tool and manipulator edit mode each leave the flags, the lists
// and the TransformSet as they were, for every operation.
TEST(SelectionGuard, RefusedOperationsChangeNothing)
{
    struct Operation {
        const char* name;
        std::function<void(SelectionScene&)> run;
    };
    const Operation operations[] = {
        {"clearSelection", [](SelectionScene& f) { f.selection().clearSelection(); }},
        {"setSelection",
         [](SelectionScene& f) { f.selection().setSelection(arrayOf<Geometry*>({f.cubeA.vertices[7]})); }},
        {"toggleSelection",
         [](SelectionScene& f) { f.selection().toggleSelection(arrayOf<Geometry*>({f.cubeA.vertices[0]})); }},
        {"selectionChanged", [](SelectionScene& f) { f.selection().selectionChanged(true); }},
        {"selectAll", [](SelectionScene& f) { f.selection().selectAll(); }},
        {"setSelectionMode", [](SelectionScene& f) { f.selection().setSelectionMode(SelectionMode::Face); }},
    };
    // Pass 0 uses a refusing tool and pass 1 the global edit mode. Each of the six operations runs
    // under both.
    for (int guard = 0; guard < 2; ++guard) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(guard ? "edit mode, " : "refusing tool, ") + op.name);
            RefusingTool refusing;
            // The tool would permit a mode change. If setSelectionMode is still stopped, it is the
            // selection guard that stopped it.
            refusing.refusesMode = false;
            SelectionScene f;
            SceneSelectionManager& s = f.selection();
            // The starting selection is made before either guard is active, otherwise it would be
            // refused too.
            s.setSelectionMode(SelectionMode::Vertex);
            s.setSelection(arrayOf<Geometry*>({f.cubeA.vertices[0], f.cubeA.vertices[5]}));
            // Copies of the lists, so that a rebuild in place cannot alter the expected values.
            const std::vector<Vertex*> listed = items(s.vertexList);
            const std::vector<Vertex*> moved = items(f.transformSet().vertices);
            const float pivotX = f.transformSet().pivot->x;
            std::vector<uint16_t> flags;
            for (int32_t i = 0; i < f.cubeA.vertices.count; ++i)
                flags.push_back(f.cubeA.vertices[i]->flags);

            Array<Tool*>& active = f.scene->toolManager->activeTools;
            if (guard == 0)
                active.append(&refusing);
            else
                manipulatorEditMode = true;
            op.run(f);
            // Switched off before the checks. The flag is global and outlives the scene, so
            // leaving it on would block selection in later passes and tests.
            manipulatorEditMode = false;
            active.removeValue(&refusing);

            EXPECT_EQ(items(s.vertexList), listed);
            EXPECT_EQ(items(f.transformSet().vertices), moved);
            EXPECT_EQ(f.transformSet().pivot->x, pivotX);
            for (int32_t i = 0; i < f.cubeA.vertices.count; ++i)
                EXPECT_EQ(f.cubeA.vertices[i]->flags, flags[size_t(i)]) << "vertex " << i;
        }
    }
}

TEST(SelectionChanged, TransformSetFollowsTheMode)
{
    // object mode on a displaced level-2 shape: every level's vertices, base
    // included; the frame lists each level's mirror normal once
    for (bool displaced : {false, true}) {
        SCOPED_TRACE(displaced ? "displaced" : "not displaced");
        SceneFixture f;
        // Two subdivisions on top of the base give the three level meshes counted below.
        ShapePtr shape = makeCube();
        shape->subdivision.subdivide();
        shape->subdivision.subdivide();
        if (displaced)
            shape->subdivision.levelMesh(2)->vertices[4]->setDisplacement(Point3D(0.0f, 0.2f, 0.0f));
        f.scene->objectManager->addShapes(arrayOf<Shape*>({shape.get()}));
        flag(shape.get());
        f.scene->selectionManager->selectionChanged(true);
        const TransformSet& set = *f.scene->toolManager->transformSet;
        Array<InnerShape*> levels;
        shape->collectLevelMeshes(levels);
        ASSERT_EQ(levels.count, 3);
        // The sum over the three levels, the expected count once a vertex is displaced. One
        // displaced vertex on level 2 is enough to bring in the vertices of each level; with none,
        // the set stays empty.
        int32_t levelVertices = 0;
        for (int32_t l = 0; l < levels.count; ++l)
            levelVertices += levels[l]->vertices.count;
        EXPECT_EQ(set.displacedVertices.count, displaced ? levelVertices : 0);
        // Three entries stand ahead of one normal per level, so 3 + 3 = 6 here. The shape's own
        // normal is then expected at index 6 - 3 = 3, the first of the level entries.
        EXPECT_EQ(set.directionVertices.count, 3 + levels.count);
        EXPECT_EQ(set.directionVertices.indexOf(&shape->mirrorPlane.normal), set.directionVertices.count - levels.count)
            << "the shape's own normal once, with the base";
        // Two auxiliary vertices per level, six here. They are also part of the full vertex list,
        // which is why the next count adds them to the shape's own vertices.
        EXPECT_EQ(set.auxiliaryVertices.count, 2 * levels.count);
        EXPECT_EQ(set.vertices.count, shape->vertices.count + 2 * levels.count);
        // The shape pointer is declared after the scene and lets go of the shape first, so the
        // shape has to leave the scene before the end of this pass.
        f.scene->objectManager->removeShapes(arrayOf<Shape*>({shape.get()}), false);
    }

    // edge mode builds from the edges; recomputeFrame false keeps the frame
    SelectionScene f;
    SceneSelectionManager& s = f.selection();
    s.setSelectionMode(SelectionMode::Edge);
    s.setSelection(arrayOf<Geometry*>({f.cubeB.edges[0], f.cubeB.edges[5]}));
    TransformSet& set = f.transformSet();
    EXPECT_EQ(items(set.selectedEdges), (std::vector<Edge*>{f.cubeB.edges[0], f.cubeB.edges[5]}));
    EXPECT_EQ(items(set.vertices), items(s.vertexList));
    EXPECT_EQ(items(set.affectedShapes), (std::vector<Shape*>{&f.cubeB}));
    // A copy of the coordinates, since the set's pivot may be moved in place.
    const Point3D pivot(set.pivot->x, set.pivot->y, set.pivot->z);
    EXPECT_GT(pivot.x, 1.5f) << "the pivot sits on cubeB";
    // Moves the selection from cubeB to cubeA by flags alone. cubeA is flagged along with its edge
    // because the lists take components from selected shapes.
    unflag(f.cubeB.edges[0]);
    unflag(f.cubeB.edges[5]);
    flag(f.cubeA.edges[2]);
    flag(&f.cubeA);
    // With false the edges in the set follow the new selection, while the pivot stays where cubeB
    // put it.
    s.selectionChanged(false);
    EXPECT_EQ(items(set.selectedEdges), (std::vector<Edge*>{f.cubeA.edges[2]}));
    EXPECT_EQ(set.pivot->x, pivot.x);
    EXPECT_EQ(set.pivot->y, pivot.y);
    EXPECT_EQ(set.pivot->z, pivot.z);
}

TEST(SelectionStyle, StyleCommandTable)
{
    struct Case {
        int32_t style, previous, command, expectStyle, expectPrevious;
    };
    // Choosing another style switches to it and remembers the old one. Choosing the current style
    // goes back to the previous: Lasso over Area gives Area. If both are the same there is nothing
    // to go back to, so Lasso falls back to Area, and Area to Paint.
    const Case cases[] = {
        {SelectionStyle::Area, SelectionStyle::Paint, SelectionStyle::Lasso, SelectionStyle::Lasso,
         SelectionStyle::Area},
        {SelectionStyle::Lasso, SelectionStyle::Area, SelectionStyle::Lasso, SelectionStyle::Area,
         SelectionStyle::Lasso},
        {SelectionStyle::Lasso, SelectionStyle::Lasso, SelectionStyle::Lasso, SelectionStyle::Area,
         SelectionStyle::Lasso},
        {SelectionStyle::Area, SelectionStyle::Area, SelectionStyle::Area, SelectionStyle::Paint, SelectionStyle::Area},
    };
    SceneFixture f;
    SceneSelectionManager& s = *f.scene->selectionManager;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.style << " " << c.previous << " " << c.command);
        // Both fields are set anew for each row, so the rows can share one manager without
        // depending on their order.
        s.selectionStyle = c.style;
        s.previousStyle = c.previous;
        s.chooseSelectionStyle(c.command);
        EXPECT_EQ(s.selectionStyle, c.expectStyle);
        EXPECT_EQ(s.previousStyle, c.expectPrevious);
    }
}

// After the kernel's Break into parts, the Mirror Geometry step and a face
// delete, the lists hold exactly the flagged elements still in their shapes.
TEST(SelectionChanged, ListsFollowKernelEdits)
{
    SceneFixture f;
    SceneSelectionManager& s = *f.scene->selectionManager;
    SceneObjectManager& objects = *f.scene->objectManager;

    // a grid across x = 0 with a separate quad beside it
    ShapePtr shape = makeGrid(4, 2);
    {
        shapetest::MeshBuilder b(*shape);
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->vertices[i]->x -= 2.0f;
        // The index of the first vertex of the separate quad, read before the four are added. The
        // face then takes them as first, +3, +2, +1, which runs counterclockwise seen from +z.
        const int first = shape->vertices.count;
        b.vertex(5, 0, 0), b.vertex(5, 1, 0), b.vertex(6, 1, 0), b.vertex(6, 0, 0);
        b.face({first, first + 3, first + 2, first + 1});
        b.finish();
    }
    objects.addShapes(arrayOf<Shape*>({shape.get()}));
    s.setSelectionMode(SelectionMode::Face);
    // Faces 0 and 3 lie in the grid and face 8 is the separate quad, so both pieces carry a
    // selected face after the break.
    s.setSelection(arrayOf<Geometry*>({shape->faces[0], shape->faces[3], shape->faces[8]}));
    ASSERT_EQ(s.faceList.count, 3);

    // break: the parts join the scene, selected for editing
    Array<Shape*> parts;
    breakIntoParts(*shape, parts);
    // One piece stays in the original shape, so two pieces yield a single new part.
    ASSERT_EQ(parts.count, 1);
    objects.addShapes(parts);
    // The part needs the selected flag itself. Its selected face keeps its own, but the lists only
    // follow faces of selected shapes, and the count of three would fall short.
    flag(parts[0]);
    s.selectionChanged(true);
    EXPECT_TRUE(listsFollowFlags(s));
    EXPECT_EQ(s.faceList.count, 3);

    // mirror geometry on the grid in vertex mode: the released half leaves
    s.setSelectionMode(SelectionMode::Vertex);
    // Which piece stays in the original shape is left open. The grid is recognised by its eight
    // faces.
    Shape* grid = shape->faces.count == 8 ? shape.get() : parts[0];
    ASSERT_EQ(grid->faces.count, 8);
    Array<Geometry*> picks;
    // Selects the vertices on both sides of the mirror plane. Whichever half is replaced, the
    // lists then hold vertices that the edit takes away.
    for (int32_t i = 0; i < grid->vertices.count; ++i)
        if (grid->vertices[i]->x != 0.0f)
            picks.append(grid->vertices[i]);
    s.setSelection(picks);
    grid->mirrorGeometry(0, 0.001f);
    s.selectionChanged(true);
    EXPECT_TRUE(listsFollowFlags(s));
    // Empty lists would also agree with the flags, so the test makes sure that something is still
    // selected.
    EXPECT_GT(s.vertexList.count, 0);

    // face delete
    s.setSelectionMode(SelectionMode::Face);
    s.setSelection(arrayOf<Geometry*>({grid->faces[0], grid->faces[1]}));
    // Kept for comparison only; after the delete the pointer is looked up in the list and not
    // followed.
    Face* gone = grid->faces[0];
    grid->deleteFaces(arrayOf<Face*>({gone}));
    s.selectionChanged(true);
    EXPECT_TRUE(listsFollowFlags(s));
    EXPECT_EQ(s.faceList.indexOf(gone), -1);
    // Two faces were selected and one was deleted, so one remains.
    EXPECT_EQ(s.faceList.count, 1);

    objects.removeShapes(arrayOf<Shape*>({shape.get(), parts[0]}), false);
    // The part is held by a raw pointer and is released by hand, after it has left the scene. The
    // original shape is looked after by its ShapePtr.
    parts[0]->release();
}

TEST(SelectionManager, StartUpSwitchesSoftSelectionOff)
{
    SceneFixture f;
    SceneSelectionManager& s = *f.scene->selectionManager;
    // A pointer to the application's own setting, separate from the manager's softSelectionOn.
    // Both are switched on first, so startUp has to clear both.
    bool* enabled = f.scene->applicationManager->softSelectionFlag("Enabled");
    *enabled = true;
    s.softSelectionOn = true;
    s.startUp();
    EXPECT_FALSE(*enabled);
    EXPECT_FALSE(s.softSelectionOn);

    // the default falloff: 0 at the centre, rising to 1 at the far end
    const FalloffCurve& curve = s.falloffCurve;
    // The table runs downwards: index 0 holds about 1, the middle about 0.5 and the last entry 0.
    // Code that reads it has to keep this direction in mind.
    EXPECT_NEAR(curve.table[FalloffCurve::tableSize - 1], 0.0f, 1e-6f);
    EXPECT_NEAR(curve.table[FalloffCurve::tableSize / 2 - 1], 0.5f, 0.01f);
    EXPECT_GT(curve.table[0], 0.99f);
    // No entry may exceed the one before it. The small tolerance allows for rounding where the
    // curve is flat.
    for (int i = 1; i < FalloffCurve::tableSize; ++i)
        EXPECT_LE(curve.table[i], curve.table[i - 1] + 1e-6f) << i;
}

// The shared fixtures themselves: the known camera shows the origin at the
// view's centre and cubeB to the right of cubeA; the bindings read back.
TEST(SelectionFixtures, KnownCameraAndMouseBindings)
{
    // The context is created ahead of the scene and so also outlives it. On a machine without
    // OpenGL the test is skipped and not failed.
    GLContext context(400, 300);
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    SelectionScene f;
    Viewport* viewport = useKnownCamera(*f.scene->displayManager, 400, 300);
    ASSERT_NE(viewport, nullptr);
    const Point3D centre = viewport->project(Point3D(0.0f, 0.0f, 0.0f));
    // Half of the 400 x 300 view, with half a pixel of tolerance.
    EXPECT_NEAR(centre.x, 200.0f, 0.5f);
    EXPECT_NEAR(centre.y, 150.0f, 0.5f);
    const Point3D right = viewport->project(Point3D(3.0f, 0.0f, 0.0f));
    // A point at x = 3 has to land well to the right and at the same height. This would catch a
    // mirrored or rolled camera, which the origin alone cannot show.
    EXPECT_GT(right.x, centre.x + 50.0f);
    EXPECT_NEAR(right.y, 150.0f, 0.5f);

    InputBindings& bindings = *f.scene->applicationManager->inputBindings;
    useSelectionMouseBindings(bindings);
    // The first argument is the mouse button, the second the modifier keys: 0 for none, 4 for
    // Shift, 1 for Ctrl and 2 for Alt.
    EXPECT_EQ(bindings.mouseBindingCommand(0, 0), ComID::SelectVisibleNew);
    EXPECT_EQ(bindings.mouseBindingCommand(0, 4), ComID::SelectVisibleAdd) << "Shift";
    EXPECT_EQ(bindings.mouseBindingCommand(0, 1), ComID::SelectVisibleSubtract) << "Ctrl";
    EXPECT_EQ(bindings.mouseBindingCommand(0, 2), ComID::RotateView) << "Alt";
    EXPECT_EQ(bindings.mouseBindingCommand(1, 0), ComID::PanView);
    EXPECT_EQ(bindings.mouseBindingCommand(2, 0), ComID::ZoomView);
    // -1 is the answer for a combination with no command, here button 2 with Shift.
    EXPECT_EQ(bindings.mouseBindingCommand(2, 4), -1);
}
