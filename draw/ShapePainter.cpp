// How a Shape draws itself in each selection mode, its pre-selection
// highlight, its picking colours, the wire that object picking draws, the
// fast shade path and the texture-seam overlay. Every operation runs with the
// view's OpenGL 2.1 compatibility context current.

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/ElementFlags.h"
#include "draw/MeshPainter.h"
#include "draw/ShapePainter.h"
#include "draw/TessDrawing.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/ShapeInstance.h"

namespace {

const ShapeDrawOptions& opt() { return shapeDrawOptions; }

bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }
bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

void vertexAt(const Point3D& p) { glVertex3f(p.x, p.y, p.z); }

void blendOn()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void colour(const float* rgb, float alpha) { glColor4f(rgb[0], rgb[1], rgb[2], alpha); }

// The tessellator is shared and keeps the callbacks set last, so a path that draws faces through
// it installs its own set first. Without that, flat drawing after a smooth pass would still run
// tessVertexSmooth. When no tessellator can be had, nothing is installed.
void installFlatCallbacks()
{
    GLUtesselator* tess = createSharedTessellator();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
}

void installSmoothCallbacks()
{
    GLUtesselator* tess = createSharedTessellator();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertexSmooth));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
}

// The displayed level of a shape with the lookups from base elements to
// their children on it, all by index arithmetic through the level maps.
class Level
{
public:
    // The constructor settles on one of two states. With a valid level number from 1 up and a
    // separate mesh, mesh_ is that mesh and record_ its level record; otherwise mesh_ falls back
    // to the shape and record_ stays null, which makes the lookups below report nothing. Level 0
    // is the base and is not looked up in levels. The object is a snapshot: build a new one after
    // the displayed level changes.
    explicit Level(Shape& shape) : shape_(shape)
    {
        const SubdivisionLevels& s = shape.subdivision;
        level_ = s.currentLevel;
        mesh_ = shape.currentLevelMesh();
        if (mesh_ != &shape && level_ >= 1 && level_ < s.levels.count)
            record_ = s.levels.data[level_];
        else
            mesh_ = &shape;
    }

    bool subdivided() const { return record_ != nullptr; }
    InnerShape* mesh() const { return mesh_; }

    // The run of children of base face i; false when it has none.
    bool faceChildren(int i, int& first, int& count) const
    {
        if (!record_ || i < 0 || i >= record_->faceMap.count)
            return false;
        const FaceMapEntry& entry = record_->faceMap.data[i];
        // An entry whose base pointer does not match the face at this index comes from a map that
        // does not fit the current list, and is refused instead of yielding another face's
        // children.
        if (!entry.firstChild || entry.base != shape_.faces.data[i])
            return false;
        first = entry.firstChild->index;
        // The first level makes one quad per corner, and each later level splits a quad in four. A
        // triangle has 3 children at level 1 and 12 at level 2; a four-cornered face has 4 * 4^2 =
        // 64 at level 3. The children must lie next to each other in the level's face list, for
        // callers walk them from first upwards.
        count = int(entry.cornerCount * std::pow(4.0, level_ - 1));
        return runFits(mesh_->faces, first, count, entry.firstChild);
    }

    // The run of the 2^L children of base edge i; false when it has none.
    bool edgeChildren(int i, int& first, int& count) const
    {
        if (!record_ || i < 0 || i >= record_->edgeMap.count)
            return false;
        const EdgeMapEntry& entry = record_->edgeMap.data[i];
        if (!entry.firstChild || entry.base != shape_.edges.data[i])
            return false;
        first = entry.firstChild->index;
        // An edge is halved at each level: 2 pieces at level 1, 8 at level 3. Edges that
        // subdivision creates inside faces have no base edge and so are not reached through here.
        count = 1 << level_;
        return runFits(mesh_->edges, first, count, entry.firstChild);
    }

    // The vertex that continues base vertex i; null when it has none.
    Vertex* vertexOf(int i) const
    {
        if (!record_ || i < 0 || i >= record_->vertexMap.count)
            return nullptr;
        const VertexMapEntry& entry = record_->vertexMap.data[i];
        return entry.base == shape_.vertices.data[i] ? entry.levelVertex : nullptr;
    }

private:
    template <class T>
    static bool runFits(const Array<T*>& list, int first, int count, const T* head)
    {
        // The last test confirms that the index stored in the head is really its place in the
        // list. With first 10 and count 16 the list needs at least 26 entries; if it is shorter,
        // the whole run is refused rather than cut off.
        return count > 0 && first >= 0 && first + count <= list.count && list.data[first] == head;
    }

