// Drawing of a ShapeInstance: the master's displayed level under the
// instance's transform, with the instance's own selection and wire.

#include <GL/gl.h>

#include "core/ElementFlags.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/ShapeInstance.h"

namespace {

bool hidden(const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; }
bool selected(const Geometry* g) { return (g->flags & ElementFlags::Selected) != 0; }

// Clears the master's hidden bit for the lifetime of the object, so that a
// hidden master still shows through its instances.
class MasterShown
{
public:
    // Takes a non-null master. Only the Hidden bit is remembered and ORed back by the destructor,
    // so other flag bits changed while the object lives are kept.
    explicit MasterShown(Shape* master) : master_(master), hiddenBit_(master->flags & ElementFlags::Hidden)
    {
        master_->flags = uint16_t(master_->flags & ~ElementFlags::Hidden);
    }
    ~MasterShown() { master_->flags = uint16_t(master_->flags | hiddenBit_); }
    MasterShown(const MasterShown&) = delete;
    MasterShown& operator=(const MasterShown&) = delete;

private:
    Shape* master_;
    uint16_t hiddenBit_;
};

// True when the displayed mesh is a separate one marked QuadLevel; the callers then use the
// drawQuads functions instead of the general ones.
bool isLevelMesh(const Shape* master, const InnerShape* mesh)
{
    return mesh != master && (mesh->display & DisplayFlags::QuadLevel);
}

} // namespace

// Multiplies onto the current matrix, so callers push it first, and they call updateMatrix before
// this so that the matrices match the frames. OpenGL applies the last call to a vertex first: a
// point is moved by minus the master's origin, then goes through masterInverse, scaleMatrix and
// frameMatrix, and is moved to the instance's origin last.
void ShapeInstance::applyTransform()
{
    if (!master)
        return;
    glTranslatef(axisOrigin.x, axisOrigin.y, axisOrigin.z);
    glMultMatrixf(frameMatrix);
    glMultMatrixf(scaleMatrix);
    glMultMatrixf(masterInverse);
    glTranslatef(-master->axisOrigin.x, -master->axisOrigin.y, -master->axisOrigin.z);
}

