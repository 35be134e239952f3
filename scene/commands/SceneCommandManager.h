#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/SceneManager.h"
#include "scene/undo/UndoStack.h"

class Edge;
class Face;
class Point3D;
class Shape;
class Tool;
class UndoCommand;
class Vertex;

// The command manager: the dispatcher through which every command runs, the
// two undo stacks (the model stack for every change of the scene, the
// selection stack for selection records only), the copy clipboard and the
// command that Repeat runs. After every command it keeps the UV proxies of
// the scene in step with their sources.
class SceneCommandManager : public SceneManager
{
public:
    Scene* sceneRecord;
    // Copied by Copy in the selection mode of each list; pointers into the
    // scene, never owned.
    Array<Face*> clipboardFaces;
    Array<Shape*> clipboardShapes;
    Array<Edge*> clipboardEdges;
    Array<Vertex*> clipboardVertices;
    // Copies that the clipboard's entries point into after a clear of the
    // scene (owned; released when the clipboard is emptied).
    Array<Shape*> clipboardHeld;
    UndoStack modelUndoStack;
    UndoStack selectionUndoStack;
    // The last command from 0 to 310 that reached the dispatcher (not 68
    // Undo, 69 Redo, 150 No Function or 181 Repeat); No Function until then,
    // so Repeat does nothing.
    int32_t lastComID = ComID::NoFunction;
    // The cases of the dispatcher; every family is installed at
    // construction.
    CommandCaseTable cases;

    explicit SceneCommandManager(Scene* scene);
    ~SceneCommandManager() override;

