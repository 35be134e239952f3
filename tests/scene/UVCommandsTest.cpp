// The UV commands through the dispatcher on a started scene: nudges, turns
// and flips of UV vertices, pins, seam marks with their proxy rebuild, Unwrap
// UVs Using LSCM (with a stand-in solver), Live UV Unwrapping Toggle and the
// layout commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/UndoCommand.h"
#include "shapes/TextureProxy.h"
#include "shapes/TextureProxyLink.h"
#include "shapes/TransformSet.h"
#include "tests/support/scene/CommandDoubles.h"

using namespace zarn::test;

namespace {

// A started scene behind a window that takes commands by id, as the menus do. The tests pick
// elements with selectIn, issue commands with run, and read the result from the shapes, the undo
// list and the recorded popups.
struct UVScene {
    DispatchingWindow window;
    // Members are initialized in the order they are declared: the scene needs the window's
    // address, and the references below need the scene. Destruction runs the other way, so the
    // window outlives the scene.
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneCommandManager& commands = *scene->commandManager;
    SceneObjectManager& objects = *scene->objectManager;
    SceneSelectionManager& selection = *scene->selectionManager;
    UndoStack& undo = commands.modelUndoStack;

    UVScene()
    {
        // The window could not know the scene before it was built, so the link back is made here,
        // ahead of any command.
        window.scene = scene.get();
        scene->applicationManager->buildOptionTable();
        scene->startUp();
        // Drops whatever building and starting the scene wrote. The log is shared between
        // fixtures, so the destructor empties it again for the next test.
        eventLog().clear();
    }
    ~UVScene() { eventLog().clear(); }

    void run(int comID) { window.executeCommand(comID, "", CommandPhase::Menu, 0, 0); }
    // The found item is used without a check, so the name must match an item of that group
    // exactly.
    void setFloat(int group, const char* name, float value)
    {
        scene->applicationManager->prefGroup(group)->findItem(name)->setFloatValue(value);
    }
    // Gives an empty string when no popup was shown, so comparing against a message fails cleanly
    // instead of reading an empty list.
    std::string lastPopup() const { return window.popups.empty() ? "" : window.popups.back(); }
    // Counts the steps that can still be undone; running Undo lowers it again.
    int32_t steps() const { return undo.undoList.count; }

    // A new cube primitive and its proxy.
    Shape* addCube()
    {
        // The command returns no shape, so the new cube is taken as the last entry of the model
        // shapes. The sync then gives it the proxy that proxyOf looks for.
        run(ComID::Cube);
        Shape* cube = objects.modelShapes[objects.modelShapes.count - 1];
        commands.syncUVProxies(true);
        return cube;
    }
    // Finds the proxy by the shape it was made from, or returns null, which is why callers assert
    // the result first. The cast relies on the UV shapes all being texture proxies.
    TextureProxy* proxyOf(const Shape* source) const
    {
        for (int32_t i = 0; i < objects.uvShapes.count; ++i) {
            auto* proxy = static_cast<TextureProxy*>(objects.uvShapes[i]);
            if (proxy->sourceShape == source)
                return proxy;
        }
        return nullptr;
    }
    // Exactly the listed shapes and, in the mode, elements are selected in
    // the space.
    void selectIn(int space, std::vector<Shape*> shapes, int mode, std::vector<Geometry*> elements)
    {
        // The order matters. The old selection is cleared in object mode, the shapes are flagged
        // and announced, and then the mode is switched and the elements are flagged and announced.
        // Flags written directly do not notify the manager, hence the two selectionChanged calls.
        // Space 0 is the model and 1 is UV space.
        objects.setSpace(space);
        selection.setSelectionMode(SelectionMode::Object);
        selection.clearSelection();
        for (Shape* shape : shapes)
            shape->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
        selection.setSelectionMode(mode);
        for (Geometry* element : elements)
            element->flags |= ElementFlags::Selected;
        selection.selectionChanged(true);
    }
};

// Every corner's (u, v, w) of the shape, in face order.
std::vector<float> texCoords(const Shape& shape)
{
    // Values are listed per corner, not per vertex, so a model vertex with different coordinates
    // on two faces shows both. A cube of six quads gives 6 x 4 x 3 = 72 numbers.
    std::vector<float> out;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        for (int32_t c = 0; c < shape.faces[f]->corners.count; ++c) {
            const FaceCorner& corner = shape.faces[f]->corners[c];
            out.insert(out.end(), {corner.u, corner.v, corner.w});
        }
    return out;
}

std::vector<float> positions(const Shape& shape)
{
    // Vertex i takes entries 3i to 3i + 2, so entries 0 and 1 of a proxy's list are the U and V of
    // its first vertex.
    std::vector<float> out;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        out.insert(out.end(), {shape.vertices[i]->x, shape.vertices[i]->y, shape.vertices[i]->z});
    return out;
}

std::vector<bool> seams(const Shape& shape)
{
    // One entry per edge in edge order, so two results can be compared as long as the shape keeps
    // its edges in the same order.
    std::vector<bool> out;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        out.push_back((shape.edges[i]->flags & ElementFlags::Seam) != 0);
    return out;
}

bool isSeam(const Edge* edge) { return (edge->flags & ElementFlags::Seam) != 0; }
bool isPinned(const Vertex* vertex) { return (vertex->flags & ElementFlags::Pinned) != 0; }

void expectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    // A fatal check ends this helper and not the calling test; it keeps the loop from reading past
    // the shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "at " << i;
}

