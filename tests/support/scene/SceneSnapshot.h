#pragma once

// What the shapes of a scene are made of, for checking that an undo or redo
// puts a scene back exactly: each shape's base mesh (element identity,
// positions, links, corners, flags but the passing Changed mark), its level
// count and shown level, and the surface of the shown level (face normals and corner positions under
// each base face, within a tolerance, since levels are rebuilt as new
// elements).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"

namespace zarn::test {

// Calls visit(children) with the faces on the level under each base face of
// the shape in turn. Read this way, a level compares corner by corner: the
// order of the level arrays themselves depends on how the levels were built.
template <class Visit>
void forEachChildRun(Shape& shape, int level, Visit visit)
{
    Array<Face*> children;
    for (int32_t f = 0; f < shape.faces.count; ++f) {
        Array<Face*> one;
        one.append(shape.faces[f]);
        children.clear();
        shape.childFacesOnLevel(one, children, level);
        visit(static_cast<const Array<Face*>&>(children));
    }
}

class SceneSnapshot
{
public:
    // ignoredFlags: the element flags left out of the comparison.
    explicit SceneSnapshot(const Scene& scene, uint16_t ignoredFlags = ElementFlags::Changed) : ignored(ignoredFlags)
    {
        const Array<Shape*>& shapes = scene.objectManager->allShapes;
        for (int32_t i = 0; i < shapes.count; ++i)
            states.push_back(ShapeState(*shapes[i], ignored));
    }

    ::testing::AssertionResult matches(const Scene& scene, float tolerance = 1e-4f) const
    {
        const Array<Shape*>& shapes = scene.objectManager->allShapes;
        if (size_t(shapes.count) != states.size())
            return ::testing::AssertionFailure() << "shape count " << states.size() << " -> " << shapes.count;
        for (int32_t i = 0; i < shapes.count; ++i) {
            const ShapeState& was = states[size_t(i)];
            const ShapeState now(*shapes[i], ignored);
            const std::string name = "shape " + std::to_string(i) + ": ";
            if (was.shape != shapes[i])
                return ::testing::AssertionFailure() << name << "another shape";
            ::testing::AssertionResult base = was.base.matches(*shapes[i]);
            if (!base)
                return ::testing::AssertionFailure() << name << base.message();
            if (was.levelCount != now.levelCount || was.shownLevel != now.shownLevel)
                return ::testing::AssertionFailure() << name << "levels " << was.levelCount << "/" << was.shownLevel
                                                     << " -> " << now.levelCount << "/" << now.shownLevel;
            if (was.surface.size() != now.surface.size())
                return ::testing::AssertionFailure()
                       << name << "shown level size " << was.surface.size() << " -> " << now.surface.size();
            for (size_t k = 0; k < was.surface.size(); ++k)
                if (std::abs(was.surface[k] - now.surface[k]) > tolerance)
                    return ::testing::AssertionFailure()
                           << name << "shown level value " << k << ": " << was.surface[k] << " -> " << now.surface[k];
        }
        return ::testing::AssertionSuccess();
    }

private:
    struct ShapeState {
        const Shape* shape;
        MeshSnapshot base;
        int levelCount;
        int shownLevel;
        std::vector<float> surface; // per child face of the shown level: normal, corners

        ShapeState(Shape& s, uint16_t ignoredFlags)
            : shape(&s), base(s, ignoredFlags), levelCount(s.subdivision.levelCount()),
              shownLevel(s.subdivision.currentLevel)
        {
            forEachChildRun(s, shownLevel, [this](const Array<Face*>& children) {
                for (int32_t c = 0; c < children.count; ++c) {
                    const Face* child = children[c];
                    surface.insert(surface.end(), {child->normal.x, child->normal.y, child->normal.z});
                    for (int32_t k = 0; k < child->corners.count; ++k) {
                        const Vertex* v = child->corners[k].vertex;
                        surface.insert(surface.end(), {v->x, v->y, v->z});
                    }
                }
            });
        }
    };
    uint16_t ignored;
    std::vector<ShapeState> states;
};

} // namespace zarn::test
