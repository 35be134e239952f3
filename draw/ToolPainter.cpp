/*
 * Draws the state of the interactive mesh tools over the scene, reading points, edges and strokes
 * straight from each tool. Each operation turns lighting off so that plain colours show, draws in
 * immediate mode and turns lighting on again at the end, whatever it was before. Cuts, merges and
 * snap targets also drop the depth test, so the mesh cannot cover them. Tools that preview a face
 * share one helper, which tessellates the polygon.
 */
#include "draw/ToolPainter.h"

#include <GL/gl.h>

#include "mesh/Edge.h"
#include "mesh/InnerShape.h"
#include "mesh/MeshDrawing.h"
#include "mesh/Vertex.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/AddPointsTool.h"
#include "scene/tools/MergeTool.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/SplitTool.h"
#include "scene/tools/SurfaceTool.h"
#include "scene/tools/TopologyBrush.h"
#include "shapes/ShapeDrawOptions.h"

namespace {

void pointColour() { glColor3f(0.2f, 0.9f, 0.4f); }
void lineColour() { glColor3f(0.2f, 0.2f, 0.8f); }

// The points of an append tool, joined in click order; closed when loop.
void drawPointsAndLines(const AddPointsTool& tool, bool loop)
{
    const Array<Vertex*>& points = tool.points;
    glLineWidth(1.0f);
    glPointSize(shapeDrawOptions.vertexSize + 2.0f);
    // An open chain is drawn beneath its points, a closed loop over them. With fewer than two
    // points no line appears, only the point.
    if (!loop) {
        lineColour();
        glBegin(GL_LINE_STRIP);
        for (int32_t i = 0; i < points.count; ++i)
            glVertex3f(points[i]->x, points[i]->y, points[i]->z);
        glEnd();
    }
    pointColour();
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < points.count; ++i)
        glVertex3f(points[i]->x, points[i]->y, points[i]->z);
    glEnd();
    if (loop) {
        lineColour();
        glBegin(GL_LINE_LOOP);
        for (int32_t i = 0; i < points.count; ++i)
            glVertex3f(points[i]->x, points[i]->y, points[i]->z);
        glEnd();
    }
}

// A polygon the tool would make, green and stippled, when it has a face's
// worth of corners.
void drawPreviewFace(Face& preview)
{
    // One or two corners span no area, so there is nothing to fill.
    if (preview.corners.count < 3)
        return;
    glColor3f(0.2f, 0.5f, 0.2f);
    glEnable(GL_POLYGON_STIPPLE);
    // The normal is worked out afresh on each draw because the corners move with the tool; this
    // writes to the face, which is why the parameter is not const.
    preview.computeNormal();
    // The tessellator is shared, so another drawing may have left its own callbacks installed.
    meshDrawing().installFlatTessellation();
    preview.draw();
    glDisable(GL_POLYGON_STIPPLE);
}

} // namespace

void ToolPainter::drawSurfaceTool(SurfaceTool& tool)
{
    const Array<Vertex*>& points = tool.points;
    const float vertexSize = shapeDrawOptions.vertexSize;
    glLineWidth(1.0f);
    glDisable(GL_LIGHTING);
    glColor3f(0.2f, 0.9f, 0.4f);
    glPointSize(vertexSize + 2.0f);
    // While a free corner is set, it alone is shown in place of the points, their outline and the
    // preview face.
    if (tool.freeCorner) {
        const Vertex* freeCorner = tool.freeCorner;
        glBegin(GL_POINTS);
        glVertex3f(freeCorner->x, freeCorner->y, freeCorner->z);
        glEnd();
    } else {
        glBegin(GL_POINTS);
        for (int32_t i = 0; i < points.count; ++i)
            glVertex3f(points[i]->x, points[i]->y, points[i]->z);
        glEnd();
        glColor3f(0.2f, 0.2f, 0.8f);
        glBegin(GL_LINE_LOOP);
        // In vertex mode the outline runs through all the points and closes. In other modes only
        // the last two are joined: with 5 points, those at indices 3 and 4. A single point gives
        // no line there.
        if (tool.toolMode == SelectionMode::Vertex) {
            for (int32_t i = 0; i < points.count; ++i)
                glVertex3f(points[i]->x, points[i]->y, points[i]->z);
        } else if (points.count >= 2) {
            for (int32_t i = points.count - 2; i < points.count; ++i)
                glVertex3f(points[i]->x, points[i]->y, points[i]->z);
        }
        glEnd();
        drawPreviewFace(tool.previewFace);
    }
    glColor3f(0.9f, 0.2f, 0.2f);
    glPointSize(vertexSize + 3.0f);
    // Either edge may be null and is then left out. A line loop over two vertices simply runs
    // along the edge and back.
    for (const Edge* edge : {static_cast<const Edge*>(tool.startEdge), static_cast<const Edge*>(tool.bridgeEdge)}) {
        if (!edge)
            continue;
        glBegin(GL_POINTS);
        glVertex3f(edge->start->x, edge->start->y, edge->start->z);
        glVertex3f(edge->end->x, edge->end->y, edge->end->z);
        glEnd();
        glBegin(GL_LINE_LOOP);
        glVertex3f(edge->start->x, edge->start->y, edge->start->z);
        glVertex3f(edge->end->x, edge->end->y, edge->end->z);
        glEnd();
    }
    if (const Edge* cornerEdge = tool.cornerEdge) {
        glBegin(GL_POINTS);
        // The strip vertices are marked only while a corner edge exists, and either may still be
        // null.
        for (const Vertex* v : {tool.stripVertex1, tool.stripVertex0})
            if (v)
                glVertex3f(v->x, v->y, v->z);
        glEnd();
        glBegin(GL_LINE_LOOP);
        glVertex3f(cornerEdge->start->x, cornerEdge->start->y, cornerEdge->start->z);
        glVertex3f(cornerEdge->end->x, cornerEdge->end->y, cornerEdge->end->z);
        glEnd();
    }
    glEnable(GL_LIGHTING);
}

