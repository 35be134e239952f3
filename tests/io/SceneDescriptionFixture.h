/*
 * Builds a live scene, exports it to a file and hands back the written text, which linesOf() can
 * split for line-by-line checks. SetUp() starts the base scene first and then installs the scene
 * formats. The helpers share that scene: camera, lights and materials are changed in place, and
 * exported() writes whatever state it has at that moment. The options member has to hold the right
 * preference group before item() or setBool() is called.
 */
#pragma once

// A started scene for the scene-description writers: options by name, a
// camera placed by eye and target, lights and cubes added, and the text of
// an export.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "io/FileFormats.h"
#include "mesh/Material.h"
#include "scene/options/PrefGroup.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/scene/SceneFileFixture.h"

namespace zarn::test {

// A file that cannot be opened gives an empty string.
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A final line feed adds no empty last line, while blank lines inside stay: "a\n\nb\n" gives "a",
// "" and "b".
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class SceneDescriptionTest : public SceneFileTest
{
protected:
    int32_t options = 0;

    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    PrefItem* item(const char* name)
    {
        PrefItem* found = app->prefGroup(options)->findItem(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    void setBool(const char* name, bool value) { item(name)->setBoolValue(value); }

    ViewCamera& camera()
    {
        SceneDisplayManager& display = *scene->displayManager;
        return *display.currentLayout->activeViewport->camera;
    }
    void placeCamera(const Point3D& eye, const Point3D& target, double fieldOfView = 22.5)
    {
        ViewCamera& view = camera();
        view.eye.x = eye.x, view.eye.y = eye.y, view.eye.z = eye.z;
        view.target.x = target.x, view.target.y = target.y, view.target.z = target.z;
        view.fieldOfView = fieldOfView;
    }
    Light* addLight(int32_t type, const Point3D& position, const Point3D& target = Point3D(0, 0, 0))
    {
        // Three different channel values, so a swapped or repeated channel shows in the exported
        // text.
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        Light* light = new (ObjectPool<Light>::allocate()) Light(type, position, colour);
        light->target.x = target.x, light->target.y = target.y, light->target.z = target.z;
        scene->objectManager->addShape(light);
        return light;
    }
    void removeShape(Shape* shape)
    {
        Array<Shape*> list;
        list.append(shape);
        scene->objectManager->removeShapes(list, true);
    }
    Material* addMaterial(const char* name, float r, float g, float b)
    {
        Material* material = new Material(r, g, b);
        scene->objectManager->addMaterial(material, false);
        // Set after addMaterial(), so this exact name is the last one written.
        material->name = name;
        return material;
    }
    std::string exported(const std::string& name, bool selectedOnly = false)
    {
        String reason;
        // A refusal is recorded with its reason and does not stop the test; the file is read back
        // either way.
        EXPECT_TRUE(exportFile(String(path(name).c_str()), *scene, selectedOnly, &reason)) << reason.text();
        return fileText(path(name));
    }
};

} // namespace zarn::test