// ---- Nudges, turns and flips -------------------------------------------------------

TEST(UVNudges, UAndVStepsMoveTheSelectionAndFlipTwiceReturns)
{
    UVScene f;
    Shape* cube = f.addCube();
    TextureProxy* proxy = f.proxyOf(cube);
    ASSERT_TRUE(proxy);
    // Making the cube left its own history. Clearing it lets the step counts below start from
    // zero.
    f.undo.clear();
    const std::vector<float> startCoords = texCoords(*cube);
    const std::vector<float> start = positions(*proxy);
    // The first vertex is chosen so that its U and V are entries 0 and 1 of the position lists.
    Vertex* moved = proxy->vertices[0];
    f.selectIn(1, {proxy}, SelectionMode::Vertex, {moved});

    f.setFloat(ComID::NudgeUVsOptions, "Nudge U Amount", 0.1f);
    f.setFloat(ComID::NudgeUVsOptions, "Nudge V Amount", 0.25f);
    std::vector<float> expected = start;
    expected[0] += 0.1f;
    f.run(ComID::NudgeUVsUPlus);
    expectNear(positions(*proxy), expected, 1e-6f);
    EXPECT_EQ(f.steps(), 1);
    // the source corners follow the proxy
    bool found = false;
    // Looks for a corner with exactly the moved vertex's values. No tolerance is used, as the
    // corner should hold the same numbers as the proxy.
    for (int32_t i = 0; i < cube->faces.count; ++i)
        for (int32_t c = 0; c < cube->faces[i]->corners.count; ++c) {
            const FaceCorner& corner = cube->faces[i]->corners[c];
            found = found || (corner.u == moved->x && corner.v == moved->y);
        }
    EXPECT_TRUE(found);
    f.run(ComID::NudgeUVsUMinus);
    expectNear(positions(*proxy), start, 1e-6f);
    EXPECT_EQ(f.steps(), 2);
    f.run(ComID::NudgeUVsVMinus);
    expected = start;
    expected[1] -= 0.25f;
    expectNear(positions(*proxy), expected, 1e-6f);
    f.run(ComID::NudgeUVsVPlus);

    // A flip is its own inverse, so two bring the selection back, though each is still recorded as
    // a step.
    f.run(ComID::FlipUVs);
    f.run(ComID::FlipUVs);
    expectNear(positions(*proxy), start, 1e-5f);
    // Two U nudges, two V nudges and two flips make six steps, which the loop below undoes one by
    // one.
    EXPECT_EQ(f.steps(), 6);

    for (int i = 0; i < 6; ++i)
        f.run(ComID::Undo);
    // Undo must give back the very same numbers. The opposite nudges above are held to a tolerance
    // instead, since adding and subtracting can round.
    EXPECT_EQ(texCoords(*cube), startCoords);

    // nothing selected: refused without a step
    f.selectIn(1, {}, SelectionMode::Vertex, {});
    f.window.popups.clear();
    // Each of these ids must refuse an empty selection with the same message and record nothing.
    for (int comID : {287, 288, 289, 290, 291, 292, 294}) {
        f.run(comID);
        EXPECT_EQ(f.lastPopup(), "You must select at least one vertex to nudge UVs.");
    }
    EXPECT_EQ(f.steps(), 0);
    EXPECT_EQ(texCoords(*cube), startCoords);
}

TEST(UVNudges, RotationTurnsEachProxyOnceAboutTheCommonPivot)
{
    UVScene f;
    Shape* a = f.addCube();
    Shape* b = f.addCube();
    TextureProxy* pa = f.proxyOf(a);
    TextureProxy* pb = f.proxyOf(b);
    ASSERT_TRUE(pa && pb);
    f.undo.clear();
    // Different vertices are taken from the two proxies, so that a turn about the shared pivot can
    // be told from each proxy turning about a point of its own.
    Vertex* va = pa->vertices[0];
    Vertex* vb = pb->vertices[3];
    f.selectIn(1, {pa, pb}, SelectionMode::Vertex, {va, vb});
    // Read after the selection is set, because the pivot follows from it.
    const Point3D pivot = f.scene->toolManager->pivotPoint();
    const Point3D startA(va->x, va->y, va->z);
    const Point3D startB(vb->x, vb->y, vb->z);
    f.setFloat(ComID::NudgeUVsOptions, "Nudge Rotation Degrees", 90.0f);

    f.run(ComID::NudgeUVsRotationPlus); // counter-clockwise: (du, dv) -> (-dv, du)
    // A quarter turn sends the offset (du, dv) to (-dv, du). With the pivot at (0.5, 0.5), a
    // vertex at (1, 0.5) has the offset (0.5, 0) and lands on (0.5, 1).
    EXPECT_NEAR(va->x, pivot.x - (startA.y - pivot.y), 1e-5f);
    EXPECT_NEAR(va->y, pivot.y + (startA.x - pivot.x), 1e-5f);
    EXPECT_NEAR(vb->x, pivot.x - (startB.y - pivot.y), 1e-5f);
    EXPECT_NEAR(vb->y, pivot.y + (startB.x - pivot.x), 1e-5f);
    // Both proxies turn in a single step: a group with one child per proxy, so one Undo reverses
    // both. The count is asserted before entry 0 is read.
    ASSERT_EQ(f.steps(), 1);
    auto* group = dynamic_cast<URcombinedCommands*>(f.undo.undoList[0]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->children.count, 2);

    f.run(ComID::NudgeUVsRotationMinus);
    EXPECT_NEAR(va->x, startA.x, 1e-5f);
    EXPECT_NEAR(va->y, startA.y, 1e-5f);
    EXPECT_NEAR(vb->x, startB.x, 1e-5f);
    EXPECT_NEAR(vb->y, startB.y, 1e-5f);
}

