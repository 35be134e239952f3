/*
 * Provides the output buffer, light list, camera choice and scale factor for writers of scene
 * descriptions. Text gathers in DescriptionOutput and reaches the file in large blocks; a writer
 * calls flushIfFull as it goes and must end with flush, whose result tells whether every block was
 * written.
 */
#include "io/SceneDescription.h"

#include <cmath>
#include <vector>

#include "core/ElementFlags.h"
#include "io/Interchange.h"
#include "io/TextNumbers.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"

DescriptionOutput& DescriptionOutput::real(double value)
{
    appendNumber(text, std::isfinite(value) ? value : 0.0);
    return *this;
}

DescriptionOutput& DescriptionOutput::integer(long long value)
{
    text += std::to_string(value);
    return *this;
}

void DescriptionOutput::copyFile(const String& path)
{
    std::vector<unsigned char> bytes;
    String ignored;
    // An unreadable file is no error for the export, so its reason is dropped.
    if (readFileBytes(path, bytes, ignored))
        text.append(bytes.begin(), bytes.end());
    text += '\n';
    flushIfFull();
}

// Flushes from 1 MiB on. The result can be ignored here because failed keeps it for the last
// flush.
void DescriptionOutput::flushIfFull()
{
    if (text.size() >= (1u << 20))
        flush();
}

bool DescriptionOutput::flush()
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
        failed = true;
    // Cleared even after a failure, so the buffer cannot keep growing.
    text.clear();
    return !failed;
}

Array<DescribedLight> describedLights(Scene& scene, bool selectedOnly, bool& anyChosen)
{
    Array<DescribedLight> chosen;
    anyChosen = false;
    const Array<Shape*> lights = scene.objectManager->shapesOfKind(ShapeKind::Light, true);
    for (int32_t i = 0; i < lights.count; ++i) {
        if (lights[i]->shapeKind() != ShapeKind::Light)
            continue;
        if (selectedOnly && !(lights[i]->flags & ElementFlags::Selected))
            continue;
        anyChosen = true;
        const Light* light = static_cast<const Light*>(lights[i]);
        // The index is the place before filtering: if only the third light is selected, it keeps
        // index 2.
        if (light->lightType >= 0 && light->lightType <= 2)
            chosen.append({i, light});
    }
    return chosen;
}

ViewCamera* activeViewCamera(Scene& scene)
{
    SceneDisplayManager* display = scene.displayManager;
    if (!display)
        return nullptr;
    if (display->currentLayout && display->currentLayout->activeViewport &&
        display->currentLayout->activeViewport->camera)
        return display->currentLayout->activeViewport->camera;
    return display->perspectiveCamera;
}

float exportScaleFactor(Scene& scene, int comID)
{
    const float scale = scene.applicationManager->getFloatOption(comID, "Export Scale Factor");
    // NaN fails the first test, infinity the second.
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}
