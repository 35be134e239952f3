#include "scene/CommandNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(CommandNames, NamesAndLabels)
{
    struct Case
    {
        int32_t comID;
        const char* name;
        const char* label;
    } cases[] = {
        {0, "Copy", "Copy"},
        {38, "No Snapping", "No Snapping"},
        {77, "Orient Manipulator To World", "To World"},
        {198, "Auto Orient Manip To World", "To World"},
        {199, "Auto Orient Manip To Object", "To Object"},
        {203, "Orient Manipulator To Object", "To Object"},
        {79, "Orient Manipulator To Normal", "To Normal Vector"},
        {200, "Auto Orient Manip To Normal", "To Normal Vector"},
        {96, "Open Scene", "Open Scene..."},
        {160, "Soft Selection Toggle", "Soft Selection"},
        {265, "No Manipulator Tool", "None"},
        {309, "Toggle Edge Crease", "Toggle Edge Crease"},
        {311, "Test Function", "Test Function"},
        {312, "Test Tool", "Test Tool"},
        {9001, "Tweak", "Tweak"},
        {9011, "Pan View", "Pan View"},
        {9013, "Rotate View", "Rotate View"},
        {100000, "Obj Options", "Obj Options"},
        {100008, "About Dialog", "About..."},
        {100023, "Selection Style", "Selection Style"},
        {100131, "Display", "Display"},
        {100147, "Fbx/Dae Options", "Fbx/Dae Options"},
        {100149, "Other Options", "Other Options"},
        // ids without a name
        {310, "", ""},
        {313, "", ""},
        {9000, "", ""},
        {9015, "", ""},
        {100007, "", ""},
        {100025, "", ""},
        {100150, "", ""},
        {200000, "", ""},
        {-1, "", ""},
        {INT32_MIN, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comID);
        EXPECT_STREQ(commandName(c.comID), c.name);
        EXPECT_STREQ(commandMenuLabel(c.comID), c.label);
    }
    // the hover style has a name of its own, ending as its kind demands
    const std::string hover = commandName(9014);
    const std::string suffix = "-Style View Manipulation";
    ASSERT_GT(hover.size(), suffix.size());
    EXPECT_EQ(hover.compare(hover.size() - suffix.size(), suffix.size(), suffix), 0);
}

TEST(CommandNames, ThereAre370Names)
{
    int named = 0;
    for (int32_t comID : {0, 9000, 100000})
        for (int32_t id = comID; id < comID + 1000; ++id)
            named += commandName(id)[0] != '\0';
    EXPECT_EQ(named, 370);
}

TEST(CommandNames, MainNamesAreDistinctAndRoundTrip)
{
    std::set<std::string> seen;
    for (int32_t comID = 0; comID < 310; ++comID) {
        SCOPED_TRACE(comID);
        const char* name = commandName(comID);
        ASSERT_NE(name[0], '\0');
        EXPECT_TRUE(seen.insert(name).second);
        EXPECT_EQ(comIDFromName(name), comID);
    }
    for (int32_t comID = 9001; comID <= 9014; ++comID)
        EXPECT_EQ(comIDFromName(commandName(comID)), comID);
}

TEST(CommandNames, ReverseLookup)
{
    struct Case
    {
        const char* name;
        int32_t comID;
    } cases[] = {
        {"", 9000},
        {"Copy", 0},
        {"copy", -1},             // case matters
        {"Copy ", -1},            // no trimming
        {"Test Tool", -1},        // test entries are never found
        {"Test Function", -1},
        {"Pan View", 9011},
        {"Select Visible New", 9010},
        {"Obj Options", -1},      // nor the option pages
        {"About Dialog", -1},
        {"To World", -1},         // a label, not a name
        {"Nothing Like It", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comIDFromName(c.name), c.comID);
    }
    EXPECT_EQ(comIDFromName(nullptr), -1);
}
