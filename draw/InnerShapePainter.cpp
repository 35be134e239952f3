// Immediate-mode drawing of a whole mesh: shaded surfaces, edges, vertices,
// face normals, flat picking colours, the pre-selection highlight and the
// fast quad drawing of level meshes. Every operation runs with the view's
// OpenGL 2.1 compatibility context current.

#include <GL/gl.h>
#include <GL/glu.h>

#include <type_traits>

#include "core/ElementFlags.h"
#include "draw/MeshPainter.h"
#include "draw/TessDrawing.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"

namespace {

// Applies the face's material unless the GL state holds it already; a face
// without one gets the default material stored into it.
void switchMaterial(Face* f)
{
    // Compares addresses, not contents, so two equal materials stored separately still cause a
    // switch. Two null pointers match as well, and then nothing is stored or sent.
    if (f->material == currentMaterial)
        return;
    if (!f->material)
        f->material = defaultMaterial;
    // defaultMaterial may be null itself; the GL state and currentMaterial then stay as they were.
    if (!f->material)
        return;
    // The two steps belong together: if currentMaterial did not follow the GL state, the test at
    // the top would skip a switch that the next face needs.
    applyMaterial(f->material);
    currentMaterial = f->material;
}

bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }

void vertexAt(const Point3D& p) { glVertex3f(p.x, p.y, p.z); }

// The edges not hidden, as lines.
void drawShownEdges(const Array<Edge*>& edges)
{
    glBegin(GL_LINES);
    for (int i = 0; i < edges.count; ++i) {
        const Edge* e = edges[i];
        // Skipped before either end is sent, so the GL_LINES vertices stay in pairs.
        if (hidden(e))
            continue;
        vertexAt(*e->start);
        vertexAt(*e->end);
    }
    glEnd();
}

// The normal of the face across e as seen from f: the second face when f is
// the first and there is one, else the first face (f itself on a border).
const Float3& neighbourNormal(const Face* f, const Edge* e)
{
    // Without a neighbour the face's own normal is the answer, so a blend with it leaves the
    // shading of that side unchanged.
    if (!e || e->faces.count == 0)
        return f->normal;
    // With faces {f, g} this answers g, and with {g, f} the last return answers g too. Faces after
    // the second are not consulted.
    if (e->faces[0] == f && e->faces.count >= 2)
        return e->faces[1]->normal;
    return e->faces[0]->normal;
}

} // namespace

// Sends the material for both sides of the surface and binds its texture. It leaves
// currentMaterial alone, so whoever applies a different material has to record it, as
// switchMaterial does. Binding a texture is illegal between glBegin and glEnd, so this has to be
// called outside such a pair.
void applyMaterial(const Material* m)
{
    // Null keeps whatever material and texture GL holds.
    if (!m)
        return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m->diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m->emission);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
    glBindTexture(GL_TEXTURE_2D, m->textureId);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(m->textureEnvMode));
}

// ---------------------------------------------------------------- shaded surfaces

void MeshPainter::drawFlat(InnerShape& shape)
{
    if (hidden(&shape))
        return;
    // Faces that are not sent directly as triangles or quads go through the shared tessellator,
    // which keeps its callbacks from the previous drawing; they have to be set before the first
    // face.
    installTessCallbacks(TessEmit::Flat);
    glShadeModel(GL_FLAT);
    // switchMaterial skips faces whose material is currentMaterial, trusting GL to hold it.
    // Sending it again here makes that true even if other drawing changed the GL state in between.
    applyMaterial(currentMaterial);
    const bool textured = shape.display & DisplayFlags::Textured;
    if (textured)
        glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces[i];
        if (hidden(f))
            continue;
        switchMaterial(f);
        f->draw();
    }
    if (textured)
        glDisable(GL_TEXTURE_2D);
}

