// The mesh commands of the Modify and Subdivision menus: Triangulate, Refine
// Control Mesh, Spin Edge, Smooth, Fill Hole, Flatten, the crease commands,
// Unify Normals and Reverse Normals. Each works on copies of the selection
// lists taken first, and each model change is one undo step.

#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MirrorPartners.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URchangeFaceNormals.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TransformSet.h"

namespace {

const char* const kTriangulateRefusal = "You must select at least one object or face in order to triangulate";
const char* const kSpinRefusal = "You must select at least one edge to perform a spin edge command";
const char* const kSpinConflict = "Cannot Spin Edge because more than one edge per face is selected.";
const char* const kSmoothRefusal = "You must select shapes, faces, edges, or vertices to use the smooth command";
const char* const kFillHoleRefusal = "You must select at least one edge to use the fill hole command";
const char* const kFlattenRefusal = "You must select vertices, edges, faces, or objects to use flatten";
const char* const kCreaseRefusal = "You must select at least one edge or face group to change creasing";
const char* const kCreaseShadingHint = "You may need to change your object shading mode to Smooth Shade Mode or "
                                       "subdivide to see changes to creasing.";
const char* const kUnifyRefusal = "You must select faces or objects to unify normals";
const char* const kReverseRefusal = "You must select faces or objects to reverse normals";

// "Flatten": "Axis" values.
namespace FlattenAxis {
// The switch in flattenDirection has cases for 0 to 5 only. SelectionNormal, like a value outside
// the list, takes its default branch and is worked out from the selection.
enum : int32_t { LocalX = 0, LocalY = 1, LocalZ = 2, WorldX = 3, WorldY = 4, WorldZ = 5, SelectionNormal = 6 };
}

// The listed faces that belong to the shape, in list order.
Array<Face*> facesOfShape(Shape& shape, const Array<Face*>& faces)
{
    // Marking both lists costs one pass over each, where searching shape.faces for each listed
    // face would multiply the two lengths. With a, b and c listed and only a and c in the shape,
    // the marks end as stamp, 0, stamp and the result is a, c. A face listed twice is returned
    // twice.
    const int32_t stamp = shape.takeVisitStamps(1);
    // A listed face of another shape may still carry an equal number from earlier marking, so the
    // listed faces are zeroed first. The test below then relies on the stamp not being 0.
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = 0;
    for (int32_t i = 0; i < shape.faces.count; ++i)
        shape.faces[i]->mark = stamp;
    Array<Face*> own;
    for (int32_t i = 0; i < faces.count; ++i)
        if (faces[i]->mark == stamp)
            own.append(faces[i]);
    return own;
}

// Brings a shape's derived data in step after an InnerShape edit that ran
// without the Shape's own refresh.
void refreshAfterDirectEdit(Shape& shape)
{
    // Triangulating selected faces and filling holes both end here, after the last edit of a shape
    // and before its record is pushed. The refresh comes first because the recompute works on the
    // data it brings up to date.
    shape.refreshAfterEdit();
    shape.recompute(true, false, -1);
}

// The geometry record of Refine Control Mesh. The refine drops every level,
// so besides the mesh the record exchanges the level count and the shown
// level: Undo shows the old cage subdivided as before, displacement
// included, and Redo the refined cage at level 0.
class URrefineControlMesh : public URChangeGeometry
{
public:
    // Has to be constructed before refineControlMesh runs, since both numbers are read from levels
    // that the refine drops. levelCount() includes the base, so a count of 4 is stored as 3 levels
    // above it.
    explicit URrefineControlMesh(Shape* target)
        : URChangeGeometry(target, true), levelsAbove(target->subdivision.levelCount() - 1),
          shownLevel(target->subdivision.currentLevel)
    {
    }

