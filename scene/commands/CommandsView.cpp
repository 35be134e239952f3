/*
 * Carries out the commands that change how the scene is shown: cameras, layouts, zoom, shading,
 * display bits, lights, grids and button pages. Where several commands differ only in a value,
 * they share one handler, which looks up call.comID in a table; the install function walks the
 * same tables, so a new row is both registered and handled. The single handlers, apart from the
 * walkthrough switch, pass their work to the display manager, the selection manager or the window.
 * Shading and display bits act on the selection or, if it is empty, on a wider set of shapes.
 */
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"

namespace {

SceneDisplayManager& displayOf(SceneCommandManager& commands) { return *commands.sceneRecord->displayManager; }

// The handlers that use this may run only while appWindow is set, since the pointer is
// dereferenced as it stands.
ZarnApplicationWindow& windowOf(SceneCommandManager& commands)
{
    return *commands.sceneRecord->applicationManager->appWindow;
}

// ---- Cameras and layouts ----------------------------------------------------------

struct CameraCommand {
    int32_t comID;
    const char* camera;
};
// The strings are lookup keys for cameraNamed, not captions: changing one here means changing the
// name the camera is found by.
constexpr CameraCommand kCameraCommands[] = {
    {ComID::LeftOrthographicView, "Left"},
    {ComID::RightOrthographicView, "Right"},
    {ComID::FrontOrthographicView, "Front"},
    {ComID::BackOrthographicView, "Back"},
    {ComID::TopOrthographicView, "Top"},
    {ComID::BottomOrthographicView, "Bottom"},
    {ComID::FreePerspectiveView, "Perspective"},
    {ComID::FreeOrthographicView, "Free Ortho"},
    {ComID::UV2DView, "UV 2D"},
    {ComID::UV3DView, "UV 3D"},
};

// The active viewport shows the command's camera; the space follows it.
void cameraCase(SceneCommandManager& commands, const CommandCall& call)
{
    SceneDisplayManager& display = displayOf(commands);
    // The search does not stop at a match, so an ID must stand in one row only; a second row would
    // put its camera in place of the first. The redraw request below goes to the display manager's
    // own flag, not to the one in commands.
    for (const CameraCommand& command : kCameraCommands)
        if (command.comID == call.comID)
            display.showCameraInActiveViewport(display.cameraNamed(command.camera));
    display.needsRedrawFlag = true;
}

struct LayoutCommand {
    int32_t comID;
    int index;
};
// The index counts, not the position of the row: HorizontalSplitLayout stands third but selects
// layout 3, and VerticalSplitLayout after it selects layout 2. Rows can therefore be reordered
// freely, while the numbers must agree with what setViewportLayout expects.
constexpr LayoutCommand kLayoutCommands[] = {
    {ComID::FourViewLayout, 1},      {ComID::SingleViewLayout, 0},     {ComID::HorizontalSplitLayout, 3},
    {ComID::VerticalSplitLayout, 2}, {ComID::ThreeViewLayoutRight, 4}, {ComID::ThreeViewLayoutLeft, 5},
};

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

// The sign gives the direction: -9 moves in, +9 moves out.
void zoomInCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).zoom(-zoomStep); }

void zoomOutCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).zoom(zoomStep); }

void walkthroughCase(SceneCommandManager& commands, const CommandCall&)
{
    // The switch is a global and not a member of commands, so it is not tied to the scene whose
    // command flipped it.
    walkthroughMode = !walkthroughMode;
    commands.needsRedrawFlag = true;
}

// ---- Shading and display bits -------------------------------------------------------

// The selected shapes, or without any every visible, unlocked shape of the
// current space.
Array<Shape*> displayTargets(const Scene& scene)
{
    // A selection is taken as it is; the visible and unlocked conditions belong to the fallback
    // alone.
    const Array<Shape*>& selected = scene.selectionManager->shapeList;
    if (selected.count > 0)
        return selected;
    return scene.objectManager->shapesInSpace(false, false);
}

struct ShadeCommand {
    int32_t comID;
    int mode;
};
constexpr ShadeCommand kShadeCommands[] = {{ComID::WireframeMode, ShadeMode::Wireframe},
                                           {ComID::FlatShadeMode, ShadeMode::Flat},
                                           {ComID::SmoothShadeMode, ShadeMode::Smooth},
                                           {ComID::FastShadeMode, ShadeMode::Fast},
                                           {ComID::GhostedShadeMode, ShadeMode::Ghosted}};

// Every target takes the mode, then all are recomputed so that the smooth
// modes have their vertex normals.
void shadeModeCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
    // The targets are gathered once, before any mode changes, so both loops below run over the
    // same shapes.
    const Array<Shape*> shapes = displayTargets(*commands.sceneRecord);
    for (const ShadeCommand& command : kShadeCommands) {
        if (command.comID != call.comID)
            continue;
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->setShadeMode(command.mode);
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->recompute(true, false, -1);
    }
}

void cycleForwardCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).cycleShading(1); }

void cycleReverseCase(SceneCommandManager& commands, const CommandCall&) { displayOf(commands).cycleShading(-1); }

// This command and the next one act on the shapes outside the selection, so they go through the
// selection manager and do not use displayTargets.
void unselectedToWireframeCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->selectionManager->shadeUnselectedShapes(ShadeMode::Wireframe);
}

void unselectedToGhostCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->selectionManager->ghostUnselectedShapes();
}

// Showing and hiding are separate commands for the same bit. Each one sets a definite state rather
// than flipping it, so repeating a command changes nothing, and shapes that differed before end up
// alike.
struct BitCommand {
    int32_t comID;
    uint16_t bit;
    bool on;
};
constexpr BitCommand kBitCommands[] = {
    {ComID::ShowWireframe, DisplayFlags::Wireframe, true}, {ComID::HideWireframe, DisplayFlags::Wireframe, false},
    {ComID::ShowNormals, DisplayFlags::FaceNormals, true}, {ComID::HideNormals, DisplayFlags::FaceNormals, false},
    {ComID::ShowUVSeams, DisplayFlags::Seams, true},       {ComID::HideUVSeams, DisplayFlags::Seams, false},
    {ComID::ShowTextures, DisplayFlags::Textured, true},   {ComID::HideTextures, DisplayFlags::Textured, false},
};

// The bit set or cleared on every target; textures go through the shape,
// which carries them to its levels.
void displayBitCase(SceneCommandManager& commands, const CommandCall& call)
{
    const Array<Shape*> shapes = displayTargets(*commands.sceneRecord);
    for (const BitCommand& command : kBitCommands) {
        if (command.comID != call.comID)
            continue;
        // The other bits are written straight into the shape's display word. Clearing needs the
        // cast because ~ works on a promoted int: for a bit of value 4 the inverted int is cut
        // back to 0xFFFB, which keeps the other fifteen bits.
        for (int32_t i = 0; i < shapes.count; ++i) {
            Shape& shape = *shapes[i];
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
    bool* flag;
};
const ToggleCommand kToggleCommands[] = {
    {ComID::LockSceneLightingToCamera, &lightOptions.lockLightsToCamera},
    {ComID::UseSceneLightsToggle, &lightOptions.useCustomLights},
    {ComID::ShowLightsToggle, &lightOptions.showLights},
    {ComID::ShowWorkGridsToggle, &viewToggles.showGrids},
    {ComID::ShowViewportImagesToggle, &viewToggles.showViewportImages},
    {ComID::ShowButtonsToggle, &viewToggles.showButtons},
};

void toggleCase(SceneCommandManager& commands, const CommandCall& call)
{
    for (const ToggleCommand& command : kToggleCommands)
        if (command.comID == call.comID)
            *command.flag = !*command.flag;
    commands.needsRedrawFlag = true;
    // the buttons are laid out again and shown or hidden at once
    if (call.comID == ComID::ShowButtonsToggle)
        windowOf(commands).setButtonPage(-1);
}

void sceneLightsDefaultCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    scene.displayManager->makeLightsDefault(scene.objectManager->shapesOfKind(ShapeKind::Light, true));
}

void previousPageCase(SceneCommandManager& commands, const CommandCall&) { windowOf(commands).stepButtonPage(-1); }

void nextPageCase(SceneCommandManager& commands, const CommandCall&) { windowOf(commands).stepButtonPage(1); }

void buttonPageCase(SceneCommandManager& commands, const CommandCall& call)
{
    // Turns the ID into a page index from 0, which needs the page IDs to be consecutive:
    // ButtonPage1 gives 0 and ButtonPage3 gives 2. The -1 passed by toggleCase therefore never
    // collides with a page chosen here.
    windowOf(commands).setButtonPage(call.comID - ComID::ButtonPage1);
}

} // namespace

// Commands with a table are installed row by row under their shared handler; a command with a
// handler of its own needs its own line here, or it is never registered.
void installViewCommands(CommandCaseTable& table)
{
    for (const CameraCommand& command : kCameraCommands)
        table.install(command.comID, cameraCase);
    for (const LayoutCommand& command : kLayoutCommands)
        table.install(command.comID, layoutCase);
    table.install(ComID::FocusSelection, focusSelectionCase);
    table.install(ComID::FrameSelection, frameSelectionCase);
    table.install(ComID::ZoomViewIn, zoomInCase);
    table.install(ComID::ZoomViewOut, zoomOutCase);
    table.install(ComID::WalkthroughModeToggle, walkthroughCase);
    for (const ShadeCommand& command : kShadeCommands)
        table.install(command.comID, shadeModeCase);
    table.install(ComID::CycleShadingForward, cycleForwardCase);
    table.install(ComID::CycleShadingReverse, cycleReverseCase);
    table.install(ComID::UnselectedToWireframe, unselectedToWireframeCase);
    table.install(ComID::UnselectedToGhostShading, unselectedToGhostCase);
    for (const BitCommand& command : kBitCommands)
        table.install(command.comID, displayBitCase);
    for (const ToggleCommand& command : kToggleCommands)
        table.install(command.comID, toggleCase);
    table.install(ComID::MakeSceneLightsDefault, sceneLightsDefaultCase);
    table.install(ComID::PreviousButtonPage, previousPageCase);
    table.install(ComID::NextButtonPage, nextPageCase);
    // Installs every ID from the first page to the last, both included, so no unrelated command
    // may be numbered between them.
    for (int32_t comID = ComID::ButtonPage1; comID <= ComID::ButtonPage9; ++comID)
        table.install(comID, buttonPageCase);
}