void MeshPainter::drawInColor(InnerShape& shape, const uint8_t rgb[3])
{
    if (hidden(&shape))
        return;
    installTessCallbacks(TessEmit::Flat);
    glShadeModel(GL_FLAT);
    // One colour serves the whole mesh, because drawing a face flat sends normals, texture
    // coordinates and positions but no colour.
    glColor3ubv(rgb);
    // Hidden faces are not filtered here; MeshPainter::drawFace makes that test itself.
    for (int i = 0; i < shape.faces.count; ++i)
        shape.faces[i]->draw();
}

void MeshPainter::drawInColorRGBA(InnerShape& shape, float r, float g, float b, float a)
{
    if (hidden(&shape))
        return;
    installTessCallbacks(TessEmit::Flat);
    glShadeModel(GL_FLAT);
    // The alpha has an effect only if the caller has enabled blending; this method does not.
    glColor4f(r, g, b, a);
    for (int i = 0; i < shape.faces.count; ++i)
        shape.faces[i]->draw();
}

void MeshPainter::drawSmooth(InnerShape& shape)
{
    // An empty list is passed as null, which selects the vertex normals. The qualified call runs
    // InnerShape's own version, whatever a derived shape defines.
    shape.InnerShape::drawSmoothWithNormals(shape.cornerNormals.count > 0 ? &shape.cornerNormals : nullptr);
}

// Per-corner normals are used for a face only when its entry holds exactly
// one normal per outer corner; a stale entry (the mesh changed since the
// normals were built) falls back to the vertex normals for that face.
void MeshPainter::drawSmoothWithNormals(InnerShape& shape, const Array<Array<Float3>>* normals)
{
    if (shape.faces.count == 0 || hidden(&shape))
        return;
    glShadeModel(GL_SMOOTH);
    applyMaterial(currentMaterial);
    const bool textured = shape.display & DisplayFlags::Textured;
    if (textured)
        glEnable(GL_TEXTURE_2D);
    // The list is matched to the faces by index, so it is used only with one entry per face. With
    // 10 entries for 12 faces, the whole mesh is drawn with vertex normals.
    if (normals && normals->count == shape.faces.count) {
        installTessCallbacks(TessEmit::WithNormal);
        for (int i = 0; i < shape.faces.count; ++i) {
            Face* f = shape.faces[i];
            // Runs for hidden faces too, which does no harm since GL and currentMaterial change
            // together; drawFaceSmooth then leaves the face out.
            switchMaterial(f);
            const Array<Float3>& entry = normals->data[i];
            if (entry.count == f->corners.count) {
                f->drawSmooth(&entry);
            } else {
                // The callbacks must match what drawFaceSmooth hands the tessellator: plain
                // FaceCorner pointers without a list, CornerNormalPair pointers with one. They are
                // therefore changed for this face and put back for the next, or one type would be
                // read as the other.
                installTessCallbacks(TessEmit::Smooth);
                f->drawSmooth(nullptr);
                installTessCallbacks(TessEmit::WithNormal);
            }
        }
    } else {
        installTessCallbacks(TessEmit::Smooth);
        for (int i = 0; i < shape.faces.count; ++i) {
            switchMaterial(shape.faces[i]);
            shape.faces[i]->drawSmooth(nullptr);
        }
    }
    if (textured)
        glDisable(GL_TEXTURE_2D);
}