void ShapeInstance::drawInMode()
{
    if (hidden(this) || !master)
        return;
    // This copy has to come before updateMatrix(false), which compares the axes with those of the
    // last time and would otherwise leave frameMatrix a draw behind. Of the display word only the
    // shade mode is taken over; the other bits stay the instance's own.
    if (followMaster) {
        axisOrigin = static_cast<const Point3D&>(master->axisOrigin);
        axisX = static_cast<const Point3D&>(master->axisX);
        axisY = static_cast<const Point3D&>(master->axisY);
        axisZ = static_cast<const Point3D&>(master->axisZ);
        display = uint16_t((display & ~DisplayFlags::ShadeModeMask) | (master->display & DisplayFlags::ShadeModeMask));
    }

    // While it is drawn, the master carries the instance's Textured and Seams bits. Its own two
    // are put back in the last statement, so a return added in between would leave the master
    // changed.
    constexpr uint16_t kInstanceBits = DisplayFlags::Textured | DisplayFlags::Seams;
    const uint16_t masterBits = master->display & kInstanceBits;
    master->display = uint16_t((master->display & ~kInstanceBits) | (display & kInstanceBits));
    {
        MasterShown shown(master);

        updateMatrix(false);
        glPushMatrix();
        applyTransform();

        // one condition switches normalising on and off, another the winding
        bool rescales = false;
        // Exact comparison of the 3 x 3 part with the identity, column c and row r at 4 * c + r.
        // Normals go through the inverse transpose: with a scale of 2 along X, the normal (1, 0,
        // 0) arrives as (0.5, 0, 0) and would be lit wrongly unless GL normalises it.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                rescales = rescales || scaleMatrix[4 * c + r] != (r == c ? 1.0f : 0.0f);
        const bool reflects = mirrors();
        if (rescales)
            glEnable(GL_NORMALIZE);
        // A reflection turns counter-clockwise faces clockwise on screen, so the front side is
        // swapped to match.
        if (reflects)
            glFrontFace(GL_CW);

        const SubdivisionLevels& levels = master->subdivision;
        const bool masterAtBase = levels.currentLevel == 0;
        // Pushes the filled faces slightly back in depth, so that the lines drawn over them
        // afterwards at the same depth are not broken up.
        if ((masterAtBase && selected(this)) || (display & DisplayFlags::Wireframe)) {
            glPolygonOffset(0.75f, 1.0f);
            glEnable(GL_POLYGON_OFFSET_FILL);
        }

        InnerShape* mesh = master->currentLevelMesh();
        const bool levelMesh = isLevelMesh(master, mesh);
        const int m = shadeMode();
        // Wireframe has no case here: it fills nothing and gets its lines further down.
        switch (m) {
        case ShadeMode::Flat:
            if (levelMesh)
                mesh->drawQuadsFlat(false);
            else
                mesh->drawFlat();
            break;
        case ShadeMode::Fast:
            // the master's arrays hold its displayed level only while it is
            // in fast mode itself; otherwise draw smooth from the mesh
            if (master->fastArraysCurrent() || !levelMesh) {
                master->drawFast();
                break;
            }
            mesh->drawQuadsSmooth(false);
            break;
        case ShadeMode::Smooth:
        case ShadeMode::Ghosted:
            if (m == ShadeMode::Ghosted)
                glEnable(GL_POLYGON_STIPPLE);
            if (levelMesh)
                mesh->drawQuadsSmooth(false);
            else if (mesh == master)
                master->drawSmooth();
            else
                mesh->drawSmooth();
            if (m == ShadeMode::Ghosted)
                glDisable(GL_POLYGON_STIPPLE);
            break;
        default: break;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        // With lighting on, the line colours set by glColor4f below would not be used directly.
        // Lighting is enabled again at the end, whatever it was on entry.
        glDisable(GL_LIGHTING);

        const ShapeDrawOptions& o = shapeDrawOptions;
        if (selected(this)) {
            glLineWidth(selectedEdgeWidth);
            glColor4f(o.selectedInstanceWireframe[0], o.selectedInstanceWireframe[1], o.selectedInstanceWireframe[2],
                      1.0f);
            master->drawEdges();
            if (master->faces.count == 0)
                master->drawVertices();
        }
        // Lines for wireframe display, and for a master without faces, which has no fill to show.
        // A selected instance at level 0 is left out because the selection pass has just drawn the
        // same edges. At level 2 a selected wireframe instance gets both passes, the second
        // through drawCageOnLevel.
        if ((m == ShadeMode::Wireframe || (display & DisplayFlags::Wireframe) || master->faces.count == 0) &&
            (!masterAtBase || !selected(this))) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(o.shapeWireframe[0], o.shapeWireframe[1], o.shapeWireframe[2], o.edgeAlpha);
            glLineWidth(o.edgeWidth);
            if (masterAtBase)
                master->drawEdges();
            else
                master->drawCageOnLevel();
            glDisable(GL_BLEND);
            if (master->edges.count == 0)
                mesh->drawVertices();
        }
        // Called before glPopMatrix because drawFaceNormals sets no transform itself. Its nested
        // MasterShown finds the Hidden bit already cleared and so restores nothing, leaving that
        // to the outer one.
        if (display & DisplayFlags::FaceNormals)
            drawFaceNormals();

        if (rescales)
            glDisable(GL_NORMALIZE);
        if (reflects)
            glFrontFace(GL_CCW);
        glEnable(GL_LIGHTING);
        glPopMatrix();
    }
    master->display = uint16_t((master->display & ~kInstanceBits) | masterBits);
}

void ShapeInstance::drawVertexMode() { drawInMode(); }
void ShapeInstance::drawEdgeMode() { drawInMode(); }
void ShapeInstance::drawFaceMode() { drawInMode(); }
void ShapeInstance::drawFaceCentresMode() { drawInMode(); }
void ShapeInstance::drawObjectMode() { drawInMode(); }
void ShapeInstance::drawMultiMode() { drawInMode(); }

void ShapeInstance::drawFaceNormals()
{
    if (hidden(this) || !master)
        return;
    MasterShown shown(master);
    updateMatrix(false);
    master->drawFaceNormals();
}

// Does not copy the master's frame: an instance with followMaster set is drawn in the frame that
// its last drawInMode took over.
void ShapeInstance::drawObjectInColor(const uint8_t rgb[3])
{
    if (hidden(this) || !master)
        return;
    MasterShown shown(master);
    updateMatrix(false);
    glPushMatrix();
    applyTransform();
    InnerShape* mesh = master->currentLevelMesh();
    if (isLevelMesh(master, mesh))
        mesh->drawQuadsInColor(rgb);
    else
        mesh->drawInColor(rgb);
    glPopMatrix();
}

void ShapeInstance::drawEdgesInColor(const uint8_t rgb[3])
{
    if (hidden(this) || !master)
        return;
    MasterShown shown(master);
    updateMatrix(false);
    glPushMatrix();
    applyTransform();
    master->currentLevelMesh()->drawEdgesInColor(rgb);
    glPopMatrix();
}