// ---- Pins --------------------------------------------------------------------------

TEST(UVPins, ToggleSetAndClearFollowTheModesOrderOfSelectionAndHover)
{
    UVScene f;
    Shape* cube = f.addCube();
    TextureProxy* proxy = f.proxyOf(cube);
    ASSERT_TRUE(proxy);
    f.undo.clear();
    // Kept to show at the end that pinning leaves the undo stack's change counter alone as well as
    // its list.
    const int32_t changes = f.undo.changeCount;
    Vertex* hovered = proxy->vertices[2];
    Face* face = nullptr;
    // Picks a face that does not touch the hovered vertex, so a pin shows clearly whether it came
    // from the selection or from the hover.
    for (int32_t i = 0; i < proxy->faces.count && !face; ++i) {
        bool touches = false;
        for (int32_t c = 0; c < proxy->faces[i]->corners.count; ++c)
            touches = touches || proxy->faces[i]->corners[c].vertex == hovered;
        if (!touches)
            face = proxy->faces[i];
    }
    ASSERT_TRUE(face);

    // vertex mode, nothing selected: the hovered vertex
    f.selectIn(1, {}, SelectionMode::Vertex, {});
    // The hover is set by hand, in place of a pointer move, once the selection is in place.
    f.selection.hoverShape = proxy;
    f.selection.hoverVertex = hovered;
    f.run(ComID::PinUVVerticesToggle);
    EXPECT_TRUE(isPinned(hovered));
    f.run(ComID::PinUVVerticesToggle);
    EXPECT_FALSE(isPinned(hovered));

    // vertex mode: the selection goes before the hover
    Vertex* chosen = face->corners[0].vertex;
    f.selectIn(1, {proxy}, SelectionMode::Vertex, {chosen});
    f.selection.hoverShape = proxy;
    f.selection.hoverVertex = hovered;
    f.run(ComID::PinUVVertices);
    EXPECT_TRUE(isPinned(chosen));
    EXPECT_FALSE(isPinned(hovered));
    f.run(ComID::UnpinUVVertices);
    EXPECT_FALSE(isPinned(chosen));

    // face mode: the hover goes before the selection
    f.selectIn(1, {proxy}, SelectionMode::Face, {face});
    f.selection.hoverShape = proxy;
    f.selection.hoverVertex = hovered;
    f.run(ComID::PinUVVertices);
    EXPECT_TRUE(isPinned(hovered));
    // The chosen vertex is a corner of the selected face, so finding it unpinned shows that the
    // face was passed over in favour of the hover.
    EXPECT_FALSE(isPinned(chosen));
    f.selection.hoverVertex = nullptr;
    f.selection.hoverShape = nullptr;
    // With the hover gone the same command falls back to the selected face and pins all its
    // corners.
    f.run(ComID::PinUVVertices);
    for (int32_t c = 0; c < face->corners.count; ++c)
        EXPECT_TRUE(isPinned(face->corners[c].vertex));

    f.selectIn(1, {}, SelectionMode::Vertex, {});
    f.window.popups.clear();
    f.run(ComID::PinUVVertices);
    EXPECT_EQ(f.lastPopup(), "You must select at least one vertex to pin its UVs");
    // None of the pin commands above became an undo step.
    EXPECT_EQ(f.steps(), 0);
    EXPECT_EQ(f.undo.changeCount, changes);
}

// ---- Seams -------------------------------------------------------------------------

