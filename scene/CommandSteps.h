#pragma once

class SceneCommandManager;
class SceneSelectionManager;

// Small steps the command cases share.

SceneSelectionManager& selectionOf(SceneCommandManager& commands);
// The text in the main window's status popup.
void showMessage(SceneCommandManager& commands, const char* text);
// Marks the views for a redraw and the windows for an update.
void redrawAndUpdate(SceneCommandManager& commands);
