// The drawing side of the SelectionBuffer: the frame-buffer object and the
// identifier picture. Frame-buffer objects come through the EXT entry points
// of an OpenGL 2.1 context.
#include "draw/SceneDrawingGL.h"

#include <initializer_list>
#include <utility>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "mesh/MatrixDraw.h"
#include "draw/TessDrawing.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/selection/SelectionBuffer.h"
#include "shapes/Shape.h"

namespace {

// Packs the low 24 bits of an identifier into a colour, lowest byte in red: 1000 (0x3e8) becomes
// 232, 3, 0. Higher bits are dropped, so identifiers stay distinct only up to 0xffffff.
void idColour(int32_t id, uint8_t rgb[3])
{
    rgb[0] = uint8_t(id & 0xff);
    rgb[1] = uint8_t((id >> 8) & 0xff);
    rgb[2] = uint8_t((id >> 16) & 0xff);
}

// The colour of identifier 0, the same as the cleared background, so a pixel showing it names no
// element.
const uint8_t black[3] = {0, 0, 0};

// Ghosted and wireframe shapes are left out of the black fills, so elements behind them can still
// be hit.
bool shaded(Shape* shape)
{
    const int mode = shape->shadeMode();
    return mode != ShadeMode::Ghosted && mode != ShadeMode::Wireframe;
}

// Whether the bound frame buffer is complete and clears to a few colours
// that read back byte for byte.
bool readsBackExactly(int width, int height)
{
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        return false;
    static const uint8_t probes[][3] = {{1, 2, 3}, {0x12, 0x34, 0x56}, {0xfe, 0x80, 0x7f}, {0xff, 0x01, 0xaa}};
    glViewport(0, 0, width, height);
    for (const auto& probe : probes) {
        glClearColor(probe[0] / 255.0f, probe[1] / 255.0f, probe[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        uint8_t pixel[4] = {0, 0, 0, 0};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        if (pixel[0] != probe[0] || pixel[1] != probe[1] || pixel[2] != probe[2])
            return false;
    }
    return true;
}

// Draws the pick entries' elements of one kind (0 vertices, 1 edges, 2
// faces), each entry followed by its range through append. An entry without
// a mesh draws through its shape (base elements as the displayed level shows
// them); one with a mesh draws that mesh's own elements, nothing when its
// shape is hidden.
template <class Append>
int32_t drawElements(const Array<PickEntry>& entries, int kind, int32_t next, bool shadedOnly, Append append)
{
    uint8_t rgb[3];
    for (int32_t s = 0; s < entries.count; ++s) {
        const PickEntry& entry = entries[s];
        Shape* shape = entry.shape;
        InnerShape* mesh = entry.mesh;
        // A skipped shape uses up no identifiers but still gets its append below, as an empty
        // range.
        if ((!shadedOnly || shaded(shape)) && !(mesh && (shape->flags & ElementFlags::Hidden))) {
            const InnerShape& counted = mesh ? *mesh : *shape;
            const int32_t count = kind == 0   ? counted.vertices.count
                                  : kind == 1 ? counted.edges.count
                                              : counted.faces.count;
            // Identifiers run on from one entry to the next, one for each element. With next at 1
            // and entries of 8 and 4 vertices, the first takes 1 to 8 and appends 9, the second
            // takes 9 to 12 and appends 13, which is also returned.
            for (int32_t i = 0; i < count; ++i, ++next) {
                idColour(next, rgb);
                // The InnerShape:: qualifier calls the plain mesh version even when a derived
                // class overrides it; without a mesh the call goes through the shape.
                if (mesh && kind == 0)
                    mesh->InnerShape::drawVertexInColor(i, rgb);
                else if (mesh && kind == 1)
                    mesh->InnerShape::drawEdgeInColor(i, rgb);
                else if (mesh)
                    mesh->InnerShape::drawFaceInColor(i, rgb);
                else if (kind == 0)
                    shape->drawVertexInColor(i, rgb);
                else if (kind == 1)
                    shape->drawEdgeInColor(i, rgb);
                else
                    shape->drawFaceInColor(i, rgb);
            }
        }
        append(entry, next);
    }
    return next;
}

// The state every render sets up, the frame-buffer object made on the first.
void beginRender(SelectionBuffer& buffer, int32_t& previousFramebuffer, Viewport* viewport)
{
    const int32_t width = buffer.width;
    const int32_t height = buffer.height;
    // the toolkit's view draws into a frame buffer of its own: it is bound
    // again afterwards
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    previousFramebuffer = int32_t(previous);
    // Saves the attributes changed from here on, such as viewport, clear colour and depth
    // function, for the glPopAttrib in endRender. Matrices and the frame-buffer binding are not
    // part of it and are restored separately.
    glPushAttrib(GL_ALL_ATTRIB_BITS);

    // create the frame-buffer object
    if (buffer.framebuffer == 0) {
        GLuint fbo = 0, colour = 0, depth = 0;
        glGenFramebuffersEXT(1, &fbo);
        glGenRenderbuffersEXT(1, &colour);
        glGenRenderbuffersEXT(1, &depth);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        // Dithering could alter the probe colours, and a scissor box could keep the clear away
        // from the pixel that is read.
        glDisable(GL_DITHER);
        glDisable(GL_SCISSOR_TEST);
        // The first format that passes the probe is kept. If both fail, colourFormat is left as it
        // was, yet the names are stored below, so later renders do not try again.
        for (GLenum format : {GLenum(GL_RGB10), GLenum(GL_RGBA8)}) {
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
            if (readsBackExactly(width, height)) {
                buffer.colourFormat = int32_t(format);
                break;
            }
        }
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        buffer.framebuffer = int32_t(fbo);
        buffer.colourRenderbuffer = int32_t(colour);
        buffer.depthRenderbuffer = int32_t(depth);
    }
    // without a usable frame-buffer object the drawing goes to the target
    // bound before; its pixels are put back below
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT,
                         buffer.colourFormat != 0 ? GLuint(buffer.framebuffer) : GLuint(previousFramebuffer));

    // state: identifiers must read back exactly
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The scissor confines glClear, which ignores the viewport, to the rectangle whose pixels are
    // saved; the rest of a shared target stays untouched.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    static const GLenum notForIds[] = {GL_LIGHTING,    GL_BLEND,          GL_DITHER,      GL_POINT_SMOOTH,
                                       GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_MULTISAMPLE, GL_FOG,
                                       GL_TEXTURE_1D,  GL_TEXTURE_2D,     GL_CULL_FACE};
    for (GLenum cap : notForIds)
        glDisable(cap);
    glShadeModel(GL_FLAT);
    pushIdentityMatrices();
    // The camera projects for the viewport's size while the picture has the buffer's, so the view
    // is stretched to fit; endRender stores the ratio as scaleX and scaleY.
    glViewport(0, 0, width, height);
    viewport->camera->applyProjection(viewport->width, viewport->height);

    // keep the former contents
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.savedPixels);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(3.0f);
    glPointSize(3.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
}

// Reads the picture back and puts back what beginRender changed.
void endRender(SelectionBuffer& buffer, int32_t previousFramebuffer, Viewport* viewport, int modeCode)
{
    const int32_t width = buffer.width;
    const int32_t height = buffer.height;
    // read the picture back
    int32_t x0 = viewport->x, x1 = viewport->x + viewport->width;
    int32_t y0 = viewport->y, y1 = viewport->y + viewport->height;
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    buffer.viewX0 = x0, buffer.viewY0 = y0, buffer.viewX1 = x1, buffer.viewY1 = y1;
    // A buffer 400 wide for a viewport 800 wide gives 0.5; a zero size gives 1 instead of a
    // division by zero.
    buffer.scaleX = viewport->width != 0 ? float(width) / float(viewport->width) : 1.0f;
    buffer.scaleY = viewport->height != 0 ? float(height) / float(viewport->height) : 1.0f;
    buffer.stride = width;
    buffer.rows = height;
    buffer.readX = 0, buffer.readY = 0, buffer.readWidth = width, buffer.readHeight = height;
    // The identifiers must be read before glDrawPixels below paints the former contents over them.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.idPixels);

    // put the former contents back
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel puts raster position 0, 0 at the lower left corner. Depth testing goes
    // off because the depths left by the picture could reject the restored pixels.
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glRasterPos2i(0, 0);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.savedPixels);
    popMatrices();
    glPopAttrib();
    glFlush();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previousFramebuffer));
    buffer.drawnCode = modeCode;
}

} // namespace

