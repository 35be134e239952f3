// Drawing of a ShapeInstance: the master's displayed level under the
// instance's transform, with the instance's own selection and wire.

#include <GL/gl.h>

#include "core/ElementFlags.h"
#include "draw/MeshPainter.h"
#include "draw/ShapePainter.h"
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
    // The stored value is the Hidden bit alone, not a copy of the flags, so other flag bits
    // changed while the object lives survive the destructor.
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

bool isLevelMesh(const Shape* master, const InnerShape* mesh)
{
    return mesh != master && (mesh->display & DisplayFlags::QuadLevel);
}

} // namespace

// OpenGL applies the matrix issued last to a vertex first: the master's origin is taken off, then
// masterInverse, scaleMatrix and frameMatrix act, and the instance's origin is added. With
// identity matrices, a master origin of (2,0,0) and an instance origin of (5,0,0), the vertex
// (3,0,0) goes to (1,0,0) and ends at (6,0,0). The current matrix is multiplied in place, so
// callers run updateMatrix and push the matrix before they come here.
void applyTransform(ShapeInstance& instance)
{
    if (!instance.master)
        return;
    glTranslatef(instance.axisOrigin.x, instance.axisOrigin.y, instance.axisOrigin.z);
    glMultMatrixf(instance.frameMatrix);
    glMultMatrixf(instance.scaleMatrix);
    glMultMatrixf(instance.masterInverse);
    glTranslatef(-instance.master->axisOrigin.x, -instance.master->axisOrigin.y, -instance.master->axisOrigin.z);
}

