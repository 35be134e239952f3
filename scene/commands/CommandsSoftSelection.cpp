// Soft selection: the toggle, the falloff and radius steps, the radius taken
// from the selection and the notification of the "Soft Selection" options.
#include <cmath>

#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/TransformSet.h"

namespace {

constexpr double kStep = 0.05;

// The "Soft Selection" options changed: the switch follows "Enabled" and the
// weights follow the options; the pivot and axes stay where they are.
void softSelectionOptionsCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    selection.softSelectionOn = *scene.applicationManager->softSelectionFlag("Enabled");
    selection.updateFalloffCurve();
    selection.selectionChanged(false);
    selection.needsRedrawFlag = true;
}

void softSelectionToggleCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    bool* enabled = application.softSelectionFlag("Enabled");
    *enabled = !*enabled;
    application.appWindow->executeCommand(ComID::SoftSelectionOptionsChanged, "", CommandPhase::Menu, 0, 0);
}

// Falloff +/- 0.05 with no limit; only while soft selection is on.
template <int sign>
void falloffStepCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    if (!selection.softSelectionOn)
        return;
    PrefItem* falloff = commands.sceneRecord->applicationManager->softSelectionItem("Falloff");
    falloff->setFloatValue(float(double(falloff->floatValue()) + sign * kStep));
    selection.updateFalloffCurve();
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

// Radius +/- 0.05 of the view scale, never below 0; only while soft
// selection is on.
template <int sign>
void radiusStepCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    if (!selection.softSelectionOn)
        return;
    PrefItem* radius = scene.applicationManager->softSelectionItem("Radius");
    const double value = double(radius->floatValue()) + sign * kStep * double(scene.displayManager->viewScale());
    radius->setFloatValue(value < 0.0 ? 0.0f : float(value));
    selection.selectionChanged(true);
    selection.needsRedrawFlag = true;
}

double distanceBetween(const Point3D& a, const Point3D& b)
{
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y), dz = double(a.z) - double(b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The distance the selection shows: between the hovered and the one
// selected face, or two selected faces (centroids); the same with edges
// (midpoints); then the hovered vertex and the one vertex the TransformSet
// moves, or the two it moves. 0 when no rule gives a distance.
double selectionDistance(const SceneSelectionManager& selection, const TransformSet& set)
{
    double r = 0.0;
    const Array<Face*>& faces = selection.faceList;
    const Array<Edge*>& edges = selection.edgeList;
    const Array<Vertex*>& moved = set.vertices;
    if (r == 0.0 && selection.hoverFace && faces.count == 1)
        r = distanceBetween(selection.hoverFace->centroid(), faces[0]->centroid());
    if (r == 0.0 && faces.count == 2)
        r = distanceBetween(faces[0]->centroid(), faces[1]->centroid());
    if (r == 0.0 && selection.hoverEdge && edges.count == 1)
        r = distanceBetween(edgeMidpoint(selection.hoverEdge), edgeMidpoint(edges[0]));
    if (r == 0.0 && edges.count == 2)
        r = distanceBetween(edgeMidpoint(edges[0]), edgeMidpoint(edges[1]));
    if (r == 0.0 && selection.hoverVertex && moved.count == 1)
        r = distanceBetween(*selection.hoverVertex, *moved[0]);
    if (r == 0.0 && moved.count == 2)
        r = distanceBetween(*moved[0], *moved[1]);
    return r;
}

void radiusFromSelectionCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    const float r = float(selectionDistance(selection, *scene.toolManager->transformSet));
    if (r != 0.0f) {
        scene.applicationManager->softSelectionItem("Radius")->setFloatValue(r);
        selection.selectionChanged(true);
    }
    selection.needsRedrawFlag = true;
}

} // namespace

void installSoftSelectionCommands(CommandCaseTable& table)
{
    table.install(ComID::SoftSelectionOptionsChanged, softSelectionOptionsCase);
    table.install(ComID::SoftSelectionToggle, softSelectionToggleCase);
    table.install(ComID::SoftSelectionFalloffUp, falloffStepCase<1>);
    table.install(ComID::SoftSelectionFalloffDown, falloffStepCase<-1>);
    table.install(ComID::SoftSelectionRadiusUp, radiusStepCase<1>);
    table.install(ComID::SoftSelectionRadiusDown, radiusStepCase<-1>);
    table.install(ComID::AssignSoftSelectionRadius, radiusFromSelectionCase);
}
