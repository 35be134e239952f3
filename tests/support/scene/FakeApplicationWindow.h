/*
 * Takes the place of the desktop window in front of the scene layer. Data goes two ways through
 * public fields: values a test sets beforehand, such as dialog answers and window sizes, are
 * handed back when the scene asks, while calls from the scene land in lists, counters and flags
 * that the test reads afterwards. The recorded texts stay in call order and nothing here clears
 * them, so a test wanting a fresh start does that itself.
 */
#pragma once

// A main window for tests of the scene layer: message boxes answer from a
// script, and every status text, popup, title and command run is recorded.

#include <string>
#include <vector>

#include "scene/ZarnWindow.h"

class FakeApplicationWindow : public ZarnApplicationWindow
{
public:
    struct Command {
        int comID;
        std::string text;
        int phase;
        int x;
        int y;
    };

    // Answers of the next message boxes, taken from the front; once used up,
    // an OK-only box answers 1 and a question defaultAnswer.
    std::vector<int> messageAnswers;
    int defaultAnswer = 2;
    std::vector<std::string> messages; // the texts of the message boxes asked
    std::vector<std::string> statusTexts;
    std::vector<std::string> popups;
    std::vector<std::string> titles;
    std::vector<Command> commands;
    // What the file dialogs answer ("" cancels); the titles they showed.
    std::string openFileAnswer;
    std::string saveFileAnswer;
    std::vector<std::string> fileDialogTitles;
    std::string userData = "/tmp/zarn-test/";
    std::string resources = "/tmp/zarn-test-resources/";
    int viewUpdates = 0;
    int waitCursorDepth = 0;
    int viewCursor = 0;
    int windowX = 0, windowY = 0, windowWidth = 800, windowHeight = 600;
    int desktopWidth = 1920, desktopHeight = 1080;
    bool maximized = false;
    bool minimized = false;
    std::vector<unsigned char> windowState;
    bool closed = false;
    std::vector<std::string> openedURLs;
    int testPopups = 0;
    std::vector<std::vector<std::string>> rendererRuns; // program, scene path, options

    void open() override {}
    void close() override { closed = true; }

    bool executeCommand(int comID, const char* text, int phase, int x, int y) override
    {
        // A null text is stored as an empty string, since building a std::string from a null
        // pointer is undefined. Any command number is accepted and reported as run.
        commands.push_back(Command{comID, text ? text : "", phase, x, y});
        return true;
    }
    String getOpenFileName(const String& title, const String&, const Array<String>&) override
    {
        // The title is kept even when the answer is a cancel. Open and save dialogs share this one
        // list, in call order.
        fileDialogTitles.push_back(title.text());
        return String(openFileAnswer.c_str());
    }
    String getSaveFileName(const String& title, const String&, const Array<String>&) override
    {
        fileDialogTitles.push_back(title.text());
        return String(saveFileAnswer.c_str());
    }
    void saveWindowState(unsigned char*& bytes, int& count) override
    {
        count = int(windowState.size());
        // No pointer to the array is kept here, so the caller has to free it with delete[]. The
        // one byte past count is spare and left unset; with an empty windowState, count is 0.
        bytes = new unsigned char[windowState.size() + 1];
        for (size_t i = 0; i < windowState.size(); ++i)
            bytes[i] = windowState[i];
    }
    void restoreWindowState(const unsigned char* bytes, int count) override
    {
        // Copies the bytes over the earlier state, so a later saveWindowState gives the same bytes
        // back.
        windowState.assign(bytes, bytes + count);
    }
    void updateView() override { ++viewUpdates; }
    int messageBox(const String& text, bool okOnly) override
    {
        messages.push_back(text.text());
        if (messageAnswers.empty())
            return okOnly ? 1 : defaultAnswer;
        // An OK-only box also uses up the front answer, although it returns 1 whatever that was.
        // With messageAnswers {3, 4}, an OK-only box drops the 3 and returns 1, and the question
        // after it gets 4.
        const int answer = messageAnswers.front();
        messageAnswers.erase(messageAnswers.begin());
        return okOnly ? 1 : answer;
    }
    void getWindowSize(int& width, int& height) override
    {
        width = windowWidth;
        height = windowHeight;
    }
    void getDesktopSize(int& width, int& height) override
    {
        width = desktopWidth;
        height = desktopHeight;
    }
    void getWindowPosition(int& x, int& y) override
    {
        x = windowX;
        y = windowY;
    }
    void setWindowGeometry(int x, int y, int width, int height, bool maximize) override
    {
        // Maximizing does not touch the stored size: after 640 x 480 with maximize true,
        // getWindowSize still gives 640 x 480.
        windowX = x;
        windowY = y;
        windowWidth = width;
        windowHeight = height;
        maximized = maximize;
    }
    void beginWaitCursor() override { ++waitCursorDepth; }
    // Nothing stops the depth at zero, so one end too many shows as -1.
    void endWaitCursor() override { --waitCursorDepth; }
    void swapBuffers() override {}
    void setViewCursor(int kind) override
    {
        // A kind outside 0 to 5 leaves the former cursor in place: 3 followed by 9 stays 3.
        if (kind >= 0 && kind <= 5)
            viewCursor = kind;
    }
    void showContextMenu() override {}
    bool isMaximized() override { return maximized; }
    bool isMinimized() override { return minimized; }
    void showStatusMessage(const String& text) override { statusTexts.push_back(text.text()); }
    void showStatusPopup(const String& text) override { popups.push_back(text.text()); }
    void setTitle(const String& fileText) override
    {
        const std::string text = fileText.text();
        // An empty file text gives plain "Zarn", and "a.zrb" gives "Zarn - a.zrb".
        titles.push_back(text.empty() ? "Zarn" : "Zarn - " + text);
    }
    void showContextHelp(int) override {}
    void openUserDataFolder() override {}
    void openPrimitivesFolder() override {}
    void testStatusPopup() override { ++testPopups; }
    void loadButtonPages(PrefGroup*, const String&) override {}
    void saveButtonPages(PrefGroup*) override {}
    void applyDisplaySettings(PrefGroup*) override {}
    void applyColorSettings(const float[8][3]) override {}
    void openURL(const String& address) override { openedURLs.push_back(address.text()); }
    void startRenderer(const String& program, const String& scenePath, const String& options) override
    {
        rendererRuns.push_back({program.text(), scenePath.text(), options.text()});
    }
    String filesMenuEntryName(int) override { return String(); }
    String userDataFolder() override { return String(userData.c_str()); }
    String resourcesFolder() override { return String(resources.c_str()); }
    void stepButtonPage(int) override {}
    void setButtonPage(int) override {}
};