// Works out corner normals while drawing instead of reading stored ones: each corner of a triangle
// or plain quad blends the face normal with those of the faces across the two edges taken for that
// corner. Other faces fall back to the vertex normals.
void MeshPainter::drawImmediate(InnerShape& shape)
{
    if (shape.faces.count == 0 || hidden(&shape))
        return;
    installTessCallbacks(TessEmit::Smooth);
    glShadeModel(GL_SMOOTH);
    applyMaterial(currentMaterial);
    const bool textured = shape.display & DisplayFlags::Textured;
    if (textured)
        glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces[i];
        switchMaterial(f);
        if (hidden(f))
            continue;
        const int n = f->corners.count;
        // A quad with holes goes to the tessellator, which can cut them out. A triangle is sent
        // directly whether it has holes or not.
        const bool quad = n == 4 && f->holes.count == 0;
        if (!quad && n != 3) {
            // through the tessellator with the vertex normals
            f->drawSmooth(nullptr);
            continue;
        }
        glNormal3f(f->normal.x, f->normal.y, f->normal.z);
        glBegin(quad ? GL_QUADS : GL_TRIANGLES);
        for (int k = 0; k < n; ++k) {
            const FaceCorner& c = f->corners[k];
            // One neighbour lies across this corner's own edge, the other across the previous
            // corner's. The index wraps: for k = 0 in a quad it is (0 + 4 - 1) % 4 = 3.
            const Point3D& a = neighbourNormal(f, c.edge);
            const Point3D& b = neighbourNormal(f, f->corners[(k + n - 1) % n].edge);
            glTexCoord2f(c.u, c.v);
            // The weights add up to 1, so a flat neighbourhood or a border on both sides gives
            // back the face normal. With face normal (0, 0, 1), a = (1, 0, 0) and b = (0, 0, 1)
            // the result is (0.4, 0, 0.6); it is sent without being normalized.
            glNormal3f(static_cast<float>(0.4 * a.x + 0.4 * b.x + 0.2 * f->normal.x),
                       static_cast<float>(0.4 * a.y + 0.4 * b.y + 0.2 * f->normal.y),
                       static_cast<float>(0.4 * a.z + 0.4 * b.z + 0.2 * f->normal.z));
            vertexAt(*c.vertex);
        }
        glEnd();
    }
    if (textured)
        glDisable(GL_TEXTURE_2D);
}

// ---------------------------------------------------------------- edges, vertices, normals

void MeshPainter::drawEdges(InnerShape& shape)
{
    if (hidden(&shape) || shape.edges.count == 0)
        return;
    drawShownEdges(shape.edges);
}

void MeshPainter::drawVertices(InnerShape& shape)
{
    if (hidden(&shape) || shape.vertices.count == 0)
        return;
    glBegin(GL_POINTS);
    for (int i = 0; i < shape.vertices.count; ++i)
        if (!hidden(shape.vertices[i]))
            vertexAt(*shape.vertices[i]);
    glEnd();
}

void MeshPainter::drawFaceNormals(InnerShape& shape)
{
    if (hidden(&shape))
        return;
    const GLfloat colour[3] = {1.0f, 0.5f, 0.2f};
    glColor3fv(colour);
    for (int i = 0; i < shape.faces.count; ++i) {
        const Face* f = shape.faces[i];
        if (hidden(f))
            continue;
        // The line starts at the centroid and is normalsLength long for a unit normal.
        const Point3D c = f->centroid();
        glBegin(GL_LINES);
        vertexAt(c);
        vertexAt(c + f->normal * normalsLength);
        glEnd();
    }
}

// ---------------------------------------------------------------- highlight and picking