TEST(UVSeams, MarksFollowTheMirrorAndToggleSwapsStates)
{
    UVScene f;
    Shape* cube = f.addCube();
    f.selectIn(0, {cube}, SelectionMode::Object, {});
    f.run(ComID::CalculateSymmetry); // calculate symmetry
    cube->display |= DisplayFlags::Symmetry;
    f.undo.clear();
    const std::vector<bool> start = seams(*cube);

    // a plain edge with a mirror partner of its own, and a second plain edge
    // off both
    Edge* e = nullptr;
    Edge* mirror = nullptr;
    // Takes the first edge whose partner is a different edge, with both unmarked. An edge on the
    // mirror plane would be its own partner and could not show that a mark is carried across.
    for (int32_t i = 0; i < cube->edges.count && !e; ++i) {
        Edge* m = cube->mirrorEdge(cube->edges[i]);
        if (m && m != cube->edges[i] && !isSeam(cube->edges[i]) && !isSeam(m)) {
            e = cube->edges[i];
            mirror = m;
        }
    }
    ASSERT_TRUE(e);
    Edge* g = nullptr;
    // The second edge and its partner must both differ from the first pair, so that toggling one
    // pair cannot disturb the other.
    for (int32_t i = 0; i < cube->edges.count && !g; ++i) {
        Edge* c = cube->edges[i];
        Edge* m = cube->mirrorEdge(c);
        if (c != e && c != mirror && !isSeam(c) && m != e && m != mirror)
            g = c;
    }
    ASSERT_TRUE(g);

    f.selectIn(0, {cube}, SelectionMode::Edge, {e});
    f.run(ComID::MarkUVSeams);
    EXPECT_TRUE(isSeam(e));
    EXPECT_TRUE(isSeam(mirror));
    // Marking also raises the seam flag on the shape itself and turns on the display of its seams.
    EXPECT_TRUE(cube->flags & ElementFlags::Seam);
    EXPECT_TRUE(cube->display & DisplayFlags::Seams);
    EXPECT_EQ(f.steps(), 1);

    // The unmark is run from the partner's side, which shows that the link works in both
    // directions.
    f.selectIn(0, {cube}, SelectionMode::Edge, {mirror});
    f.run(ComID::UnmarkUVSeams);
    EXPECT_FALSE(isSeam(e));
    EXPECT_FALSE(isSeam(mirror));

    f.selectIn(0, {cube}, SelectionMode::Edge, {e});
    f.run(ComID::MarkUVSeams);
    // One edge is marked and the other is not, so the toggle has to treat each by its own state:
    // the first pair loses its seam and the second edge gains one.
    f.selectIn(0, {cube}, SelectionMode::Edge, {e, g});
    f.run(ComID::MarkUVSeamsToggle);
    EXPECT_FALSE(isSeam(e));
    EXPECT_FALSE(isSeam(mirror));
    EXPECT_TRUE(isSeam(g));
    // The second edge was not required to have a partner, so this check runs when it has one.
    if (Edge* gm = cube->mirrorEdge(g)) {
        EXPECT_TRUE(isSeam(gm));
    }

    // Four steps are undone: mark, unmark, mark again and toggle.
    for (int i = 0; i < 4; ++i)
        f.run(ComID::Undo);
    EXPECT_EQ(seams(*cube), start);

    // only a hovered edge, no shape selected or hovered: still recorded
    f.selectIn(0, {}, SelectionMode::Edge, {});
    f.selection.hoverEdge = e;
    f.run(ComID::MarkUVSeams);
    EXPECT_TRUE(isSeam(e));
    EXPECT_EQ(f.steps(), 1);
    f.run(ComID::Undo);
    EXPECT_FALSE(isSeam(e));
    // The hover has to go as well, or the last command would find an edge and not refuse.
    f.selection.hoverEdge = nullptr;

    f.window.popups.clear();
    f.run(ComID::MarkUVSeams);
    EXPECT_EQ(f.lastPopup(), "You must select at least one edge for texture seam marking");
    EXPECT_EQ(f.steps(), 0);
}

TEST(UVSeams, TheProxyIsCutAlongNewSeamsAndUndoJoinsIt)
{
    UVScene f;
    Shape* cube = f.addCube();
    TextureProxy* proxy = f.proxyOf(cube);
    ASSERT_TRUE(proxy);
    f.undo.clear();
    const int32_t startVertices = proxy->vertices.count;
    const std::vector<bool> start = seams(*cube);

    // every edge a seam: six separate quads
    std::vector<Geometry*> all;
    for (int32_t i = 0; i < cube->edges.count; ++i)
        all.push_back(cube->edges[i]);
    f.selectIn(0, {cube}, SelectionMode::Edge, all);
    f.run(ComID::MarkUVSeams);
    // With every edge cut no vertex is shared, so six faces of four corners give 24. The test runs
    // no sync before this, so the command itself has rebuilt the proxy.
    EXPECT_EQ(proxy->vertices.count, 24);
    for (int32_t i = 0; i < proxy->edges.count; ++i)
        EXPECT_EQ(proxy->edges[i]->faces.count, 1);
    f.run(ComID::Undo);
    // After the undo the test syncs the proxies itself before it counts the joined vertices.
    f.commands.syncUVProxies(true);
    EXPECT_EQ(seams(*cube), start);
    EXPECT_EQ(proxy->vertices.count, startVertices);

    // in UV space the model edge under the chosen proxy edge
    Edge* inner = nullptr;
    // An edge with two faces lies inside an island, so the model edge under it is not a seam yet.
    for (int32_t i = 0; i < proxy->edges.count && !inner; ++i)
        if (proxy->edges[i]->faces.count == 2)
            inner = proxy->edges[i];
    ASSERT_TRUE(inner);
    Face* face = inner->faces[0];
    Face* source = proxy->linkedSourceFace(face);
    Edge* under = nullptr;
    // A proxy face and its source face list their corners in the same order, so the same corner
    // index leads from the UV edge to the model edge.
    for (int32_t c = 0; c < face->corners.count; ++c)
        if (face->corners[c].edge == inner)
            under = source->corners[c].edge;
    ASSERT_TRUE(under);
    ASSERT_FALSE(isSeam(under));
    f.selectIn(1, {proxy}, SelectionMode::Edge, {inner});
    f.run(ComID::MarkUVSeams);
    EXPECT_TRUE(isSeam(under));
    EXPECT_EQ(f.steps(), 1);
}

// ---- Recreate with LSCM after seams ------------------------------------------------

