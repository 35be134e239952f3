#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Bitmap;
class PrefGroup;

// The window interfaces through which the scene layer reaches the toolkit.
// The interface layer implements each with a thin adapter around one widget;
// the core holds plain pointers to the adapters and never deletes them.

// An editor window. open and close have no body; the others answer as a
// window that is never shown.
class ZarnWindow
{
public:
    virtual ~ZarnWindow();

    // Shows the window, building it on its first opening.
    virtual void open() = 0;
    // Hides the window; isOpen is false afterwards.
    virtual void close() = 0;
    // Brings the contents up to date with the scene.
    virtual void refresh() {}
    virtual bool isOpen() { return false; }
    // Whether the window sits in a dock area (not floating).
    virtual bool isDocked() { return false; }
    virtual void setDocked(bool) {}
    // A copy of the title.
    virtual String title() { return String(); }
    // Appends one flag per collapsible section (shown true, folded false).
    virtual void getVisiblePortion(Array<bool>&) {}
    // Restores the flags given by getVisiblePortion.
    virtual void setVisiblePortion(const Array<bool>&) {}
};

// The main window. open does nothing for it and close runs the closing
// sequence; the rest are its own operations.
class ZarnApplicationWindow : public ZarnWindow
{
public:
    // Runs the command through the dispatcher, tells every manager, runs the
    // refresh cycle and schedules a repaint; returns the dispatcher's result.
    virtual bool executeCommand(int comID, const char* text, int phase, int x, int y) = 0;
    // Modal open dialog over the types, which hold (extension, description)
    // pairs; "" when cancelled.
    virtual String getOpenFileName(const String& title, const String& folder, const Array<String>& types) = 0;
    // Modal save dialog; the path ends in the chosen type's extension; ""
    // when cancelled.
    virtual String getSaveFileName(const String& title, const String& defaultPath, const Array<String>& types) = 0;
    // The dock and toolbar layout as bytes, allocated with array new; the
    // caller frees them.
    virtual void saveWindowState(unsigned char*& bytes, int& count) = 0;
    virtual void restoreWindowState(const unsigned char* bytes, int count) = 0;
    // Schedules a repaint of the 3D view and returns at once.
    virtual void updateView() = 0;
    // Makes the 3D view's OpenGL context current: drawing outside its paint
    // would otherwise go to whatever context was current last.
    virtual void makeViewCurrent() {}
    // Modal message titled with the program's name. okOnly: one "OK"
    // button, returns 1. Otherwise "Yes" 1, "No" 0, "Cancel" 2; closing the
    // dialog counts as Cancel.
    virtual int messageBox(const String& text, bool okOnly) = 0;
    virtual void getWindowSize(int& width, int& height) = 0;
    virtual void getDesktopSize(int& width, int& height) = 0;
    virtual void getWindowPosition(int& x, int& y) = 0;
    // Resizes, moves, then maximises when asked.
    virtual void setWindowGeometry(int x, int y, int width, int height, bool maximized) = 0;
    // Paired: the wait cursor over the whole application.
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
    // Swaps the 3D view's buffers when its window is exposed.
    virtual void swapBuffers() = 0;
    // 0 arrow, 1 add line, 2 add polygon, 3 cut, 4 topology, 5 arrow; other
    // values change nothing.
    virtual void setViewCursor(int kind) = 0;
    // The context menu of the current selection mode and space at the pointer.
    virtual void showContextMenu() = 0;
    virtual bool isMaximized() = 0;
    virtual bool isMinimized() = 0;
    // The status bar text until replaced; "" empties it.
    virtual void showStatusMessage(const String& text) = 0;
    // The status popup for five seconds: refusals and short reports.
    virtual void showStatusPopup(const String& text) = 0;
    // The program's name, then " - " and the text when it is not empty.
    virtual void setTitle(const String& fileText) = 0;
    virtual void showContextHelp(int comID) = 0;
    virtual void openUserDataFolder() = 0;
    virtual void openPrimitivesFolder() = 0;
    virtual void testStatusPopup() = 0;
    // Rebuilds the floating button pages from the Button Settings group;
    // button images are looked up in folder first.
    virtual void loadButtonPages(PrefGroup* group, const String& folder) = 0;
    // Replaces the group's items by the current button pages.
    virtual void saveButtonPages(PrefGroup* group) = 0;
    // Applies the Display Settings group (multisampling of the 3D view).
    virtual void applyDisplaySettings(PrefGroup* group) = 0;
    // Palette, style sheet and shared colours from eight RGB colours (0 to
    // 1): window, window light, window dark, window text, window highlight,
    // window title bar, window title text, viewport selected.
    virtual void applyColorSettings(const float colours[8][3]) = 0;
    // Opens a web address or a local file with the desktop.
    virtual void openURL(const String& address) = 0;
    // The 3D view's current frame, all viewports, as an RGBA image with row 0
    // at the top; false when the view has no frame to give.
    virtual bool grabView(Bitmap&) { return false; }
    // Starts program with scenePath, then the words of options (split with
    // shell-like quoting, nothing expanded), as its arguments: no shell, no
    // waiting. A failure to start and a non-zero exit go to the status bar.
    virtual void startRenderer(const String&, const String&, const String&) {}
    // The file behind an entry of the custom primitives menu (from 200000).
    virtual String filesMenuEntryName(int comID) = 0;
    // The per-user data folder, ending in "/".
    virtual String userDataFolder() = 0;
    virtual String resourcesFolder() = 0;
    // Next page for a direction of zero or more, else the previous one.
    virtual void stepButtonPage(int direction) = 0;
    virtual void setButtonPage(int index) = 0;
};

// An option dialog. Every field is bound to the variable it is given.
class ZarnDialog : public ZarnWindow
{
public:
    virtual void addIntField(int* value, const String& label) = 0;
    virtual void addFloatField(float* value, const String& label) = 0;
    // A button that runs comID.
    virtual void addCommandButton(int comID, const String& label) = 0;
    virtual void addBoolField(bool* value, const String& label) = 0;
    // A choice list bound to the index of the choice.
    virtual void addChoiceField(int* value, const Array<String>& choices, const String& label) = 0;
    // Removes every row and builds one row per shown item of the group.
    virtual void buildFromGroup(PrefGroup* group) = 0;
    // Removes every row and returns to the generic state.
    virtual void clear() = 0;
    // Binds Load, Save and the presets to the group.
    virtual void setPrefGroup(PrefGroup* group) = 0;
};