    Shape& shape_;
    InnerShape* mesh_ = nullptr;
    SubdivisionLevel* record_ = nullptr;
    int level_ = 0;
};

// Edge classes by the selected and crease bits.
int edgeClass(const Edge* e) { return e->flags & (ElementFlags::Selected | ElementFlags::Crease); }

// Lines drawn in class runs: a GL_LINES block is ended and a new one begun
// only when the class changes. The first block is in the plain class; blending
// is back in its state at the start of the pass when finish runs.
class EdgeRuns
{
public:
    // A GL_LINES block is open from here until finish, so callers may do nothing but add lines in
    // between. The blend state is read before glBegin because OpenGL allows no such query inside a
    // block. The colour is kept as a pointer and must stay valid as long as the object is in use.
    explicit EdgeRuns(const float* plainColour) : plain_(plainColour), blendAtStart_(glIsEnabled(GL_BLEND))
    {
        apply(0);
        glBegin(GL_LINES);
    }

    void line(int cls, const Point3D& a, const Point3D& b)
    {
        // Colour could change inside a block, but line width and blending cannot, hence the end
        // and the new begin. Edges of the classes plain, plain, selected, plain give three blocks.
        if (cls != current_) {
            glEnd();
            apply(cls);
            glBegin(GL_LINES);
        }
        vertexAt(a);
        vertexAt(b);
    }

    void finish()
    {
        // There is no destructor to do this: leaving out finish would leave the block open and
        // possibly the blend state changed.
        glEnd();
        setBlend(blendAtStart_);
    }

private:
    static void setBlend(bool on)
    {
        if (on)
            blendOn();
        else
            glDisable(GL_BLEND);
    }

    void apply(int cls)
    {
        current_ = cls;
        const bool sel = cls & ElementFlags::Selected;
        const bool crease = cls & ElementFlags::Crease;
        const float* c = sel ? (crease ? opt().selectedCreasedEdges : opt().selectedEdges)
                             : (crease ? opt().unselectedCreasedEdges : plain_);
        colour(c, opt().edgeAlpha);
        glLineWidth(sel ? selectedEdgeWidth : opt().edgeWidth);
        // Selected lines are drawn with blending off, so edgeAlpha does not thin them; the other
        // classes go back to the state found at the start.
        setBlend(sel ? false : blendAtStart_);
    }

    const float* plain_;
    bool blendAtStart_;
    int current_ = 0;
};

// Points drawn in class runs (unselected, selected).
class PointRuns
{
public:
    // Works like EdgeRuns with two classes, but leaves blending alone. Colour and point size keep
    // the values of the last run after finish.
    PointRuns()
    {
        apply(false);
        glBegin(GL_POINTS);
    }

    void point(bool sel, const Point3D& p)
    {
        if (sel != current_) {
            glEnd();
            apply(sel);
            glBegin(GL_POINTS);
        }
        vertexAt(p);
    }

    void finish() { glEnd(); }

private:
    void apply(bool sel)
    {
        current_ = sel;
        const float* c = sel ? opt().selectedVertices : opt().unselectedVertices;
        glColor3f(c[0], c[1], c[2]);
        glPointSize(sel ? selectedVertexSize : opt().vertexSize);
    }

    bool current_ = false;
};

void drawVertexPoints(Shape& shape);

bool cagesOn() { return opt().showSubdivisionCages || opt().showSelectionSubdivisionCages; }

// Base edges at base positions (base displayed) or the cage traced on the
// displayed level.
void baseEdgesOrCage(Shape& shape, bool subdivided)
{
    if (subdivided)
        shape.drawCageOnLevel();
    else
        shape.drawEdges();
}

// One point at the level position of every base vertex that is not hidden,
// in the base vertex's class.
void levelPoints(Shape& shape, const Level& level)
{
    PointRuns runs;
    for (int i = 0; i < shape.vertices.count; ++i) {
        const Vertex* v = shape.vertices.data[i];
        if (hidden(v))
            continue;
        if (const Vertex* lv = level.vertexOf(i))
            runs.point(selected(v), *lv);
    }
    runs.finish();
}

// One point at the level position of every base vertex that is not hidden,
// in the current colour and size.
void levelPointsPlain(Shape& shape, const Level& level)
{
    glBegin(GL_POINTS);
    for (int i = 0; i < shape.vertices.count; ++i) {
        if (hidden(shape.vertices.data[i]))
            continue;
        if (const Vertex* lv = level.vertexOf(i))
            vertexAt(*lv);
    }
    glEnd();
}

