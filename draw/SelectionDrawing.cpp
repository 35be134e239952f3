// The drawing of the pointer selection: the hover highlight, the soft
// selection weights and the outline of an area or lasso drag.
#include "draw/SceneDrawingGL.h"

#include <GL/gl.h>

#include <algorithm>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Shape.h"

namespace {

bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }

// Where base vertex i of the shape shows on its displayed level.
const Vertex* displayedVertex(Shape& shape, int32_t i)
{
    // The base vertex serves when the shape shows itself or the level lies outside 1 to
    // levels.count - 1. Null means the level has no entry for this base vertex, and the caller
    // then skips the point.
    const SubdivisionLevels& s = shape.subdivision;
    if (shape.currentLevelMesh() == &shape || s.currentLevel < 1 || s.currentLevel >= s.levels.count)
        return shape.vertices[i];
    const SubdivisionLevel* level = s.levels[s.currentLevel];
    if (!level || i >= level->vertexMap.count || level->vertexMap[i].base != shape.vertices[i])
        return nullptr;
    return level->vertexMap[i].levelVertex;
}

} // namespace

// Nothing is drawn for the paint style or while dragOperation is 0; otherwise the area style gives
// a rectangle and any other style the lasso line.
void SceneDrawingGL::drawSelectionOverlay(const SceneSelectionManager& selection)
{
    const int32_t selectionStyle = selection.selectionStyle;
    const int32_t pressX = selection.pressX, pressY = selection.pressY;
    const int32_t pointerX = selection.pointerX, pointerY = selection.pointerY;
    const Array<int32_t>& lassoPoints = selection.lassoPoints;
    if (selectionStyle == SelectionStyle::Paint || selection.dragOperation == 0)
        return;
    const float* c = colorSettings.selectionTools;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.0f);
    if (selectionStyle == SelectionStyle::Area) {
        // Sorting the corners lets the drag run in either direction: a press at 50, 80 and the
        // pointer at 20, 30 give x 20 to 50 and y 30 to 80.
        const int x0 = std::min(pressX, pointerX), x1 = std::max(pressX, pointerX);
        const int y0 = std::min(pressY, pointerY), y1 = std::max(pressY, pointerY);
        glColor4f(c[0], c[1], c[2], 0.5f);
        glBegin(GL_LINE_LOOP);
        // The lower x and y sides lie one unit outside the fill, at 19 and 29 in that example.
        glVertex2i(x0 - 1, y0 - 1);
        glVertex2i(x1, y0 - 1);
        glVertex2i(x1, y1);
        glVertex2i(x0 - 1, y1);
        glEnd();
        glColor4f(c[0], c[1], c[2], 0.1f);
        glBegin(GL_QUADS);
        glVertex2i(x0, y0);
        glVertex2i(x1, y0);
        glVertex2i(x1, y1);
        glVertex2i(x0, y1);
        glEnd();
    } else {
        glColor4f(c[0], c[1], c[2], 0.5f);
        glBegin(GL_LINE_STRIP);
        // lassoPoints holds x and y in turn, and the test on i + 1 leaves out an x without its y.
        // The strip is not closed back to its start.
        for (int32_t i = 0; i + 1 < lassoPoints.count; i += 2)
            glVertex2i(lassoPoints[i], lassoPoints[i + 1]);
        glEnd();
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void SceneDrawingGL::drawSelection3D(SceneSelectionManager& selection)
{
    Shape* hoverShape = selection.hoverShape;
    Face* hoverFace = selection.hoverFace;
    Edge* hoverEdge = selection.hoverEdge;
    Vertex* hoverVertex = selection.hoverVertex;
    const Array<Shape*>& holdingShapeList = selection.holdingShapeList;
    const Array<Vertex*>& vertexList = selection.vertexList;

    // the element under the pointer; vertices and edges show through
    glDisable(GL_LIGHTING);
    const bool depthOff = !hoverFace;
    if (depthOff)
        glDisable(GL_DEPTH_TEST);
    if (hoverShape && displayOptions.showSelectionHighlighting) {
        // A face takes precedence over an edge and an edge over a vertex; with only a shape
        // hovered, element is null.
        Geometry* element = hoverFace   ? static_cast<Geometry*>(hoverFace)
                            : hoverEdge ? static_cast<Geometry*>(hoverEdge)
                                        : static_cast<Geometry*>(hoverVertex);
        hoverShape->drawHighlight(element, -1);
    }
    glEnable(GL_LIGHTING);
    if (depthOff)
        glEnable(GL_DEPTH_TEST);

    // the soft-selection weights; a fresh visit stamp tells the listed
    // vertices from marks left by other walks
    if (!selection.softSelectionOn || selection.mode == SelectionMode::Object)
        return;
    bool restarted = false;
    const int32_t stamp = takeVisitStamps(1, &restarted);
    // After a restart old marks could equal the new stamp, so they are cleared before the listed
    // vertices are stamped.
    if (restarted)
        for (int32_t s = 0; s < holdingShapeList.count; ++s)
            for (int32_t i = 0; i < holdingShapeList[s]->vertices.count; ++i)
                holdingShapeList[s]->vertices[i]->mark = 0;
    for (int32_t i = 0; i < vertexList.count; ++i)
        vertexList[i]->mark = stamp;
    // The points can lie at the surface's own depth, which GL_LESS would reject; GL_LESS is set
    // again at the end.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    glPointSize(selectedVertexSize);
    const float* nearColour = colorSettings.softSelectionNear;
    const float* farColour = colorSettings.softSelectionFar;
    // One glBegin covers all the shapes, so the loop may send only colours and vertices; a state
    // change such as glPointSize is an error before glEnd.
    glBegin(GL_POINTS);
    for (int32_t s = 0; s < holdingShapeList.count; ++s) {
        Shape* shape = holdingShapeList[s];
        if (hidden(shape))
            continue;
        for (int32_t i = 0; i < shape->vertices.count; ++i) {
            const Vertex* v = shape->vertices[i];
            if (hidden(v) || v->mark != stamp)
                continue;
            // Mark and weight come from the base vertex, the position from the displayed level.
            const Vertex* shown = displayedVertex(*shape, i);
            if (!shown)
                continue;
            // Weight 1 gives the near colour and 0 the far one; at 0.25 a channel with near 0.8
            // and far 0.4 becomes 0.2 + 0.3 = 0.5.
            const float w = v->weight;
            glColor3f(nearColour[0] * w + farColour[0] * (1.0f - w), nearColour[1] * w + farColour[1] * (1.0f - w),
                      nearColour[2] * w + farColour[2] * (1.0f - w));
            glVertex3f(shown->x, shown->y, shown->z);
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LESS);
}
