/*
 * Sets up an offscreen OpenGL context with a framebuffer object as its target, and reads pixels
 * back from it. The constructor stops at the first step that fails and leaves no target, which is
 * what isValid() tests. Drawing, setOrtho and the read functions work on whichever context is
 * current, so they need a valid object whose context is still current.
 */
#include "tests/support/gl/GLContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>

namespace zarn::test {

namespace {

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps referring to argc and argv, so they must live as long as it does; the
    // application is never deleted.
    static int argc = 1;
    static char name[] = "zarn_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

QSurfaceFormat compatibilityFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::NoProfile);
    format.setDepthBufferSize(24);
    format.setSamples(0);
    return format;
}

} // namespace

// Members are destroyed in reverse order, so the context goes before the surface it was made
// current on.
struct GLContext::Impl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;
};

GLContext::GLContext(int width, int height) : width_(width), height_(height)
{
    ensureApplication();
    impl_ = std::make_unique<Impl>();
    const QSurfaceFormat format = compatibilityFormat();
    impl_->surface.setFormat(format);
    impl_->surface.create();
    impl_->context.setFormat(format);
    if (!impl_->context.create() || !impl_->context.makeCurrent(&impl_->surface))
        return;
    impl_->target =
        std::make_unique<QOpenGLFramebufferObject>(width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!impl_->target->isValid() || !impl_->target->bind()) {
        // Dropping the unusable target makes isValid() return false.
        impl_->target.reset();
        return;
    }
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

GLContext::~GLContext()
{
    // Deleting the framebuffer needs its context current, so the target goes before doneCurrent().
    if (isValid()) {
        impl_->target->release();
        impl_->target.reset();
        impl_->context.doneCurrent();
    }
}

bool GLContext::isValid() const { return impl_ && impl_->target != nullptr; }

void GLContext::setOrtho(double left, double right, double bottom, double top, double far)
{
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near and far are symmetric, so geometry at z = 0 lands in the middle of the depth range.
    glOrtho(left, right, bottom, top, -far, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

uint32_t GLContext::pixel(int x, int y) const
{
    uint8_t rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Red is the lowest byte and alpha the highest: opaque red reads as 0xFF0000FF.
    return uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24;
}

std::vector<uint8_t> GLContext::readPixels() const
{
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace zarn::test
