#pragma once

// A Scene on a fake window with an 800 x 600 view and an offscreen OpenGL
// context of that size, for tests of the display manager's navigation,
// picking and framing. Pooled shapes made with add() go back to their pools
// when the fixture ends.

#include <gtest/gtest.h>

#include <new>
#include <type_traits>

#include "core/ObjectPool.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace zarn::test {

class DisplayFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    DisplayFixture() : gl_(kWidth, kHeight), scene_(&window_), display_(*scene_.displayManager)
    {
        display_.viewWidth = kWidth;
        display_.viewHeight = kHeight;
        glReady = gl_.isValid();
    }
    ~DisplayFixture() override
    {
        glReady = savedGlReady_;
        Array<Shape*> pooled(pooled_);
        scene_.objectManager->removeShapes(pooled, false);
        for (int32_t i = 0; i < pooled.count; ++i) {
            if (pooled[i]->shapeKind() == ShapeKind::Light) {
                // a light's own vertices never go to the vertex pool
                pooled[i]->vertices.clear();
                pooled[i]->Shape::clear();
            }
            pooled[i]->release();
        }
    }

    void SetUp() override
    {
        if (!gl_.isValid())
            GTEST_SKIP() << "no OpenGL context";
    }

    // Makes layout index current, laid out for the view.
    void useLayout(int index) { display_.setViewportLayout(index, true); }
    Viewport* viewport(int i) { return display_.currentLayout->viewports[i]; }
    void activate(int i) { display_.currentLayout->activeViewport = viewport(i); }
    ViewCamera* activeCamera() { return display_.currentLayout->activeViewport->camera; }

    // Adds a pooled shape (or light) built in place to the scene; released
    // at the end.
    template <class T, class... Args>
    T* add(Args... args)
    {
        using Pool = std::conditional_t<std::is_base_of_v<Light, T>, Light, Shape>;
        T* shape = new (ObjectPool<Pool>::allocate()) T(args...);
        scene_.objectManager->addShape(shape);
        pooled_.append(shape);
        return shape;
    }

    // Component mode on the listed shapes (or object mode).
    void editIn(int mode, std::initializer_list<Shape*> shapes)
    {
        SceneSelectionManager& selection = *scene_.selectionManager;
        selection.mode = mode;
        selection.shapeList.clear();
        for (Shape* s : shapes)
            selection.shapeList.append(s);
    }

    static void look(ViewCamera* camera, const Point3D& eye, const Point3D& target)
    {
        camera->eye = eye;
        camera->target = target;
    }

    bool savedGlReady_ = glReady;
    GLContext gl_;
    FakeApplicationWindow window_;
    Scene scene_;
    SceneDisplayManager& display_;
    Array<Shape*> pooled_;
};

} // namespace zarn::test
