#pragma once

#include <cstdint>

#include "core/Array.h"

class SceneCommandManager;

// One run of a command as the dispatcher hands it to a case.
struct CommandCall {
    int32_t comID;
    const char* text; // never null
    int32_t phase;
    int32_t x; // pointer position for mouse bindings and releases, else 0
    int32_t y;
};

// The case of one comID, run by the dispatcher in phases Menu and Press.
using CommandCase = void (*)(SceneCommandManager& commands, const CommandCall& call);

// The dispatcher's cases by comID: the main table 0 to 312, the mouse
// bindings 9001 to 9014, the dialogs and notifications 100008 to 100118, and
// one case for the whole custom-primitives menu 200000 to 299999. Each
// command family installs its own cases; a comID without a case does nothing.
class CommandCaseTable
{
public:
    static constexpr int32_t mainCount = 313;
    static constexpr int32_t firstMouseComID = 9001;
    static constexpr int32_t lastMouseComID = 9014;
    static constexpr int32_t firstDialogComID = 100008;
    static constexpr int32_t lastDialogComID = 100118;
    static constexpr int32_t firstCustomPrimitiveComID = 200000;
    static constexpr int32_t lastCustomPrimitiveComID = 299999;

    // Sets the case of comID (any id of the custom-primitives range sets the
    // one case of that range); ids outside the ranges are ignored.
    void install(int32_t comID, CommandCase run);
    // The case of comID; null when it has none.
    CommandCase find(int32_t comID) const;

private:
    CommandCase main_[mainCount] = {};
    CommandCase mouse_[lastMouseComID - firstMouseComID + 1] = {};
    CommandCase dialog_[lastDialogComID - firstDialogComID + 1] = {};
    CommandCase customPrimitive_ = nullptr;

    // Where the case of comID lives in table; null outside the ranges.
    template <class Table>
    static auto slot(Table& table, int32_t comID) -> decltype(&table.main_[0]);
};

// The families of cases; installCommandCases installs every one of them.
// Undo, Redo, Undo Selection, Redo Selection and Repeat (CommandsUndo.cpp).
void installUndoCommands(CommandCaseTable& table);
// Context Menu and the camera-navigation bindings 9011 to 9014
// (CommandsMouseBindings.cpp).
void installMouseBindingCommands(CommandCaseTable& table);
// Option dialogs, editor windows and the two shared dialogs
// (CommandsOptions.cpp).
void installOptionCommands(CommandCaseTable& table);
// Manipulators, tools, value manipulators, constraints, snapping and the
// manipulator frame (CommandsTools.cpp).
void installToolCommands(CommandCaseTable& table);
// Subdivide, Unsubdivide, Toggle Current Subdivision and Clear Higher
// Subdivision (CommandsSubdivision.cpp).
void installSubdivisionCommands(CommandCaseTable& table);
// Cameras, layouts, zoom, framing, shading, display bits, lights, grids and
// button pages (CommandsView.cpp).
void installViewCommands(CommandCaseTable& table);
// Tweak and the mouse-bound select commands 9003 to 9010
// (CommandsSelectMouse.cpp).
void installSelectMouseCommands(CommandCaseTable& table);
// The primitives and the objects made from the selection, Recreate UVs, the
// option-change notifications, the recent files, About and the custom
// primitives (CommandsCreate.cpp).
void installCreateCommands(CommandCaseTable& table);
// New, open, save, merge, export, revert and reveal (CommandsFile.cpp).
void installFileCommands(CommandCaseTable& table);
// The soft-selection toggle, steps, radius from the selection and option
// notification (CommandsSoftSelection.cpp).
void installSoftSelectionCommands(CommandCaseTable& table);
// Triangulate, Refine Control Mesh, Spin Edge, Smooth, Fill Hole, Flatten,
// the crease commands, Unify Normals and Reverse Normals (CommandsEdit.cpp).
void installEditCommands(CommandCaseTable& table);
// Extrude, Shell, Split Loop and Cut (CommandsExtrude.cpp).
void installExtrudeCommands(CommandCaseTable& table);
// Copy, Paste, Duplicate, Delete and the four one-pixel nudges
// (CommandsClipboard.cpp).
void installClipboardCommands(CommandCaseTable& table);
// The selection modes and styles, Select All, Deselect, Deselect Inactive,
// Invert, Hide, Show All, Hide Unselected, Convert, Expand, Grow and Shrink
// (CommandsSelection.cpp).
void installSelectionCommands(CommandCaseTable& table);
// Select Path, Select Loop, Select Ring, Select Special Geometry and the
// select-by commands (CommandsSelectPath.cpp).
void installSelectPathCommands(CommandCaseTable& table);
// Group Selection, Select Affected Groups and Select Next Group
// (CommandsSelectionGroups.cpp).
void installSelectionGroupCommands(CommandCaseTable& table);
// Calculate Symmetry, Symmetry Mode Toggle, Restore Symmetry, Mirror
// Geometry and Instance Mirror Toggle (CommandsSymmetry.cpp).
void installSymmetryCommands(CommandCaseTable& table);
// Array, Instance, De-Instantiate Instance, the object axis commands and
// Orient Selection To World (CommandsObject.cpp).
void installObjectCommands(CommandCaseTable& table);
// Combine Objects, Merge, Break, the three Booleans and Bridge
// (CommandsMerge.cpp).
void installMergeCommands(CommandCaseTable& table);
// Save and Load All Settings, the viewport images, Save Screenshot, Export
// UVs To Image, Render External, the help commands, Test Function and the
// cases that do nothing (CommandsResources.cpp).
void installResourceCommands(CommandCaseTable& table);
// The web host Online Manual opens; empty when the build names none.
extern const char* onlineManualHost;
// Generate Normal Map and Generate Displacement Map (CommandsMaps.cpp).
void installMapCommands(CommandCaseTable& table);
// The UV nudges, turns, pins and seams, Unwrap UVs Using LSCM, Live UV
// Unwrapping Toggle and the UV layout commands (CommandsUV.cpp).
void installUVCommands(CommandCaseTable& table);
void installCommandCases(CommandCaseTable& table);

class Shape;
// A new shape like source, outside the scene: a plain shape with its levels
// and displacement, a light, or an instance of the same master placed alike;
// null for a UV proxy (SceneClipboard.cpp).
Shape* copyOfShape(Shape* source);
// The shapes with a mesh of their own (instances, lights and UV proxies have
// none to change).
Array<Shape*> plainShapes(const Array<Shape*>& shapes);
