/*
 * Finds the part of a mesh that one step of a brush stroke works on. From a starting face,
 * gatherVertices fixes a centre, normal and frame, then floods outward over neighbouring faces and
 * fills lists of weighted vertices, their mirror partners and the changed faces. What the stroke
 * touches is recorded with its starting values, from which later steps take the centre and normal.
 * The stroke lists last until beginStrokeStamps empties them, while beginStepStamps has to run
 * before each gathering so that the marks of the last one no longer count.
 */
#include "sculpt/BrushFootprint.h"

#include <cmath>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "scene/tools/BrushSettings.h"
#include "sculpt/DisplacementFunction.h"
#include "shapes/Shape.h"

namespace {

SceneDisplayManager* displayOf(SceneDisplayManager* display)
{
    if (display)
        return display;
    return currentScene ? currentScene->displayManager : nullptr;
}

} // namespace

BrushFootprint::BrushFootprint() { setIdentityMatrix(brushFrame); }

void BrushFootprint::beginStrokeStamps() { clearStrokeLists(); }

void BrushFootprint::clearStrokeLists()
{
    strokeVertices.clear();
    strokeFaces.clear();
    strokeFaceNormals.clear();
    strokeFaceIndex.clear();
    strokeStartValues.clear();
    strokeStartPositions.clear();
}

void BrushFootprint::beginStepStamps()
{
    // fresh values of the walks' counter: no mark any element holds
    faceStamp = currentMesh ? currentMesh->takeVisitStamps(2) : takeVisitStamps(2);
    // Two stamps were taken, for example 40 for faces and 41 for vertices, so the two kinds of
    // visit stay apart.
    vertexStamp = faceStamp + 1;
}

bool BrushFootprint::touchedInStroke(const Vertex* v) const
{
    // A key alone proves nothing, since other code writes keys too; the list has to hold this very
    // vertex at that place. Emptying the lists therefore forgets the vertices without touching
    // their keys.
    return v->key >= 0 && v->key < strokeVertices.count && strokeVertices[v->key] == v;
}

// ---------------------------------------------------------------- picking

void BrushFootprint::refreshPickBuffer()
{
    SceneDisplayManager* manager = displayOf(display);
    if (!manager || !manager->selectionBuffer || !manager->currentLayout || !manager->currentLayout->activeViewport)
        return;
    Array<InnerShape*> meshes;
    for (int32_t i = 0; i < sculptShapes.count; ++i)
        meshes.append(sculptShapes[i]->currentLevelMesh());
    Viewport* view = manager->currentLayout->activeViewport;
    // the buffer belongs to the view's context, whatever event asked
    if (manager->sceneRecord && manager->sceneRecord->window)
        manager->sceneRecord->window->makeViewCurrent();
    manager->selectionBuffer->renderMeshFaces(sculptShapes, meshes, view);
    pickBufferDirty = false;
    lastViewport = view;
}

void BrushFootprint::pickFace(int x, int y, Face*& face, InnerShape*& mesh)
{
    SceneDisplayManager* manager = displayOf(display);
    if (manager && manager->selectionBuffer)
        manager->selectionBuffer->pickFace(x, y, pickMargin, face, mesh);
}

// ---------------------------------------------------------------- gathering

void BrushFootprint::recordFirstTouch(Face* f)
{
    // emplace inserts only an unknown face, with the index its entries get in both lists; the
    // first face gets 0.
    if (strokeFaceIndex.emplace(f, strokeFaces.count).second) {
        strokeFaces.append(f);
        strokeFaceNormals.append(f->normal);
    }
}

void BrushFootprint::recordFirstTouch(Vertex* v)
{
    if (touchedInStroke(v))
        return;
    strokeVertices.append(v);
    // The start lists grow together with strokeVertices, so the count before the append is this
    // vertex's index: the fourth vertex gets key 3.
    v->key = strokeStartPositions.count;
    strokeStartPositions.append(Point3D(v->x, v->y, v->z));
    // a level vertex is restored through its displacement
    if (currentMesh->isInnerShape() && v->stencil.count > 0)
        strokeStartValues.append(v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z)
                                                 : Point3D());
    else
        strokeStartValues.append(Point3D(v->x, v->y, v->z));
}

// Distance is scaled by pressure: at radiusPressure 0.5 a vertex 2 away reads 4. The divisor must
// not be 0.
float BrushFootprint::distanceOf(const Vertex* v) const { return float(length(brushCentre - *v)) / radiusPressure; }

float BrushFootprint::weightAt(const Vertex* v, float d, float strengthFactor)
{
    const Point3D b = transformPoint(brushFrame, *v);
    const float s = 1.0f / radiusPressure;
    return brush->sampleImage(b.x * s, b.y * s, b.z * s, d) * strengthFactor;
}