// Child edges of every base edge that is not hidden (children drawn whether
// hidden or not) as plain lines.
void childEdgeLines(Shape& shape, const Level& level)
{
    const Array<Edge*>& levelEdges = level.mesh()->edges;
    glBegin(GL_LINES);
    for (int i = 0; i < shape.edges.count; ++i) {
        if (hidden(shape.edges.data[i]))
            continue;
        int first = 0, count = 0;
        if (!level.edgeChildren(i, first, count))
            continue;
        for (int k = first; k < first + count; ++k) {
            vertexAt(*levelEdges.data[k]->start);
            vertexAt(*levelEdges.data[k]->end);
        }
    }
    glEnd();
}

// Opening shared by the mode draws; false when nothing is to be drawn. m gets
// the effective shade mode.
enum class Mode { Vertex, Edge, Face, Multi, Object, FaceCentres };

// Draws the filled surface for the mode draws and sets up the state for the lines that follow. It
// returns false before touching OpenGL state, so a caller can leave at once with nothing to undo.
// After true, lighting is off except in Multi mode, and the caller must turn it on again.
bool opening(Shape& shape, const Level& level, Mode mode, int& m)
{
    if (hidden(&shape))
        return false;
    m = shape.effectiveShadeMode();
    glLineWidth(opt().edgeWidth);
    // Lines lie at the same depth as the surface they belong to; a strict GL_LESS would reject
    // them where the depths are equal.
    glDepthFunc(GL_LEQUAL);
    InnerShape* mesh = level.mesh();

    // With no faces the fill below has nothing to show, so the edges stand in for it. Object mode
    // is left out because drawObjectMode draws the wire of a faceless shape itself.
    if (mode != Mode::Object && mesh->faces.count == 0) {
        glDisable(GL_LIGHTING);
        const float* c = mode == Mode::Multi ? opt().multiModeWireframe : opt().shapeWireframe;
        glColor3f(c[0], c[1], c[2]);
        mesh->drawEdges();
        glEnable(GL_LIGHTING);
    }

    // Selected shapes and those with the Wireframe bit get lines on top, so their fill is pushed
    // back in depth. The offset is switched off again before returning, so selection fills drawn
    // later lie in front of this one.
    if (selected(&shape) || (shape.display & DisplayFlags::Wireframe)) {
        glPolygonOffset(1.0f, 0.75f);
        glEnable(GL_POLYGON_OFFSET_FILL);
    }
    const bool levelMesh = mesh->display & DisplayFlags::QuadLevel;
    switch (m) {
    case ShadeMode::Flat:
        if (levelMesh)
            drawQuadsFlat(*mesh, shape.coarseDraw);
        else
            mesh->drawFlat();
        break;
    case ShadeMode::Smooth:
    case ShadeMode::Ghosted:
        if (m == ShadeMode::Ghosted)
            glEnable(GL_POLYGON_STIPPLE);
        if (levelMesh)
            drawQuadsSmooth(*mesh, shape.coarseDraw);
        else
            mesh->drawSmooth();
        if (m == ShadeMode::Ghosted)
            glDisable(GL_POLYGON_STIPPLE);
        break;
    case ShadeMode::Fast: drawFast(shape); break;
    default: break;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (mode != Mode::Multi)
        glDisable(GL_LIGHTING);
    return true;
}

bool wireWanted(const Shape& shape, int m)
{
    return m == ShadeMode::Wireframe || (shape.display & DisplayFlags::Wireframe);
}

} // namespace

// ---------------------------------------------------------------- mode draws

void ShapePainter::drawVertexMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::Vertex, m))
        return;
    const bool sub = level.subdivided();
    if (selected(&shape)) {
        if (opt().showSubdivisionCages || !sub) {
            blendOn();
            colour(opt().vertexModeWireframe, opt().edgeAlpha);
            shape.drawEdges();
            glDisable(GL_BLEND);
        }
        drawVertexPoints(shape);
        // On a level, the points at level positions are drawn when the base cage is off. With the
        // cage on, its own points already show the vertices, and the level points are added just
        // for the Wireframe bit.
        if (sub && shape.vertices.count > 0 &&
            (!opt().showSubdivisionCages || (shape.display & DisplayFlags::Wireframe)))
            levelPoints(shape, level);
    }
    if (shape.display & DisplayFlags::FaceNormals)
        shape.drawFaceNormals();
    blendOn();
    if (wireWanted(shape, m)) {
        if (!selected(&shape)) {
            colour(opt().shapeWireframe, opt().edgeAlpha);
            baseEdgesOrCage(shape, sub);
        } else if (sub) {
            colour(opt().vertexModeWireframe, opt().edgeAlpha);
            shape.drawCageOnLevel();
        }
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    // The mirrored instance comes last, when this shape has switched lighting on and blending off
    // again and no longer needs its own settings. A hidden shape returns earlier, so its mirrored
    // instance is not drawn from here either.
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawVertexMode();
}