TEST(UVRecreate, LSCMOnAClosedCubeNeedsSeamsOrSelectedFaces)
{
    UVScene f;
    Shape* cube = f.addCube();
    // Clears any seams the new cube came with, which leaves a closed surface with nowhere to open
    // it.
    for (int32_t i = 0; i < cube->edges.count; ++i)
        cube->edges[i]->flags &= uint16_t(~ElementFlags::Seam);
    const char* refusal = "You cannot create UVs using LSCM unwrapping unless some edges have only one face "
                          "attached or are marked as texture seams";
    f.selectIn(0, {cube}, SelectionMode::Object, {});
    f.undo.clear();
    f.run(ComID::RecreateUVsUsingLSCMUnwrapping);
    EXPECT_EQ(f.lastPopup(), refusal);
    EXPECT_EQ(f.steps(), 0);

    // One face taken alone has open borders, so the command accepts it even though the cube around
    // it has no seams.
    f.selectIn(0, {cube}, SelectionMode::Face, {cube->faces[0]});
    f.window.popups.clear();
    f.run(ComID::RecreateUVsUsingLSCMUnwrapping);
    EXPECT_TRUE(f.window.popups.empty());

    // A single marked edge is enough for the whole cube to be accepted.
    f.selectIn(0, {cube}, SelectionMode::Edge, {cube->edges[0]});
    f.run(ComID::MarkUVSeams);
    EXPECT_TRUE(isSeam(cube->edges[0]));
    f.selectIn(0, {cube}, SelectionMode::Object, {});
    f.window.popups.clear();
    f.run(ComID::RecreateUVsUsingLSCMUnwrapping);
    EXPECT_TRUE(f.window.popups.empty());
}

// ---- Unwrap UVs Using LSCM -----------------------------------------------------------

// A stand-in solver: every island vertex gets w = 0.5, the unpinned ones
// also move by 0.25 in u; the islands it was given are kept.
struct FakeSolver {
    // The solver lambda captures nothing, so the island sizes go through this shared list. The
    // constructor empties it, and a test can do so between runs.
    static std::vector<int32_t>& islands()
    {
        static std::vector<int32_t> sizes;
        return sizes;
    }
    // The whole link is saved and put back by the destructor, so the real solver returns even when
    // a failed assertion leaves the test early.
    TextureProxyLink saved = textureProxyLink;
    FakeSolver()
    {
        islands().clear();
        textureProxyLink.unwrapLSCM = [](Shape*, const Array<Face*>& island, int) {
            islands().push_back(island.count);
            // Vertices shared by several faces are handled once. Without this list a vertex shared
            // by two faces would move by 0.5 instead of 0.25.
            std::vector<Vertex*> seen;
            for (int32_t f = 0; f < island.count; ++f)
                for (int32_t c = 0; c < island[f]->corners.count; ++c) {
                    Vertex* v = island[f]->corners[c].vertex;
                    if (std::find(seen.begin(), seen.end(), v) != seen.end())
                        continue;
                    seen.push_back(v);
                    // Pinned vertices get the new w too, so undo has to restore the third
                    // coordinate even where U did not move.
                    v->z = 0.5f;
                    if (!isPinned(v))
                        v->x += 0.25f;
                }
        };
    }
    ~FakeSolver() { textureProxyLink = saved; }
};

TEST(UVUnwrap, AroundAHoveredVertexOrWholeProxiesAndUndoRestoresEveryCoordinate)
{
    UVScene f;
    // Declared after the scene, so the solver link is restored before the scene is destroyed.
    FakeSolver solver;
    Shape* cube = f.addCube();
    TextureProxy* proxy = f.proxyOf(cube);
    ASSERT_TRUE(proxy);
    f.undo.clear();
    const std::vector<float> start = positions(*proxy);
    const std::vector<float> startCoords = texCoords(*cube);

    // nothing selected, the pointer over a UV vertex: only the faces around
    // it; only it moves; a user pin stays, the temporary ones go
    Vertex* hovered = proxy->vertices[0];
    int32_t around = 0;
    Vertex* neighbour = nullptr;
    // Counts the faces that touch the hovered vertex and keeps one other corner of them as the
    // neighbour to pin.
    for (int32_t i = 0; i < proxy->faces.count; ++i) {
        bool touches = false;
        for (int32_t c = 0; c < proxy->faces[i]->corners.count; ++c)
            touches = touches || proxy->faces[i]->corners[c].vertex == hovered;
        if (touches) {
            ++around;
            for (int32_t c = 0; c < proxy->faces[i]->corners.count && !neighbour; ++c)
                if (proxy->faces[i]->corners[c].vertex != hovered)
                    neighbour = proxy->faces[i]->corners[c].vertex;
        }
    }
    ASSERT_TRUE(neighbour);
    // Stands for a pin made by the user. The command pins other vertices for a while to hold them
    // in place, and must not remove this one along with its own.
    neighbour->flags |= ElementFlags::Pinned;
    f.selectIn(1, {}, SelectionMode::Vertex, {});
    f.selection.hoverShape = proxy;
    f.selection.hoverVertex = hovered;
    f.run(ComID::UnwrapUVsUsingLSCM);
    int32_t solved = 0;
    // The faces may reach the solver in more than one island, so the sizes are added up before
    // they are compared.
    for (int32_t n : FakeSolver::islands())
        solved += n;
    EXPECT_EQ(solved, around);
    EXPECT_FLOAT_EQ(hovered->x, start[0] + 0.25f);
    int32_t pinned = 0;
    for (int32_t i = 0; i < proxy->vertices.count; ++i)
        pinned += isPinned(proxy->vertices[i]);
    // One pin left, on the neighbour, means that the temporary ones were taken off again.
    EXPECT_EQ(pinned, 1);
    EXPECT_TRUE(isPinned(neighbour));
    ASSERT_EQ(f.steps(), 1);
    f.run(ComID::Undo);
    EXPECT_EQ(positions(*proxy), start);
    EXPECT_EQ(texCoords(*cube), startCoords);
    // The pin was set directly and is not part of the undo step, so it is removed by hand before
    // the next part.
    neighbour->flags &= uint16_t(~ElementFlags::Pinned);

    // object mode: every face of the proxy, one step undoes all
    FakeSolver::islands().clear();
    // A hover left over from the first part could still be picked up, so it is cleared to make the
    // selected proxy the target.
    f.selection.hoverVertex = nullptr;
    f.selection.hoverShape = nullptr;
    f.selectIn(1, {proxy}, SelectionMode::Object, {});
    f.run(ComID::UnwrapUVsUsingLSCM);
    solved = 0;
    for (int32_t n : FakeSolver::islands())
        solved += n;
    EXPECT_EQ(solved, proxy->faces.count);
    // Checks that the solve did move something; otherwise the undo comparison below would prove
    // nothing.
    EXPECT_NE(positions(*proxy), start);
    ASSERT_EQ(f.steps(), 1);
    f.run(ComID::Undo);
    EXPECT_EQ(positions(*proxy), start);
    EXPECT_EQ(texCoords(*cube), startCoords);

    f.selectIn(1, {}, SelectionMode::Object, {});
    f.window.popups.clear();
    f.run(ComID::UnwrapUVsUsingLSCM);
    EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects for unwrapping UVs.");
    EXPECT_EQ(f.steps(), 0);
}

