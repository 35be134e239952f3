/*
 * Turns mouse, wheel and key input into sculpt strokes on the shapes that activate() collects. A
 * press picks a face, chooses the operation and the stroke mode, and runs the first step itself; a
 * drag step picks again, gathers the footprint where needed, lets the operation move the vertices,
 * then renews normals and fast arrays. The release turns the values kept at the first touch into
 * one undo record. The middle button takes its own path, changing radius or strength through
 * brushAdjustState without touching the mesh. pickBufferDirty marks the picking buffer stale, and
 * the level's vertex face lists are dropped and rebuilt around subdivision commands.
 */
#include "sculpt/DisplacementTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URinitTool.h"
#include "scene/ZarnWindow.h"
#include "scene/undo/URmovePoints.h"
#include "scene/display/Viewport.h"
#include "sculpt/DisplacementFunction.h"
#include "sculpt/SculptDrawing.h"
#include "shapes/Shape.h"

BrushAdjustState brushAdjustState;

namespace {

bool isSubdivisionCommand(int comID)
{
    return comID == ComID::Subdivide || comID == ComID::Unsubdivide || comID == ComID::ToggleCurrentSubdivision;
}

bool isVisibleFace(const Face* face)
{
    // A null face counts as not visible, and either flag alone rules a face out.
    return face && (face->flags & (ElementFlags::Hidden | ElementFlags::Locked)) == 0;
}

} // namespace

DisplacementTool::DisplacementTool()
    : push(new DisplacementPush()), smooth(new DisplacementSmooth()), flatten(new DisplacementFlatten()),
      smudge(new DisplacementSmudge()), move(new DisplacementMove()), pinch(new DisplacementPinch())
{
}

DisplacementTool::~DisplacementTool()
{
    // The tool owns these six objects. currentFunction only points at one of them, so it must not
    // be deleted as well.
    for (DisplacementFunction* f : {push, smooth, flatten, smudge, move, pinch})
        delete f;
}

Scene* DisplacementTool::scene() const { return currentScene; }

DisplacementFunction* DisplacementTool::functionOf(int32_t operation) const
{
    switch (operation) {
    case BrushOperation::SmoothNoise: return smooth;
    case BrushOperation::PinchInflate: return pinch;
    case BrushOperation::Smudge: return smudge;
    case BrushOperation::Flatten: return flatten;
    case BrushOperation::Move: return move;
    default: return push;
    }
}

void DisplacementTool::setCurrentBrush(BrushSettings* brush)
{
    BrushTool::setCurrentBrush(brush);
    this->brush = brush;
    // With no brush the push operation stands in, so currentFunction is not left null.
    currentFunction = brush ? functionOf(brush->operation) : push;
}

void DisplacementTool::refreshBrushEditor()
{
    Scene* s = scene();
    if (s && s->applicationManager->editorWindows && s->applicationManager->editorWindows->brushEditor)
        s->applicationManager->editorWindows->brushEditor->refresh();
}

void DisplacementTool::freeLists()
{
    faceQueue.clear();
    brushVertices.clear();
    brushWeights.clear();
    partnerVertices.clear();
    partnerWeights.clear();
    changedFaces.clear();
    clearStrokeLists();
    fastShapes.clear();
}

// ---------------------------------------------------------------- activation