// Edges are coloured by class: drawEdgeLines handles those at base positions, and the runs below
// repeat a base edge's class on its children, so a selected edge shows as a chain of selected
// segments on the level.
void ShapePainter::drawEdgeMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::Edge, m))
        return;
    const bool sub = level.subdivided();
    blendOn();
    if (selected(&shape)) {
        shape.drawEdgeLines();
        if (sub && shape.edges.count > 0 &&
            (!opt().showSubdivisionCages || (shape.display & DisplayFlags::Wireframe))) {
            const Array<Edge*>& levelEdges = level.mesh()->edges;
            // With the cage shown, the unselected level lines take the wire colour, which sets
            // them apart from the cage's own edges; without it they stand in for the cage and take
            // the edge colour.
            EdgeRuns runs(opt().showSubdivisionCages ? opt().shapeWireframe : opt().unselectedEdges);
            for (int i = 0; i < shape.edges.count; ++i) {
                const Edge* e = shape.edges.data[i];
                int first = 0, count = 0;
                if (hidden(e) || !level.edgeChildren(i, first, count))
                    continue;
                for (int k = first; k < first + count; ++k)
                    runs.line(edgeClass(e), *levelEdges.data[k]->start, *levelEdges.data[k]->end);
            }
            runs.finish();
        }
    }
    if (wireWanted(shape, m) && !selected(&shape)) {
        colour(opt().shapeWireframe, opt().edgeAlpha);
        baseEdgesOrCage(shape, sub);
    }
    glDisable(GL_BLEND);
    if (shape.display & DisplayFlags::FaceNormals)
        shape.drawFaceNormals();
    glEnable(GL_LIGHTING);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawEdgeMode();
}

// Selected faces are laid as a translucent tint over the fill: at base positions when the base is
// displayed or a cage option is on, and as runs of children on a level. With a level and a cage
// option, both happen in one call.
void ShapePainter::drawFaceMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::Face, m))
        return;
    const bool sub = level.subdivided();
    if (selected(&shape)) {
        blendOn();
        if (opt().showSubdivisionCages || !sub) {
            colour(opt().faceModeWireframe, opt().edgeAlpha);
            shape.drawEdges();
        }
        // In a ghosted view the tint must show through the faces in front of it; the depth
        // function that opening chose comes back after the tint.
        if (m == ShadeMode::Ghosted)
            glDepthFunc(GL_ALWAYS);
        // The fill in opening may have left the smooth callbacks in place, as drawFast does on its
        // face-by-face path.
        installFlatCallbacks();
        if (shape.faces.count > 0 && (!sub || cagesOn())) {
            colour(opt().selectedFaces, faceAlpha);
            for (int i = 0; i < shape.faces.count; ++i)
                if (selected(shape.faces.data[i]))
                    shape.faces.data[i]->draw();
        }
        if (sub && shape.faces.count > 0) {
            installFlatCallbacks();
            colour(opt().selectedFaces, faceAlpha);
            const Array<Face*>& levelFaces = level.mesh()->faces;
            for (int i = 0; i < shape.faces.count; ++i) {
                const Face* f = shape.faces.data[i];
                int first = 0, count = 0;
                if (!selected(f) || hidden(f) || !level.faceChildren(i, first, count))
                    continue;
                for (int k = first; k < first + count; ++k)
                    levelFaces.data[k]->draw();
            }
        }
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glColor3f(0.01f, 0.1f, 0.1f);
    }
    if (shape.display & DisplayFlags::FaceNormals)
        shape.drawFaceNormals();
    // A selected shape at the base level had its edges drawn in the block above; on a level the
    // cage is still to come.
    if (wireWanted(shape, m) && (!selected(&shape) || sub)) {
        blendOn();
        colour(selected(&shape) ? opt().faceModeWireframe : opt().shapeWireframe, opt().edgeAlpha);
        baseEdgesOrCage(shape, sub);
        glDisable(GL_BLEND);
    }
    glEnable(GL_LIGHTING);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawFaceMode();
}

