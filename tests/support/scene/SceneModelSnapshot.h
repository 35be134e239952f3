#pragma once

// What the scene's model and selection are at one moment, to compare after
// Undo and Redo; the fuller sibling of SceneSnapshot, reading the levels the
// same way. The model: the model shapes by identity in any order (UV
// proxies left out), each base mesh as a MeshSnapshot without the selected
// bit and the passing Changed mark, the shown level, the level meshes by size
// and, child run by child run of the base faces, corner displacement vectors
// and, up to the shown level, positions (within 1e-5 times the larger
// coordinate past 1, as rounding grows with the value; the order of the level
// arrays depends on how the levels were built; the places of the levels above
// the shown one are a cache brought up to date when shown), the display word
// and the axis frame. The selection: the mode, the
// selected shapes and the component list of the mode, in order.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneSnapshot.h"

namespace zarn::test {

class SceneModelSnapshot
{
public:
    explicit SceneModelSnapshot(const Scene& scene)
    {
        const SceneObjectManager& objects = *scene.objectManager;
        for (int32_t i = 0; i < objects.modelShapes.count; ++i)
            shapes.push_back(std::make_unique<ShapeRecord>(objects.modelShapes[i]));
        std::sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a->shape < b->shape; });
        const SceneSelectionManager& s = *scene.selectionManager;
        mode = s.mode;
        selected = pointers(s.shapeList);
        if (mode == SelectionMode::Vertex)
            components = pointers(s.vertexList);
        else if (mode == SelectionMode::Edge)
            components = pointers(s.edgeList);
        else if (mode == SelectionMode::Face || mode == SelectionMode::Multi)
            components = pointers(s.faceList);
    }

    ::testing::AssertionResult sameModel(const Scene& scene) const
    {
        const SceneModelSnapshot now(scene);
        if (shapes.size() != now.shapes.size())
            return ::testing::AssertionFailure() << "model shapes " << shapes.size() << " -> " << now.shapes.size();
        for (size_t i = 0; i < shapes.size(); ++i) {
            const ShapeRecord& a = *shapes[i];
            const ShapeRecord& b = *now.shapes[i];
            if (a.shape != b.shape)
                return ::testing::AssertionFailure() << "another set of model shapes";
            ::testing::AssertionResult base = a.base.matches(*b.shape);
            if (!base)
                return ::testing::AssertionFailure() << "shape " << i << ": " << base.message();
            if (a.levelShape != b.levelShape) {
                const auto first =
                    std::mismatch(a.levelShape.begin(), a.levelShape.end(), b.levelShape.begin(), b.levelShape.end());
                return ::testing::AssertionFailure() << "shape " << i << ": level meshes differ in size (count "
                                                     << (first.first - a.levelShape.begin()) << ")";
            }
            for (size_t k = 0; k < a.levels.size(); ++k) {
                const float x = a.levels[k], y = b.levels[k];
                if (std::fabs(x - y) > 1e-5f * std::max(1.0f, std::max(std::fabs(x), std::fabs(y))))
                    return ::testing::AssertionFailure() << "shape " << i << ": level meshes differ at value " << k
                                                         << " (" << x << " -> " << y << ")";
            }
            if (a.frame != b.frame || a.display != b.display)
                return ::testing::AssertionFailure() << "shape " << i << ": axis frame or display word differs";
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult sameSelection(const Scene& scene) const
    {
        const SceneModelSnapshot now(scene);
        if (mode != now.mode)
            return ::testing::AssertionFailure() << "mode " << mode << " -> " << now.mode;
        if (selected != now.selected)
            return ::testing::AssertionFailure() << "selected shapes differ";
        if (components != now.components)
            return ::testing::AssertionFailure() << "selected components differ";
        return ::testing::AssertionSuccess();
    }

private:
    struct ShapeRecord {
        Shape* shape;
        MeshSnapshot base;
        // the shown level; per level above the base, its sizes, then per
        // base face its child count and their corner counts
        std::vector<int64_t> levelShape;
        // per level, per child corner in that order: position (up to the
        // shown level) and displacement vector
        std::vector<float> levels;
        std::vector<float> frame;
        uint16_t display;

        explicit ShapeRecord(Shape* s)
            : shape(s), base(*s, ElementFlags::Selected | ElementFlags::Changed), display(s->display)
        {
            for (const Vertex* v : {&s->axisOrigin, &s->axisX, &s->axisY, &s->axisZ})
                frame.insert(frame.end(), {v->x, v->y, v->z});
            const int shown = s->subdivision.currentLevel;
            levelShape.push_back(shown);
            for (int L = 1; L < s->subdivision.levelCount(); ++L) {
                const InnerShape& mesh = *s->subdivision.levelMesh(L);
                levelShape.insert(levelShape.end(), {mesh.vertices.count, mesh.edges.count, mesh.faces.count});
                forEachChildRun(*s, L, [this, placed = L <= shown](const Array<Face*>& children) {
                    levelShape.push_back(children.count);
                    for (int32_t c = 0; c < children.count; ++c) {
                        const Face* face = children[c];
                        levelShape.push_back(face->corners.count);
                        for (int32_t k = 0; k < face->corners.count; ++k) {
                            const Vertex* v = face->corners[k].vertex;
                            if (placed)
                                levels.insert(levels.end(), {v->x, v->y, v->z});
                            // no displacement reads as a zero vector
                            const Displacement d = v->displacement ? *v->displacement : Displacement();
                            levels.insert(levels.end(), {d.x, d.y, d.z});
                        }
                    }
                });
            }
        }
    };

    template <class T>
    static std::vector<const void*> pointers(const Array<T*>& list)
    {
        return std::vector<const void*>(list.data, list.data + list.count);
    }

    std::vector<std::unique_ptr<ShapeRecord>> shapes;
    int32_t mode = 0;
    std::vector<const void*> selected;
    std::vector<const void*> components;
};

} // namespace zarn::test