bool DisplacementTool::activate()
{
    Scene* s = scene();
    if (!s)
        return false;
    SceneSelectionManager& selection = *s->selectionManager;
    // Read before the mode changes to faces, so that deactivate() can put the user's mode back.
    savedSelectionMode = selection.mode;
    selection.setSelectionMode(SelectionMode::Face);
    selection.clearSelection();
    selection.hoverShape = nullptr;
    selection.hoverFace = nullptr;
    selection.hoverEdge = nullptr;
    selection.hoverVertex = nullptr;

    sculptShapes = selection.selectedShapes();
    if (sculptShapes.count == 0)
        sculptShapes = s->objectManager->shapesInSpace(false, false);
    // Locked shapes drop out whichever way the list was filled. If none is left, the tools are
    // ended and activation fails.
    Array<Shape*> unlocked;
    for (int32_t i = 0; i < sculptShapes.count; ++i)
        if (!(sculptShapes[i]->display & DisplayFlags::Locked))
            unlocked.append(sculptShapes[i]);
    sculptShapes = unlocked;
    if (sculptShapes.count == 0) {
        s->toolManager->endTools();
        return false;
    }
    for (int32_t i = 0; i < sculptShapes.count; ++i) {
        Shape* shape = sculptShapes[i];
        shape->currentLevelMesh()->buildVertexFaceLists();
        // The operations multiply by each vertex's soft-selection weight, so a weight left from
        // earlier would scale the strokes; 1 makes the brush weight count alone.
        for (int32_t k = 0; k < shape->vertices.count; ++k)
            shape->vertices[k]->weight = 1.0f;
    }

    currentMesh = nullptr;
    freeLists();
    brush = currentBrush();
    currentFunction = functionOf(brush->operation);
    display = s->displayManager;
    refreshPickBuffer();

    stroking = adjusting = adjustingStrength = false;
    pickMargin = 15;
    stepRadius = brush->worldRadius;
    radiusPressure = 1.0f;
    lastFace = nullptr;
    lastMesh = nullptr;
    needsRedrawFlag = true;
    keyHeld = false;
    s->commandManager->pushModelRecord(new URinitTool(s->toolManager));
    return true;
}

void DisplacementTool::deactivate()
{
    if (Scene* s = scene())
        s->selectionManager->setSelectionMode(savedSelectionMode);
    freeLists();
    for (int32_t i = 0; i < sculptShapes.count; ++i)
        sculptShapes[i]->freeVertexFaceLists();
    stroking = adjusting = adjustingStrength = false;
}

// ---------------------------------------------------------------- commands

bool DisplacementTool::interceptCommand(int comID, int)
{
    if (isSubdivisionCommand(comID)) {
        pickBufferDirty = true;
        needsRedrawFlag = true;
        // The displayed level is about to change, so the lists are freed on the mesh shown now;
        // commandExecuted() builds them on the mesh shown afterwards.
        for (int32_t i = 0; i < sculptShapes.count; ++i)
            sculptShapes[i]->currentLevelMesh()->freeVertexFaceLists();
    } else if (comID >= ComID::VertexSelectionMode && comID <= ComID::ObjectSelectionMode) {
        // The range test takes in every ID between the two ends, so the values between them must
        // remain selection modes.
        if (Scene* s = scene())
            s->toolManager->endTools();
    }
    return false;
}

void DisplacementTool::commandExecuted(int comID, int)
{
    if (!isSubdivisionCommand(comID))
        return;
    for (int32_t i = 0; i < sculptShapes.count; ++i)
        sculptShapes[i]->currentLevelMesh()->buildVertexFaceLists();
    pickBufferDirty = true;
}

bool DisplacementTool::undo()
{
    refreshPickBuffer();
    return false;
}

bool DisplacementTool::redo()
{
    refreshPickBuffer();
    return false;
}

// ---------------------------------------------------------------- press, drag, release