void ToolPainter::drawAddPointsTool(const AddPointsTool& tool)
{
    glDisable(GL_LIGHTING);
    drawPointsAndLines(tool, false);
    glEnable(GL_LIGHTING);
}

void ToolPainter::drawAppendPolygonTool(AppendPolygonTool& tool)
{
    glDisable(GL_LIGHTING);
    // The outline goes first and the stippled preview after it; with fewer than three corners the
    // preview draws nothing.
    drawPointsAndLines(tool, true);
    drawPreviewFace(tool.preview);
    glEnable(GL_LIGHTING);
}

void ToolPainter::drawSplitTool(const SplitTool& tool)
{
    const Array<SplitPoint>& cutPoints = tool.cutPoints;
    glDisable(GL_LIGHTING);
    // The cut runs along the mesh surface, where depth testing could hide parts of it.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glPointSize(shapeDrawOptions.vertexSize + 2.0f);
    glColor3f(0.2f, 0.2f, 0.8f);
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < cutPoints.count; ++i) {
        const Vertex* v = cutPoints[i].vertex;
        glVertex3f(v->x, v->y, v->z);
    }
    // Repeating the first point closes the strip: cut points A, B, C become A, B, C, A. Below
    // three points there is no loop to close. The colour changes before the repeated vertex, so it
    // belongs to that vertex alone.
    if (tool.faceLoopMode && cutPoints.count >= 3) {
        const Vertex* first = cutPoints[0].vertex;
        glColor3f(0.2f, 0.5f, 0.2f);
        glVertex3f(first->x, first->y, first->z);
    }
    glEnd();
    glColor3f(0.2f, 0.9f, 0.4f);
    // Points come after the lines because, without a depth test, whatever is drawn later ends up
    // on top.
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < cutPoints.count; ++i) {
        const Vertex* v = cutPoints[i].vertex;
        glVertex3f(v->x, v->y, v->z);
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void ToolPainter::drawMergeTool(const MergeTool& tool)
{
    const Vertex* startVertex = tool.startVertex;
    const Vertex* targetVertex = tool.targetVertex;
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Nothing shows until two different vertices are picked; a vertex paired with itself would
    // give a line of no length. Only the target gets a point, which marks the direction of the
    // merge.
    if (startVertex && targetVertex && startVertex != targetVertex) {
        glLineWidth(1.0f);
        glPointSize(shapeDrawOptions.vertexSize + 2.0f);
        glColor3f(0.2f, 0.9f, 0.4f);
        glBegin(GL_LINES);
        glVertex3f(startVertex->x, startVertex->y, startVertex->z);
        glVertex3f(targetVertex->x, targetVertex->y, targetVertex->z);
        glEnd();
        glBegin(GL_POINTS);
        glVertex3f(targetVertex->x, targetVertex->y, targetVertex->z);
        glEnd();
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void ToolPainter::drawTopologyBrush(const TopologyBrush& tool)
{
    const Array<Array<Vertex*>>& strokes = tool.strokes;
    glDisable(GL_LIGHTING);
    glLineWidth(3.0f);
    for (int32_t s = 0; s < strokes.count; ++s) {
        // The current stroke is dark red, the others black. A current index that matches no stroke
        // leaves them all black.
        if (s == tool.currentStroke)
            glColor3f(0.4f, 0.0f, 0.0f);
        else
            glColor3f(0.0f, 0.0f, 0.0f);
        glBegin(GL_LINE_STRIP);
        for (int32_t i = 0; i < strokes[s].count; ++i)
            glVertex3f(strokes[s][i]->x, strokes[s][i]->y, strokes[s][i]->z);
        glEnd();
    }
    // Puts the width back to 1 so that the thick strokes do not affect later lines.
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
}

// The caller must make sure that both the snap mesh and the snap element are set, as both are
// dereferenced unchecked.
void ToolPainter::drawSnapTarget(const SceneToolManager& tools)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The element goes along with its own index, which identifies it within the mesh.
    tools.snapTargetMesh->drawHighlight(tools.snapTargetElement, tools.snapTargetElement->index);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
