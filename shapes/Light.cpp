// Light: kinds, position, target and direction.

#include "shapes/Light.h"

#include <cmath>

#include "mesh/InnerShape.h"

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"

// Sets up a light from the options or from arguments, switches its kind and turns its two vertices
// into the values OpenGL gets. The kind decides two things that must stay in step: the fourth
// component of glPosition, and whether the target is listed as a vertex beside the axis origin.
// Constructors and type setters only store state, so updateDirection has to run after either
// vertex changes; it fills in direction and GL position and ends by passing them on.
LightOptions lightOptions;

namespace {

constexpr int32_t kFirstGLLight = 0x4000; // GL_LIGHT0
constexpr float kTargetDrop = -2.0f;

void copy4(float* to, const float* from)
{
    for (int i = 0; i < 4; ++i)
        to[i] = from[i];
}

// Copies the coordinates only, so the vertex keeps its own flags and normal; the copy constructor
// therefore carries the target's normal over separately.
void setPosition(Vertex& v, const Point3D& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

} // namespace

void Light::initialise(int32_t type, const Point3D& position)
{
    // the target is part of the object, never a pool vertex
    target.flags = uint16_t(target.flags & ~ElementFlags::InUse);
    lightType = type;
    spotExponent = lightOptions.spotExponent;
    spotCutoff = lightOptions.spotCutoff;
    constantAttenuation = lightOptions.constantFalloff;
    linearAttenuation = lightOptions.linearFalloff;
    quadraticAttenuation = lightOptions.quadraticFalloff;
    copy4(diffuse, lightOptions.diffuse);
    copy4(ambient, lightOptions.ambient);
    copy4(specular, lightOptions.specular);
    glPosition[0] = glPosition[1] = glPosition[2] = 0.0f;
    glPosition[3] = type == LightType::Directional ? 0.0f : 1.0f;
    glLight = kFirstGLLight;
    spotDirection = Point3D(0.0f, 0.0f, 0.0f);
    setPosition(axisOrigin, position);
    // Reads axisOrigin, so it has to follow the line that stores the position.
    targetBelowPosition();
    name = "Light";
}

Light::Light() : target(0.0f, kTargetDrop, 0.0f)
{
    initialise(lightOptions.type, Point3D(0.0f, 0.0f, 0.0f));
    listVertices(true);
}

Light::Light(int32_t type, const Point3D& position, const float* colour) : target(0.0f, kTargetDrop, 0.0f)
{
    initialise(type, position);
    if (colour) {
        const float c[4] = {colour[0], colour[1], colour[2], 1.0f};
        copy4(diffuse, c);
        copy4(ambient, c);
        copy4(specular, c);
    }
    listVertices(type != LightType::Point);
}

Light::Light(const Light& source) : Shape(), target(0.0f, kTargetDrop, 0.0f)
{
    target.flags = uint16_t(target.flags & ~ElementFlags::InUse);
    lightType = source.lightType;
    spotExponent = source.spotExponent;
    spotCutoff = source.spotCutoff;
    constantAttenuation = source.constantAttenuation;
    linearAttenuation = source.linearAttenuation;
    quadraticAttenuation = source.quadraticAttenuation;
    setPosition(target, source.target);
    target.normal = source.target.normal;
    copy4(diffuse, source.diffuse);
    copy4(ambient, source.ambient);
    copy4(specular, source.specular);
    copy4(glPosition, source.glPosition);
    glLight = kFirstGLLight;
    spotDirection = Point3D(0.0f, 0.0f, 0.0f);
    setAxisFrame(source.axisOrigin, source.axisY, source.axisZ);
    // The list is rebuilt with this object's own vertices; taking over the source's pointers would
    // tie the copy to the source's lifetime.
    listVertices(lightType != LightType::Point);
    name = source.name;
}

Light::~Light()
{
    // the two vertices belong to this object: keep the Shape part from releasing them
    vertices.clear();
}

void Light::release()
{
    vertices.clear(); // its own members, not pooled
    Shape::clear();
    ObjectPool<Light>::release(this);
}

int Light::shapeKind() const { return ShapeKind::Light; }

void Light::listVertices(bool withTarget)
{
    vertices.clear();
    vertices.append(&axisOrigin);
    if (withTarget)
        vertices.append(&target);
}

void Light::targetBelowPosition()
{
    setPosition(target, Point3D(axisOrigin.x, axisOrigin.y + kTargetDrop, axisOrigin.z));
}

void Light::setPoint()
{
    lightType = LightType::Point;
    glPosition[3] = 1.0f;
    listVertices(false);
}

void Light::setSpot()
{
    lightType = LightType::Spot;
    glPosition[3] = 1.0f;
    // A cutoff of 180, the option maximum, becomes 45 here. A NaN fails the comparison and stays
    // until updateDirection sets it to 0.
    if (spotCutoff > 89.999f)
        spotCutoff = 45.0f;
    listVertices(true);
    targetBelowPosition();
}

void Light::setDirectional()
{
    lightType = LightType::Directional;
    glPosition[3] = 0.0f;
    listVertices(true);
    targetBelowPosition();
}

void Light::updateDirection()
{
    const Point3D position = axisOrigin;
    // d points from the target back to the position: position (0, 5, 0) and target (0, 3, 0) give
    // (0, 1, 0). A directional light stores it as its GL position, since OpenGL expects the vector
    // towards the light there, while a spot shines along the opposite vector (0, -1, 0).
    const Point3D d = normalized(position - target);
    spotDirection = d;
    if (lightType == LightType::Directional) {
        glPosition[0] = d.x;
        glPosition[1] = d.y;
        glPosition[2] = d.z;
    } else {
        if (lightType == LightType::Spot) {
            spotDirection = -d;
            if (std::isnan(spotCutoff))
                spotCutoff = 0.0f;
        }
        glPosition[0] = position.x;
        glPosition[1] = position.y;
        glPosition[2] = position.z;
    }
    applyToGL();
}
