// Cameras, layouts and default lights through a write and a read of the
// preference file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// One scene whose display state is written, and one started from the file.
class DisplaySettingsTest : public ::testing::Test
{
protected:
    // The process id in the name keeps test processes running side by side from sharing a file.
    // Both scenes use the same fake window.
    DisplaySettingsTest()
        : path_("/tmp/zarn-display-settings-" + std::to_string(getpid()) + ".zrp"), written_(&window_), read_(&window_)
    {
    }
    ~DisplaySettingsTest() override { std::remove(path_.c_str()); }

    SceneDisplayManager& writer() { return *written_.displayManager; }
    SceneDisplayManager& reader() { return *read_.displayManager; }

    // writeSettings, the file written and read into the other scene, then
    // readSettings there.
    void writeAndRead()
    {
        // This only fills the preference groups in memory. It has to come before the file is
        // written, or the file would hold the groups' earlier contents.
        writer().writeSettings();
        // ASSERT returns from this helper alone, so after a failure the calling test still goes on
        // to its own checks.
        ASSERT_TRUE(writePreferenceFile(written_.applicationManager->prefGroups, String(path_.c_str())));
        readFile();
    }
    void readFile()
    {
        // Reading has two stages: the file fills the groups of the second scene, and only
        // readSettings turns these into cameras, layouts and lights.
        ASSERT_TRUE(read_.applicationManager->readPreferenceFile(String(path_.c_str()), Array<PrefGroup*>()));
        reader().readSettings();
    }
    // A file written by hand: the text between "<preffile>" lines.
    void writeFile(const std::string& groups)
    {
        FILE* file = std::fopen(path_.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "<preffile>\n%s</preffile>\n", groups.c_str());
        // Closing flushes the buffered text, so the read that follows sees the whole file.
        std::fclose(file);
    }

    // Looks at the writer's groups in memory, so it shows the result of writeSettings without
    // going through a file.
    PrefGroup* writtenGroup(int32_t comID) { return written_.applicationManager->prefGroup(comID); }
    const char* cameraOf(ViewportLayout* layout, int32_t viewport) const
    {
        return layout->viewports[viewport]->camera->name.text();
    }

    std::string path_;
    // Declared before the scenes, since members are built in this order and destroyed in reverse:
    // the window the scenes were given a pointer to outlives them both.
    FakeApplicationWindow window_;
    Scene written_;
    Scene read_;
};

// A non-null text asks for a Text item. With a null text the item's own type decides whether value
// is compared as a truth value or as an exact float.
struct ExpectedItem {
    const char* name;
    const char* text; // a Text item's value, or null
    float value;      // a Float item's value, or a Bool item's (1)
};

void expectItems(const PrefGroup* group, const std::vector<ExpectedItem>& expected)
{
    // Count and order both matter, since items are matched by position. The count is asserted
    // first so that the loop cannot index past the expected list.
    ASSERT_EQ(group->items.count, int32_t(expected.size()));
    for (int32_t i = 0; i < group->items.count; ++i) {
        const PrefItem& item = *group->items[i];
        const ExpectedItem& e = expected[size_t(i)];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(item.name.text(), e.name);
        if (e.text) {
            EXPECT_EQ(item.type, PrefType::Text);
            ASSERT_NE(item.text(), nullptr);
            EXPECT_STREQ(item.text()->text(), e.text);
        } else if (item.type == PrefType::Bool) {
            EXPECT_EQ(item.boolValue(), e.value != 0.0f);
        } else {
            EXPECT_EQ(item.type, PrefType::Float);
            EXPECT_EQ(item.floatValue(), e.value);
        }
    }
}

} // namespace

