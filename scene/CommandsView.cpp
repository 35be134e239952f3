/*
 * Carries out the view commands: cameras, layouts, zoom, shading, display bits, light and grid
 * toggles, and button pages. Constant tables pair a comID with its argument. installViewCommands
 * registers a handler for each row, and the handler searches the same table for call.comID, so the
 * two cannot drift apart. The handlers reach the managers through commands.sceneRecord and keep no
 * state of their own, while walkthroughMode, lightOptions and viewToggles are shared variables
 * that they flip in place.
 */
#include "scene/CommandDispatcher.h"
#include "scene/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"

namespace {

SceneDisplayManager& displayOf(SceneCommandManager& commands) { return *commands.sceneRecord->displayManager; }

// The scene record, its application manager and appWindow must all be set before a command that
// touches the buttons runs.
ZarnApplicationWindow& windowOf(SceneCommandManager& commands)
{
    return *commands.sceneRecord->applicationManager->appWindow;
}

// ---- Cameras and layouts ----------------------------------------------------------

struct CameraCommand {
    int32_t comID;
    // Looked up by name in cameraNamed on each call, so the text has to match the camera's name.
    const char* camera;
};
constexpr CameraCommand kCameraCommands[] = {
    {24, "Left"},        {25, "Right"},      {26, "Front"}, {27, "Back"},  {28, "Top"},
    {29, "Bottom"},      {30, "Perspective"}, {31, "Free Ortho"}, {260, "UV 2D"}, {261, "UV 3D"},
};

// The active viewport shows the command's camera; the space follows it.
void cameraCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneDisplayManager& display = displayOf(commands);
    // The loop has no break, but the comIDs in the table are unique, so one row at most takes
    // effect: 24 selects "Left", 261 selects "UV 3D".
    for (const CameraCommand& command : kCameraCommands)
        if (command.comID == call.comID)
            display.showCameraInActiveViewport(display.cameraNamed(command.camera));
    display.needsRedrawFlag = true;
}

struct LayoutCommand {
    int32_t comID;
    // The number setViewportLayout expects. It does not follow the row order: FourView comes first
    // but is 1, and SingleView is 0.
    int index;
};
constexpr LayoutCommand kLayoutCommands[] = {
    {LayoutComID::FourView, 1},       {LayoutComID::SingleView, 0},     {LayoutComID::HorizontalSplit, 3},
    {LayoutComID::VerticalSplit, 2},  {LayoutComID::ThreeViewRight, 4}, {LayoutComID::ThreeViewLeft, 5},
};

// Raises no redraw flag here, unlike cameraCase; the matching row's index goes straight to the
// display manager.
void layoutCase(SceneCommandManager& commands, const CommandCall& call)
{
    for (const LayoutCommand& command : kLayoutCommands)
        if (command.comID == call.comID)
            displayOf(commands).setViewportLayout(command.index, false);
}

void focusSelectionCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).focusSelection(); }

void frameSelectionCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).frameSelection(); }

// One zoom step of a key or menu: 6.3 % of the distance in perspective.
constexpr float zoomStep = 9.0f;

// The sign gives the direction: a negative step zooms in and a positive one zooms out, both by the
// same amount.
void zoomInCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).zoom(-zoomStep); }

void zoomOutCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).zoom(zoomStep); }

void walkthroughCase(SceneCommandManager& commands, const CommandCall&)
{
    // Running the command twice restores the former mode.
    walkthroughMode = !walkthroughMode;
    commands.needsRedrawFlag = true;
}

// ---- Shading and display bits -------------------------------------------------------

// The selected shapes, or without any every visible, unlocked shape of the
// current space.
Array<Shape*> displayTargets(const Scene& scene)
{
    const Array<Shape*>& selected = scene.selectionManager->shapeList;
    // A single selected shape is enough to leave all the unselected ones untouched.
    if (selected.count > 0)
        return selected;
    return scene.objectManager->shapesInSpace(false, false);
}

struct ShadeCommand {
    int32_t comID;
    // One of the ShadeMode values, handed unchanged to setShadeMode.
    int mode;
};
constexpr ShadeCommand kShadeCommands[] = {{80, ShadeMode::Wireframe},
                                           {81, ShadeMode::Flat},
                                           {219, ShadeMode::Smooth},
                                           {220, ShadeMode::Fast},
                                           {183, ShadeMode::Ghosted}};

// Every target takes the mode, then all are recomputed so that the smooth
// modes have their vertex normals.
void shadeModeCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Both flags go up before the targets are known, so they are set even when there is no shape
    // to change.
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
    const Array<Shape*> shapes = displayTargets(*commands.sceneRecord);
    for (const ShadeCommand& command : kShadeCommands) {
        if (command.comID != call.comID)
            continue;
        // Two passes, so each target already has its new mode when the first recompute runs. With
        // three shapes selected, command 81 makes three setShadeMode calls with Flat and then
        // three recompute calls.
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->setShadeMode(command.mode);
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->recompute(true, false, -1);
    }
}

// The argument is the direction of the cycle: 1 goes forward and -1 goes back.
void cycleForwardCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).cycleShading(1); }

void cycleReverseCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).cycleShading(-1); }

void unselectedToWireframeCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->selectionManager->shadeUnselectedShapes(ShadeMode::Wireframe);
}

void unselectedToGhostCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->selectionManager->ghostUnselectedShapes();
}

struct BitCommand {
    int32_t comID;
    // A mask within the 16-bit Shape::display field.
    uint16_t bit;
    // True sets the bit and false clears it, so each bit needs two rows, such as 82 and 83 for
    // Wireframe.
    bool on;
};
constexpr BitCommand kBitCommands[] = {
    {82, DisplayFlags::Wireframe, true},    {83, DisplayFlags::Wireframe, false},
    {89, DisplayFlags::FaceNormals, true},  {90, DisplayFlags::FaceNormals, false},
    {302, DisplayFlags::Seams, true},       {308, DisplayFlags::Seams, false},
    {136, DisplayFlags::Textured, true},    {137, DisplayFlags::Textured, false},
};

// The bit set or cleared on every target; textures go through the shape,
// which carries them to its levels.
void displayBitCase(SceneCommandManager& commands, const CommandCall& call)
{
    const Array<Shape*> shapes = displayTargets(*commands.sceneRecord);
    for (const BitCommand& command : kBitCommands) {
        if (command.comID != call.comID)
            continue;
        for (int32_t i = 0; i < shapes.count; ++i) {
            Shape& shape = *shapes[i];
            // Textured must not be written to display directly, or the shape's levels would miss
            // the change. For the other bits, ~ works on a promoted int, so the cast cuts the mask
            // back to 16 bits: a bit of 0x0004 gives 0xFFFB, which clears that bit and keeps the
            // rest.
            if (command.bit == DisplayFlags::Textured)
                shape.setTextureDisplay(command.on);
            else if (command.on)
                shape.display |= command.bit;
            else
                shape.display &= uint16_t(~command.bit);
        }
    }
    commands.needsRedrawFlag = true;
}

// ---- Lights, grids, images and buttons ------------------------------------------------

// The flag each toggle command flips.
struct ToggleCommand {
    int32_t comID;
    // Points at the shared option itself, so a flip is seen at once by whatever reads that option.
    bool* flag;
};
const ToggleCommand kToggleCommands[] = {
    {36, &lightOptions.lockLightsToCamera},  {195, &lightOptions.useCustomLights},
    {196, &lightOptions.showLights},         {131, &viewToggles.showGrids},
    {149, &viewToggles.showViewportImages},  {132, &viewToggles.showButtons},
};
constexpr int32_t showButtonsComID = 132;

void toggleCase(SceneCommandManager& commands, const CommandCall& call)
{
    for (const ToggleCommand& command : kToggleCommands)
        if (command.comID == call.comID)
            *command.flag = !*command.flag;
    // By now the flag has been flipped, so for the button command setButtonPage runs with
    // showButtons already at its new value.
    commands.needsRedrawFlag = true;
    // the buttons are laid out again and shown or hidden at once
    if (call.comID == showButtonsComID)
        windowOf(commands).setButtonPage(-1);
}

// The list of lights is gathered afresh on each run and handed to the display manager.
void sceneLightsDefaultCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    scene.displayManager->makeLightsDefault(scene.objectManager->shapesOfKind(ShapeKind::Light, true));
}

void previousPageCase(SceneCommandManager& commands, const CommandCall&) { windowOf(commands).stepButtonPage(-1); }

void nextPageCase(SceneCommandManager& commands, const CommandCall&) { windowOf(commands).stepButtonPage(1); }

// The page commands form an unbroken run of comIDs, because buttonPageCase gets the page by
// subtraction: 151 is page 0 and 159 is page 8.
constexpr int32_t firstButtonPageComID = 151;
constexpr int32_t lastButtonPageComID = 159;

void buttonPageCase(SceneCommandManager& commands, const CommandCall& call)
{
    windowOf(commands).setButtonPage(call.comID - firstButtonPageComID);
}

} // namespace

// The loops walk the very tables the handlers search, so a new row in one of them is both
// installed and found. Commands without a table are listed singly with their own handler.
void installViewCommands(CommandCaseTable& table)
{
    for (const CameraCommand& command : kCameraCommands)
        table.install(command.comID, cameraCase);
    for (const LayoutCommand& command : kLayoutCommands)
        table.install(command.comID, layoutCase);
    table.install(127, focusSelectionCase);
    table.install(180, frameSelectionCase);
    table.install(228, zoomInCase);
    table.install(229, zoomOutCase);
    table.install(21, walkthroughCase);
    for (const ShadeCommand& command : kShadeCommands)
        table.install(command.comID, shadeModeCase);
    table.install(23, cycleForwardCase);
    table.install(57, cycleReverseCase);
    table.install(84, unselectedToWireframeCase);
    table.install(301, unselectedToGhostCase);
    for (const BitCommand& command : kBitCommands)
        table.install(command.comID, displayBitCase);
    for (const ToggleCommand& command : kToggleCommands)
        table.install(command.comID, toggleCase);
    table.install(51, sceneLightsDefaultCase);
    table.install(133, previousPageCase);
    table.install(134, nextPageCase);
    // The upper bound is inclusive, which gives nine page commands.
    for (int32_t comID = firstButtonPageComID; comID <= lastButtonPageComID; ++comID)
        table.install(comID, buttonPageCase);
}
