#include "mesh/Material.h"

#include <algorithm>
#include <cstdio>

int materialNameCounter = 0;
int textureResolutionIndex = 1;
// Made in this order so they take the names Material0 and Material1.
Material* defaultMaterial = new Material(0.8f, 0.8f, 0.8f);
Material* currentMaterial = new Material(0.0f, 0.0f, 0.0f);
// Drawing moves currentMaterial on to the materials it applies; the one made
// above stays reachable here for the life of the process.
Material* initialCurrentMaterial = currentMaterial;

namespace {

constexpr int thumbnailSize = 100;

String nextMaterialName()
{
    char text[32];
    std::snprintf(text, sizeof text, "Material%i", materialNameCounter);
    ++materialNameCounter;
    return String(text);
}

void setColour(float colour[4], float r, float g, float b, float a)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

unsigned char colourByte(float component)
{
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<unsigned char>(scaled);
}

} // namespace

int textureSizeForIndex(int index)
{
    static const int sizes[] = {128, 512, 1024, 2048};
    return index >= 0 && index < 4 ? sizes[index] : 512;
}

Material::Material() : Material(1.0f, 1.0f, 1.0f) {}

Material::Material(float r, float g, float b) : name(nextMaterialName())
{
    setColour(diffuse, r, g, b, 1.0f);
    setColour(ambient, r, g, b, 1.0f);
}

Material::~Material()
{
    // drawing must not apply, nor take for applied, a material that is gone
    if (currentMaterial == this && this != initialCurrentMaterial)
        currentMaterial = initialCurrentMaterial;
    deleteTexture();
}

bool Material::setTexture(const String& path)
{
    if (path.isEmpty()) {
        deleteTexture();
        texturePath = String();
        return true;
    }
    const Bitmap image(path);
    if (!image.pixels)
        return false;
    return setTextureImage(image);
}

bool Material::setTextureImage(const Bitmap& image)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return false;

    // resample a copy to the texture size
    Bitmap square(image);
    const int size = textureSizeForIndex(textureResolutionIndex);
    square.resize(size, size, false);
    if (!square.pixels)
        return false;

    // make the new texture before dropping the old one, so a failure
    // leaves the material as it was
    const uint32_t id = uploadTexture(square);
    if (id == 0)
        return false;
    deleteTexture();
    textureId = id;
    textureAspect = static_cast<float>(image.width) / static_cast<float>(image.height);
    texturePath = image.path;

    // the thumbnail shows the texture as stored, square
    if (thumbnailBitmap.width == 0 || thumbnailBitmap.height == 0)
        thumbnailBitmap = Bitmap(thumbnailSize, thumbnailSize, Bitmap::RGBA);
    thumbnailBitmap.fitFrom(square);
    return true;
}

Bitmap& Material::thumbnail()
{
    if (thumbnailBitmap.width == 0 || thumbnailBitmap.height == 0)
        thumbnailBitmap = Bitmap(thumbnailSize, thumbnailSize, Bitmap::RGBA);
    if (textureId == 0 && thumbnailBitmap.pixels) {
        const unsigned char rgb[3] = {colourByte(diffuse[0]), colourByte(diffuse[1]), colourByte(diffuse[2])};
        const int bpp = thumbnailBitmap.bytesPerPixel;
        for (uint32_t i = 0; i + bpp <= thumbnailBitmap.byteSize; i += bpp) {
            unsigned char* p = thumbnailBitmap.pixels + i;
            if (bpp >= 3) {
                std::copy(rgb, rgb + 3, p);
                if (bpp == 4)
                    p[3] = 255;
            } else {
                p[0] = static_cast<unsigned char>((rgb[0] + rgb[1] + rgb[2]) / 3);
            }
        }
    }
    return thumbnailBitmap;
}
