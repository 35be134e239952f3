// The OpenGL side of Material: texture upload and deletion.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <GL/gl.h>

#include "core/Bitmap.h"
#include "draw/MeshPainter.h"

#ifndef GL_RGB12
#define GL_RGB12 0x8053
#endif

void MeshPainter::deleteTexture(uint32_t name)
{
    const GLuint id = name;
    glDeleteTextures(1, &id);
}

uint32_t MeshPainter::uploadTexture(const Bitmap& square)
{
    if (!square.pixels)
        return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0)
        return 0;

    // Bitmap rows run top down; OpenGL takes the first row as the bottom
    // (texture coordinate t = 0), so hand the rows over in reverse.
    const size_t rowBytes = static_cast<size_t>(square.width) * square.bytesPerPixel;
    std::vector<unsigned char> rows(rowBytes * square.height);
    for (int y = 0; y < square.height; ++y)
        std::copy(square.pixels + rowBytes * y, square.pixels + rowBytes * (y + 1),
                  rows.begin() + rowBytes * (square.height - 1 - y));
    const GLenum layout = square.bytesPerPixel == 4 ? GL_RGBA : square.bytesPerPixel == 3 ? GL_RGB : GL_LUMINANCE;

    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB12, square.width, square.height, 0, layout, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return id;
}