// Marks faces by a point at their centroid. The points and the stippled selected faces use base
// positions, also when a level is displayed; tracing the cage on the level is left to the wire
// step.
void ShapePainter::drawFaceCentresMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::FaceCentres, m))
        return;
    const bool sub = level.subdivided();
    if (selected(&shape)) {
        glColor3f(0.2f, 0.4f, 0.8f);
        shape.drawEdges();
        glEnable(GL_POLYGON_STIPPLE);
        if (shape.faces.count > 0) {
            installFlatCallbacks();
            glColor3f(0.6f, 0.7f, 1.0f);
            // Serves the same end as GL_ALWAYS in drawFaceMode, but with the test disabled depth
            // is not written either.
            if (m == ShadeMode::Ghosted)
                glDisable(GL_DEPTH_TEST);
            for (int i = 0; i < shape.faces.count; ++i)
                if (selected(shape.faces.data[i]))
                    shape.faces.data[i]->draw();
            if (m == ShadeMode::Ghosted)
                glEnable(GL_DEPTH_TEST);
        }
        glDisable(GL_POLYGON_STIPPLE);
        glColor3f(0.1f, 0.25f, 0.6f);
        glBegin(GL_POINTS);
        for (int i = 0; i < shape.faces.count; ++i)
            if (!hidden(shape.faces.data[i]))
                vertexAt(shape.faces.data[i]->centroid());
        glEnd();
    }
    if (shape.display & DisplayFlags::FaceNormals)
        shape.drawFaceNormals();
    if (wireWanted(shape, m) && (!selected(&shape) || sub)) {
        glColor3f(opt().shapeWireframe[0], opt().shapeWireframe[1], opt().shapeWireframe[2]);
        baseEdgesOrCage(shape, sub);
    }
    glEnable(GL_LIGHTING);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawFaceCentresMode();
}

void ShapePainter::drawObjectMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::Object, m))
        return;
    const bool sub = level.subdivided();
    if (shape.display & DisplayFlags::FaceNormals)
        shape.drawFaceNormals();
    blendOn();
    // A shape without faces gets its wire here whatever its shade mode, since opening has left it
    // out. If it has no edges as well, its vertices are drawn as points so that it does not
    // vanish.
    if (!selected(&shape) && (wireWanted(shape, m) || shape.faces.count == 0)) {
        colour(opt().shapeWireframe, opt().edgeAlpha);
        baseEdgesOrCage(shape, sub);
        if (shape.edges.count == 0)
            level.mesh()->drawVertices();
        glDisable(GL_BLEND);
    }
    if (selected(&shape)) {
        colour(opt().selectedShapeWireframe, 1.0f);
        glLineWidth(selectedEdgeWidth);
        glPointSize(1.0f + selectedEdgeWidth);
        if (!sub) {
            shape.drawEdges();
            shape.drawVertices();
        } else {
            shape.drawCageOnLevel();
            levelPointsPlain(shape, level);
        }
        glPointSize(opt().vertexSize);
    }
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawObjectMode();
}

// Opening leaves lighting on for this mode, so each unlit part switches it off and on around
// itself. Selected elements are not marked here; selecting the shape affects the wire colour and
// the depth offset of the fill.
void ShapePainter::drawMultiMode(Shape& shape)
{
    const Level level(shape);
    int m = 0;
    if (!opening(shape, level, Mode::Multi, m))
        return;
    const bool sub = level.subdivided();
    if (shape.display & DisplayFlags::FaceNormals) {
        glDisable(GL_LIGHTING);
        shape.drawFaceNormals();
        glEnable(GL_LIGHTING);
    }
    blendOn();
    if (wireWanted(shape, m)) {
        glDisable(GL_LIGHTING);
        colour(selected(&shape) ? opt().multiModeWireframe : opt().shapeWireframe, opt().edgeAlpha);
        baseEdgesOrCage(shape, sub);
        glEnable(GL_LIGHTING);
    }
    glDisable(GL_BLEND);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawMultiMode();
}

// ---------------------------------------------------------------- supporting draws