bool DisplacementTool::mousePress(int x, int y, int button, int modifiers, int, Viewport* view)
{
    // The picking buffer belongs to one view, so a press in another viewport makes it stale.
    if (view != lastViewport)
        pickBufferDirty = true;
    if (pickBufferDirty)
        refreshPickBuffer();
    adjusting = false;
    pressX = x;
    pressY = y;
    beginStrokeStamps();
    brush = currentBrush();
    currentFunction = functionOf(brush->operation);
    currentFunction->beginStroke();

    Face* face = nullptr;
    pickFace(x, y, face, currentMesh);
    // On a miss the earlier centre stays, and a middle-button drag then measures world lengths at
    // that older depth.
    if (face)
        brushCentre = face->centroid();
    lastFace = face;
    lastMesh = currentMesh;

    const bool onSurface = isVisibleFace(face);
    bool handled = true;
    bool startsStroke = false;
    // Shift with the left button smooths with the current brush's settings, for this stroke only,
    // since the next press sets currentFunction from the brush again. It starts even off the
    // surface; steps do nothing until the pointer reaches a visible face.
    if (button == MouseButtonCode::Left && modifiers == ModifierCode::Shift) {
        currentFunction = smooth;
        strokeMode = 2;
        startsStroke = true;
    } else if (button == MouseButtonCode::Middle &&
               (modifiers == ModifierCode::None || modifiers == ModifierCode::Shift)) {
        brushAdjustState.reset(pressX, pressY);
        adjusting = true;
        stroking = false;
        // The start radius is in the unit of the brush's radius type: pixels for a screen radius,
        // otherwise world length. adjustDrag() relies on the same choice.
        adjustStartRadius = brush->radiusType == BrushRadiusType::Screen ? brush->screenRadius : brush->worldRadius;
        adjustStartStrength = brush->strength;
    } else if (onSurface) {
        if (button == MouseButtonCode::Right && modifiers != ModifierCode::None) {
            handled = false;
        } else {
            // A plain left press is normal. The other presses that get here, such as a plain right
            // one or left with a modifier, run inverted.
            strokeMode = button == MouseButtonCode::Left && modifiers == ModifierCode::None ? 2 : 1;
            startsStroke = true;
        }
    } else {
        handled = false;
        if (button == MouseButtonCode::Left && modifiers == ModifierCode::None && scene())
            scene()->displayManager->beginNavigation(NavigationState::Orbit, x, y);
    }
    if (startsStroke) {
        stroking = true;
        firstStep = true;
        // The numbering must be done before the first step, which already writes through it. That
        // step runs at the press position, so a click without motion still sculpts.
        prepareFastArrays();
        mouseDrag(x, y, view);
    }
    return handled;
}

void DisplacementTool::prepareFastArrays()
{
    fastShapes.clear();
    for (int32_t i = 0; i < sculptShapes.count; ++i) {
        Shape* shape = sculptShapes[i];
        // A shape whose arrays are out of date is left out, so the steps do not patch them;
        // endStroke() fills them whole in fast shading.
        if (!shape->fastArraysCurrent())
            continue;
        fastShapes.append(shape);
        const InnerShape* level = shape->currentLevelMesh();
        for (int32_t k = 0; k < level->vertices.count; ++k)
            level->vertices[k]->index = k;
    }
}

bool DisplacementTool::mouseDrag(int x, int y, Viewport* view)
{
    bool handled = false;
    if (adjusting)
        handled = adjustDrag(x, y, view);
    else if (stroking && currentFunction) {
        dragStep(x, y, view);
        handled = true;
    }
    // Stored after the step, which needs the previous event's position to work out the pointer's
    // motion.
    prevX = x;
    prevY = y;
    return handled;
}

