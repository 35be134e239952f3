#include <gtest/gtest.h>

#include <vector>

#include <GL/gl.h>

#include <QFile>
#include <QTemporaryDir>

#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "mesh/Material.h"
#include "tests/support/gl/GLContext.h"

namespace {

// A texture made from image files shows the picture upright: the picture's
// bottom row lies at texture coordinate t = 0.
TEST(MaterialTextureFileTest, TexturesFromFilesAreUpright)
{
    zarn::test::GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTZ_ImageLoaderSaver loader;
    ImageLoaderSaver* old = imageLoaderSaver;
    imageLoaderSaver = &loader;

    // a 64 x 64 picture, top half red, bottom half blue, written as PNG and TIFF
    Bitmap picture(64, 64, 1);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = picture.pixels + (y * 64 + x) * 4;
            p[0] = y < 32 ? 255 : 0;
            p[2] = y < 32 ? 0 : 255;
            p[3] = 255;
        }
    }
    const QByteArray png = QFile::encodeName(dir.filePath("pic.png"));
    const QByteArray tif = QFile::encodeName(dir.filePath("pic.tif"));
    ASSERT_TRUE(picture.save(String(png.constData())));
    ASSERT_TRUE(picture.save(String(tif.constData())));

    // the same picture as a TGA with its origin at the bottom left: the
    // file's first rows are the blue ones
    const QByteArray tga = QFile::encodeName(dir.filePath("pic.tga"));
    {
        QByteArray bytes("\0\0\2\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x18\0", 18);
        for (int row = 0; row < 64; ++row)
            for (int x = 0; x < 64; ++x)
                bytes.append(row < 32 ? QByteArray("\xff\0\0", 3) : QByteArray("\0\0\xff", 3));
        QFile file(dir.filePath("pic.tga"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::vector<QByteArray> files = {png, tga};
    if (Bitmap(String(tif.constData())).pixels)
        files.push_back(tif);
    for (const QByteArray& path : files) {
        SCOPED_TRACE(path.constData());
        textureResolutionIndex = 0;
        Material m;
        ASSERT_TRUE(m.setTexture(String(path.constData())));
        EXPECT_STREQ(m.texturePath.text(), path.constData());
        std::vector<unsigned char> texels(128 * 128 * 4);
        glBindTexture(GL_TEXTURE_2D, m.textureId);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        const unsigned char* low = texels.data() + (20 * 128 + 8) * 4;
        const unsigned char* high = texels.data() + (100 * 128 + 8) * 4;
        EXPECT_EQ(std::vector<unsigned char>(low, low + 3), (std::vector<unsigned char>{0, 0, 255}));
        EXPECT_EQ(std::vector<unsigned char>(high, high + 3), (std::vector<unsigned char>{255, 0, 0}));
    }
    textureResolutionIndex = 1;
    imageLoaderSaver = old;
}

} // namespace