TEST_F(DisplaySettingsTest, TheBuiltInStateWritesLayoutsAndNoLights)
{
    writer().writeSettings();
    // One viewport takes five items, a camera name and four sides in percent, and "Current" is
    // added to the group of the layout in use.
    expectItems(writtenGroup(92), {{"CameraName 0", "Perspective", 0},
                                   {"LeftSide 0", nullptr, 0},
                                   {"RightSide 0", nullptr, 100},
                                   {"BottomSide 0", nullptr, 0},
                                   {"TopSide 0", nullptr, 100},
                                   {"Current", nullptr, 1}});
    const char* fourCameras[] = {"Perspective", "Left", "Top", "Right"};
    const PrefGroup* four = writtenGroup(91);
    // Four viewports of five items put camera name n at index 5 * n, and the extra flag comes last
    // at index 20.
    ASSERT_EQ(four->items.count, 4 * 5 + 1);
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(four->items[5 * n]->name, String(("CameraName " + std::to_string(n)).c_str()));
        EXPECT_STREQ(four->items[5 * n]->text()->text(), fourCameras[n]);
    }
    EXPECT_STREQ(four->items[20]->name.text(), "Alternate");
    EXPECT_TRUE(four->items[20]->boolValue());
    // the other layouts have neither
    EXPECT_EQ(writtenGroup(93)->items.count, 2 * 5);
    EXPECT_EQ(writtenGroup(255)->items.count, 3 * 5);
    // The default light is not stored, so the reader below is left with its own one.
    EXPECT_EQ(writtenGroup(51)->items.count, 0);

    // written again, the items are replaced, not added
    writer().writeSettings();
    EXPECT_EQ(writtenGroup(91)->items.count, 21);

    // the file holds it all: the other scene starts the same way
    writeAndRead();
    EXPECT_EQ(reader().currentLayout, reader().singleViewLayout);
    // This comes from the "Alternate" flag in the four-view group, which marks the layout to
    // return to from the single view.
    EXPECT_EQ(reader().previousLayoutIndex, 1);
    ASSERT_EQ(reader().lights.count, 1);
    EXPECT_EQ(reader().lights[0], reader().defaultLight);
    EXPECT_TRUE(defaultLightsLockedToCamera);
}

TEST_F(DisplaySettingsTest, CamerasLayoutsAndTheToggleSurvive)
{
    writer().fourViewLayout->viewports[0]->camera = writer().topCamera;
    writer().horizontalSplitLayout->viewports[1]->camera = writer().backCamera;
    // Leaving layout 3 for the single view records 3 as the layout to return to. Going on from the
    // single view to 5 keeps it, so the index read back is 3 and not 0.
    writer().setViewportLayout(3, false);
    writer().setViewportLayout(0, false); // single view, returning to 3
    writer().setViewportLayout(5, false);
    writeAndRead();

    // Cameras travel by name: the reader finds its own camera called "Top" and shares no pointer
    // with the writer.
    EXPECT_STREQ(cameraOf(reader().fourViewLayout, 0), "Top");
    EXPECT_STREQ(cameraOf(reader().fourViewLayout, 1), "Left");
    EXPECT_STREQ(cameraOf(reader().horizontalSplitLayout, 1), "Back");
    EXPECT_EQ(reader().currentLayout, reader().threeViewLeftLayout);
    EXPECT_EQ(reader().currentLayoutIndex, 5);
    EXPECT_EQ(reader().previousLayoutIndex, 3);
    // the current layout is made current through the switch: laid out, space followed
    EXPECT_EQ(reader().threeViewLeftLayout->viewports[0]->width, reader().viewWidth * 60 / 100);
}

TEST_F(DisplaySettingsTest, ExtraNamesLandOnTheFirstViewportAndSidesAreIgnored)
{
    // A viewport number the layout does not have falls back to viewport 0. In the split layout,
    // name 0 sets Bottom, name 1 sets Right on the second view, and name 2 then replaces Bottom
    // with Left.
    writeFile("<prefgrp name=\"Single View Layout\" id=\"92\">\n"
              "\t<item type=\"string\" name=\"CameraName 0\" val=\"Top\"></item>\n"
              "\t<item type=\"float\" name=\"LeftSide 0\" val=\"30.000000\"></item>\n"
              "\t<item type=\"float\" name=\"TopSide 0\" val=\"50.000000\"></item>\n"
              "\t<item type=\"string\" name=\"CameraName 1\" val=\"Front\"></item>\n"
              "\t<item type=\"string\" name=\"CameraName 7\" val=\"No Such Camera\"></item>\n"
              "</prefgrp>\n"
              "<prefgrp name=\"Horizontal Split Layout\" id=\"93\">\n"
              "\t<item type=\"string\" name=\"CameraName 0\" val=\"Bottom\"></item>\n"
              "\t<item type=\"string\" name=\"CameraName 1\" val=\"Right\"></item>\n"
              "\t<item type=\"string\" name=\"CameraName 2\" val=\"Left\"></item>\n"
              "</prefgrp>\n");
    readFile();

    const Viewport* single = reader().singleViewLayout->viewports[0];
    // the last name that matches a camera wins; an unknown one changes nothing
    EXPECT_STREQ(single->camera->name.text(), "Front");
    // The file asks for a left side of 30 and a top side of 50, yet the built-in 0 and 100 remain.
    EXPECT_EQ(single->leftPercent, 0.0f);
    EXPECT_EQ(single->topPercent, 100.0f);
    EXPECT_STREQ(cameraOf(reader().horizontalSplitLayout, 0), "Left");
    EXPECT_STREQ(cameraOf(reader().horizontalSplitLayout, 1), "Right");
    // no "Current" anywhere: the single view stays current
    EXPECT_EQ(reader().currentLayout, reader().singleViewLayout);
}

