/*
 * Handles the commands that create shapes and lights, the notifications sent when options change,
 * and the recent-file, About and custom-primitive entries. An undoable creation makes its record
 * first, then builds and adds shapes, then redraws and pushes that record. Option changes either
 * run the last creation again with the new values or copy the values into cameras, lights or the
 * extrusion in progress. The install function at the end ties each handler to its comID, and some
 * handlers read that comID back to learn which entry was chosen.
 */
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/commands/CommandSteps.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/display/ViewCamera.h"
#include "scene/ZarnWindow.h"
#include "shapes/ArcSpiral.h"
#include "shapes/Box.h"
#include "shapes/Circle.h"
#include "shapes/Cone.h"
#include "shapes/Cylinder.h"
#include "shapes/Grid.h"
#include "shapes/Lathe.h"
#include "shapes/Light.h"
#include "shapes/PathExtrude.h"
#include "shapes/StraightExtrude.h"
#include "shapes/Torus.h"
#include "shapes/TransformSet.h"

namespace {

// Does nothing without a main window, so refusals can be raised before one exists.
void showPopup(SceneCommandManager& commands, const char* text)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->showStatusPopup(String(text));
}

// Adds the new shape and makes it selected (addShape cleared the selection).
void addSelected(Scene& scene, Shape* shape)
{
    scene.objectManager->addShape(shape);
    // A shape flagged NotSelectable is still added to the scene, only without the selected flag.
    if (!(shape->flags & ElementFlags::NotSelectable))
        shape->flags |= ElementFlags::Selected;
}

// The last steps of every creation, refusals included: the views drawn at
// once, then the record pushed (an empty record still counts as a step).
void finishCreation(SceneCommandManager& commands, URaddShapes* record)
{
    commands.sceneRecord->applicationManager->redrawViews();
    commands.pushModelRecord(record);
}

// After the shapes were added and selected.
void finishAdding(SceneCommandManager& commands, URaddShapes* record)
{
    // Called once after the whole batch: lathing three shapes gives one notification, not three.
    // It comes before the redraw, so the views are drawn with the new selection already announced.
    commands.sceneRecord->selectionManager->selectionChanged(true);
    finishCreation(commands, record);
}

// The selected shapes the command works on, taken before adding clears the
// selection. Without any: the refusal and the empty step, and false.
bool takeSources(SceneCommandManager& commands, URaddShapes* record, const char* refusal, Array<Shape*>& sources)
{
    sources = commands.sceneRecord->selectionManager->shapeList;
    if (sources.count > 0)
        return true;
    // The record is pushed here on refusal, so a caller that gets false must return at once and
    // not push it again.
    showPopup(commands, refusal);
    finishCreation(commands, record);
    return false;
}

// ---- Primitives: a new shape from the option group of the command ----------

Shape* buildCircle(SceneApplicationManager& o)
{
    // Options are found by group comID and name, so these strings must stay the same as the names
    // used in the option group.
    const float radius = o.getFloatOption(ComID::CircleOptions, "Radius");
    const int sections = o.getIntOption(ComID::CircleOptions, "Sections");
    const bool fill = o.getBoolOption(ComID::CircleOptions, "Fill");
    const bool spokes = o.getBoolOption(ComID::CircleOptions, "Spokes");
    // The shape is constructed in place in memory from the shape pool, so it must not be paired
    // with a plain delete; a shape that is not wanted goes back through release().
    return new (ObjectPool<Shape>::allocate()) Circle(radius, sections, fill, spokes);
}

Shape* buildCone(SceneApplicationManager& o)
{
    const float top = o.getFloatOption(ComID::ConeOptions, "Top Radius");
    const float bottom = o.getFloatOption(ComID::ConeOptions, "Bottom Radius");
    const float height = o.getFloatOption(ComID::ConeOptions, "Height");
    const int sections = o.getIntOption(ComID::ConeOptions, "Sections");
    const int heightSections = o.getIntOption(ComID::ConeOptions, "Height Sections");
    const bool spokes = o.getBoolOption(ComID::ConeOptions, "Spokes");
    // The constructor takes both section counts and the spokes flag before the sizes, the reverse
    // of the reading order above. Top and bottom radius are both floats, so swapping them would
    // compile and turn the cone over.
    return new (ObjectPool<Shape>::allocate()) Cone(sections, heightSections, spokes, top, bottom, height);
}