    // --- SceneManager
    // Unless handledSoFar, runs comID through the window in phase Press at
    // (x, y). Always handled.
    bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar) override;
    // Runs Delete (10) through the window in phase Menu. Always handled.
    bool deleteKey() override;
    // The UV proxies follow the command: syncUVProxies (false).
    void commandExecuted(int comID, int phase) override;

    // --- The dispatcher (CommandDispatcher.cpp)
    // Runs the frame (status text and lastComID, UV views for the recreate
    // commands, the active tools, the UV-space refusals, the hold and release
    // tables), then in phases Menu and Press the case of comID. The caller
    // notifies every manager and refreshes afterwards (the window's
    // executeCommand does both). True on every path.
    bool executeCommand(int comID, const char* text, int phase, int x, int y);
    // executeCommand with its after-contract: every manager of the Scene is
    // told of the command in list order, then the refresh cycle runs. For
    // the callers of the dispatcher (the window's executeCommand, the menus,
    // the floating buttons, key releases and mouse chords).
    bool runCommand(int comID, const char* text, int phase, int x, int y);

    // --- Conventions the command cases share (CommandDispatcher.cpp)
    // A grouped model edit: open, one record per shape (each built before
    // its shape changes, pushed after), close; the whole edit undoes in one
    // step.
    void openModelGroup();
    void closeModelGroup();
    // Pushes the record on the model stack; when the stack held no unsaved
    // change before, the window title gains its mark.
    void pushModelRecord(UndoCommand* record);
    // Makes tool the only active tool once it activates: startRecord (a
    // URinitTool, may be null) is pushed, the first persistent active tool
    // becomes the default tool and every active tool is deactivated. When the
    // tool refuses, startRecord is destroyed and only a redraw is asked.
    // Returns whether the tool started.
    bool switchToTool(Tool* tool, UndoCommand* startRecord);
    // The same, activating the tool last and ignoring its answer; no record.
    void switchToToolActivatingLast(Tool* tool);
    // The same without activating the tool at all.
    void switchToToolWithoutActivating(Tool* tool);
    // Shows the option group of optionComID in the Tool Properties dialog,
    // only while that dialog is open.
    void showOptionsInToolDialog(int optionComID);

    // --- Joining shapes (CommandsCombine.cpp)
    // Moves every listed shape after the first into the first and returns
    // the first; the others leave the scene. Records the removal and the
    // merge on the model stack (into the open group; the caller opens it),
    // then rebuilds the selection.
    Shape* combineShapes(const Array<Shape*>& shapes);
    // With at least two selected shapes (UV proxies left out), combines them
    // into the first in one undo step; otherwise a status popup
    // (CommandsMerge.cpp).
    void combineSelectedShapes();
    // The Boolean (0 subtract, 1 combine, 2 intersect) of exactly two
    // selected shapes as a new selected shape, the sources deselected or,
    // with "Delete Originals", out of the scene; one undo step, empty when
    // the meshes refuse (CommandsMerge.cpp).
    void booleanOperation(int operation);

    // --- Maps baked from detail (CommandsMaps.cpp)
    // "Generate Displacement Map" (comID 270) whole: the shape set and its
    // refusals, the save dialog, the grey map of the option group 271 and
    // its save (a failed save is shown). No undo record.
    void generateDisplacementMap();

    // --- Subdivision levels (CommandsSubdivision.cpp). Each acts on the
    // shapes holding the selection, or without one on every visible,
    // unlocked shape of the current space, records nothing for undo, and
    // asks for a redraw and update and a refresh of the scene windows.
    // One level up (up to the maximum level option).
    void subdivideShapes();
    // One level down; the levels above stay as a cache.
    void unsubdivideShapes();
    // A shape above level 0 remembers its level in toggleLevel and shows
    // level 0; a shape at level 0 goes to its toggleLevel.
    void toggleSubdivisionLevel();

    // --- Edge creasing (CommandsEdit.cpp). The listed edges (with their
    // mirror partners on symmetric shapes) and the outline of the listed
    // faces get the crease flag (mode > 0), lose it (mode < 0) or have it
    // inverted once per listing (mode 0); the levels are rebuilt keeping
    // their displacement. No undo record.
    void setEdgeCrease(int mode);

    // --- Split loop (CommandsExtrude.cpp). One edge: the ring through it is
    // cut once through the middle; several edges forming a ring (each shares
    // a face with another): cut once; other edges start the bevel
    // manipulator instead. Without edges, the loop across the listed faces is
    // cut once, switching to edge mode when selectNewEdges. One undo step;
    // the new edges become the selection (on the face path only with
    // selectNewEdges).
    void splitLoop(bool selectNewEdges);

    // --- UV nudges, turns, pins and seams (CommandsUV.cpp). The edits of
    // UV vertices act on the selected ones of every proxy, write them back to
    // the source and make one undo step; without a selected UV vertex a
    // status popup.
    // Moves them by "Nudge U Amount" (axis 0) or "Nudge V Amount" (axis 1).
    void nudgeUVs(int axis, bool positive);
    // Turns them about the axis through the tool pivot: by degrees
    // clockwise seen from the axis tip, counter-clockwise when positive.
    void rotateUVs(const Point3D& axis, bool positive, float degrees);
    // Flips (toggle), sets or clears the pin of the selected or hovered UV
    // vertices; no undo record.
    void pinUVVertices(bool toggle, bool pin);
    // Flips (toggle), sets or clears the seam flag of the selected or
    // hovered edges (in UV space the model edges under them), mirrored on
    // symmetric shapes; the shapes' proxies are rebuilt along the seams.
    // One undo step.
    void markUVSeams(bool toggle, bool mark);

    // --- Clipboard, delete and nudge (SceneClipboard.cpp)
    // Empties the clipboard, then fills the list of the selection mode from
    // the selection (multi mode copies nothing).
    void copy();
    // A new shape from the copied faces, edges or vertices, or copies of the
    // copied shapes, as the only selection; one undo step. Entries that left
    // the scene are dropped first; with none left, a status popup.
    void paste();
    // Object mode: the selected shapes (and the instances of them) leave the
    // scene; component modes: the selected or hovered faces, else edges
    // (their ends dissolved), else vertices. One undo step; nothing is
    // recorded when nothing goes. Refused in UV space.
    void deleteSelection();
    // Moves the selection (the manipulator alone in manipulator edit mode)
    // by (dx, dy) window pixels, y up, in the active viewport; one undo step.
    void nudgeSelection(int dx, int dy);
    // Pushes a record of the current selection (the shapes holding it, the
    // components of the mode and the mode) on the selection stack
    // (CommandsSelection.cpp).
    void recordSelection();

    // Empties the copy clipboard and releases its held copies.
    void clearClipboard();
    // Keeps the clipboard through a clear of the scene, called before the
    // scene's shapes are released: each copied shape is replaced by a copy,
    // and the copied faces, edges or vertices by their places in a copy of
    // the shape that holds them; the copies are held, outside the scene. An
    // instance (its master leaves the scene) and a UV proxy are dropped.
    void holdClipboard();
    // Keeps only the clipboard entries that are in use and in the scene's
    // model shapes or the held copies, so that no entry reaches an element
    // that was released or handed out again.
    void dropStaleClipboardEntries();
    // Keeps exactly one UV proxy per shape of the scene, rebuilt when its
    // source's revision moved, and mirrors the selection of the sources onto
    // the proxies after any change. Unless forced, does nothing while no
    // viewport shows a UV camera. Without installed proxy operations no proxy
    // is made.
    void syncUVProxies(bool force);

private:
    // The frame's setup of the UV views for the recreate-UV commands.
    void showUVViews();
    // The tables of phases Repeat, Release and HoldRelease.
    void runRepeatTable(int comID);
    void runReleaseTable(int comID);
    void runHoldReleaseTable(const CommandCall& call);
};
