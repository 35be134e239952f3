// The display manager's settings: which camera each viewport of each layout
// shows, the current layout and the one the single-view toggle returns to,
// and the default lights. They are stored as items of option groups, so the
// preference file carries them from one run to the next:
//
//   layout group   "CameraName n" "LeftSide n" "RightSide n" "BottomSide n"
//                  "TopSide n" per viewport, then "Alternate", "Current"
//   light group    "NewLight n" (the type) and ten value items per light,
//                  then "LockDefaultLights"
//
// Readers recognise an item by the first word of its name, so the order of
// the items carries the structure and the numbers play no part.
#include "scene/commands/ComID.h"
#include "scene/display/SceneDisplayManager.h"

#include <cstdio>
#include <new>

#include "core/ObjectPool.h"
#include "core/PrefItem.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"

bool defaultLightsLockedToCamera = true;

namespace {

// The layout groups in the order they are written and read.
constexpr int32_t layoutGroupComIDs[] = {
    ComID::FourViewLayout,       ComID::HorizontalSplitLayout, ComID::VerticalSplitLayout,
    ComID::ThreeViewLayoutRight, ComID::ThreeViewLayoutLeft,   ComID::SingleViewLayout,
};

int32_t layoutIndexOfGroup(int32_t comID)
{
    switch (comID) {
    case ComID::SingleViewLayout: return 0;
    case ComID::FourViewLayout: return 1;
    case ComID::VerticalSplitLayout: return 2;
    case ComID::HorizontalSplitLayout: return 3;
    case ComID::ThreeViewLayoutRight: return 4;
    default: return 5;
    }
}

// "<prefix><n>"
String numbered(const char* prefix, int32_t n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%i", prefix, n);
    return String(text);
}

void addFloat(PrefGroup* group, const char* prefix, int32_t n, float value)
{
    group->addItem(new PrefItem(value, numbered(prefix, n)));
}

void addColour(PrefGroup* group, const char* prefix, int32_t n, const float* rgba)
{
    float rgb[3] = {rgba[0], rgba[1], rgba[2]};
    group->addItem(new PrefItem(rgb, numbered(prefix, n), false));
}

void writeLayout(PrefGroup* group, const ViewportLayout& layout, bool alternate, bool current)
{
    group->deleteItems();
    for (int32_t n = 0; n < layout.viewports.count; ++n) {
        const Viewport& viewport = *layout.viewports[n];
        const String cameraName = viewport.camera ? viewport.camera->name : String("");
        group->addItem(new PrefItem(cameraName, numbered("CameraName ", n), PrefType::Text));
        addFloat(group, "LeftSide ", n, viewport.leftPercent);
        addFloat(group, "RightSide ", n, viewport.rightPercent);
        addFloat(group, "BottomSide ", n, viewport.bottomPercent);
        addFloat(group, "TopSide ", n, viewport.topPercent);
    }
    if (alternate)
        group->addItem(new PrefItem(true, String("Alternate")));
    if (current)
        group->addItem(new PrefItem(true, String("Current")));
}

void writeLight(PrefGroup* group, const Light& light, int32_t n)
{
    group->addItem(new PrefItem(int32_t(light.lightType), numbered("NewLight ", n)));
    addColour(group, "Ambient ", n, light.ambient);
    addColour(group, "Diffuse ", n, light.diffuse);
    addColour(group, "Specular ", n, light.specular);
    addFloat(group, "Constant ", n, light.constantAttenuation);
    addFloat(group, "Linear ", n, light.linearAttenuation);
    addFloat(group, "Quadratic ", n, light.quadraticAttenuation);
    addFloat(group, "SpotCutoff ", n, light.spotCutoff);
    addFloat(group, "SpotExponent ", n, light.spotExponent);
    group->addItem(new PrefItem(static_cast<const Point3D&>(light.axisOrigin), numbered("Position ", n)));
    group->addItem(new PrefItem(static_cast<const Point3D&>(light.target), numbered("Target ", n)));
}

void readColour(PrefItem& item, float* rgba)
{
    const float* rgb = item.colour();
    if (!rgb)
        return;
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
}

// A light of the stored type at the origin in white; a type from no light
// kind makes a directional light, as the built-in one is.
Light* newStoredLight(int32_t type)
{
    if (type != LightType::Point && type != LightType::Spot)
        type = LightType::Directional;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return new (ObjectPool<Light>::allocate()) Light(type, Point3D(), white);
}

} // namespace

