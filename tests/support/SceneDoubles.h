#pragma once

// Stand-ins for scene tests: shapes of any ShapeKind that count their
// releases instead of going back to a pool, UV proxies whose source the
// scene layer finds through textureProxyLink, and a Scene on a fake window.

#include <memory>

#include "scene/Scene.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxyLink.h"
#include "tests/support/FakeApplicationWindow.h"

namespace zarn::test {

class CountedShape : public Shape
{
public:
    int kindValue;
    int releases = 0;
    Shape* proxySource = nullptr; // kind 4: the shape the proxy stands for

    explicit CountedShape(int kind = ShapeKind::Shape, Shape* source = nullptr)
        : kindValue(kind), proxySource(source)
    {
        flags = 0;
    }
    int shapeKind() const override { return kindValue; }
    void release() override { ++releases; }
};

// While alive, a proxy's source is the proxySource of a CountedShape.
struct ProxyLinkGuard {
    TextureProxyLink saved = textureProxyLink;
    ProxyLinkGuard()
    {
        textureProxyLink.sourceShape = [](const Shape* proxy) -> Shape* {
            const auto* counted = dynamic_cast<const CountedShape*>(proxy);
            return counted ? counted->proxySource : nullptr;
        };
    }
    ~ProxyLinkGuard() { textureProxyLink = saved; }
};

// A Scene on a fake main window, started up (currentScene points at it
// until it goes).
struct SceneFixture {
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};

    SceneFixture() { scene->startUp(); }
};

} // namespace zarn::test