void ShapePainter::drawEdgeLines(Shape& shape)
{
    if (hidden(&shape) || shape.edges.count == 0)
        return;
    const Level level(shape);
    EdgeRuns runs(opt().unselectedEdges);
    // There are three outcomes: the visible edges at base positions, the selected ones alone, or
    // none. In the last case finish closes an empty block.
    if (opt().showSubdivisionCages || !level.subdivided()) {
        for (int i = 0; i < shape.edges.count; ++i) {
            const Edge* e = shape.edges.data[i];
            if (!hidden(e))
                runs.line(edgeClass(e), *e->start, *e->end);
        }
    } else if (opt().showSelectionSubdivisionCages) {
        for (int i = 0; i < shape.edges.count; ++i) {
            const Edge* e = shape.edges.data[i];
            if (selected(e))
                runs.line(edgeClass(e), *e->start, *e->end);
        }
    }
    runs.finish();
}

// Skips children that are hidden themselves, whereas childEdgeLines goes by the base edge's hidden
// bit. Colour, width and blending are the caller's and must be set before. At the base level it
// draws nothing, which is why baseEdgesOrCage chooses between this and drawEdges.
void ShapePainter::drawCageOnLevel(Shape& shape)
{
    const Level level(shape);
    if (hidden(&shape) || !level.subdivided())
        return;
    const Array<Edge*>& levelEdges = level.mesh()->edges;
    glBegin(GL_LINES);
    for (int i = 0; i < shape.edges.count; ++i) {
        int first = 0, count = 0;
        if (!level.edgeChildren(i, first, count))
            continue;
        for (int k = first; k < first + count; ++k) {
            const Edge* child = levelEdges.data[k];
            if (hidden(child))
                continue;
            vertexAt(*child->start);
            vertexAt(*child->end);
        }
    }
    glEnd();
}

namespace {

// Base vertices of a selected shape in vertex mode.
void drawVertexPoints(Shape& shape)
{
    if (shape.vertices.count == 0 || hidden(&shape))
        return;
    const Level level(shape);
    if (opt().showSubdivisionCages || !level.subdivided()) {
        PointRuns runs;
        for (int i = 0; i < shape.vertices.count; ++i) {
            const Vertex* v = shape.vertices.data[i];
            if (!hidden(v))
                runs.point(selected(v), *v);
        }
        runs.finish();
    } else if (opt().showSelectionSubdivisionCages) {
        glColor3f(opt().selectedVertices[0], opt().selectedVertices[1], opt().selectedVertices[2]);
        glPointSize(opt().vertexSize);
        glBegin(GL_POINTS);
        for (int i = 0; i < shape.vertices.count; ++i)
            if (selected(shape.vertices.data[i]))
                vertexAt(*shape.vertices.data[i]);
        glEnd();
    }
}

} // namespace

// On a level, the child lines and the level points are drawn whatever the cage options say;
// showSubdivisionCages decides whether the base positions are added.
void ShapePainter::drawWire(Shape& shape)
{
    if (hidden(&shape))
        return;
    const Level level(shape);
    const bool sub = level.subdivided();
    if (!sub || opt().showSubdivisionCages) {
        shape.drawEdges();
        shape.drawVertices();
    }
    if (sub) {
        glLineWidth(opt().edgeWidth);
        childEdgeLines(shape, level);
        levelPointsPlain(shape, level);
    }
    // The fill makes a shaded shape cover its whole surface; in Wireframe mode, or with no faces,
    // it consists of lines and points alone.
    if (shape.effectiveShadeMode() != ShadeMode::Wireframe && shape.faces.count > 0) {
        const uint8_t white[3] = {1, 1, 1};
        shape.drawObjectInColor(white);
    }
}

void drawFast(Shape& shape)
{
    if (Material* m = defaultMaterial) {
        applyMaterial(m);
        currentMaterial = m;
    }
    glShadeModel(GL_SMOOTH);
    InnerShape* mesh = shape.currentLevelMesh();
    const bool levelMesh = mesh != &shape && (mesh->display & DisplayFlags::QuadLevel);
    // The arrays are stored apart from the mesh, so they are checked against the displayed one
    // before use; indices made for another level could point beyond the positions or draw the
    // wrong surface.
    if (levelMesh && shape.fastArraysFit(mesh)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // Stride 0 means tightly packed floats, three per vertex. OpenGL reads this memory during
        // glDrawElements, so the arrays must stay in place until that call returns.
        glVertexPointer(3, GL_FLOAT, 0, shape.fastPositions.data);
        glNormalPointer(GL_FLOAT, 0, shape.fastNormals.data);
        // The count is of indices, not quads: 16 quads need 64.
        glDrawElements(GL_QUADS, shape.fastQuadIndices.count, GL_UNSIGNED_INT, shape.fastQuadIndices.data);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        return;
    }
    // base displayed, or arrays that do not belong to the displayed mesh:
    // the shape.faces one by one with their vertex normals
    installSmoothCallbacks();
    for (int i = 0; i < mesh->faces.count; ++i)
        mesh->faces.data[i]->drawSmooth(nullptr);
}

