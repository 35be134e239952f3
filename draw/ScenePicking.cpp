// The OpenGL side of geometry picking: the GL_SELECT pass through the
// geometry and the drawing of elements under pick names.
//
// Elements that lie wholly outside one plane of the pick volume cannot be
// hit, so they are left out before they reach OpenGL: every vertex gets the
// outcode of the volume's planes in its scratch key, and an element is drawn
// only when its corners share no outside plane. The hits are the same; a
// click on a heavy mesh draws a handful of faces instead of all of them.
#include "draw/SceneDrawingGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MatrixDraw.h"
#include "draw/TessDrawing.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/SceneDisplayHelpers.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"

namespace {

// Ints of one GL_SELECT hit record with three names.
constexpr int32_t hitRecordInts = 6;

// Clip-space outcodes against the pick volume, with a little slack so that
// rounding never leaves out an element that OpenGL would count as a hit.
class PickVolume
{
public:
    PickVolume()
    {
        double projection[16];
        double modelView[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += projection[k * 4 + r] * modelView[c * 4 + k];
                m_[c * 4 + r] = sum;
            }
    }

    int32_t outcode(const Point3D& p) const
    {
        const double x = m_[0] * p.x + m_[4] * p.y + m_[8] * p.z + m_[12];
        const double y = m_[1] * p.x + m_[5] * p.y + m_[9] * p.z + m_[13];
        const double z = m_[2] * p.x + m_[6] * p.y + m_[10] * p.z + m_[14];
        const double w = m_[3] * p.x + m_[7] * p.y + m_[11] * p.z + m_[15];
        const double reach = w + std::fabs(w) * 1.0e-3 + 1.0e-9;
        const double lowest = -w - std::fabs(w) * 1.0e-3 - 1.0e-9;
        int32_t code = 0;
        code |= x < lowest ? 0x01 : 0;
        code |= x > reach ? 0x02 : 0;
        code |= y < lowest ? 0x04 : 0;
        code |= y > reach ? 0x08 : 0;
        code |= z < lowest ? 0x10 : 0;
        code |= z > reach ? 0x20 : 0;
        return code;
    }

    // Stores each vertex's outcode in its key.
    void mark(const Array<Vertex*>& vertices) const
    {
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->key = outcode(*vertices[i]);
    }

private:
    double m_[16];
};

// The outside planes that every corner of the face (holes included) shares.
int32_t sharedOutcode(const Face* face)
{
    int32_t code = 0x3f;
    for (int32_t i = 0; i < face->corners.count && code; ++i)
        code &= face->corners[i].vertex->key;
    for (int32_t h = 0; h < face->holes.count && code; ++h)
        for (int32_t i = 0; i < face->holes[h].corners.count; ++i)
            code &= face->holes[h].corners[i].vertex->key;
    return code;
}

bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }

void vertexAt(const Point3D& p) { glVertex3f(p.x, p.y, p.z); }

// The vertex of the displayed level that continues base vertex j; null
// when the level has none.
Vertex* levelVertexOf(const Shape& shape, int32_t j, int level)
{
    const Array<VertexMapEntry>& map = shape.subdivision.levels[level]->vertexMap;
    if (j >= map.count || map[j].base != shape.vertices[j])
        return nullptr;
    return map[j].levelVertex;
}

void pickVertices(Shape& shape, InnerShape* mesh, int level, const PickVolume& volume)
{
    const bool subdivided = mesh != &shape;
    const bool cages = shapeDrawOptions.showSubdivisionCages;
    const bool wire = (shape.display & DisplayFlags::Wireframe) != 0;
    const bool drawBase = !subdivided || cages;
    const bool drawLevel = subdivided && (!cages || wire);
    volume.mark(shape.vertices);
    if (subdivided)
        volume.mark(mesh->vertices);
    for (int32_t j = 0; j < shape.vertices.count; ++j) {
        const Vertex* base = drawBase && shape.vertices[j]->key == 0 ? shape.vertices[j] : nullptr;
        Vertex* onLevel = drawLevel ? levelVertexOf(shape, j, level) : nullptr;
        if (onLevel && onLevel->key != 0)
            onLevel = nullptr;
        if (!base && !onLevel)
            continue;
        glLoadName(GLuint(j));
        glBegin(GL_POINTS);
        if (base)
            vertexAt(*base);
        if (onLevel)
            vertexAt(*onLevel);
        glEnd();
    }
}

void pickEdges(Shape& shape, InnerShape* mesh, int level, const PickVolume& volume)
{
    const bool subdivided = mesh != &shape;
    const bool cages = shapeDrawOptions.showSubdivisionCages;
    const bool wire = (shape.display & DisplayFlags::Wireframe) != 0;
    const bool drawBase = cages || !subdivided;
    const bool drawChildren = subdivided && (!cages || wire);
    volume.mark(shape.vertices);
    if (subdivided)
        volume.mark(mesh->vertices);
    for (int32_t j = 0; j < shape.edges.count; ++j) {
        Edge* edge = shape.edges[j];
        if (hidden(edge))
            continue;
        int count = 0;
        Edge** children = drawChildren ? shape.subdivision.childEdges(edge, level, count) : nullptr;
        bool named = false;
        auto line = [&](const Edge* e) {
            if (e->start->key & e->end->key)
                return;
            if (!named) {
                glLoadName(GLuint(j));
                glBegin(GL_LINES);
                named = true;
            }
            vertexAt(*e->start);
            vertexAt(*e->end);
        };
        if (drawBase)
            line(edge);
        for (int k = 0; children && k < count; ++k)
            line(children[k]);
        if (named)
            glEnd();
    }
}

