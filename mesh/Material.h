#pragma once

#include <cstdint>

#include "core/Bitmap.h"
#include "core/String.h"

// The surface description a face carries: four lighting colours (R, G, B, A
// in 0..1), a shininess, a display name, an optional texture kept as an
// OpenGL texture, and a 100 x 100 thumbnail for the material editor.
//
// A material owns its OpenGL texture and deletes it when the texture is
// replaced or the material destroyed; those calls need the view's OpenGL
// context to be current. A material is therefore not copyable.
class Material
{
public:
    int32_t index = 0;               // number given while a scene is written
    String texturePath;              // empty: no texture file
    String name;                     // "Material" + running number
    uint32_t textureId = 0;          // OpenGL texture name; 0: no texture
    int32_t textureEnvMode = 0x2100; // GL_MODULATE
    float diffuse[4];
    float ambient[4];
    float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 127.0f;
    Bitmap thumbnailBitmap;     // empty until first needed
    float textureAspect = 1.0f; // width / height of the texture's image

    // White diffuse and ambient.
    Material();
    // Diffuse and ambient (r, g, b, 1).
    Material(float r, float g, float b);
    ~Material();

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // An empty path removes the texture (true). Otherwise loads the file and
    // makes the texture from it; returns false and changes nothing when the
    // file cannot be loaded or no texture can be made.
    bool setTexture(const String& path);
    // Makes the OpenGL texture from an image in memory, resampled to the
    // "Texture Resolution" size, and redraws the thumbnail from it; returns
    // false and changes nothing when the image has no pixels or no texture
    // can be made. Needs a current OpenGL context.
    bool setTextureImage(const Bitmap& image);
    // The 100 x 100 RGBA thumbnail, made on first use; filled with the
    // diffuse colour while there is no texture.
    Bitmap& thumbnail();

private:
    // Deletes the OpenGL texture, if any; textureId becomes 0.
    void deleteTexture();
    // Uploads a square top-row-first image as a new texture; returns its
    // name, or 0 when none could be made.
    static uint32_t uploadTexture(const Bitmap& square);
};

// Running number of material names; 0 at program start.
extern int materialNameCounter;
// Index of the "Texture Resolution" choice: 0..3 give 128, 512, 1024, 2048;
// any other value 512. 1 at program start.
extern int textureResolutionIndex;
// Grey (0.8) material of faces that have none; "Material0".
extern Material* defaultMaterial;
// The material whose settings the OpenGL state holds while drawing; black,
// "Material1".
extern Material* currentMaterial;
// The black material currentMaterial starts as; it takes its place again
// when the material it names is destroyed.
extern Material* initialCurrentMaterial;

// Texture edge length for a "Texture Resolution" index.
int textureSizeForIndex(int index);
