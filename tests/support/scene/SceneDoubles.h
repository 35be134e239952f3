#pragma once

// Stand-ins for scene tests: shapes of any ShapeKind and UV proxies that
// count their releases instead of going back to a pool, and a Scene on a fake
// window.

#include <memory>

#include "scene/Scene.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace zarn::test {

class CountedShape : public Shape
{
public:
    int kindValue;
    int releases = 0;

    explicit CountedShape(int kind = ShapeKind::Shape) : kindValue(kind) { flags = 0; }
    int shapeKind() const override { return kindValue; }
    void release() override { ++releases; }
};

// A real UV proxy of source (no mesh, no links until a test gives them).
class CountedProxy : public TextureProxy
{
public:
    int releases = 0;

    explicit CountedProxy(Shape* source = nullptr)
    {
        sourceShape = source;
        flags = 0;
    }
    void release() override { ++releases; }
};

// A Scene on a fake main window, started up (currentScene points at it
// until it goes).
struct SceneFixture {
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};

    SceneFixture() { scene->startUp(); }
};

} // namespace zarn::test