bool MeshPainter::drawHighlight(InnerShape& shape, Geometry* element, int index)
{
    // True means the element is a vertex, edge or face found in this shape. Null, another kind or
    // an element of another shape draws nothing and answers false, so a caller can offer the same
    // element to several shapes.
    if (!element)
        return false;
    const int kind = element->kind();
    if (kind != GeometryKind::VertexKind && kind != GeometryKind::EdgeKind && kind != GeometryKind::FaceKind)
        return false;
    // Vertices and edges never reach the tessellator, so only a face needs the callbacks.
    if (kind == GeometryKind::FaceKind)
        installTessCallbacks(TessEmit::Flat);

    // A negative index searches the whole array. Any other index is checked in that one place,
    // without falling back to a search: index 7 in an array of 5 answers false before anything is
    // read. The const_cast gives indexOf the pointer type it takes.
    auto found = [index](const auto& array, const auto* element) {
        if (index < 0)
            return array.indexOf(const_cast<std::remove_const_t<std::remove_pointer_t<decltype(element)>>*>(element)) >=
                   0;
        return index < array.count && array.data[index] == element;
    };
    const bool symmetric = shape.display & DisplayFlags::Symmetry;

    if (kind == GeometryKind::VertexKind) {
        Vertex* v = static_cast<Vertex*>(element);
        if (!found(shape.vertices, v))
            return false;
        // Point size and colour stay set after the return, as do the line width and colour in the
        // edge branch.
        glPointSize(selectedVertexSize);
        glColor3fv(selectionHighlightColor);
        glBegin(GL_POINTS);
        vertexAt(*v);
        if (symmetric && v->mirror)
            vertexAt(*v->mirror);
        glEnd();
        return true;
    }
    if (kind == GeometryKind::EdgeKind) {
        Edge* e = static_cast<Edge*>(element);
        if (!found(shape.edges, e))
            return false;
        // Blending is switched off at the end rather than restored, so a caller that had it on
        // must enable it again.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glLineWidth(selectedEdgeWidth);
        glColor4f(selectionHighlightColor[0], selectionHighlightColor[1], selectionHighlightColor[2], 0.6f);
        glBegin(GL_LINES);
        vertexAt(*e->start);
        vertexAt(*e->end);
        // The mirrored edge is rebuilt from the mirrors of its two ends. Both must exist, since
        // GL_LINES needs a pair and the pointers are dereferenced.
        if (symmetric && e->start->mirror && e->end->mirror) {
            vertexAt(*e->start->mirror);
            vertexAt(*e->end->mirror);
        }
        glEnd();
        glDisable(GL_BLEND);
        return true;
    }
    Face* f = static_cast<Face*>(element);
    if (!found(shape.faces, f))
        return false;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(selectionHighlightColor[0], selectionHighlightColor[1], selectionHighlightColor[2], faceAlpha);
    // The mirror face is drawn in the same translucent colour, since drawing a face flat does not
    // change it.
    if (symmetric && f->mirror)
        f->mirror->draw();
    f->draw();
    glDisable(GL_BLEND);
    return true;
}

void MeshPainter::drawFaceInColor(InnerShape& shape, int index, const uint8_t rgb[3])
{
    // The index must be that of an existing face; no range test is made here, nor in the edge and
    // vertex versions below.
    Face* f = shape.faces[index];
    if (!hidden(f))
        f->drawInColor(rgb);
}

void MeshPainter::drawEdgeInColor(InnerShape& shape, int index, const uint8_t rgb[3])
{
    const Edge* e = shape.edges[index];
    if (hidden(e))
        return;
    glColor3ubv(rgb);
    glBegin(GL_LINES);
    vertexAt(*e->start);
    vertexAt(*e->end);
    glEnd();
}

void MeshPainter::drawVertexInColor(InnerShape& shape, int index, const uint8_t rgb[3])
{
    const Vertex* v = shape.vertices[index];
    if (hidden(v))
        return;
    glColor3ubv(rgb);
    glBegin(GL_POINTS);
    vertexAt(*v);
    glEnd();
}

void MeshPainter::drawObjectInColor(InnerShape& shape, const uint8_t rgb[3]) { shape.drawInColor(rgb); }

void MeshPainter::drawEdgesInColor(InnerShape& shape, const uint8_t rgb[3])
{
    if (hidden(&shape))
        return;
    // Set before the empty test, so even a shape without edges changes the current GL colour.
    glColor3ubv(rgb);
    if (shape.edges.count == 0)
        return;
    drawShownEdges(shape.edges);
}

// ---------------------------------------------------------------- fast quads of level meshes
// These read the first four corners of each face (corner 2 in the coarse
// form); a face with fewer corners is passed over.

void drawQuadsInColor(InnerShape& shape, const uint8_t rgb[3])
{
    if (shape.faces.count == 0 || hidden(&shape))
        return;
    glShadeModel(GL_FLAT);
    glColor3ubv(rgb);
    glBegin(GL_QUADS);
    for (int i = 0; i < shape.faces.count; ++i) {
        const Face* f = shape.faces[i];
        // GL_QUADS takes vertices in fours, so a face that sent three would shift every quad after
        // it. Corners beyond the fourth are ignored.
        if (hidden(f) || f->corners.count < 4)
            continue;
        for (int k = 0; k < 4; ++k) {
            const FaceCorner& c = f->corners[k];
            glTexCoord2f(c.u, c.v);
            vertexAt(*c.vertex);
        }
    }
    glEnd();
}