TEST_F(DisplaySettingsTest, StoredLightsReplaceTheDefaultLight)
{
    struct Case {
        const char* name;
        std::string items;
        int32_t lights;
        // Checked only when lights are expected; the last row, which expects none, leaves it at 0.
        int32_t firstType;
        bool locked;
    };
    // A "NewLight" item starts a light, and values that come before any such item are dropped. An
    // unknown type such as 7 ends up directional, and a missing "LockDefaultLights" leaves the
    // lights locked.
    const Case cases[] = {
        {"a lone NewLight", "\t<item type=\"int\" name=\"NewLight 0\" val=\"1\"></item>\n", 1, LightType::Spot, true},
        {"LockDefaultLights false",
         "\t<item type=\"int\" name=\"NewLight 0\" val=\"0\"></item>\n"
         "\t<item type=\"int\" name=\"NewLight 1\" val=\"2\"></item>\n"
         "\t<item type=\"bool\" name=\"LockDefaultLights\" val=\"0\"></item>\n",
         2, LightType::Point, false},
        {"values before the first light",
         "\t<item type=\"color\" name=\"Ambient 0\" val=\"0.1 0.2 0.3\"></item>\n"
         "\t<item type=\"float\" name=\"Linear 0\" val=\"9.000000\"></item>\n"
         "\t<item type=\"int\" name=\"NewLight 0\" val=\"1\"></item>\n",
         1, LightType::Spot, true},
        {"a type from no light kind", "\t<item type=\"int\" name=\"NewLight 0\" val=\"7\"></item>\n", 1,
         LightType::Directional, true},
        {"nothing but values", "\t<item type=\"float\" name=\"Linear 0\" val=\"9.000000\"></item>\n", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("<prefgrp name=\"Make Scene Lights Default\" id=\"51\">\n" + c.items + "</prefgrp>\n");
        // All rows use the same reading scene, so the items of the row before are removed to keep
        // them out of this one.
        read_.applicationManager->prefGroup(ComID::MakeSceneLightsDefault)->deleteItems();
        // Starts from the opposite value, so the check below passes only if reading the settings
        // sets the flag.
        defaultLightsLockedToCamera = !c.locked;
        readFile();
        EXPECT_EQ(defaultLightsLockedToCamera, c.locked);
        if (c.lights == 0) {
            // The reader still held the light of the row before, so this also shows that the
            // default light comes back when no light is stored.
            ASSERT_EQ(reader().lights.count, 1);
            EXPECT_EQ(reader().lights[0], reader().defaultLight);
            continue;
        }
        ASSERT_EQ(reader().lights.count, c.lights);
        const Light* light = reader().lights[0];
        EXPECT_NE(light, reader().defaultLight);
        EXPECT_EQ(light->lightType, c.firstType);
        // a light of the stored type at the origin in white, the rest as built
        const Light built(light->lightType, Point3D(), nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(light->ambient[i], 1.0f);
            EXPECT_EQ(light->diffuse[i], 1.0f);
            EXPECT_EQ(light->specular[i], 1.0f);
        }
        EXPECT_EQ(light->linearAttenuation, built.linearAttenuation);
        EXPECT_EQ(light->spotCutoff, built.spotCutoff);
        EXPECT_EQ(light->axisOrigin.x, 0.0f);
        EXPECT_EQ(light->axisOrigin.y, 0.0f);
        EXPECT_EQ(light->target.y, -2.0f);
    }
}

TEST_F(DisplaySettingsTest, LightsRoundTripWithEveryValue)
{
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Light spot(LightType::Spot, Point3D(1, 2, 3), red);
    // The attenuations, the cutoff and the exponent all differ, so a value stored under the wrong
    // name would be noticed.
    spot.target = Point3D(4, 5, 6);
    spot.constantAttenuation = 0.25f;
    spot.linearAttenuation = 0.125f;
    spot.quadraticAttenuation = 0.5f;
    spot.spotCutoff = 30.0f;
    spot.spotExponent = 2.0f;
    // The constructor's red gives the colours a green of 0, so this change tells the ambient
    // colour from the diffuse one after reading.
    spot.ambient[1] = 0.5f;
    Light point(LightType::Point, Point3D(-1, 0, 0), nullptr);
    writer().lights.clear();
    // The list takes plain pointers to lights on this test's stack, so they have to leave it
    // before the test returns.
    writer().lights.append(&spot);
    writer().lights.append(&point);
    defaultLightsLockedToCamera = false;

    writer().writeSettings();
    const PrefGroup* stored = writtenGroup(51);
    // Each light takes eleven items, which matches its kind, three colours, three attenuations,
    // cutoff, exponent, position and target. The second light therefore starts at index 11 and the
    // lock flag follows at 22.
    ASSERT_EQ(stored->items.count, 2 * 11 + 1);
    EXPECT_STREQ(stored->items[0]->name.text(), "NewLight 0");
    EXPECT_STREQ(stored->items[11]->name.text(), "NewLight 1");
    EXPECT_STREQ(stored->items[22]->name.text(), "LockDefaultLights");
    writeAndRead();
    // the writer's list holds lights it does not own
    writer().lights.clear();
    // Gives the writer its one default light back, the state in which the other tests find a new
    // scene.
    writer().lights.append(writer().defaultLight);

    EXPECT_FALSE(defaultLightsLockedToCamera);
    ASSERT_EQ(reader().lights.count, 2);
    const Light& back = *reader().lights[0];
    EXPECT_EQ(back.lightType, LightType::Spot);
    EXPECT_FLOAT_EQ(back.ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(back.ambient[1], 0.5f);
    EXPECT_FLOAT_EQ(back.diffuse[1], 0.0f);
    EXPECT_FLOAT_EQ(back.specular[2], 0.0f);
    EXPECT_FLOAT_EQ(back.constantAttenuation, 0.25f);
    EXPECT_FLOAT_EQ(back.linearAttenuation, 0.125f);
    EXPECT_FLOAT_EQ(back.quadraticAttenuation, 0.5f);
    EXPECT_FLOAT_EQ(back.spotCutoff, 30.0f);
    EXPECT_FLOAT_EQ(back.spotExponent, 2.0f);
    EXPECT_FLOAT_EQ(back.axisOrigin.z, 3.0f);
    EXPECT_FLOAT_EQ(back.target.x, 4.0f);
    EXPECT_EQ(reader().lights[1]->lightType, LightType::Point);
    EXPECT_FLOAT_EQ(reader().lights[1]->axisOrigin.x, -1.0f);
    // The flag is a global shared by both scenes and by later tests, which expect the lights to
    // start out locked.
    defaultLightsLockedToCamera = true;
}

TEST_F(DisplaySettingsTest, StartUpReadsTheStoredStateAndShutDownStoresIt)
{
    writer().setViewportLayout(1, false);
    // No call to writeSettings is needed: shutting down fills the groups, and the next line puts
    // them into the file.
    writer().shutDown();
    ASSERT_TRUE(writePreferenceFile(written_.applicationManager->prefGroups, String(path_.c_str())));
    // Only the groups are filled here; applying them to the display is left to startUp.
    ASSERT_TRUE(read_.applicationManager->readPreferenceFile(String(path_.c_str()), Array<PrefGroup*>()));
    // Set beforehand so that the check at the end shows startUp switching it off.
    lightOptions.useCustomLights = true;
    reader().startUp();
    EXPECT_EQ(reader().currentLayout, reader().fourViewLayout);
    EXPECT_FALSE(lightOptions.useCustomLights);
}
