#pragma once

#include <cstdint>

#include "mesh/Geometry.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

// Values of Light::lightType (the choices "Point", "Spot", "Directional").
namespace LightType {
enum : int32_t { Point = 0, Spot = 1, Directional = 2 };
}

// Live values of the "Light Options" page (comID 194); the option table
// binds its items to these fields.
struct LightOptions {
    int32_t type = LightType::Directional;        // "Type"
    float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};  // "Diffuse Color"
    float ambient[4] = {0.7f, 0.7f, 0.7f, 1.0f};  // "Ambient Color"
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // "Specular Color"
    float constantFalloff = 0.0f;                 // "Constant Falloff"
    float linearFalloff = 0.05f;                  // "Linear Falloff"
    float quadraticFalloff = 0.01f;               // "Quadratic Falloff"
    float spotCutoff = 45.0f;                     // "Spot Cutoff", maximum 180
    float spotExponent = 0.5f;                    // "Spot Exponent"
    bool lockLightsToCamera = false;              // "Lock Lights To Camera"
    bool useCustomLights = false;                 // "Use Custom Lights"
    bool showLights = true;                       // "Show Lights": gates all light drawing
};
extern LightOptions lightOptions;

// A scene light: a Shape whose mesh is its position (the axis origin) and,
// for spot and directional lights, its target, which sets the direction. It
// drives one OpenGL fixed-function light and draws a wire glyph instead of
// faces: a star (point), a prism aimed along its direction (directional) or
// a cone (spot).
//
// Both vertices are part of the Light object itself: they never come from or
// go back to the Vertex pool, so the destructor and release empty the vertex
// list before anything could release them. Lights come from
// ObjectPool<Light>.
class Light : public Shape
{
public:
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float glPosition[4]; // w 0 for a directional light, 1 otherwise
    float spotExponent;
    float spotCutoff; // degrees
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    Vertex target;
    int32_t lightType;
    int32_t glLight; // GL_LIGHT0 + i, set by whoever applies the light
    Point3D spotDirection;

    // A light from the current "Light Options" at the origin, target at
    // (0, -2, 0); both vertices are listed whatever the type.
    Light();
    // A light of the type at the position, target 2 below it (listed unless
    // the type is point); with a colour, diffuse, ambient and specular are all
    // (r, g, b, 1), else the option colours.
    Light(int32_t type, const Point3D& position, const float* colour);
    // Type, spot and attenuation values, colours, GL position, target and
    // axis frame of the source; the mesh is not copied.
    Light(const Light& source);
    Light& operator=(const Light&) = delete;
    ~Light() override;

    // Frees the vertex list and puts the light back on its pool when it came
    // from there; the Shape part is not cleared.
    void release() override;
    int shapeKind() const override;

    // Type changes; spot and directional put the target 2 below the position.
    void setPoint();
    // A cutoff above 89.999 becomes 45.
    void setSpot();
    void setDirectional();

    // Passes colours, position, spot values and attenuations to glLight (made
    // current and enabled by the caller); a spot cutoff above 89.999 is
    // stored back as 89.999 first.
    void applyToGL();
    // Spot direction and GL position from the position and the target, then
    // applyToGL. A NaN spot cutoff becomes 0.
    void updateDirection();

    // A cone in local coordinates: base circle of the radius in z = 0 around
    // the origin, apex at (0, 0, height); the polygon mode decides wire or fill.
    static void drawConeGlyph(float radius, float height);

    // --- Drawing overrides: every mode draws the glyph.
    void drawEdges() override;
    void drawFaceNormals() override;
    void drawObjectInColor(const uint8_t rgb[3]) override;
    void drawVertexMode() override;
    void drawEdgeMode() override;
    void drawFaceMode() override;
    void drawFaceCentresMode() override;
    void drawMultiMode() override;
    void drawObjectMode() override;

private:
    void initialise(int32_t type, const Point3D& position);
    void listVertices(bool withTarget);
    void targetBelowPosition();
};