void drawTextureSeams(Shape& shape)
{
    // The shape's own Seam bit gates the pass, so seam edges show nothing while it is clear. The
    // overlay is also confined to the base, for it draws base edges at base positions, which need
    // not lie on a level's surface.
    if (!(shape.flags & ElementFlags::Seam) || shape.currentLevelMesh() != &shape || hidden(&shape))
        return;
    glLineWidth(opt().edgeWidth);
    glDisable(GL_LIGHTING);
    colour(opt().uvSeamEdges, 1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < shape.edges.count; ++i) {
        const Edge* e = shape.edges.data[i];
        // A selected seam edge is left out so that its selection colour is not painted over.
        if ((e->flags & ElementFlags::Seam) && !(e->flags & ElementFlags::Selected)) {
            vertexAt(*e->start);
            vertexAt(*e->end);
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glLineWidth(opt().edgeWidth);
}

// ---------------------------------------------------------------- highlight

bool ShapePainter::drawHighlight(Shape& shape, Geometry* element, int index)
{
    // The result tells whether the element was found in this shape; null, another kind of element
    // or one that is not in the list gives false, and nothing is drawn.
    if (!element)
        return false;
    const int kind = element->kind();
    if (kind != GeometryKind::VertexKind && kind != GeometryKind::EdgeKind && kind != GeometryKind::FaceKind)
        return false;
    installFlatCallbacks();
    const Level level(shape);
    const bool sub = level.subdivided();
    // With a level displayed and a cage option on, the highlight appears in both places, on the
    // level and on the cage.
    const bool onBase = !sub || cagesOn();
    const bool symmetric = shape.display & DisplayFlags::Symmetry;

    // A negative index means the place is unknown and the list is searched from the start;
    // otherwise the index is accepted if that entry is the element itself. With 5 entries, index 7
    // gives -1, and so does index 2 when entry 2 is some other element, with no search as a second
    // try.
    auto find = [index](const auto& list, const Geometry* g) {
        if (index < 0) {
            for (int i = 0; i < list.count; ++i)
                if (list.data[i] == g)
                    return i;
            return -1;
        }
        return index < list.count && list.data[index] == g ? index : -1;
    };

    if (kind == GeometryKind::VertexKind) {
        const int at = find(shape.vertices, element);
        if (at < 0)
            return false;
        const Vertex* v = shape.vertices.data[at];
        glPointSize(selectedVertexSize);
        glColor3fv(selectionHighlightColor);
        glBegin(GL_POINTS);
        if (sub) {
            if (const Vertex* lv = level.vertexOf(at)) {
                vertexAt(*lv);
                // The mirror is taken from the level vertex, not from the base one, so the second
                // point lies on the level too.
                if (symmetric && lv->mirror)
                    vertexAt(*lv->mirror);
            }
        }
        if (onBase) {
            vertexAt(*v);
            if (symmetric && v->mirror)
                vertexAt(*v->mirror);
        }
        glEnd();
        return true;
    }

    auto segment = [symmetric](const Edge* e) {
        vertexAt(*e->start);
        vertexAt(*e->end);
        if (symmetric && e->start->mirror && e->end->mirror) {
            vertexAt(*e->start->mirror);
            vertexAt(*e->end->mirror);
        }
    };
    if (kind == GeometryKind::EdgeKind) {
        const int at = find(shape.edges, element);
        if (at < 0)
            return false;
        blendOn();
        glLineWidth(selectedEdgeWidth);
        glColor4f(selectionHighlightColor[0], selectionHighlightColor[1], selectionHighlightColor[2], 0.6f);
        glBegin(GL_LINES);
        int first = 0, count = 0;
        if (sub && level.edgeChildren(at, first, count))
            for (int k = first; k < first + count; ++k)
                segment(level.mesh()->edges.data[k]);
        if (onBase)
            segment(shape.edges.data[at]);
        glEnd();
        glDisable(GL_BLEND);
        return true;
    }

    const int at = find(shape.faces, element);
    if (at < 0)
        return false;
    blendOn();
    glColor4f(selectionHighlightColor[0], selectionHighlightColor[1], selectionHighlightColor[2], faceAlpha);
    auto face = [symmetric](Face* f) {
        if (symmetric && f->mirror)
            f->mirror->draw();
        f->draw();
    };
    int first = 0, count = 0;
    if (sub && level.faceChildren(at, first, count))
        for (int k = first; k < first + count; ++k)
            face(level.mesh()->faces.data[k]);
    if (onBase)
        face(shape.faces.data[at]);
    glDisable(GL_BLEND);
    return true;
}

// ---------------------------------------------------------------- picking colours

void ShapePainter::drawFaceInColor(Shape& shape, int index, const uint8_t rgb[3])
{
    if (hidden(&shape) || index < 0 || index >= shape.faces.count || hidden(shape.faces.data[index]))
        return;
    const Level level(shape);
    if (!level.subdivided()) {
        installFlatCallbacks();
        shape.faces.data[index]->drawInColor(rgb);
        return;
    }
    int first = 0, count = 0;
    if (!level.faceChildren(index, first, count))
        return;
    const Array<Face*>& levelFaces = level.mesh()->faces;
    glColor3ubv(rgb);
    glBegin(GL_QUADS);
    for (int k = first; k < first + count; ++k) {
        const Face* f = levelFaces.data[k];
        // GL_QUADS takes vertices in fours, so a face with fewer corners is skipped as a whole;
        // its vertices would shift the grouping of the faces after it.
        if (f->corners.count < 4)
            continue;
        for (int c = 0; c < 4; ++c) {
            const FaceCorner& corner = f->corners.data[c];
            glTexCoord2f(corner.u, corner.v);
            vertexAt(*corner.vertex);
        }
    }
    glEnd();
}

// Hidden is tested on the base edge; its children are then drawn whatever their own bits.
void ShapePainter::drawEdgeInColor(Shape& shape, int index, const uint8_t rgb[3])
{
    if (hidden(&shape) || index < 0 || index >= shape.edges.count || hidden(shape.edges.data[index]))
        return;
    const Level level(shape);
    glColor3ubv(rgb);
    glBegin(GL_LINES);
    if (!level.subdivided()) {
        vertexAt(*shape.edges.data[index]->start);
        vertexAt(*shape.edges.data[index]->end);
    } else {
        int first = 0, count = 0;
        if (level.edgeChildren(index, first, count)) {
            for (int k = first; k < first + count; ++k) {
                vertexAt(*level.mesh()->edges.data[k]->start);
                vertexAt(*level.mesh()->edges.data[k]->end);
            }
        }
    }
    glEnd();
}

void ShapePainter::drawVertexInColor(Shape& shape, int index, const uint8_t rgb[3])
{
    if (hidden(&shape) || index < 0 || index >= shape.vertices.count || hidden(shape.vertices.data[index]))
        return;
    const Level level(shape);
    // On a level, a vertex without a counterpart gives null and nothing is drawn, rather than a
    // point at a base position away from the surface.
    const Vertex* v = level.subdivided() ? level.vertexOf(index) : shape.vertices.data[index];
    if (!v)
        return;
    glColor3ubv(rgb);
    glBegin(GL_POINTS);
    vertexAt(*v);
    glEnd();
}

// The mirrored instance is drawn in the same colour, so a pixel on either one yields the same
// picking colour.
void ShapePainter::drawObjectInColor(Shape& shape, const uint8_t rgb[3])
{
    if (hidden(&shape))
        return;
    InnerShape* mesh = shape.currentLevelMesh();
    if (mesh != &shape && (mesh->display & DisplayFlags::QuadLevel))
        drawQuadsInColor(*mesh, rgb);
    else
        mesh->drawInColor(rgb);
    if (shape.mirroredInstance)
        shape.mirroredInstance->drawObjectInColor(rgb);
}

// Unlike drawObjectInColor, this does not go on to the mirrored instance. On a level the children
// of visible base edges are drawn, and the edges at base positions are not.
void ShapePainter::drawEdgesInColor(Shape& shape, const uint8_t rgb[3])
{
    if (hidden(&shape))
        return;
    const Level level(shape);
    glColor3ubv(rgb);
    if (!level.subdivided()) {
        glBegin(GL_LINES);
        for (int i = 0; i < shape.edges.count; ++i) {
            const Edge* e = shape.edges.data[i];
            if (!hidden(e)) {
                vertexAt(*e->start);
                vertexAt(*e->end);
            }
        }
        glEnd();
        return;
    }
    childEdgeLines(shape, level);
}