TEST(UVUnwrap, LiveToggleFlipsTheFlagWithoutAStep)
{
    UVScene f;
    // The switch is global, so the test reads its current value instead of assuming one, and the
    // second toggle leaves it as it was.
    const bool live = liveUVUnwrapping;
    f.run(ComID::LiveUVUnwrappingToggle);
    EXPECT_EQ(liveUVUnwrapping, !live);
    f.run(ComID::LiveUVUnwrappingToggle);
    EXPECT_EQ(liveUVUnwrapping, live);
    EXPECT_EQ(f.steps(), 0);
}

// ---- Layout commands -------------------------------------------------------------

int32_t islandCount(Shape& proxy)
{
    Array<Array<Face*>> islands;
    groupFacesIntoIslands(proxy.faces, islands);
    return islands.count;
}

// The second number goes to the vertex's y, which is V, and the third coordinate is set to zero.
void setUV(Vertex* v, float u, float w) { v->x = u, v->y = w, v->z = 0.0f; }

TEST(UVLayout, ArrangePacksTheIslandsOfTwoProxiesIntoOneSquare)
{
    UVScene f;
    Shape* a = f.addCube();
    Shape* b = f.addCube();
    TextureProxy* pa = f.proxyOf(a);
    TextureProxy* pb = f.proxyOf(b);
    ASSERT_TRUE(pa && pb);
    f.undo.clear();
    const std::vector<float> startA = positions(*pa);
    const std::vector<float> startB = positions(*pb);
    f.selectIn(1, {pa, pb}, SelectionMode::Object, {});
    f.run(ComID::ArrangeUVsInBounds);
    ASSERT_EQ(f.steps(), 1);
    // the islands' boxes lie in the unit square and apart
    struct Box {
        // The box starts inside out, so the first corner replaces both its minimum and its
        // maximum.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    };
    std::vector<Box> boxes;
    for (TextureProxy* proxy : {pa, pb}) {
        Array<Array<Face*>> islands;
        groupFacesIntoIslands(proxy->faces, islands);
        for (int32_t i = 0; i < islands.count; ++i) {
            Box box;
            for (int32_t k = 0; k < islands[i].count; ++k)
                for (int32_t c = 0; c < islands[i][k]->corners.count; ++c) {
                    const Vertex* v = islands[i][k]->corners[c].vertex;
                    box.x0 = std::min(box.x0, v->x), box.x1 = std::max(box.x1, v->x);
                    box.y0 = std::min(box.y0, v->y), box.y1 = std::max(box.y1, v->y);
                }
            EXPECT_GE(box.x0, -1e-5f);
            EXPECT_GE(box.y0, -1e-5f);
            EXPECT_LE(box.x1, 1.0f + 1e-5f);
            EXPECT_LE(box.y1, 1.0f + 1e-5f);
            boxes.push_back(box);
        }
    }
    // Compares each pair of boxes once, including pairs from different proxies, since both cubes
    // share one square.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            // Two boxes are apart when one ends before the other begins along either axis. Boxes
            // spanning 0 to 0.5 and 0.5 to 1 in U pass, because touching within the tolerance is
            // allowed.
            const bool apart = boxes[i].x1 <= boxes[j].x0 + 1e-5f || boxes[j].x1 <= boxes[i].x0 + 1e-5f ||
                               boxes[i].y1 <= boxes[j].y0 + 1e-5f || boxes[j].y1 <= boxes[i].y0 + 1e-5f;
            EXPECT_TRUE(apart) << i << " " << j;
        }
    // One undo restores both proxies, as the whole arrangement was a single step.
    f.run(ComID::Undo);
    EXPECT_EQ(positions(*pa), startA);
    EXPECT_EQ(positions(*pb), startB);

    f.selectIn(1, {}, SelectionMode::Face, {});
    f.window.popups.clear();
    f.run(ComID::ArrangeUVsInBounds);
    EXPECT_EQ(f.lastPopup(), "You must select faces or objects to arrange UVs in bounds.");
    EXPECT_EQ(f.steps(), 0);
}