void DisplacementTool::dragStep(int x, int y, Viewport* view)
{
    Face* face = nullptr;
    pickFace(x, y, face, currentMesh);
    InnerShape* mesh = currentMesh;
    if (!face) {
        // Off the surface only an operation that allows it goes on, using the last face and mesh
        // hit. currentMesh is set again too, because the rest of the step works on it.
        if (!currentFunction->worksOffSurface() || !lastFace || !lastMesh)
            return;
        face = lastFace;
        mesh = currentMesh = lastMesh;
    }
    if (face->kind() != GeometryKind::FaceKind || !isVisibleFace(face) || !mesh)
        return;
    lastFace = face;
    lastMesh = mesh;
    beginStepStamps();

    radiusPressure = 1.0f;
    strengthPressure = 1.0f;
    brush = currentBrush();
    stepRadius = brush->worldRadius;
    const float pressure = scene() ? scene()->toolManager->penPressure : 0.0f;
    // A pressure of 0 leaves both factors at 1, so input without pen pressure gets the full radius
    // and strength.
    if (pressure > 0.0f) {
        if (brush->radiusFlag)
            radiusPressure = pressure;
        if (brush->strengthFlag)
            strengthPressure = pressure;
    }
    // An operation that grabs once, such as move, keeps the lists of the first step for the whole
    // stroke, and the normal updates below then run over those same vertices.
    if (firstStep || currentFunction->gathersEachStep())
        gatherVertices(face, x, y, view);

    Point3D cur, delta;
    if (view) {
        // Both pointer positions are unprojected at the depth of the brush centre, so delta is a
        // world-space motion at the depth being sculpted.
        cur = view->unprojectAtPointDepth(brushCentre, x, y);
        delta = cur - view->unprojectAtPointDepth(brushCentre, prevX, prevY);
    }
    float radius = brush->worldRadius;
    if (view && brush->radiusType == BrushRadiusType::Screen) {
        // A pixel radius covers a different world length at each depth, so it is converted at
        // every step. The result is also stored in the brush settings.
        brush->worldRadius = view->worldLengthOfPixels(int(brush->screenRadius), brushCentre);
        radius = brush->worldRadius;
    }
    currentFunction->apply(face, currentMesh, brushVertices, brushWeights, partnerVertices, radius, partnerWeights,
                           faceQueue, cur, delta, brushNormal, view, strokeMode == 1);
    firstStep = false;

    // Face normals come first, because the corner and vertex normals after them are built from the
    // faces.
    for (int32_t i = 0; i < changedFaces.count; ++i)
        changedFaces[i]->computeNormal();
    // a creased level draws with its corner normals
    if (currentMesh->cornerNormals.count > 0)
        currentMesh->updateCornerNormals(changedFaces);
    for (int32_t i = 0; i < brushVertices.count; ++i)
        currentMesh->setNormalFromFaces(brushVertices[i]);
    for (int32_t i = 0; i < partnerVertices.count; ++i)
        currentMesh->setNormalFromFaces(partnerVertices[i]);
    // Must follow the normal updates, since it copies positions and normals together.
    updateFastArrays();
    needsRedrawFlag = true;
}

void DisplacementTool::updateFastArrays()
{
    // the arrays were checked whole at the press; a step only checks sizes
    Shape* owner = nullptr;
    for (int32_t i = 0; i < fastShapes.count && !owner; ++i)
        if (fastShapes[i]->currentLevelMesh() == currentMesh)
            owner = fastShapes[i];
    const int32_t count = currentMesh ? currentMesh->vertices.count : 0;
    // The arrays hold three floats per vertex. If a size disagrees, nothing is written, which
    // keeps the offsets below in bounds.
    if (!owner || owner->fastPositions.count != 3 * count || owner->fastNormals.count != 3 * count)
        return;
    auto write = [&](const Array<Vertex*>& list) {
        for (int32_t i = 0; i < list.count; ++i) {
            const Vertex* v = list[i];
            const int32_t at = v->index;
            // The index is a plain field that other code may renumber, so it counts only if the
            // mesh really has this vertex at that place. Vertex 5, for example, fills floats 15 to
            // 17.
            if (at < 0 || at >= count || currentMesh->vertices[at] != v)
                continue;
            float* p = owner->fastPositions.data + 3 * at;
            float* n = owner->fastNormals.data + 3 * at;
            p[0] = v->x, p[1] = v->y, p[2] = v->z;
            n[0] = v->normal.x, n[1] = v->normal.y, n[2] = v->normal.z;
        }
    };
    write(brushVertices);
    write(partnerVertices);
}