    // An exchange: the state now in the shape goes into the record and the recorded one into the
    // shape, so the same code serves Undo and Redo. Take a cage with 3 levels above the base,
    // showing level 2. After the refine the record holds 3 and 2 and the shape 0 and 0. Undo
    // rebuilds 3 levels, shows level 2 and stores 0 and 0. Redo clears the levels, skips the
    // rebuild because levelsAbove is 0, and stores 3 and 2 again.
    bool undo() override
    {
        SubdivisionLevels& levels = shape->subdivision;
        // Both numbers are read before clear() and written to the members only at the end, because
        // the rebuild in between still needs the old member values.
        const int32_t currentLevels = levels.levelCount() - 1;
        const int32_t currentShown = levels.currentLevel;
        // the levels of the state leaving go first, so that the exchange
        // rebuilds none; their displacement stays with the record
        DisplacementSnapshot* leaving = nullptr;
        // The snapshot reads the displacement from the levels, so it has to be taken before
        // clear() removes them.
        if (shape->hasDisplacements()) {
            leaving = new DisplacementSnapshot;
            leaving->capture(shape);
        }
        levels.clear();
        // The snapshot belongs to this function until it is handed to displacements, so the
        // failing path has to delete it. The two level members are still untouched at that point.
        if (!URChangeGeometry::undo()) {
            delete leaving;
            return false;
        }
        // The record owns its snapshot, so the one in place is deleted before the pointer is
        // replaced. When the state leaving had no displacement, displacements stays as the base
        // exchange left it.
        if (leaving) {
            delete displacements;
            displacements = leaving;
        }
        // Runs after the mesh exchange, because the levels are built from the cage that has just
        // come back. A state with only its base has nothing to rebuild.
        if (levelsAbove > 0) {
            shape->ensureLevels(levelsAbove);
            // Levels are numbered from 0, so the highest valid one is levelCount() - 1. If
            // shownLevel is 3 but only 3 levels exist, numbered 0 to 2, level 2 is shown.
            levels.currentLevel = shownLevel < levels.levelCount() ? shownLevel : levels.levelCount() - 1;
            shape->refreshLevels();
        }
        // From here the record describes the state that has just left the shape, ready for the
        // next call in the other direction.
        levelsAbove = currentLevels;
        shownLevel = currentShown;
        return true;
    }
    bool redo() override { return undo(); }

private:
    int32_t levelsAbove; // the other state's levels above the base
    int32_t shownLevel;  // and its shown level
};

// ---- Triangulate -------------------------------------------------------------

void triangulateCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selected = selectionOf(commands);
    // Selected faces on plain shapes limit the command to those faces. If either list is empty,
    // the listed objects are triangulated whole instead.
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Shape*> targets = plainShapes(selected.selectedShapes());
    if (faces.count > 0 && targets.count > 0) {
        Array<Vertex*> corners;
        verticesOfFaces(faces, corners);
        commands.openModelGroup();
        for (int32_t i = 0; i < targets.count; ++i) {
            Shape& shape = *targets[i];
            // The record is built before the edit, while the mesh is still in its old state, and
            // pushed once the edit is complete. The other geometry commands keep the same order.
            auto* record = new URChangeGeometry(&shape, true, corners);
            shape.triangulateFaces(faces);
            // This edit works on a list of faces and needs the explicit refresh; the whole-shape
            // branch below calls triangulate() without one.
            refreshAfterDirectEdit(shape);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    } else {
        const Array<Shape*> shapes = plainShapes(selected.shapeList);
        // The test reads the unfiltered list. A selection that plainShapes reduces to nothing
        // therefore gives no message and passes through a group without records.
        if (selected.shapeList.count == 0) {
            showMessage(commands, kTriangulateRefusal);
            return;
        }
        commands.openModelGroup();
        for (int32_t i = 0; i < shapes.count; ++i) {
            auto* record = new URChangeGeometry(shapes[i], true);
            shapes[i]->triangulate();
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    }
    redrawAndUpdate(commands);
}

// ---- Refine Control Mesh -------------------------------------------------------

void refineControlMeshCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // Tools end before the lists are read and before a cage is replaced, so none stays active
    // across the change of mesh.
    scene.toolManager->endTools();
    const Array<Shape*> holding = scene.selectionManager->holdingShapeList;
    // Decided on the unfiltered list: if shapes are held but plainShapes drops them all, nothing
    // is refined, and the command does not fall back on the whole scene. With nothing held, the
    // shapes in the space are refined and no refusal is shown.
    const bool held = holding.count > 0;
    const Array<Shape*> targets = plainShapes(held ? holding : scene.objectManager->shapesInSpace(false, false));

    commands.openModelGroup();
    for (int32_t i = 0; i < targets.count; ++i) {
        auto* record = new URrefineControlMesh(targets[i]);
        targets[i]->refineControlMesh();
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();

    // The selection is reported as changed only when held shapes were refined, since their old
    // elements may have been part of it.
    if (held)
        scene.selectionManager->selectionChanged(true);
    // the refined cages show at once, selected or not
    commands.needsRedrawFlag = true;
}

// ---- Spin Edge -------------------------------------------------------------------

// Whether two listed edges lie on one face.
bool twoEdgesOnOneFace(const Array<Edge*>& edges)
{
    // Each face takes the stamp from the first listed edge that reaches it, and a second arrival
    // means a conflict. With edge 1 on faces A and B and edge 2 on B and C, B is already stamped
    // when edge 2 comes to it. An edge listed twice conflicts with itself in the same way.
    bool restarted = false;
    const int32_t stamp = takeVisitStamps(1, &restarted);
    // After the stamp count restarts, an old mark could equal the new stamp and report a conflict
    // that is not there, so the faces about to be tested are zeroed.
    if (restarted)
        for (int32_t i = 0; i < edges.count; ++i)
            for (int32_t k = 0; k < edges[i]->faces.count; ++k)
                edges[i]->faces[k]->mark = 0;
    bool conflict = false;
    for (int32_t i = 0; i < edges.count; ++i) {
        for (int32_t k = 0; k < edges[i]->faces.count; ++k) {
            Face* face = edges[i]->faces[k];
            if (face->mark == stamp)
                conflict = true;
            else
                face->mark = stamp;
        }
    }
    return conflict;
}

void spinEdgeCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selected = selectionOf(commands);
    // Edges are tested before anything is recorded, so both refusals leave the model and the undo
    // list as they were.
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Shape*> targets = plainShapes(selected.selectedShapes());
    if (edges.count == 0 || targets.count == 0) {
        showMessage(commands, kSpinRefusal);
    } else if (twoEdgesOnOneFace(edges)) {
        showMessage(commands, kSpinConflict);
    } else {
        // a spin turns an edge within its two faces
        Array<Face*> sides;
        // The conflict test has passed, so no face is reached twice and sides holds no repeats.
        // With 3 edges between two faces each, it holds 6 faces.
        for (int32_t e = 0; e < edges.count; ++e)
            for (int32_t k = 0; k < edges[e]->faces.count; ++k)
                sides.append(edges[e]->faces[k]);
        Array<Vertex*> corners;
        verticesOfFaces(sides, corners);
        commands.openModelGroup();
        for (int32_t i = 0; i < targets.count; ++i) {
            Shape& shape = *targets[i];
            auto* record = new URChangeGeometry(&shape, true, corners);
            // The whole edge list goes to each target, including edges that lie on the others.
            for (int32_t e = 0; e < edges.count; ++e)
                shape.spinEdge(edges[e], true);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    }
    // Reached after a refusal as well, so the selection and the view are refreshed on each path
    // through the command.
    selected.selectionChanged(true);
    redrawAndUpdate(commands);
}

// ---- Smooth ------------------------------------------------------------------------

void smoothCase(SceneCommandManager& commands, const CommandCall&)
{
    // The options appear before the selection is tested, so they can be set even when the command
    // then refuses.
    commands.showOptionsInToolDialog(ComID::SmoothOptions);
    SceneSelectionManager& selected = selectionOf(commands);
    // Not const, unlike the other lists here, because the mirror partners are appended to it
    // below.
    Array<Vertex*> vertices = selected.selectedVertices(true);
    const Array<Shape*> targets = selected.selectedShapes();
    if (vertices.count == 0 || targets.count == 0) {
        showMessage(commands, kSmoothRefusal);
        redrawAndUpdate(commands);
        return;
    }
    bool symmetric = false;
    // All targets share one vertex list, so a single symmetric shape is enough to set the flag for
    // the record that covers them all.
    for (int32_t i = 0; i < targets.count; ++i)
        if (targets[i]->display & DisplayFlags::Symmetry) {
            addMirrorVertices(vertices);
            symmetric = true;
        }

    // the smoothing adds the list's partners once more on a symmetric shape:
    // where links are not mutual those are vertices the list lacks, so the
    // record saves the partners too
    commands.pushModelRecord(new URmovePoints(vertices, targets, symmetric, false));
    // The record is already pushed at this point: it had to take the positions before the first
    // shape is smoothed.
    for (int32_t i = 0; i < targets.count; ++i) {
        Shape& shape = *targets[i];
        shape.smoothVertices(vertices, toolDefaults.smoothIterations, toolDefaults.smoothVolumePreservation);
        // the faces around the moved vertices and one ring beyond them: a
        // level vertex follows the base vertices one face away
        Array<Face*> moved;
        // Two passes widen the area by a ring. For one moved vertex inside a regular quad grid,
        // the first finds 4 faces, their corners are 9 different vertices, and the second finds
        // the 16 faces around those.
        shape.collectFacesOfVertices(vertices, moved);
        Array<Vertex*> around;
        // Shared corners are appended once per face, so the 4 quads of that grid give 16 entries
        // for 9 vertices.
        for (int32_t f = 0; f < moved.count; ++f)
            for (int32_t c = 0; c < moved[f]->corners.count; ++c)
                around.append(moved[f]->corners[c].vertex);
        Array<Face*> faces;
        shape.collectFacesOfVertices(around, faces);
        // Only the collected faces are recomputed, so the cost follows the size of the selection
        // and not that of the shape.
        shape.recomputeForFaces(faces, true, true, -1);
    }
    redrawAndUpdate(commands);
}

// ---- Fill Hole -----------------------------------------------------------------------

void fillHoleCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Shape*> targets = plainShapes(selected.selectedShapes());
    const Array<Edge*> edges = selected.selectedEdges();
    // Only the edges are tested. If edges are selected but plainShapes leaves no target, the loop
    // does not run and no message appears.
    if (edges.count == 0) {
        showMessage(commands, kFillHoleRefusal);
        redrawAndUpdate(commands);
        return;
    }
    commands.openModelGroup();
    for (int32_t i = 0; i < targets.count; ++i) {
        Shape& shape = *targets[i];
        // No vertex list is passed here, unlike in Spin Edge: a hole's border can run far beyond
        // the selected edges, so their ends would not bound the change.
        auto* record = new URChangeGeometry(&shape, true);
        for (int32_t e = 0; e < edges.count; ++e)
            shape.fillHole(edges[e], 0); // 0: no bound on the border loop
        // Once per shape, after its last hole, so that several fills share one refresh.
        refreshAfterDirectEdit(shape);
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    redrawAndUpdate(commands);
}

// ---- Flatten ---------------------------------------------------------------------------

Point3D framePosition(const Vertex* axis) { return axis ? Point3D(axis->x, axis->y, axis->z) : Point3D(); }

// The direction Flatten projects along.
Point3D flattenDirection(SceneCommandManager& commands)
{
    // The frame is that of the tool manager's set, not of the temporary set flattenCase builds
    // later. Its axes are vertices whose coordinates are read directly as a direction.
    const TransformSet& frame = *commands.sceneRecord->toolManager->transformSet;
    switch (editOptions.flattenAxis) {
    case FlattenAxis::LocalX: return framePosition(frame.axisX);
    case FlattenAxis::LocalY: return framePosition(frame.axisY);
    case FlattenAxis::LocalZ: return framePosition(frame.axisZ);
    case FlattenAxis::WorldX: return Point3D(1.0f, 0.0f, 0.0f);
    case FlattenAxis::WorldY: return Point3D(0.0f, 1.0f, 0.0f);
    case FlattenAxis::WorldZ: return Point3D(0.0f, 0.0f, 1.0f);
    default: break;
    }
    const SceneSelectionManager& selected = selectionOf(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Edge*> edges = selected.selectedEdges();
    const Array<Vertex*> vertices = selected.selectedVertices(false);
    // The first list that applies decides: faces, then a single edge, then vertices. Two or more
    // edges skip the edge branch and use the normals of the selected vertices.
    Point3D normal(0.0f, 1.0f, 0.0f);
    if (faces.count > 0)
        normal = averageFaceNormal(faces.data, faces.count);
    else if (edges.count == 1)
        normal = averageEdgeNormal(edges);
    else if (vertices.count > 0)
        normal = averageVertexNormal(vertices);
    // A usable normal has a length of about 1. Opposite normals such as (1,0,0) and (-1,0,0)
    // cancel to a vector that gives no direction, and world Y then takes its place.
    if (length(normal) < 0.9f)
        normal = Point3D(0.0f, 1.0f, 0.0f);
    return normal;
}

void flattenCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.showOptionsInToolDialog(ComID::FlattenOptions);
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Vertex*> vertices = selected.selectedVertices(true);
    const Array<Shape*> targets = selected.selectedShapes();
    // Taken before a vertex moves. The partner flag is set whatever the symmetry of the shapes,
    // where Smooth sets it only after finding a symmetric one.
    commands.pushModelRecord(new URmovePoints(vertices, targets, true, false));

    // Centre and direction are both fixed from the unflattened positions, before the projection
    // moves them.
    const Point3D centre = vertices.count > 0 ? centroidOfVertices(vertices.data, vertices.count) : Point3D();
    const Point3D direction = flattenDirection(commands);

    if (vertices.count == 0) {
        showMessage(commands, kFlattenRefusal);
    } else {
        // A set of its own, so that the tool manager's set and its frame are not rebuilt by this
        // command.
        TransformSet projection;
        projection.buildFromVertices(vertices, targets, true);
        // Scaling by 0 along the direction removes each vertex's distance from the plane through
        // the centre. With direction Y and two vertices at heights 1 and 3, the centre lies at 2
        // and both end at 2, while x and z stay.
        projection.scale(centre, direction, false, 0.0f);
    }
    selected.selectionChanged(true);
    redrawAndUpdate(commands);
}

// ---- Crease ------------------------------------------------------------------------------

constexpr int32_t creaseMode = 1, uncreaseMode = -1, toggleCreaseMode = 0;

// setEdgeCrease looks only at the sign of the mode: above 0 sets the flag, below 0 clears it and 0
// inverts it.
void creaseCase(SceneCommandManager& commands, const CommandCall&) { commands.setEdgeCrease(creaseMode); }
void uncreaseCase(SceneCommandManager& commands, const CommandCall&) { commands.setEdgeCrease(uncreaseMode); }
void toggleCreaseCase(SceneCommandManager& commands, const CommandCall&) { commands.setEdgeCrease(toggleCreaseMode); }

// ---- Unify and Reverse Normals ------------------------------------------------------------

void unifyNormalsCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Shape*> targets = selected.selectedShapes();
    // Without selected faces each target is unified as a whole. With them, the listed faces of
    // each shape are the reference that unifyNormalsFrom starts from.
    if (faces.count == 0) {
        if (targets.count == 0) {
            showMessage(commands, kUnifyRefusal);
            return;
        }
        commands.openModelGroup();
        for (int32_t i = 0; i < targets.count; ++i) {
            // Built inside the loop, just before its own shape is turned, although it is given the
            // full target list. The group joins the records into one step.
            auto* record = new URchangeFaceNormals(targets, true);
            targets[i]->unifyNormals();
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    } else {
        commands.openModelGroup();
        for (int32_t i = 0; i < targets.count; ++i) {
            Shape& shape = *targets[i];
            auto* record = new URchangeFaceNormals(faces, targets);
            // another shape's faces would turn that shape's faces from here
            const Array<Face*> own = facesOfShape(shape, faces);
            // The lambda holds shape and own by reference, so reorientFaces has to run it before
            // it returns.
            shape.reorientFaces([&] { shape.unifyNormalsFrom(own); });
            shape.recompute(true, false, -1);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    }
    commands.needsRedrawFlag = true;
}

void reverseNormalsCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selected = selectionOf(commands);
    const Array<Face*> faces = selected.selectedFaces();
    const Array<Shape*> targets = selected.selectedShapes();
    if (faces.count == 0) {
        if (targets.count == 0) {
            showMessage(commands, kReverseRefusal);
            return;
        }
        // One record covers all targets, so this branch needs no group to stay a single undo step.
        auto* record = new URchangeFaceNormals(targets, false);
        for (int32_t i = 0; i < targets.count; ++i) {
            Shape& shape = *targets[i];
            ++shape.revision;
            // A copy, so that reverseFaces is not handed a reference to the very array it may be
            // changing.
            const Array<Face*> all = shape.faces;
            shape.reverseFaces(all);
        }
        commands.pushModelRecord(record);
    } else {
        commands.openModelGroup();
        for (int32_t i = 0; i < targets.count; ++i) {
            auto* record = new URchangeFaceNormals(faces, targets);
            targets[i]->reverseFaces(faces);
            commands.pushModelRecord(record);
        }
        commands.closeModelGroup();
    }
    commands.needsRedrawFlag = true;
}

} // namespace

// Gathers edges from the selection, its mirror partners and the outlines of selected faces,
// changes their crease flag, then rebuilds the levels of each target. Both lists have to be
// complete before a flag is touched.
void SceneCommandManager::setEdgeCrease(int mode)
{
    SceneSelectionManager& selected = *sceneRecord->selectionManager;
    Array<Edge*> edges = selected.selectedEdges();
    Array<Face*> faces = selected.selectedFaces();
    const Array<Shape*> targets = selected.selectedShapes();

    // Mirror faces are added before the outlines are taken, so the outline is that of both halves
    // together. Where the two halves meet, shared edges then lie inside the group and not on its
    // border.
    for (int32_t i = 0; i < targets.count; ++i) {
        if (!(targets[i]->display & DisplayFlags::Symmetry))
            continue;
        if (edges.count > 0)
            targets[i]->addMirrorEdges(edges);
        if (faces.count > 0)
            targets[i]->addMirrorFaces(faces);
    }
    // creasing a face group creases its outline
    if (faces.count > 0) {
        for (int32_t i = 0; i < targets.count; ++i) {
            const Array<Edge*> outline = targets[i]->boundaryEdges(faces);
            for (int32_t e = 0; e < outline.count; ++e)
                edges.append(outline[e]);
        }
    }
    // Tested only after the outlines are added, since selected faces alone are a valid input. A
    // face group with no outline, such as all faces of a closed shape, ends here too.
    if (edges.count == 0) {
        showMessage(*this, kCreaseRefusal);
        return;
    }

    for (int32_t i = 0; i < edges.count; ++i) {
        Edge& edge = *edges[i];
        // The complement and the exclusive or are computed as int, hence the casts back to the
        // 16-bit field. The compound assignment converts by itself.
        if (mode > 0)
            edge.flags |= ElementFlags::Crease;
        else if (mode < 0)
            edge.flags = uint16_t(edge.flags & ~ElementFlags::Crease);
        else
            edge.flags = uint16_t(edge.flags ^ ElementFlags::Crease);
    }

    bool creaseHidden = false;
    for (int32_t i = 0; i < targets.count; ++i) {
        Shape& shape = *targets[i];
        // Creases shape the subdivided surface, so the levels are rebuilt from the new flags
        // before the recompute reads them.
        shape.subdivision.rebuildKeepingDisplacements();
        shape.recompute(true, true, -1);
        // A crease shows either through smooth shading or through subdivision, so the hint needs
        // both to be missing. A shape at level 2 without smooth shading does not cause it, and one
        // hidden shape among several is enough.
        creaseHidden = creaseHidden || (shape.shadeMode() != ShadeMode::Smooth && shape.subdivision.currentLevel == 0);
    }
    if (creaseHidden)
        showMessage(*this, kCreaseShadingHint);
    needsRedrawFlag = true;
}

// The case functions have internal linkage, so other source files reach them only through the
// entries made here.
void installEditCommands(CommandCaseTable& table)
{
    table.install(ComID::Triangulate, triangulateCase);
    table.install(ComID::RefineControlMesh, refineControlMeshCase);
    table.install(ComID::SpinEdge, spinEdgeCase);
    table.install(ComID::Smooth, smoothCase);
    table.install(ComID::FillHole, fillHoleCase);
    table.install(ComID::Flatten, flattenCase);
    table.install(ComID::CreaseEdges, creaseCase);
    table.install(ComID::UncreaseEdges, uncreaseCase);
    table.install(ComID::ToggleEdgeCrease, toggleCreaseCase);
    table.install(ComID::UnifyNormals, unifyNormalsCase);
    table.install(ComID::ReverseNormals, reverseNormalsCase);
}
