#pragma once

// An editor window for tests of the scene layer: it keeps its title, open
// and docked state and section flags, and counts what it is asked to do.

#include <string>
#include <utility>
#include <vector>

#include "scene/ZarnWindow.h"

class FakeEditorWindow : public ZarnWindow
{
public:
    std::string name;
    bool shown = false;
    bool docked = false;
    std::vector<bool> sections;                   // what getVisiblePortion reports
    std::vector<std::vector<bool>> sectionsGiven; // every setVisiblePortion
    std::vector<bool> dockedGiven;                // every setDocked
    int opens = 0;
    int refreshes = 0;

    explicit FakeEditorWindow(std::string title = "", bool open = false) : name(std::move(title)), shown(open) {}

    void open() override
    {
        shown = true;
        ++opens;
    }
    void close() override { shown = false; }
    void refresh() override { ++refreshes; }
    bool isOpen() override { return shown; }
    bool isDocked() override { return docked; }
    void setDocked(bool d) override
    {
        docked = d;
        dockedGiven.push_back(d);
    }
    String title() override { return String(name.c_str()); }
    void getVisiblePortion(Array<bool>& states) override
    {
        for (bool s : sections)
            states.append(s);
    }
    void setVisiblePortion(const Array<bool>& states) override
    {
        sections.assign(states.data, states.data + states.count);
        sectionsGiven.push_back(sections);
    }
};