void DisplacementTool::endStroke()
{
    needsRedrawFlag = true;
    // a level vertex's position becomes exactly its stencil sum plus its
    // displacement, as undo and redo will set it
    for (int32_t i = 0; i < strokeVertices.count; ++i) {
        Vertex* v = strokeVertices[i];
        if (v->stencil.count > 0 && v->displacement)
            v->setDisplacement(Point3D(v->displacement->x, v->displacement->y, v->displacement->z));
    }
    Scene* s = scene();
    if (s && strokeVertices.count > 0 && strokeVertices.count == strokeStartValues.count) {
        // The record is built after the vertices have moved, so its saved positions are replaced
        // by the start values, paired by index. A stroke that touched nothing leaves no undo step.
        auto* record = new URmovePoints(strokeVertices, sculptShapes, false, false);
        // the values at the first touch, in stroke order
        for (int32_t i = 0; i < record->savedPositions.count && i < strokeStartValues.count; ++i) {
            URmovePoints::SavedPosition& saved = *record->savedPositions[i];
            saved.x = strokeStartValues[i].x;
            saved.y = strokeStartValues[i].y;
            saved.z = strokeStartValues[i].z;
        }
        s->commandManager->pushModelRecord(record);
    }
    // The steps patched only the shapes that were current at the press, so all sculpted shapes are
    // filled again here.
    if (currentMesh && currentMesh->shadeMode() == ShadeMode::Fast)
        for (int32_t i = 0; i < sculptShapes.count; ++i) {
            sculptShapes[i]->fillPositionArray();
            sculptShapes[i]->fillNormalArray();
        }
    clearStrokeLists();
    fastShapes.clear();
}

bool DisplacementTool::mouseRelease(int x, int y, Viewport*)
{
    if (stroking)
        endStroke();
    else if (!adjusting)
        needsRedrawFlag = true;
    // A stroke has changed the geometry, so the picking buffer must be redrawn. A radius or
    // strength change has not, so it redraws only a buffer already stale.
    if (!adjusting) {
        pickBufferDirty = true;
        refreshPickBuffer();
    } else {
        if (pickBufferDirty)
            refreshPickBuffer();
        brushAdjustState.reset(x, y);
    }
    stroking = adjusting = adjustingStrength = firstStep = false;
    return false;
}

// ---------------------------------------------------------------- brush handling

bool DisplacementTool::adjustDrag(int x, int y, Viewport* view)
{
    BrushSettings* b = current;
    if (!b)
        return false;
    // Each event starts again from the radius at the press, so moves do not add up, and a drag
    // that turns vertical gives the old radius back.
    if (b->radiusType == BrushRadiusType::Screen) {
        b->screenRadius = adjustStartRadius;
    } else {
        b->worldRadius = adjustStartRadius;
        b->radiusType = BrushRadiusType::World;
    }
    BrushAdjustState& state = brushAdjustState;
    const int dx = x - state.anchorX;
    const int dy = y - state.anchorY;
    const int candidate = std::abs(dx) > std::abs(dy) ? dx : -dy;
    // The axis follows the largest excursion so far, so small wobbles do not switch it. After dx
    // 12, dy 5 the drag is horizontal; at dx 3, dy -10 the candidate 10 does not beat 12, so it
    // stays horizontal with 3 steps.
    if (std::abs(candidate) > state.largest) {
        state.largest = std::abs(candidate);
        state.horizontal = std::abs(dx) > std::abs(dy);
    }
    const int steps = state.horizontal ? dx : -dy;
    adjustingStrength = !state.horizontal;

    bool handled = true;
    if (state.horizontal) {
        if (b->radiusType == BrushRadiusType::Screen) {
            float r = std::max(1.0f, adjustStartRadius + float(steps));
            // Keeps the circle inside the cursor cap: with a cap of 1000, a radius of 490 plus 20
            // steps gives 510 and becomes 499.
            if (r >= float(cursorRadiusCap / 2))
                r = float(cursorRadiusCap / 2 - 1);
            b->screenRadius = r;
        } else {
            float length = view ? view->worldLengthOfPixels(std::abs(steps), brushCentre) : 0.0f;
            if (steps < 0)
                length = -length;
            // never below the world length of one pixel at the brush centre
            const float pixel = view ? view->worldLengthOfPixels(1, brushCentre) : 0.0f;
            // Without a view both lengths are 0, and the radius stays at its start value.
            b->worldRadius = std::max(adjustStartRadius + length, pixel > 0.0f ? pixel : adjustStartRadius);
            b->radiusType = BrushRadiusType::World;
        }
    } else if (steps == 0) {
        handled = false;
    } else {
        const double s = steps < 0 ? -1.0 : 1.0;
        // The change grows exponentially with distance. From strength 1.0, dy = -100 gives 100
        // steps and 1.005^100 - 1, about 0.647, so strength falls to 0.353; dy = 100 raises it to
        // 1.647. Zero is the floor.
        const double grown = std::pow(1.005, double(std::abs(steps))) - 1.0;
        b->strength = float(std::max(0.0, double(adjustStartStrength) - s * grown));
    }
    refreshBrushEditor();
    label = String("");
    needsRedrawFlag = true;
    cursorRadius = std::min(int(b->pixelRadius(view, &brushCentre)), cursorRadiusCap / 2);
    return handled;
}

