// Area and lasso selection: what a rectangle or lasso drag covers when it is
// released, optionally only what lies wholly inside.
#include <algorithm>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"

namespace {

void setFlag(Geometry* g)
{
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

void clearFlag(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

// For every pixel row of a lasso its boundary crossings, ascending.
struct LassoRows {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<std::vector<int32_t>> rows; // row r is y = minY + r

    void add(int32_t y, int32_t x)
    {
        const int32_t r = y - minY;
        if (r >= 0 && r < int32_t(rows.size()))
            rows[size_t(r)].push_back(x);
    }

    // Bounds included; a crossing at the point's x counts as left of it.
    bool inside(float x, float y) const
    {
        if (x < float(minX) || x > float(maxX) || y < float(minY) || y > float(maxY))
            return false;
        const int32_t r = int32_t(y) - minY;
        if (r < 0 || r >= int32_t(rows.size()))
            return false;
        const std::vector<int32_t>& row = rows[size_t(r)];
        const size_t firstRight = size_t(std::upper_bound(row.begin(), row.end(), int32_t(x)) - row.begin());
        return firstRight < row.size() && firstRight % 2 == 1;
    }
};

// Drops every point whose y repeats the last point kept (the first point
// compares with the list's last) and builds the row table of what is left;
// false when no point is left.
bool buildLassoRows(Array<int32_t>& points, LassoRows& table)
{
    const int32_t n = points.count / 2;
    Array<int32_t> kept;
    if (n > 0) {
        int32_t lastY = points[2 * (n - 1) + 1];
        for (int32_t i = 0; i < n; ++i) {
            if (points[2 * i + 1] == lastY)
                continue;
            kept.append(points[2 * i]);
            kept.append(points[2 * i + 1]);
            lastY = points[2 * i + 1];
        }
    }
    points = kept;
    const int32_t count = kept.count / 2;
    if (count == 0)
        return false;

    table.minX = table.maxX = kept[0];
    table.minY = table.maxY = kept[1];
    for (int32_t i = 1; i < count; ++i) {
        table.minX = std::min(table.minX, kept[2 * i]);
        table.maxX = std::max(table.maxX, kept[2 * i]);
        table.minY = std::min(table.minY, kept[2 * i + 1]);
        table.maxY = std::max(table.maxY, kept[2 * i + 1]);
    }
    table.minY = std::max(table.minY, 0);
    table.maxY = std::max(table.maxY, 0);
    table.rows.assign(size_t(table.maxY - table.minY + 1), std::vector<int32_t>());

    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = (i + 1) % count;
        const int32_t x0 = kept[2 * i], y0 = kept[2 * i + 1];
        const int32_t x1 = kept[2 * j], y1 = kept[2 * j + 1];
        const int32_t direction = y1 > y0 ? 1 : -1;
        const int32_t steps = (y1 - y0) * direction;
        // each row's x as a real number, then truncated: an integer slope
        // would be 0 for every edge steeper than 45 degrees
        const double slope = double(x1 - x0) / double(steps);
        for (int32_t k = 0; k < steps; ++k)
            table.add(y0 + k * direction, int32_t(double(x0) + double(k) * slope));
        // a strict local minimum or maximum crosses its row twice
        const int32_t h = (i + count - 1) % count;
        const int32_t yPrev = kept[2 * h + 1];
        if ((y0 < yPrev && y0 < y1) || (y0 > yPrev && y0 > y1))
            table.add(y0, x0);
    }
    for (std::vector<int32_t>& row : table.rows)
        std::sort(row.begin(), row.end());
    return true;
}

// The listed shapes go to the result, the listed vertices to the
// candidates; every other entry is dropped.
void splitPick(const Array<Geometry*>& listed, Array<Geometry*>& result, Array<Vertex*>& candidates)
{
    for (int32_t i = 0; i < listed.count; ++i) {
        Geometry* g = listed[i];
        if (g->kind() == GeometryKind::ShapeKind)
            result.append(g);
        else if (g->kind() == GeometryKind::VertexKind)
            candidates.append(static_cast<Vertex*>(g));
    }
}

// Where the vertex shows: its counterpart on the displayed level of the
// candidate shape holding it, else its own position.
Point3D displayedPosition(Vertex* v, const Array<Shape*>& shapes)
{
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (v->index >= 0 && v->index < shape->vertices.count && shape->vertices[v->index] == v) {
            Vertex* shown = shape->subdivision.levelVertex(v, shape->subdivision.currentLevel);
            return shown ? Point3D(shown->x, shown->y, shown->z) : Point3D(v->x, v->y, v->z);
        }
    }
    return Point3D(v->x, v->y, v->z);
}

} // namespace

