// The seams and pins a TextureProxy draws on top of the Shape drawing.

#include <GL/gl.h>

#include "core/ElementFlags.h"
#include "draw/ShapePainter.h"
#include "mesh/Edge.h"
#include "mesh/Vertex.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/TextureProxy.h"

namespace {

// True if any bit of the mask is set, not necessarily all of them.
bool hasFlag(const Geometry* g, uint16_t flag) { return (g->flags & flag) != 0; }

} // namespace

void ShapePainter::drawSeams(TextureProxy& proxy, bool skipSelected)
{
    if (hasFlag(&proxy, ElementFlags::Hidden))
        return;
    // One mask lets the loop reject hidden edges, and selected ones on request, with a single
    // test.
    const uint16_t skipped =
        skipSelected ? uint16_t(ElementFlags::Hidden | ElementFlags::Selected) : ElementFlags::Hidden;
    glLineWidth(shapeDrawOptions.edgeWidth);
    // With lighting on, glColor would not set the line colour directly.
    glDisable(GL_LIGHTING);
    const float* c = shapeDrawOptions.uvSeamEdges;
    glColor4f(c[0], c[1], c[2], 1.0f);
    glBegin(GL_LINES);
    for (int32_t i = 0; i < proxy.edges.count; ++i) {
        const Edge* e = proxy.edges[i];
        // An edge shared by two or more faces lies inside the layout; a count of 1 is a border and
        // is drawn, as is 0.
        if (e->faces.count > 1 || (e->flags & skipped))
            continue;
        glVertex3f(e->start->x, e->start->y, e->start->z);
        glVertex3f(e->end->x, e->end->y, e->end->z);
    }
    glEnd();
    // Lighting is switched on whatever its state was on entry.
    glEnable(GL_LIGHTING);
    glLineWidth(shapeDrawOptions.edgeWidth);
}

void ShapePainter::drawPins(TextureProxy& proxy, bool skipSelected)
{
    if (hasFlag(&proxy, ElementFlags::Hidden))
        return;
    const uint16_t skipped =
        skipSelected ? uint16_t(ElementFlags::Hidden | ElementFlags::Selected) : ElementFlags::Hidden;
    // Pins are drawn at the selected-vertex size; the plain vertex size is put back at the end for
    // later drawing.
    glPointSize(selectedVertexSize);
    glDisable(GL_LIGHTING);
    const float* c = shapeDrawOptions.uvPinnedVertices;
    glColor4f(c[0], c[1], c[2], 1.0f);
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < proxy.vertices.count; ++i) {
        const Vertex* v = proxy.vertices[i];
        // The pin bit must be set and no bit of the skip mask: a pinned, selected vertex shows
        // only when skipSelected is false.
        if (hasFlag(v, ElementFlags::Pinned) && !(v->flags & skipped))
            glVertex3f(v->x, v->y, v->z);
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glPointSize(shapeDrawOptions.vertexSize);
}
