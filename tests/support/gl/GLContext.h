#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zarn::test {

// Makes an offscreen OpenGL 2.1 compatibility context current for the
// lifetime of the object, rendering into a framebuffer object of the given
// size. Creates the toolkit's application object on first use. Tests that
// draw check isValid() first and skip when no context could be made.
class GLContext
{
public:
    explicit GLContext(int width = 256, int height = 256);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool isValid() const;
    int width() const { return width_; }
    int height() const { return height_; }

    // Sets the viewport to the whole target and an orthographic projection
    // mapping [left,right]x[bottom,top] to it, with depth range [-far, far].
    void setOrtho(double left, double right, double bottom, double top, double far = 100.0);

    // RGBA pixel at (x, y), y counted from the bottom row.
    uint32_t pixel(int x, int y) const;
    // The whole target, RGBA bytes, bottom row first.
    std::vector<uint8_t> readPixels() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_;
    int height_;
};

} // namespace zarn::test