Shape* buildTorus(SceneApplicationManager& o)
{
    const float inner = o.getFloatOption(ComID::TorusOptions, "Inner Radius");
    const float outer = o.getFloatOption(ComID::TorusOptions, "Outer Radius");
    const int radial = o.getIntOption(ComID::TorusOptions, "Radial Sections");
    const int around = o.getIntOption(ComID::TorusOptions, "Circumference Sections");
    return new (ObjectPool<Shape>::allocate()) Torus(inner, outer, radial, around);
}

Shape* buildArc(SceneApplicationManager& o)
{
    const float radius = o.getFloatOption(ComID::ArcOptions, "Radius");
    const float inner = o.getFloatOption(ComID::ArcOptions, "Inner Radius");
    const float height = o.getFloatOption(ComID::ArcOptions, "Height");
    const float degrees = o.getFloatOption(ComID::ArcOptions, "Degrees");
    const int sections = o.getIntOption(ComID::ArcOptions, "Sections");
    // Unlike the cone and cylinder, the sizes come first here and the section count last.
    return new (ObjectPool<Shape>::allocate()) ArcSpiral(radius, inner, height, degrees, sections);
}

// Cube and Grid: three sizes, then their section counts, in the order of
// the names; the constructor takes the counts first.
template <class T>
Shape* buildBlock(SceneApplicationManager& o, int32_t group, const char* const (&names)[6])
{
    // Position alone gives each name its meaning: 0 to 2 are read as floats, 3 to 5 as whole
    // numbers, and name n+3 must be the section count of size n. The array reference accepts
    // exactly six names, so a list of another length does not compile.
    const float a = o.getFloatOption(group, names[0]);
    const float b = o.getFloatOption(group, names[1]);
    const float c = o.getFloatOption(group, names[2]);
    const int sa = o.getIntOption(group, names[3]);
    const int sb = o.getIntOption(group, names[4]);
    const int sc = o.getIntOption(group, names[5]);
    return new (ObjectPool<Shape>::allocate()) T(sa, sb, sc, a, b, c);
}

Shape* buildGrid(SceneApplicationManager& o)
{
    // Depth is second and Height third, which is the order Grid gets them in; the cube's list has
    // these two the other way round, so the lists cannot be shared.
    static const char* const names[6] = {"Width",          "Depth",          "Height",
                                         "Width Sections", "Depth Sections", "Height Sections"};
    return buildBlock<Grid>(o, ComID::GridOptions, names);
}

Shape* buildCube(SceneApplicationManager& o)
{
    // Box receives width, height, depth. With sizes 1, 2, 3 and sections 4, 5, 6 in this order the
    // call becomes Box(4, 5, 6, 1, 2, 3).
    static const char* const names[6] = {"Width",          "Height",          "Depth",
                                         "Width Sections", "Height Sections", "Depth Sections"};
    return buildBlock<Box>(o, ComID::CubeOptions, names);
}

Shape* buildCylinder(SceneApplicationManager& o)
{
    const float radius = o.getFloatOption(ComID::CylinderOptions, "Radius");
    const float height = o.getFloatOption(ComID::CylinderOptions, "Height");
    const int sections = o.getIntOption(ComID::CylinderOptions, "Sections");
    const int heightSections = o.getIntOption(ComID::CylinderOptions, "Height Sections");
    const bool spokes = o.getBoolOption(ComID::CylinderOptions, "Spokes");
    // Same argument order as the cone, with a single radius in place of two.
    return new (ObjectPool<Shape>::allocate()) Cylinder(sections, heightSections, spokes, radius, height);
}

// The common path of the primitives that have a build function: the function only reads options
// and returns a shape, while adding, selecting, redrawing and recording happen here.
void addPrimitive(SceneCommandManager& commands, Shape* (*build)(SceneApplicationManager&))
{
    Scene& scene = *commands.sceneRecord;
    // Must be made while the scene is still without the new shape; it is pushed only after the
    // shape is in.
    auto* record = new URaddShapes(scene.objectManager, true);
    addSelected(scene, build(*scene.applicationManager));
    finishAdding(commands, record);
}

void circleCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildCircle); }
void coneCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildCone); }
void torusCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildTorus); }
void arcCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildArc); }
void gridCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildGrid); }
void cubeCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildCube); }
void cylinderCase(SceneCommandManager& commands, const CommandCall&) { addPrimitive(commands, buildCylinder); }

void sphereCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    auto* record = new URaddShapes(scene.objectManager, true);
    // The object manager creates the sphere itself, so there is no build function and no shape
    // pointer to select here; only the redraw and the push remain.
    scene.objectManager->createSphere();
    finishCreation(commands, record);
}

// ---- Objects made from the selected shapes ---------------------------------

void latheCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // Made before the selection is checked, because the refusal pushes it as well.
    auto* record = new URaddShapes(scene.objectManager, true);
    Array<Shape*> sources;
    if (!takeSources(commands, record, "You must select at least one object to lathe", sources))
        return;
    SceneApplicationManager& o = *scene.applicationManager;
    const float degrees = o.getFloatOption(ComID::LatheOptions, "Degrees");
    const float tolerance = o.getFloatOption(ComID::LatheOptions, "Merge Tolerance");
    const int sections = o.getIntOption(ComID::LatheOptions, "Sections");
    const bool capEnds = o.getBoolOption(ComID::LatheOptions, "Cap Ends");
    const int axis = o.getIntOption(ComID::LatheOptions, "Axis");

    // The axis is a line through a and b, by default the world Y axis. Axis 0 turns it into X and
    // 2 into Z, while 1 keeps the default; 3 to 6 are worked out for each source in the loop.
    Point3D a(0.0f, 0.0f, 0.0f);
    Point3D b(0.0f, 1.0f, 0.0f);
    if (axis == 0)
        b = Point3D(1.0f, 0.0f, 0.0f);
    else if (axis == 2)
        b = Point3D(0.0f, 0.0f, 1.0f);
    for (int32_t i = 0; i < sources.count; ++i) {
        Shape* source = sources[i];
        InnerShape* mesh = source->currentLevelMesh();
        // Axes 3, 4 and 5 are the source's own X, Y and Z through its own origin, so every source
        // turns about a different line. With axisOrigin (2, 0, 0) and axisX (1, 0, 0), axis 3
        // gives a = (2, 0, 0) and b = (3, 0, 0).
        if (axis >= 3 && axis <= 5) {
            const Vertex& direction = axis == 3 ? source->axisX : axis == 4 ? source->axisY : source->axisZ;
            a = Point3D(source->axisOrigin.x, source->axisOrigin.y, source->axisOrigin.z);
            b = a + Point3D(direction.x, direction.y, direction.z);
        } else if (axis == 6 && mesh->vertices.count >= 2) {
            // Axis 6 runs from the first vertex of the mesh to its last, in list order. It needs
            // two vertices to have a direction, hence the count test in the condition.
            const Vertex* first = mesh->vertices[0];
            const Vertex* last = mesh->vertices[mesh->vertices.count - 1];
            a = Point3D(first->x, first->y, first->z);
            b = Point3D(last->x, last->y, last->z);
        }
        // Each source gives one lathe of its own, and nothing here removes the source from the
        // scene. The loop walks the list taken beforehand, since each add clears the selection.
        addSelected(scene,
                    new (ObjectPool<Shape>::allocate()) Lathe(*mesh, sections, degrees, a, b, tolerance, capEnds));
    }
    finishAdding(commands, record);
}

void extrusionCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    auto* record = new URaddShapes(scene.objectManager, true);
    Array<Shape*> sources;
    if (!takeSources(commands, record, "You must select at least one object to extrude", sources))
        return;
    SceneApplicationManager& o = *scene.applicationManager;
    const float height = o.getFloatOption(ComID::ExtrusionObjectOptions, "Height");
    const int sections = o.getIntOption(ComID::ExtrusionObjectOptions, "Sections");
    // The axis number goes to the constructor as it is; it is not turned into two points as for
    // the lathe.
    const int axis = o.getIntOption(ComID::ExtrusionObjectOptions, "Axis");
    // One extrusion per source, all covered by the single record, so one undo step takes back the
    // whole batch.
    for (int32_t i = 0; i < sources.count; ++i)
        addSelected(scene, new (ObjectPool<Shape>::allocate())
                               StraightExtrude(*sources[i]->currentLevelMesh(), sections, axis, height));
    finishAdding(commands, record);
}

void pathExtrusionCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    auto* record = new URaddShapes(scene.objectManager, true);
    SceneApplicationManager& o = *scene.applicationManager;
    const float scale = o.getFloatOption(ComID::PathExtrusionOptions, "Scale");
    const float rotation = o.getFloatOption(ComID::PathExtrusionOptions, "Rotation");
    const bool capEnds = o.getBoolOption(ComID::PathExtrusionOptions, "Cap Ends");
    // This is a reference to the live selection, not a copy. It may be read only until addSelected
    // below, which clears the selection; both shapes are used before that.
    const Array<Shape*>& selected = scene.selectionManager->shapeList;
    if (selected.count != 2) {
        showPopup(commands, "You must select exactly two objects to create a path extrusion");
        finishCreation(commands, record);
        return;
    }
    // the first selected shape is the profile, the second the path
    const Array<Edge*> path = selected[1]->currentLevelMesh()->edges;
    Shape* sweep = new (ObjectPool<Shape>::allocate())
        PathExtrude(*selected[0]->currentLevelMesh(), path, capEnds, scale, rotation);
    // A sweep without vertices is how the constructor's failure shows. Such a shape was never
    // added to the scene, so it has to be released here, and the record is then pushed with
    // nothing in it.
    if (sweep->vertices.count == 0) {
        showPopup(commands, "Invalid geometry for path extrusion. Make sure the source object is not a closed "
                            "surface and that the path object contains no faces.");
        sweep->release();
    } else {
        addSelected(scene, sweep);
        scene.selectionManager->selectionChanged(true);
    }
    finishCreation(commands, record);
}

// A light from "Light Options" at the origin; lights are not undone.
void addLightCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // Lights come from their own pool, not the shape pool the other creations use. The type is the
    // only light option passed here.
    Light* light = new (ObjectPool<Light>::allocate()) Light(lightOptions.type, Point3D(0.0f, 0.0f, 0.0f), nullptr);
    addSelected(scene, light);
    scene.selectionManager->selectionChanged(true);
    // Switched on with every added light, even if the user had hidden lights before.
    lightOptions.showLights = true;
}

// ---- Option-change notifications ---------------------------------------------

// After an edit of a primitive's options, right after that primitive was
// made and while it alone is selected, it is made again from the new values.
// Its creation record must not outlive it: when the newest step made it,
// the step is undone (the next push drops it); otherwise its removal is a
// step of its own, grouped with the new creation.
void rebuildLastPrimitive(SceneCommandManager& commands, int32_t createComID)
{
    Scene& scene = *commands.sceneRecord;
    const Array<Shape*>& selected = scene.selectionManager->shapeList;
    // Both conditions must hold. Editing the cone options after making a circle changes nothing,
    // and neither does editing the circle options once a second shape is selected too.
    if (commands.lastComID != createComID || selected.count != 1)
        return;
    Shape* old = selected[0];
    UndoStack& stack = commands.modelUndoStack;
    // Null when the stack is empty or when the newest step is of another kind; both lead to the
    // grouped branch below.
    auto* newest =
        stack.undoList.count ? dynamic_cast<URaddShapes*>(stack.undoList[stack.undoList.count - 1]) : nullptr;
    ZarnApplicationWindow* window = scene.applicationManager->appWindow;
    // Undoing is right only if the newest step created exactly this shape. A record with two live
    // shapes would lose the other one as well, and with a group open the newest entry is not
    // handled on its own.
    if (newest && newest->live.count == 1 && newest->live[0] == old && !stack.activeGroup) {
        // The old shape leaves with its own record, and the command then pushes a new one. Raising
        // a circle from 12 to 24 sections so leaves one creation step on the stack, not two. The
        // old pointer is not used after this.
        stack.undo();
        // The whole command runs again as if chosen from the menu, so it reads the edited options
        // and does its own selecting and recording.
        window->executeCommand(createComID, "", CommandPhase::Menu, 0, 0);
    } else {
        // The group makes the removal and the new creation one undo step; without it a single undo
        // would take away the new shape and leave neither in the scene.
        commands.openModelGroup();
        // Must be made before the shape is removed, like the creation records before an add.
        auto* removal = new URdeleteShapes(scene.objectManager, true);
        Array<Shape*> gone;
        gone.append(old);
        scene.objectManager->removeShapes(gone, false);
        commands.pushModelRecord(removal);
        window->executeCommand(createComID, "", CommandPhase::Menu, 0, 0);
        // Closed only after the command has pushed its creation record, so that this record falls
        // inside the group.
        commands.closeModelGroup();
    }
    scene.applicationManager->redrawViews();
}