void SceneSelectionManager::selectInArea(int operation, bool lasso)
{
    SceneDisplayManager* display = sceneRecord->displayManager;
    Array<Geometry*> result;
    Array<Vertex*> candidates;
    const bool enclosed = lasso || selectionOptions.onlySelectFullyEnclosed;

    // the enclosed pick lists vertices, redrawn as such when visible
    auto pickVertices = [&](int x0, int y0, int x1, int y1, Array<Geometry*>& listed) {
        const int32_t kept = mode;
        if (mode != SelectionMode::Object)
            mode = SelectionMode::Vertex;
        display->pickRegion(x0, y0, x1, y1, listed, selectThru, true);
        mode = kept;
    };

    if (!lasso && !enclosed) {
        display->pickRegion(pressX, pressY, releaseX, releaseY, result, selectThru, false);
    } else if (!lasso) {
        Array<Geometry*> listed;
        pickVertices(pressX, pressY, releaseX, releaseY, listed);
        splitPick(listed, result, candidates);
    } else {
        LassoRows table;
        if (!buildLassoRows(lassoPoints, table)) {
            needsUpdateFlag = true;
            return;
        }
        Array<Geometry*> listed;
        pickVertices(table.minX, table.minY, table.maxX, table.maxY, listed);
        Array<Vertex*> picked;
        splitPick(listed, result, picked);
        const Array<Shape*> shapes =
            shapeList.count > 0 ? shapeList : sceneRecord->objectManager->shapesInSpace(false, false);
        Viewport* viewport = display->currentLayout->activeViewport;
        for (int32_t i = 0; i < picked.count; ++i) {
            const Point3D at = viewport->project(displayedPosition(picked[i], shapes));
            if (table.inside(at.x, at.y))
                candidates.append(picked[i]);
        }
    }

    if (enclosed && mode != SelectionMode::Object) {
        const int32_t value = takeVisitStamps(1);
        for (int32_t i = 0; i < candidates.count; ++i)
            candidates[i]->mark = value;
        if (mode == SelectionMode::Vertex || mode == SelectionMode::Multi) {
            for (int32_t i = 0; i < candidates.count; ++i)
                result.append(candidates[i]);
        } else if (mode == SelectionMode::Edge) {
            for (int32_t s = 0; s < shapeList.count; ++s)
                for (int32_t i = 0; i < shapeList[s]->edges.count; ++i) {
                    Edge* e = shapeList[s]->edges[i];
                    if (e->start->mark == value && e->end->mark == value)
                        result.append(e);
                }
        } else if (mode == SelectionMode::Face) {
            for (int32_t s = 0; s < shapeList.count; ++s)
                for (int32_t i = 0; i < shapeList[s]->faces.count; ++i) {
                    Face* f = shapeList[s]->faces[i];
                    bool all = f->corners.count > 0;
                    for (int32_t c = 0; c < f->corners.count && all; ++c)
                        all = f->corners[c].vertex->mark == value;
                    if (all)
                        result.append(f);
                }
        }
    }

    if (operation == 4) {
        toggleSelection(result);
    } else if (operation == 2 || operation == 3) {
        if (selectionRefused()) {
            needsUpdateFlag = true;
            return;
        }
        for (int32_t i = 0; i < result.count; ++i) {
            if (operation == 2)
                setFlag(result[i]);
            else
                clearFlag(result[i]);
        }
        if (operation == 3 && mode != SelectionMode::Object)
            for (int32_t i = 0; i < shapeList.count; ++i)
                setFlag(shapeList[i]);
        if (result.count > 0)
            selectionChanged(true);
    }
    needsUpdateFlag = true;
}