namespace {

// Shared body of the flat and smooth quad drawing.
void drawQuads(InnerShape& shape, bool coarse, bool smooth)
{
    Array<Face*>& faces = shape.faces;
    // The coarse form builds one quad from four faces, so it needs at least four.
    if (hidden(&shape) || (!coarse && faces.count == 0) || (coarse && faces.count < 4))
        return;
    glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
    const bool textured = shape.display & DisplayFlags::Textured;
    if (textured)
        glEnable(GL_TEXTURE_2D);
    // Must come before glBegin, because it binds a texture; it also makes GL agree with
    // currentMaterial before the comparisons in startFace.
    applyMaterial(currentMaterial);
    glBegin(GL_QUADS);

    // Faces share one glBegin batch for speed. Since a material cannot be switched inside it, the
    // batch is closed and reopened when the material changes, which has to happen before the
    // face's first corner. Answers whether the face is visible.
    auto startFace = [](Face* f) {
        if (f->material != currentMaterial) {
            glEnd();
            switchMaterial(f);
            glBegin(GL_QUADS);
        }
        return !hidden(f);
    };
    auto corner = [smooth](const FaceCorner& c) {
        glTexCoord2f(c.u, c.v);
        if (smooth)
            glNormal3f(c.vertex->normal.x, c.vertex->normal.y, c.vertex->normal.z);
        vertexAt(*c.vertex);
    };

    if (!coarse) {
        for (int i = 0; i < faces.count; ++i) {
            Face* f = faces[i];
            if (!startFace(f) || f->corners.count < 4)
                continue;
            if (!smooth)
                glNormal3f(f->normal.x, f->normal.y, f->normal.z);
            for (int k = 0; k < 4; ++k)
                corner(f->corners[k]);
        }
    } else {
        // Each run of four consecutive faces becomes one quad. The bound drops an incomplete last
        // run: with 10 faces, i takes 0 and 4, and faces 8 and 9 are not drawn.
        for (int i = 0; i < faces.count - 3; i += 4) {
            // The first face of the run decides material, visibility and flat normal for the whole
            // quad; the hidden flags of the other three are not consulted.
            Face* f = faces[i];
            if (!startFace(f))
                continue;
            bool complete = true;
            // Corner 2 is read from all four faces, so each needs at least three corners. This is
            // settled before any vertex is sent, to keep the batch in fours.
            for (int j = 0; j < 4; ++j)
                complete = complete && faces[i + j]->corners.count >= 3;
            if (!complete)
                continue;
            if (!smooth)
                glNormal3f(f->normal.x, f->normal.y, f->normal.z);
            for (int j = 0; j < 4; ++j)
                corner(faces[i + j]->corners[2]);
        }
    }
    glEnd();
    if (textured)
        glDisable(GL_TEXTURE_2D);
}

} // namespace

void drawQuadsFlat(InnerShape& shape, bool coarse) { drawQuads(shape, coarse, false); }

void drawQuadsSmooth(InnerShape& shape, bool coarse)
{
    // Stored corner normals belong to single faces, so they suit the full form, which then goes
    // through the slower face-by-face drawing. A coarse quad spans four faces and uses vertex
    // normals.
    if (!coarse && shape.cornerNormals.count > 0) {
        shape.InnerShape::drawSmoothWithNormals(&shape.cornerNormals);
        return;
    }
    drawQuads(shape, coarse, true);
}

// For callers that draw faces one at a time: the single-face methods do not set the callbacks, and
// the tessellator would otherwise keep those of the last drawing.
void MeshPainter::installFlatTessellation() { installTessCallbacks(TessEmit::Flat); }