// The creation command is a template argument because the handler is called with the comID of the
// options notification, which is not the command to run again.
template <int32_t createComID>
void rebuildCase(SceneCommandManager& commands, const CommandCall&)
{
    rebuildLastPrimitive(commands, createComID);
}

void colourSettingsCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->applyColorSettings();
}

void displaySettingsCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // The option is read as a float and widened, since the value is assigned to the cameras as a
    // double. Either camera may be absent, so each is tested by itself.
    const double fieldOfView = scene.applicationManager->getFloatOption(ComID::DisplaySettings, "Camera Field Of View");
    SceneDisplayManager& display = *scene.displayManager;
    if (display.perspectiveCamera)
        display.perspectiveCamera->fieldOfView = fieldOfView;
    if (display.uv3DCamera)
        display.uv3DCamera->fieldOfView = fieldOfView;
    scene.applicationManager->redrawViews();
}

// The selected lights take the type and the values of "Light Options".
void lightOptionsCase(SceneCommandManager& commands, const CommandCall&)
{
    const Array<Shape*>& selected = commands.sceneRecord->selectionManager->shapeList;
    for (int32_t i = 0; i < selected.count; ++i) {
        // Other shapes in a mixed selection are passed over; this test is also what makes the cast
        // below valid.
        if (selected[i]->shapeKind() != ShapeKind::Light)
            continue;
        auto* light = static_cast<Light*>(selected[i]);
        // The type is switched only when it differs, and before the values are copied, so whatever
        // a setter writes into these fields is replaced by the options. Any type other than point
        // or spot is taken as directional.
        if (light->lightType != lightOptions.type) {
            if (lightOptions.type == LightType::Point)
                light->setPoint();
            else if (lightOptions.type == LightType::Spot)
                light->setSpot();
            else
                light->setDirectional();
        }
        // Each colour has four components, copied one by one, so later edits of the options do not
        // reach the light until this handler runs again.
        for (int c = 0; c < 4; ++c) {
            light->ambient[c] = lightOptions.ambient[c];
            light->diffuse[c] = lightOptions.diffuse[c];
            light->specular[c] = lightOptions.specular[c];
        }
        light->constantAttenuation = lightOptions.constantFalloff;
        light->linearAttenuation = lightOptions.linearFalloff;
        light->quadraticAttenuation = lightOptions.quadraticFalloff;
        light->spotCutoff = lightOptions.spotCutoff;
        light->spotExponent = lightOptions.spotExponent;
    }
    // Only the flag is raised, with no immediate redraw and no undo record.
    commands.needsRedrawFlag = true;
}

void generalSettingsCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->readUnits();
}

void manipulatorOptionsCase(SceneCommandManager& commands, const CommandCall&) { commands.needsRedrawFlag = true; }

// The extrusion in progress follows the new amount, whatever tool is active.
void extrudeAmountCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    const float amount = scene.applicationManager->getFloatOption(ComID::ExtrudeOptions, "Default Amount");
    // The edited amount goes to the shared step, which decides whether the old places need
    // recording before the move.
    moveSetByEditedAmount(commands, amount);
    // The tool manager keeps a redraw flag of its own, set here in addition to drawing the views
    // at once.
    scene.toolManager->needsRedrawFlag = true;
    scene.applicationManager->redrawViews();
}

// ---- Recent files, About, custom primitives -----------------------------------

void recentFileCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    // The position in the list is the distance from the first recent-file command: FirstRecentFile
    // + 2 opens recentFiles[2], the third entry. With three files, index 3 and above do nothing.
    const int32_t index = call.comID - ComID::FirstRecentFile;
    if (index < application.recentFiles.count) {
        // The path is copied out first, so opening the scene may change the recent list without
        // affecting the name being opened.
        const String path = application.recentFiles[index];
        application.openScene(path, true);
    }
}

void clearFileHistoryCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    // Files and bookmarks are emptied together, and no undo record is pushed, so the history
    // cannot be brought back by undo.
    application.recentFiles.clear();
    application.recentBookmarks.clear();
}

void aboutCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    if (application.appWindow)
        application.appWindow->messageBox(String("Zarn\n\nA modeler for polygon and subdivision surfaces."), true);
    // Set even when there is no window and the box was not shown.
    application.needsRedrawFlag = true;
}