TEST(UVLayout, ScaleToBoundsFitsTheSelectionIntoTheUnitSquare)
{
    UVScene f;
    Shape* cube = f.addCube();
    TextureProxy* proxy = f.proxyOf(cube);
    ASSERT_TRUE(proxy);
    f.undo.clear();
    Vertex* v0 = proxy->vertices[0];
    Vertex* v1 = proxy->vertices[1];
    Vertex* v2 = proxy->vertices[2];
    // The three points span 4 in U (-1 to 3) and 2 in V (3 to 5).
    setUV(v0, -1.0f, 3.0f);
    setUV(v1, 3.0f, 3.0f);
    setUV(v2, 3.0f, 5.0f);
    f.selectIn(1, {proxy}, SelectionMode::Vertex, {v0, v1, v2});
    f.run(ComID::ScaleUVsToBounds);
    ASSERT_EQ(f.steps(), 1);
    // The longer side, 4, is fitted to 1/1.01, about 0.990. The same factor takes the shorter
    // side, 2, to 0.5/1.01, about 0.495, so the proportions are kept, and the box is centred on
    // (0.5, 0.5).
    EXPECT_NEAR(v1->x - v0->x, 1.0f / 1.01f, 1e-5f);
    EXPECT_NEAR(v2->y - v1->y, 0.5f / 1.01f, 1e-5f);
    EXPECT_NEAR((v0->x + v1->x) / 2, 0.5f, 1e-5f);
    EXPECT_NEAR((v1->y + v2->y) / 2, 0.5f, 1e-5f);

    // one vertex: nothing moves, still a step
    const Point3D one = *v0;
    f.selectIn(1, {proxy}, SelectionMode::Vertex, {v0});
    f.run(ComID::ScaleUVsToBounds);
    EXPECT_EQ(f.steps(), 2);
    EXPECT_EQ(v0->x, one.x);
    EXPECT_EQ(v0->y, one.y);

    // coincident vertices stay finite
    for (Vertex* v : {v0, v1, v2})
        setUV(v, 3.0f, 3.0f);
    f.selectIn(1, {proxy}, SelectionMode::Vertex, {v0, v1, v2});
    f.run(ComID::ScaleUVsToBounds);
    for (Vertex* v : {v0, v1, v2}) {
        EXPECT_NEAR(v->x, 0.5f, 1e-6f);
        EXPECT_NEAR(v->y, 0.5f, 1e-6f);
    }

    f.selectIn(1, {}, SelectionMode::Vertex, {});
    f.window.popups.clear();
    f.run(ComID::ScaleUVsToBounds);
    EXPECT_EQ(f.lastPopup(), "You must select vertices, edges, faces, or objects for scaling UVs.");
}

// The cube with one layout piece per face, and its proxy.
TextureProxy* perFaceCube(UVScene& f, Shape*& cube)
{
    // Recreating the UVs changes the layout under the proxy, so the proxies are synced before the
    // lookup. The history is cleared last, so callers count steps from zero.
    cube = f.addCube();
    f.selectIn(0, {cube}, SelectionMode::Object, {});
    f.run(ComID::RecreateUVsPerFace);
    f.commands.syncUVProxies(true);
    f.undo.clear();
    return f.proxyOf(cube);
}

TEST(UVLayout, ScaleProportionallyGivesTheFirstIslandsDensityAndSkipsFlatOnes)
{
    UVScene f;
    Shape* cube = nullptr;
    TextureProxy* proxy = perFaceCube(f, cube);
    ASSERT_TRUE(proxy);
    ASSERT_EQ(islandCount(*proxy), 6);
    Face* first = proxy->faces[0];
    Face* second = proxy->faces[1];
    Face* flat = proxy->faces[2];
    // the second piece three times larger, the third collapsed to a point
    for (int32_t c = 0; c < second->corners.count; ++c) {
        Vertex* v = second->corners[c].vertex;
        v->x *= 3.0f, v->y *= 3.0f;
    }
    for (int32_t c = 0; c < flat->corners.count; ++c)
        setUV(flat->corners[c].vertex, 0.25f, 0.25f);
    // The vertices were moved without a command, so the new layout is written to the texture
    // coordinates before the commands use it.
    proxy->writeTexCoords();
    const float firstArea = first->area();
    // The density is UV area over model area, and the first island sets the value the others must
    // reach.
    const float ratio = firstArea / proxy->linkedSourceFace(first)->area();

    // A single island has no other to be matched with, so the command refuses it and records no
    // step.
    f.selectIn(1, {proxy}, SelectionMode::Face, {first});
    f.window.popups.clear();
    f.run(ComID::ScaleUVsProportionally);
    EXPECT_EQ(f.lastPopup(), "You must select at least one face or object for scaling UVs proportionally.");
    EXPECT_EQ(f.steps(), 0);

    // The order in this list does not matter, because selectIn just raises flags. The flat face is
    // included to show that it neither sets the density nor stops the others.
    f.selectIn(1, {proxy}, SelectionMode::Face, {flat, first, second});
    f.run(ComID::ScaleUVsProportionally);
    EXPECT_EQ(f.steps(), 1);
    EXPECT_NEAR(first->area(), firstArea, 1e-5f);
    EXPECT_NEAR(second->area() / proxy->linkedSourceFace(second)->area(), ratio, 1e-5f);
    // An island without area has no density to correct, so it must stay exactly where it was.
    for (int32_t c = 0; c < flat->corners.count; ++c) {
        EXPECT_EQ(flat->corners[c].vertex->x, 0.25f);
        EXPECT_EQ(flat->corners[c].vertex->y, 0.25f);
    }
}

