// Painting vertex normals into an image by texture coordinates.

#include <gtest/gtest.h>

#include <cstring>

#include "core/Bitmap.h"
#include "tests/mesh/QueryMeshes.h"

using namespace querytest;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb pixel(const Bitmap& image, int x, int y)
{
    // Rows follow each other without padding, and the first three bytes of a pixel are read, so
    // RGB and RGBA images both work. In an RGBA image 8 wide, pixel (1, 2) starts at byte (1 + 2 *
    // 8) * 4 = 68.
    const unsigned char* p = image.pixels + (x + y * image.width) * image.bytesPerPixel;
    return {p[0], p[1], p[2]};
}

// A quad of four new vertices with the given texture coordinates (counter-
// clockwise in texture space) and one normal for all its vertices.
Face* uvQuad(InnerShape& s, const float uv[4][2], const Point3D& normal)
{
    // Taken before the vertices are added, so the face refers to its own four even when the shape
    // already holds others; a second quad gets the indices 4 to 7.
    const int first = s.vertices.count;
    for (int i = 0; i < 4; ++i)
        s.addVertex(uv[i][0], uv[i][1], 0.0f)->normal = normal;
    Face* f = addFace(s, {first, first + 1, first + 2, first + 3});
    for (int i = 0; i < 4; ++i) {
        f->corners[i].u = uv[i][0];
        f->corners[i].v = uv[i][1];
    }
    return f;
}

const float kFullUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

TEST(NormalMap, AFullUvQuadPaintsTheWholeImage)
{
    MeshPtr s = newMesh();
    uvQuad(*s, kFullUv, Point3D(0, 0, 1));
    Bitmap image(8, 6, Bitmap::RGBA);
    s->renderNormalsToImage(&image);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ASSERT_EQ(pixel(image, x, y), (Rgb{128, 128, 255})) << x << "," << y;
}

TEST(NormalMap, ChannelEncodingTable)
{
    struct Case {
        Point3D normal;
        Rgb colour;
    };
    // The values fit 128 + 127 * n, cut to an integer: -1 gives 1, 0 gives 128 and 1 gives 255.
    // Rounding would turn 191.5 into 192 and fail the last row.
    const Case cases[] = {
        {{0, 0, 1}, {128, 128, 255}},           {{0, 0, -1}, {128, 128, 1}},
        {{1, 0, 0}, {255, 128, 128}},           {{0, -1, 0}, {128, 1, 128}},
        {{0.5f, -0.5f, 0.25f}, {191, 64, 159}}, // 191.5, 64.5, 159.75 truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        MeshPtr s = newMesh();
        uvQuad(*s, kFullUv, c.normal);
        Bitmap image(4, 4, Bitmap::RGB);
        s->renderNormalsToImage(&image);
        EXPECT_EQ(pixel(image, 1, 2), c.colour);
    }
}

TEST(NormalMap, TheLaterFaceWinsAndUncoveredPixelsStay)
{
    // two faces over the left half of the texture, nothing on the right half
    const float leftHalf[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
    MeshPtr s = newMesh();
    uvQuad(*s, leftHalf, Point3D(1, 0, 0));
    uvQuad(*s, leftHalf, Point3D(0, 0, -1));
    Bitmap image(8, 8, Bitmap::RGBA);
    // The fill differs from both faces' colours, so column 6 proves that the image is not cleared
    // first. The faces end at u = 0.5, which is column 4 of 8, well away from columns 1 and 6.
    std::memset(image.pixels, 7, image.byteSize);
    s->renderNormalsToImage(&image);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(pixel(image, 1, y), (Rgb{128, 128, 1})) << "row " << y;
        EXPECT_EQ(pixel(image, 6, y), (Rgb{7, 7, 7})) << "row " << y;
    }
}

TEST(NormalMap, TextureVRunsUpTheImage)
{
    // a triangle in the top-left corner of texture space: v near 1 is row 0
    MeshPtr s = newMesh();
    // The positions lie on one line, so the triangle has no area in space; what gets painted
    // follows from the texture coordinates alone.
    for (int i = 0; i < 3; ++i)
        s->addVertex(float(i), 0.0f, 0.0f)->normal = Point3D(0, 0, 1);
    Face* f = addFace(*s, {0, 1, 2});
    const float uv[3][2] = {{0, 1}, {0, 0.5f}, {0.5f, 1}};
    for (int i = 0; i < 3; ++i) {
        f->corners[i].u = uv[i][0];
        f->corners[i].v = uv[i][1];
    }
    Bitmap image(8, 8, Bitmap::RGB);
    s->renderNormalsToImage(&image);
    EXPECT_EQ(pixel(image, 0, 0), (Rgb{128, 128, 255}));
    // With v running down the image this pixel would be painted and (0, 0) would not. The zeros
    // also rely on a new Bitmap starting out cleared, since nothing fills it here.
    EXPECT_EQ(pixel(image, 0, 7), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel(image, 7, 0), (Rgb{0, 0, 0}));
}

TEST(NormalMap, AFaceWithAHoleLeavesTheHoleUnpainted)
{
    MeshPtr s = newMesh();
    Face* f = uvQuad(*s, kFullUv, Point3D(0, 0, 1));
    // The hole runs clockwise, against the outer loop, and covers pixels 4 to 11 of 16 in both
    // directions, so (8, 8) lies inside it and (1, 1) outside.
    const float hole[4][2] = {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
    Face holeFace;
    for (int i = 0; i < 4; ++i) {
        FaceCorner c;
        c.vertex = s->addVertex(hole[i][0], hole[i][1], 0.0f);
        c.vertex->normal = Point3D(0, 0, 1);
        c.u = hole[i][0];
        c.v = hole[i][1];
        holeFace.corners.append(c);
    }
    f->holes.append(holeFace);
    Bitmap image(16, 16, Bitmap::RGB);
    s->renderNormalsToImage(&image);
    EXPECT_EQ(pixel(image, 1, 1), (Rgb{128, 128, 255}));
    EXPECT_EQ(pixel(image, 8, 8), (Rgb{0, 0, 0}));
}

TEST(NormalMap, AShapeWithoutFacesOrAnEmptyImageChangesNothing)
{
    MeshPtr s = newMesh();
    Bitmap image(4, 4, Bitmap::RGB);
    std::memset(image.pixels, 9, image.byteSize);
    s->renderNormalsToImage(&image);
    for (uint32_t i = 0; i < image.byteSize; ++i)
        ASSERT_EQ(image.pixels[i], 9);
    // With a face to paint, the next two calls test the image argument itself: first one without
    // pixels, then a null pointer.
    uvQuad(*s, kFullUv, Point3D(0, 0, 1));
    Bitmap empty;
    s->renderNormalsToImage(&empty);
    s->renderNormalsToImage(nullptr);
    EXPECT_EQ(empty.pixels, nullptr);
}