void SceneDisplayManager::writeSettings()
{
    SceneApplicationManager* settings = sceneRecord->applicationManager;
    for (int32_t comID : layoutGroupComIDs) {
        const ViewportLayout* layout = layoutWithIndex(layoutIndexOfGroup(comID));
        writeLayout(settings->prefGroup(comID), *layout, previousLayoutIndex == layout->layoutIndex,
                    currentLayout == layout);
    }

    PrefGroup* group = settings->prefGroup(ComID::MakeSceneLightsDefault);
    group->deleteItems();
    // the built-in light alone is not stored
    if (lights.count == 0 || (lights.count == 1 && lights[0] == defaultLight))
        return;
    for (int32_t n = 0; n < lights.count; ++n)
        writeLight(group, *lights[n], n);
    group->addItem(new PrefItem(defaultLightsLockedToCamera, String("LockDefaultLights")));
}

void SceneDisplayManager::readSettings()
{
    SceneApplicationManager* settings = sceneRecord->applicationManager;
    const String cameraNameWord("CameraName");
    const String alternateWord("Alternate");
    const String currentWord("Current");

    for (int32_t comID : layoutGroupComIDs) {
        ViewportLayout* layout = layoutWithIndex(layoutIndexOfGroup(comID));
        PrefGroup* group = settings->prefGroup(comID);
        int32_t k = 0;
        for (int32_t i = 0; i < group->items.count; ++i) {
            const PrefItem& item = *group->items[i];
            const String word = item.name.firstToken();
            if (word == cameraNameWord) {
                // names beyond the last viewport land on the first
                Viewport* viewport = layout->viewports[k < layout->viewports.count ? k : 0];
                ++k;
                const String* stored = item.text();
                ViewCamera* camera = stored ? cameraNamed(stored->text()) : nullptr;
                if (camera)
                    viewport->camera = camera;
            } else if (word == alternateWord) {
                if (item.boolValue())
                    previousLayoutIndex = layout->layoutIndex;
            } else if (word == currentWord) {
                if (item.boolValue())
                    setViewportLayout(layout->layoutIndex, true);
            }
            // the side items are passed over: the layout table's sides hold
        }
    }

    // the lights read replace the list; the built-in light stays in defaultLight
    releaseDefaultLights();
    defaultLightsLockedToCamera = true;

    PrefGroup* group = settings->prefGroup(ComID::MakeSceneLightsDefault);
    Light* light = nullptr;
    for (int32_t i = 0; i < group->items.count; ++i) {
        PrefItem& item = *group->items[i];
        const String word = item.name.firstToken();
        if (word == String("NewLight")) {
            light = newStoredLight(item.intValue());
            lights.append(light);
        } else if (word == String("LockDefaultLights")) {
            defaultLightsLockedToCamera = item.boolValue();
        } else if (!light) {
            // the values of a light before its "NewLight" belong to none
        } else if (word == String("Ambient")) {
            readColour(item, light->ambient);
        } else if (word == String("Diffuse")) {
            readColour(item, light->diffuse);
        } else if (word == String("Specular")) {
            readColour(item, light->specular);
        } else if (word == String("Constant")) {
            light->constantAttenuation = item.floatValue();
        } else if (word == String("Linear")) {
            light->linearAttenuation = item.floatValue();
        } else if (word == String("Quadratic")) {
            light->quadraticAttenuation = item.floatValue();
        } else if (word == String("SpotCutoff")) {
            light->spotCutoff = item.floatValue();
        } else if (word == String("SpotExponent")) {
            light->spotExponent = item.floatValue();
        } else if (word == String("Position")) {
            if (const Point3D* p = item.point())
                light->axisOrigin = *p;
        } else if (word == String("Target")) {
            if (const Point3D* p = item.point())
                light->target = *p;
        }
    }

    if (lights.count == 0) {
        lights.append(defaultLight);
        defaultLightsLockedToCamera = true;
    }
}

void SceneDisplayManager::releaseDefaultLights()
{
    for (int32_t i = 0; i < lights.count; ++i) {
        if (lights[i] != defaultLight)
            releaseLight(lights[i]);
    }
    lights.clear();
}

void SceneDisplayManager::makeLightsDefault(const Array<Shape*>& sceneLights)
{
    needsRedrawFlag = true;
    defaultLightsLockedToCamera = true;
    releaseDefaultLights();
    for (int32_t i = 0; i < sceneLights.count; ++i) {
        const auto* source = dynamic_cast<const Light*>(sceneLights[i]);
        if (source)
            lights.append(new (ObjectPool<Light>::allocate()) Light(*source));
    }
    if (lights.count == 0) {
        lights.append(defaultLight);
        return;
    }
    defaultLightsLockedToCamera = lightOptions.lockLightsToCamera;
}