void customPrimitiveCase(SceneCommandManager& commands, const CommandCall& call)
{
    Scene& scene = *commands.sceneRecord;
    ZarnApplicationWindow* window = scene.applicationManager->appWindow;
    if (!window)
        return;
    // The window turns the comID back into a menu entry, and that entry's name is used as the path
    // of the file to import. An empty name means there is nothing to load.
    const String path = window->filesMenuEntryName(call.comID);
    if (path.isEmpty())
        return;
    String reason;
    String notice;
    // On failure the reason is reported with the path; on success the notice is passed on, even
    // when it is empty. The views are redrawn in both cases.
    if (!importFile(path, scene, &reason, &notice))
        scene.applicationManager->reportLoadFailure(path, reason);
    else
        scene.applicationManager->reportLoadNotice(notice);
    scene.applicationManager->redrawViews();
}

void recreateUVsCase(SceneCommandManager& commands, const CommandCall& call)
{
    // One handler serves all five UV commands; the comID is passed on so that the object manager
    // can tell which method was asked for.
    commands.sceneRecord->objectManager->recreateUVs(call.comID);
}

} // namespace

void installCreateCommands(CommandCaseTable& table)
{
    table.install(ComID::Circle, circleCase);
    table.install(ComID::Cone, coneCase);
    table.install(ComID::Torus, torusCase);
    table.install(ComID::Sphere, sphereCase);
    table.install(ComID::Arc, arcCase);
    table.install(ComID::Grid, gridCase);
    table.install(ComID::Cube, cubeCase);
    table.install(ComID::Cylinder, cylinderCase);
    table.install(ComID::LatheObject, latheCase);
    table.install(ComID::ExtrusionObject, extrusionCase);
    table.install(ComID::PathExtrusionObject, pathExtrusionCase);
    table.install(ComID::AddLight, addLightCase);
    // A further UV method has to be added to this list to reach the shared handler.
    for (int32_t comID :
         {ComID::RecreateUVsUsingXYZCoords, ComID::RecreateUVsPerFace, ComID::RecreateUVsUsingPlanarRegions,
          ComID::RecreateUVsUsingLSCMUnwrapping, ComID::RecreateUVsUsingNeighbors})
        table.install(comID, recreateUVsCase);

    // Each notification must be paired with the creation command of the same primitive. A wrong
    // pair would compile, but the comparison with the last command would then fail after that
    // primitive was made, and its edits would have no effect.
    table.install(ComID::CubeOptionsChanged, rebuildCase<ComID::Cube>);
    table.install(ComID::CircleOptionsChanged, rebuildCase<ComID::Circle>);
    table.install(ComID::ConeOptionsChanged, rebuildCase<ComID::Cone>);
    table.install(ComID::TorusOptionsChanged, rebuildCase<ComID::Torus>);
    table.install(ComID::SphereOptionsChanged, rebuildCase<ComID::Sphere>);
    table.install(ComID::ArcOptionsChanged, rebuildCase<ComID::Arc>);
    table.install(ComID::GridOptionsChanged, rebuildCase<ComID::Grid>);
    table.install(ComID::CylinderOptionsChanged, rebuildCase<ComID::Cylinder>);
    table.install(ComID::ExtrudeOptionsChanged, extrudeAmountCase);
    table.install(ComID::ColorSettingsChanged, colourSettingsCase);
    table.install(ComID::DisplaySettingsChanged, displaySettingsCase);
    table.install(ComID::LightOptionsChanged, lightOptionsCase);
    table.install(ComID::GeneralSettingsChanged, generalSettingsCase);
    table.install(ComID::ManipulatorOptionsChanged, manipulatorOptionsCase);

    // The whole range, last one included, shares one handler, which works out the list index from
    // the comID.
    for (int32_t comID = ComID::FirstRecentFile; comID <= ComID::LastRecentFile; ++comID)
        table.install(comID, recentFileCase);
    table.install(ComID::ClearFileHistory, clearFileHistoryCase);
    table.install(ComID::AboutDialog, aboutCase);
    // Installed under the first comID of the custom-primitive range; the handler tells the entries
    // apart by the comID of the call.
    table.install(CommandCaseTable::firstCustomPrimitiveComID, customPrimitiveCase);
}