void BrushFootprint::gatherVertices(Face* face, int x, int y, Viewport* view)
{
    if (!currentMesh || !face || !brush || !currentFunction || !view)
        return;

    // the centre, on the surface as the stroke first met it
    brushCentre = face->centroid();
    // The first three corners stand for the face. Those the stroke has touched use their starting
    // places, so the centre does not drift as the brush moves the surface; a face with fewer
    // corners keeps the centroid.
    if (face->corners.count >= 3) {
        Point3D p[3];
        for (int k = 0; k < 3; ++k) {
            const Vertex* v = face->corners[k].vertex;
            p[k] = touchedInStroke(v) ? strokeStartPositions[v->key] : Point3D(v->x, v->y, v->z);
        }
        brushCentre = view->intersectPickRay(x, y, p[0], p[1], p[2]);
    }

    // the normal, as at the face's first touch
    const auto first = strokeFaceIndex.find(face);
    brushNormal = first != strokeFaceIndex.end() ? strokeFaceNormals[first->second] : Point3D(face->normal);

    // the frame: brushNormal along +z, the view's up along +y
    const Point3D a = view->unproject(1, 1, 0.0f);
    const Point3D b = view->unproject(1, 5, 0.0f);
    const Point3D up = normalized(b - a);
    Point3D axis;
    float angle = 0.0f;
    rotationBetween(Point3D(0.0f, 0.0f, 1.0f), brushNormal, axis, angle);
    double r1[16];
    // rotationBetween gives the turn from +z to the normal; the negated angle turns the normal to
    // +z instead.
    rotationMatrix(r1, axis.x, axis.y, axis.z, -angle);
    double m[16];
    copyMatrix(m, r1);
    Point3D u = transformDirection(r1, up);
    u.z = 0.0f;
    // When the view's up lies along the normal, its flattened image has no length and no direction
    // to turn to +y, so r1 stays the whole rotation.
    if (std::sqrt(double(u.x) * u.x + double(u.y) * u.y) > 0.0) {
        Point3D axis2;
        float angle2 = 0.0f;
        rotationBetween(Point3D(0.0f, 1.0f, 0.0f), u, axis2, angle2);
        double r2[16];
        rotationMatrix(r2, axis2.x, axis2.y, axis2.z, -angle2);
        multiplyMatrices(m, r2, r1);
    }
    double t[16];
    setIdentityMatrix(t);
    t[12] = -brushCentre.x;
    t[13] = -brushCentre.y;
    t[14] = -brushCentre.z;
    // Moves the centre to the origin first and rotates afterwards, so brushCentre maps to (0, 0,
    // 0).
    multiplyMatrices(brushFrame, m, t);

    // emptied, keeping their blocks for the next step
    changedFaces.count = 0;
    faceQueue.count = 0;
    brushVertices.count = 0;
    brushWeights.count = 0;
    partnerVertices.count = 0;
    partnerWeights.count = 0;
    faceQueue.append(face);

    const float reach = stepRadius * radiusPressure;
    const float strengthFactor = currentFunction->defaultStrength() * strengthPressure;
    const bool symmetry = (currentMesh->display & DisplayFlags::Symmetry) != 0;

    // the flood over faces that share an edge
    for (int32_t i = 0; i < faceQueue.count; ++i) {
        // The queue grows while it is read. A face can be queued by several neighbours; the mark
        // lets the first copy through and skips the rest.
        Face* f = faceQueue[i];
        if (f->mark == faceStamp || f->corners.count < 3)
            continue;
        bool inside = false;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            Vertex* v = f->corners[c].vertex;
            if (v->mark == vertexStamp)
                continue;
            recordFirstTouch(v);
            const float d = distanceOf(v);
            const float w = weightAt(v, d, strengthFactor);
            inside = inside || reach > d;
            brushVertices.append(v);
            brushWeights.append(w);
            v->mark = vertexStamp;
            Vertex* partner = v->mirror;
            // A vertex that is its own partner passes although it has just been stamped, and so
            // lands in both lists. Another partner goes to one list only, as the stamp keeps the
            // flood from taking it again.
            if (symmetry && partner && (partner == v || partner->mark != vertexStamp)) {
                recordFirstTouch(partner);
                partnerVertices.append(partner);
                partnerWeights.append(weightAt(partner, distanceOf(partner), strengthFactor));
                partner->mark = vertexStamp;
            }
        }
        recordFirstTouch(f);
        f->mark = faceStamp;
        changedFaces.append(f);
        Face* mirrorFace = f->mirror;
        if (symmetry && mirrorFace && mirrorFace->mark != faceStamp) {
            recordFirstTouch(mirrorFace);
            changedFaces.append(mirrorFace);
            // Stamped without being queued, so the flood does not walk on from the mirrored face.
            mirrorFace->mark = faceStamp;
        }
        // With no corner gathered here inside the reach, the face stays in changedFaces but the
        // flood ends at it.
        if (!inside)
            continue;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            const Edge* e = f->corners[c].edge;
            if (!e)
                continue;
            for (int32_t k = 0; k < e->faces.count; ++k)
                if (e->faces[k]->mark != faceStamp)
                    faceQueue.append(e->faces[k]);
        }
    }
}