// Draws a picture whose colours are identifiers and reads it into the buffer. Mode 0 draws
// vertices, 1 edges, 2 faces, 3 all three and 4 whole shapes; another code leaves identifier 0
// alone. beginRender and endRender must stay paired, as the second pops the attributes and
// matrices pushed by the first.
void SceneDrawingGL::renderSelectionBuffer(SelectionBuffer& buffer, const Array<PickEntry>& entries,
                                           const Array<Shape*>& occluders, int modeCode, Viewport* viewport)
{
    int32_t previousFramebuffer = 0;
    beginRender(buffer, previousFramebuffer, viewport);

    buffer.idRanges.clear();
    // Identifier 0 belongs to no shape; the ranges of the entries follow from 1.
    buffer.appendRange(nullptr, 1);
    auto append = [&buffer](const PickEntry& entry, int32_t next) {
        buffer.appendRange(entry.shape, next, entry.mesh);
    };
    auto occlude = [&occluders]() {
        for (int32_t i = 0; i < occluders.count; ++i)
            if (shaded(occluders[i]))
                occluders[i]->drawObjectInColor(black);
    };
    auto blackPickShapes = [&entries]() {
        // The offset pushes the black fill a little away from the viewer, so that vertices and
        // edges lying on a surface pass the depth test against it while those well behind stay
        // hidden.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 0.75f);
        for (int32_t i = 0; i < entries.count; ++i)
            if (shaded(entries[i].shape))
                entries[i].shape->drawObjectInColor(black);
        glDisable(GL_POLYGON_OFFSET_FILL);
    };

    switch (modeCode) {
    case 0:
        occlude();
        blackPickShapes();
        glDepthFunc(GL_LEQUAL);
        drawElements(entries, 0, 1, false, append);
        break;
    case 1:
        occlude();
        blackPickShapes();
        drawElements(entries, 1, 1, false, append);
        break;
    case 2:
        installTessCallbacks(TessEmit::Flat);
        occlude();
        drawElements(entries, 2, 1, false, append);
        break;
    case 3: {
        installTessCallbacks(TessEmit::Flat);
        occlude();
        glLineWidth(1.0f);
        glPointSize(6.0f);
        buffer.firstVertexId = 1;
        // Vertices go first, then faces pushed back, then edges, in one run of identifiers. A
        // plain cube takes 1 to 8 for vertices, 9 to 14 for faces and 15 to 26 for edges. A kind
        // with no elements ends with its last identifier one below its first.
        int32_t next = drawElements(entries, 0, 1, false, append);
        buffer.lastVertexId = next - 1;
        buffer.firstFaceId = next;
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 0.75f);
        next = drawElements(entries, 2, next, true, append);
        glDisable(GL_POLYGON_OFFSET_FILL);
        buffer.lastFaceId = next - 1;
        buffer.firstEdgeId = next;
        next = drawElements(entries, 1, next, false, append);
        buffer.lastEdgeId = next - 1;
        break;
    }
    case 4: {
        installTessCallbacks(TessEmit::Flat);
        occlude();
        uint8_t rgb[3];
        // A whole entry shares one identifier, l + 1: entry 0 is drawn as 1 and its range ends
        // before 2. The edges are drawn even for unshaded shapes, which can thus be hit on their
        // lines.
        for (int32_t l = 0; l < entries.count; ++l) {
            Shape* shape = entries[l].shape;
            idColour(l + 1, rgb);
            if (shaded(shape))
                shape->drawObjectInColor(rgb);
            shape->drawEdgesInColor(rgb);
            buffer.appendRange(shape, l + 2);
        }
        break;
    }
    default: break;
    }

    endRender(buffer, previousFramebuffer, viewport, modeCode);
}