void pickFaces(Shape& shape, InnerShape* mesh, int level, const PickVolume& volume)
{
    installTessCallbacks(TessEmit::Flat);
    const bool subdivided = mesh != &shape;
    if (!subdivided || shapeDrawOptions.showSubdivisionCages) {
        volume.mark(shape.vertices);
        for (int32_t j = 0; j < shape.faces.count; ++j) {
            Face* face = shape.faces[j];
            if (hidden(face) || sharedOutcode(face))
                continue;
            glLoadName(GLuint(j));
            face->draw();
        }
        return;
    }

    volume.mark(mesh->vertices);
    Array<Face*> one;
    Array<Face*> children;
    for (int32_t j = 0; j < shape.faces.count; ++j) {
        one.count = 0;
        one.append(shape.faces[j]);
        children.count = 0;
        shape.childFacesOnLevel(one, children, level);
        bool named = false;
        for (int32_t k = 0; k < children.count; ++k) {
            const Face* child = children[k];
            if (hidden(child) || sharedOutcode(child))
                continue;
            if (!named) {
                glLoadName(GLuint(j));
                named = true;
            }
            glBegin(GL_POLYGON);
            for (int32_t c = 0; c < child->corners.count; ++c)
                vertexAt(*child->corners[c].vertex);
            glEnd();
        }
    }
}

// The number of names a pick of the mode can hit in the shapes.
int64_t pickableElements(int mode, const Array<Shape*>& shapes)
{
    if (mode == SelectionMode::Object)
        return shapes.count;
    int64_t n = 0;
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (mode == SelectionMode::Vertex)
            n += shapes[i]->vertices.count;
        else if (mode == SelectionMode::Edge)
            n += shapes[i]->edges.count;
        else if (mode == SelectionMode::Face)
            n += shapes[i]->faces.count;
    }
    return n;
}

// Draws the pickable elements of the selection mode code of the shapes under
// three-level GL_SELECT names (mode, shape index, element index).
void drawPickNames(int mode, const Array<Shape*>& shapes)
{
    glDisable(GL_CULL_FACE);
    glLoadName(GLuint(mode));
    glPushName(0);
    const PickVolume volume;
    const bool unlit = mode == SelectionMode::Vertex || mode == SelectionMode::Edge;
    if (unlit)
        glDisable(GL_LIGHTING);
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape& shape = *shapes[i];
        glLoadName(GLuint(i));
        glPushName(0);
        const bool drawsElements = mode != SelectionMode::Object;
        if (!drawsElements) {
            shape.drawWire();
        } else if (!hidden(&shape)) {
            InnerShape* mesh = shape.currentLevelMesh();
            const int level = shape.subdivision.currentLevel;
            if (mode == SelectionMode::Vertex)
                pickVertices(shape, mesh, level, volume);
            else if (mode == SelectionMode::Edge)
                pickEdges(shape, mesh, level, volume);
            else if (mode == SelectionMode::Face)
                pickFaces(shape, mesh, level, volume);
        }
        glPopName();
    }
    if (unlit)
        glEnable(GL_LIGHTING);
    glPopName();
}

} // namespace

void SceneDrawingGL::disableFaceCulling() { glDisable(GL_CULL_FACE); }

void SceneDrawingGL::pickThrough(SceneDisplayManager& display, int x1, int y1, int x2, int y2, Array<Geometry*>& result)
{
    Scene* sceneRecord = display.sceneRecord;
    const int mode = sceneRecord->selectionManager->mode;
    SceneObjectManager* objects = sceneRecord->objectManager;
    const Viewport* active = display.currentLayout->activeViewport;
    if (sceneRecord->window)
        sceneRecord->window->makeViewCurrent();

    const Array<Shape*> visible = objects->shapesInSpace(false, true);
    const Array<Shape*>& drawn = mode == SelectionMode::Object ? visible : sceneRecord->selectionManager->shapeList;

    // every element can be hit at most once, in a record of six ints
    const int64_t needed = hitRecordInts * (pickableElements(mode, drawn) + 1);
    if (needed > display.selectBufferSize && needed < INT32_MAX) {
        delete[] display.selectBuffer;
        display.selectBufferSize = int32_t(needed);
        display.selectBuffer = new int32_t[size_t(display.selectBufferSize)]();
    }

    pushIdentityMatrices();

    glSelectBuffer(GLsizei(display.selectBufferSize), reinterpret_cast<GLuint*>(display.selectBuffer));
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);

    GLint view[4] = {active->width < 0 ? active->x + active->width : active->x,
                     active->height < 0 ? active->y + active->height : active->y,
                     active->width < 0 ? -active->width : active->width,
                     active->height < 0 ? -active->height : active->height};
    const int w = x2 > x1 ? x2 - x1 : x1 - x2;
    const int h = y2 > y1 ? y2 - y1 : y1 - y2;
    glMatrixMode(GL_PROJECTION);
    gluPickMatrix((x1 + x2) / 2, (y1 + y2) / 2, w > 1 ? w : 1, h > 1 ? h : 1, view);

    glViewport(active->x, active->y, active->width, active->height);
    active->camera->applyProjection(active->width, active->height);

    const bool wireframe = active->camera == display.uv2DCamera;
    if (wireframe)
        switchToWireframe(visible);
    drawPickNames(mode, drawn);
    if (wireframe)
        restorePreviousShadeModes(visible);

    glPopName();
    popMatrices();
    const GLint hits = glRenderMode(GL_RENDER);

    decodePickHits(hits, display.selectBuffer, drawn, result);
}