void ShapePainter::drawInMode(ShapeInstance& instance)
{
    if (hidden(&instance) || !instance.master)
        return;
    // An instance that follows takes over the master's axes and shade mode at each draw,
    // overwriting its own; its other display bits, such as Wireframe and FaceNormals, remain its
    // own.
    if (instance.followMaster) {
        instance.axisOrigin = static_cast<const Point3D&>(instance.master->axisOrigin);
        instance.axisX = static_cast<const Point3D&>(instance.master->axisX);
        instance.axisY = static_cast<const Point3D&>(instance.master->axisY);
        instance.axisZ = static_cast<const Point3D&>(instance.master->axisZ);
        instance.display = uint16_t((instance.display & ~DisplayFlags::ShadeModeMask) |
                                    (instance.master->display & DisplayFlags::ShadeModeMask));
    }

    // These two settings are lent to the master for the duration of the draw, because it is the
    // master's meshes that are drawn. masterBits keeps what they were, and the last statement puts
    // back just these two bits.
    constexpr uint16_t kInstanceBits = DisplayFlags::Textured | DisplayFlags::Seams;
    const uint16_t masterBits = instance.master->display & kInstanceBits;
    instance.master->display =
        uint16_t((instance.master->display & ~kInstanceBits) | (instance.display & kInstanceBits));
    {
        MasterShown shown(instance.master);

        instance.updateMatrix(false);
        glPushMatrix();
        applyTransform(instance);

        // one condition switches normalising on and off, another the winding
        bool rescales = false;
        // The matrix is column-major, so 4 * c + r walks its upper 3x3 part, with the diagonal at
        // 0, 5 and 10. One entry that differs from the identity is enough; the translation entries
        // 12 to 14 are not looked at, since they do not change the length of normals.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                rescales = rescales || instance.scaleMatrix[4 * c + r] != (r == c ? 1.0f : 0.0f);
        const bool reflects = instance.mirrors();
        // A scaled modelview matrix changes the length of normals and with it the lighting, so
        // OpenGL has to bring them back to unit length.
        if (rescales)
            glEnable(GL_NORMALIZE);
        // A reflection turns counter-clockwise faces clockwise on screen; without the switch,
        // front and back would trade places.
        if (reflects)
            glFrontFace(GL_CW);

        const SubdivisionLevels& levels = instance.master->subdivision;
        const bool masterAtBase = levels.currentLevel == 0;
        // Fills are pushed back a little in depth where lines will be drawn over them, so that the
        // two do not fight at equal depth.
        if ((masterAtBase && selected(&instance)) || (instance.display & DisplayFlags::Wireframe)) {
            glPolygonOffset(0.75f, 1.0f);
            glEnable(GL_POLYGON_OFFSET_FILL);
        }

        InnerShape* mesh = instance.master->currentLevelMesh();
        const bool levelMesh = isLevelMesh(instance.master, mesh);
        const int m = instance.shadeMode();
        switch (m) {
        case ShadeMode::Flat:
            if (levelMesh)
                drawQuadsFlat(*mesh, false);
            else
                mesh->drawFlat();
            break;
        case ShadeMode::Fast:
            // the master's arrays hold its displayed level only while it is
            // in fast mode itself; otherwise draw smooth from the mesh
            if (instance.master->fastArraysCurrent() || !levelMesh) {
                drawFast(*instance.master);
                break;
            }
            drawQuadsSmooth(*mesh, false);
            break;
        case ShadeMode::Smooth:
        case ShadeMode::Ghosted:
            if (m == ShadeMode::Ghosted)
                glEnable(GL_POLYGON_STIPPLE);
            if (levelMesh)
                drawQuadsSmooth(*mesh, false);
            else if (mesh == instance.master)
                instance.master->drawSmooth();
            else
                mesh->drawSmooth();
            if (m == ShadeMode::Ghosted)
                glDisable(GL_POLYGON_STIPPLE);
            break;
        default: break;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHTING);

        const ShapeDrawOptions& o = shapeDrawOptions;
        if (selected(&instance)) {
            glLineWidth(selectedEdgeWidth);
            glColor4f(o.selectedInstanceWireframe[0], o.selectedInstanceWireframe[1], o.selectedInstanceWireframe[2],
                      1.0f);
            instance.master->drawEdges();
            if (instance.master->faces.count == 0)
                instance.master->drawVertices();
        }
        // Skipped for a selected instance at the base level, whose selection lines have just
        // covered the same edges. At level 2 a selected instance with the Wireframe bit gets both:
        // the master's edges in the selection colour and the cage on the level in the wire colour.
        if ((m == ShadeMode::Wireframe || (instance.display & DisplayFlags::Wireframe) ||
             instance.master->faces.count == 0) &&
            (!masterAtBase || !selected(&instance))) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(o.shapeWireframe[0], o.shapeWireframe[1], o.shapeWireframe[2], o.edgeAlpha);
            glLineWidth(o.edgeWidth);
            if (masterAtBase)
                instance.master->drawEdges();
            else
                instance.master->drawCageOnLevel();
            glDisable(GL_BLEND);
            if (instance.master->edges.count == 0)
                mesh->drawVertices();
        }
        if (instance.display & DisplayFlags::FaceNormals)
            instance.drawFaceNormals();

        if (rescales)
            glDisable(GL_NORMALIZE);
        if (reflects)
            glFrontFace(GL_CCW);
        glEnable(GL_LIGHTING);
        glPopMatrix();
    }
    instance.master->display = uint16_t((instance.master->display & ~kInstanceBits) | masterBits);
}

// Pushes no matrix, so the normals land under whatever modelview matrix is current at the call.
void ShapePainter::drawFaceNormals(ShapeInstance& instance)
{
    if (hidden(&instance) || !instance.master)
        return;
    MasterShown shown(instance.master);
    instance.updateMatrix(false);
    instance.master->drawFaceNormals();
}

// Fills the displayed level in one colour under the instance's transform. The instance's selected
// state and display bits are not consulted, so they have no effect on the result.
void ShapePainter::drawObjectInColor(ShapeInstance& instance, const uint8_t rgb[3])
{
    if (hidden(&instance) || !instance.master)
        return;
    MasterShown shown(instance.master);
    instance.updateMatrix(false);
    glPushMatrix();
    applyTransform(instance);
    InnerShape* mesh = instance.master->currentLevelMesh();
    if (isLevelMesh(instance.master, mesh))
        drawQuadsInColor(*mesh, rgb);
    else
        mesh->drawInColor(rgb);
    glPopMatrix();
}

void ShapePainter::drawEdgesInColor(ShapeInstance& instance, const uint8_t rgb[3])
{
    if (hidden(&instance) || !instance.master)
        return;
    MasterShown shown(instance.master);
    instance.updateMatrix(false);
    glPushMatrix();
    applyTransform(instance);
    instance.master->currentLevelMesh()->drawEdgesInColor(rgb);
    glPopMatrix();
}