TEST(UVLayout, MoveAndSewJoinsTwoIslandsAlongTheEdgeAndUndoes)
{
    UVScene f;
    Shape* cube = nullptr;
    TextureProxy* proxy = perFaceCube(f, cube);
    ASSERT_TRUE(proxy);
    ASSERT_EQ(islandCount(*proxy), 6);
    const std::vector<float> startCoords = texCoords(*cube);
    const std::vector<bool> startSeams = seams(*cube);

    // Every island is a single face here, so any of its edges lies on a border. The same corner of
    // the source face gives the model edge.
    Edge* border = proxy->faces[0]->corners[0].edge;
    Face* source = proxy->linkedSourceFace(proxy->faces[0]);
    Edge* modelEdge = source->corners[0].edge;
    // Sewing needs a face on each side of the model edge, and the edge must be a seam now for its
    // removal to show.
    ASSERT_EQ(modelEdge->faces.count, 2);
    ASSERT_TRUE(isSeam(modelEdge));
    f.selectIn(1, {proxy}, SelectionMode::Edge, {border});
    f.run(ComID::MoveAndSew);
    EXPECT_EQ(f.steps(), 1);
    EXPECT_FALSE(isSeam(modelEdge));
    // Joining two of the six islands leaves five.
    EXPECT_EQ(islandCount(*proxy), 5);
    // the sewn edge's ends are shared: both model faces show the same
    // coordinates at each end
    for (const Vertex* end : {modelEdge->start, modelEdge->end}) {
        // Collects the coordinates each of the two faces holds at this end of the edge. Exactly
        // two entries are expected, one per face, and they must agree once the edge is sewn.
        std::vector<std::pair<float, float>> at;
        for (int32_t k = 0; k < modelEdge->faces.count; ++k)
            for (int32_t c = 0; c < modelEdge->faces[k]->corners.count; ++c)
                if (modelEdge->faces[k]->corners[c].vertex == end)
                    at.emplace_back(modelEdge->faces[k]->corners[c].u, modelEdge->faces[k]->corners[c].v);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_NEAR(at[0].first, at[1].first, 1e-5f);
        EXPECT_NEAR(at[0].second, at[1].second, 1e-5f);
    }
    f.run(ComID::Undo);
    // The undo is followed by a sync before the cube's coordinates and seams are compared with the
    // saved ones.
    f.commands.syncUVProxies(true);
    EXPECT_EQ(texCoords(*cube), startCoords);
    EXPECT_EQ(seams(*cube), startSeams);

    f.selectIn(1, {proxy}, SelectionMode::Edge, {});
    f.window.popups.clear();
    f.run(ComID::MoveAndSew);
    EXPECT_EQ(f.lastPopup(), "You must select at least one edge on the border of a UV island to move and sew UVs.");
}

TEST(UVLayout, MirrorUVsCopiesOntoThePartnersOrRefuses)
{
    UVScene f;
    Shape* cube = f.addCube();
    f.undo.clear();
    // Symmetry has not been calculated on this cube yet, so the face has no partner to copy to and
    // the command must refuse.
    f.selectIn(0, {cube}, SelectionMode::Face, {cube->faces[0]});
    f.window.popups.clear();
    f.run(ComID::MirrorUVs);
    EXPECT_EQ(f.lastPopup(), "Symmetry does not appear to be properly calculated on this selection. Use "
                             "Calculate Symmetry to first properly set up symmetry.");
    EXPECT_EQ(f.steps(), 0);

    f.selectIn(0, {cube}, SelectionMode::Object, {});
    f.run(ComID::CalculateSymmetry);
    // Calculating symmetry may leave history of its own, so it is cleared before the mirror step
    // is counted.
    f.undo.clear();
    Face* face = nullptr;
    // A face that is its own partner would be copied onto itself and prove nothing, so one with a
    // different partner is used.
    for (int32_t i = 0; i < cube->faces.count && !face; ++i)
        if (cube->faces[i]->mirror && cube->faces[i]->mirror != cube->faces[i])
            face = cube->faces[i];
    ASSERT_TRUE(face);
    Face* mirror = face->mirror;
    const std::vector<float> start = texCoords(*cube);
    f.selectIn(0, {cube}, SelectionMode::Face, {face});
    f.run(ComID::MirrorUVs);
    EXPECT_EQ(f.steps(), 1);
    for (int32_t c = 0; c < face->corners.count; ++c) {
        // Corners are matched through the mirrored vertex and not by index, because the partner
        // face may list its corners from another start or in the opposite direction.
        const Vertex* partner = face->corners[c].vertex->mirror;
        for (int32_t k = 0; k < mirror->corners.count; ++k)
            if (mirror->corners[k].vertex == partner) {
                // The values are copied without any arithmetic, so they are compared exactly.
                EXPECT_EQ(mirror->corners[k].u, face->corners[c].u);
                EXPECT_EQ(mirror->corners[k].v, face->corners[c].v);
            }
    }
    f.run(ComID::Undo);
    EXPECT_EQ(texCoords(*cube), start);

    f.selectIn(0, {cube}, SelectionMode::Face, {});
    f.window.popups.clear();
    f.run(ComID::MirrorUVs);
    EXPECT_EQ(f.lastPopup(), "You must select at least one face to mirror UVs.");
}

} // namespace