bool DisplacementTool::mouseHover(int x, int y, Viewport* view)
{
    if (pickBufferDirty)
        refreshPickBuffer();
    Face* face = nullptr;
    // A local mesh, so that hovering does not replace the currentMesh a stroke works on.
    InnerShape* mesh = nullptr;
    pickFace(x, y, face, mesh);
    if (BrushSettings* b = current) {
        float r;
        if (face) {
            overSurface = true;
            Point3D centre = face->centroid();
            r = b->pixelRadius(view, &centre);
        } else {
            // With no face there is no depth to project a world radius at, so the pixel radius is
            // shown for either radius type.
            overSurface = false;
            r = b->screenRadius;
        }
        cursorRadius = std::min(int(r), cursorRadiusCap / 2);
        needsRedrawFlag = true;
    }
    prevX = x;
    prevY = y;
    return false;
}

bool DisplacementTool::keyPress(int key, int modifiers, int phase, int)
{
    if (modifiers != ModifierCode::None)
        return false;
    BrushSettings* keyed = nullptr;
    // If several brushes share a key, the first in the list wins.
    for (int32_t i = 0; i < brushes.count && !keyed; ++i)
        if (brushes[i]->shortcutKey == key)
            keyed = brushes[i];
    if (!keyed)
        return false;
    if (phase == CommandPhase::Press) {
        setCurrentBrush(keyed);
        refreshBrushEditor();
        keyHeld = false;
    } else if (phase == CommandPhase::Repeat) {
        // A repeat marks the key as held, and only then does the release bring previousBrush back.
        // A tap goes from press to release without a repeat, so the new brush stays.
        keyHeld = true;
    } else if (phase == CommandPhase::HoldRelease && keyHeld) {
        if (previousBrush)
            setCurrentBrush(previousBrush);
        refreshBrushEditor();
        keyHeld = false;
    }
    return true;
}

bool DisplacementTool::mouseWheel(int steps)
{
    BrushSettings* b = current;
    if (!b || b->radiusType != BrushRadiusType::Screen)
        return false;
    // Each step scales by 1.05, so 3 steps take 100 pixels to about 115.8, and 3 steps back return
    // to 100 unless the maximum cut in.
    const double grown = double(b->screenRadius) * std::pow(1.05, double(steps));
    b->screenRadius = float(std::min(grown, double(BrushSettings::maxScreenRadius)));
    return true;
}

void DisplacementTool::drawOverlay()
{
    Scene* s = scene();
    if (!s)
        return;
    const float px = float(s->displayManager->pointerX);
    const float py = float(s->displayManager->pointerY);
    sculptDrawing().drawDisplacementOverlay(*this, px, py);
}

// ---------------------------------------------------------------- factory

void installDisplacementTool()
{
    // A factory already installed is kept, so a second call changes nothing.
    if (displacementToolFactory)
        return;
    displacementToolFactory = []() -> BrushTool* { return new DisplacementTool(); };
}
