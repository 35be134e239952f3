// Light drawing: the OpenGL light, its glyph and the mode draws.

#include <GL/gl.h>

#include <cmath>

#include "core/ElementFlags.h"
#include "draw/ShapePainter.h"
#include "mesh/InnerShape.h"
#include "shapes/Light.h"
#include "shapes/ShapeDrawOptions.h"

namespace {

constexpr GLubyte kLightColour[3] = {200, 190, 100};

// 180 divided by pi.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Just below 90 degrees, where the tangent used for the glyph's cone is undefined.
constexpr float kMaxSpotCutoff = 89.999f;

// Ends of the rays that a point light's glyph draws from its origin.
const float kStarPoints[11][3] = {
    {0.0f, 0.6f, 0.0f},   {0.0f, -0.6f, 0.0f}, {0.1f, 0.4f, 0.5f},   {0.1f, -0.4f, -0.5f},
    {0.1f, 0.4f, -0.5f},  {0.1f, -0.4f, 0.5f}, {-0.4f, -0.1f, 0.5f}, {0.4f, 0.5f, 0.1f},
    {-0.4f, 0.1f, -0.5f}, {0.6f, -0.1f, 0.0f}, {-0.6f, 0.1f, 0.0f},
};

// Pairs of a bottom point (y = 0) and a top point (y = 0.6) for a quad strip. The sixth pair
// repeats the first, which closes the five sides of a prism standing along +y.
const float kPrismStrip[12][3] = {
    {-0.279f, 0.0f, -0.188f}, {-0.279f, 0.6f, -0.188f}, {0.077f, 0.0f, -0.304f},  {0.077f, 0.6f, -0.304f},
    {0.298f, 0.0f, 0.0f},     {0.298f, 0.6f, 0.0f},     {0.077f, 0.0f, 0.304f},   {0.077f, 0.6f, 0.304f},
    {-0.279f, 0.0f, 0.188f},  {-0.279f, 0.6f, 0.188f},  {-0.279f, 0.0f, -0.188f}, {-0.279f, 0.6f, -0.188f},
};

// Unit cone: the apex (0, 0, 1) eight times, then eight base points on the
// unit circle; eight side quads, the last wrapping from 7 back to 0.
struct UnitCone {
    float points[16][3];
    GLushort indices[32];
    UnitCone()
    {
        // The apex is stored once per side so that each copy can carry its own normal in
        // drawConeGlyph.
        for (int k = 0; k < 8; ++k) {
            points[k][0] = 0.0f;
            points[k][1] = 0.0f;
            points[k][2] = 1.0f;
            const double t = k * 45.0 / kDegreesPerRadian;
            points[8 + k][0] = float(std::cos(t));
            points[8 + k][1] = float(std::sin(t));
            points[8 + k][2] = 0.0f;
            // Side 0 uses points 0, 1, 9, 8 and side 7 uses 7, 0, 8, 15. The first two coincide at
            // the apex, so each quad looks like a triangle.
            const int next = (k + 1) % 8;
            indices[4 * k + 0] = GLushort(k);
            indices[4 * k + 1] = GLushort(next);
            indices[4 * k + 2] = GLushort(8 + next);
            indices[4 * k + 3] = GLushort(8 + k);
        }
    }
};

const UnitCone& unitCone()
{
    static const UnitCone cone;
    return cone;
}

// A rotation turning `from` into `to` (both unit), for glRotatef; when their
// cross product vanishes (parallel or opposite) a perpendicular axis stands in.
void rotateOnto(const Point3D& from, const Point3D& to)
{
    // Rounding can push the dot product of unit vectors slightly past 1 or -1, where acos gives
    // NaN; hence the clamping.
    float c = dot(from, to);
    if (c > 1.0f)
        c = 1.0f;
    if (c < -1.0f)
        c = -1.0f;
    const float angle = float(std::acos(double(c)) * kDegreesPerRadian);
    Point3D axis = cross(from, to);
    // Opposite directions need a half turn about some perpendicular axis, and for parallel ones
    // the angle is about 0, so the axis hardly matters. The coordinate axis crossed with must not
    // be nearly parallel to from: (0, 1, 0) takes the x axis and gives (0, 0, -1). glRotatef
    // normalizes the axis.
    if (length(axis) < 1e-6) {
        axis =
            std::fabs(from.x) < 0.9f ? cross(from, Point3D(1.0f, 0.0f, 0.0f)) : cross(from, Point3D(0.0f, 1.0f, 0.0f));
    }
    glRotatef(angle, axis.x, axis.y, axis.z);
}

void drawPoint(const Point3D& p)
{
    glBegin(GL_POINTS);
    glVertex3f(p.x, p.y, p.z);
    glEnd();
}

void drawSegment(const Point3D& a, const Point3D& b)
{
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glEnd();
}

} // namespace

void ShapePainter::applyToGL(Light& light)
{
    const GLenum id = GLenum(light.glLight);
    glLightfv(id, GL_DIFFUSE, light.diffuse);
    glLightfv(id, GL_AMBIENT, light.ambient);
    glLightfv(id, GL_SPECULAR, light.specular);
    // GL transforms the position and the spot direction by the modelview matrix current at the
    // call, so that matrix must be set up beforehand.
    glLightfv(id, GL_POSITION, light.glPosition);
    const float direction[3] = {light.spotDirection.x, light.spotDirection.y, light.spotDirection.z};
    glLightfv(id, GL_SPOT_DIRECTION, direction);
    if (light.lightType == LightType::Spot) {
        // The limit is written back into the light, so its stored cutoff changes too.
        if (double(light.spotCutoff) > 89.999)
            light.spotCutoff = kMaxSpotCutoff;
        glLightf(id, GL_SPOT_CUTOFF, light.spotCutoff);
        glLightf(id, GL_SPOT_EXPONENT, light.spotExponent);
    } else {
        // 180 is GL's value for a light without a cone. It is sent explicitly because the same GL
        // light may have been a spot before.
        glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
    }
    glLightf(id, GL_CONSTANT_ATTENUATION, light.constantAttenuation);
    glLightf(id, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
}

void ShapePainter::drawConeGlyph(float radius, float height)
{
    const UnitCone& cone = unitCone();
    float positions[16][3];
    float normals[16][3];
    for (int k = 0; k < 16; ++k) {
        // The shared cone stays at unit size; each call scales its own copy.
        positions[k][0] = cone.points[k][0] * radius;
        positions[k][1] = cone.points[k][1] * radius;
        positions[k][2] = cone.points[k][2] * height;
        const double t = (k % 8) * 45.0 / kDegreesPerRadian;
        normals[k][0] = float(-std::cos(t) * height / radius);
        normals[k][1] = float(-std::sin(t) * height / radius);
        normals[k][2] = -radius / height;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, normals);
    glDrawElements(GL_QUADS, 32, GL_UNSIGNED_SHORT, cone.indices);
    // The arrays are local, so they are switched off before returning; a later array draw would
    // otherwise read memory that is gone.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawGlyph(Light& light)
{
    if (!lightOptions.showLights || (light.flags & ElementFlags::Hidden))
        return;
    // Outlines only, so the strip and the cone appear as wireframes. Filling is switched back on
    // at the end, whatever mode was set before.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth((light.flags & ElementFlags::Selected) ? selectedEdgeWidth : shapeDrawOptions.edgeWidth);
    GLfloat previousPointSize = 1.0f;
    // The point size is read back and restored at the end; the line width is left as set here.
    glGetFloatv(GL_POINT_SIZE, &previousPointSize);
    glPointSize(shapeDrawOptions.vertexSize + 4.0f);

    const Point3D P = light.axisOrigin;
    const Point3D T = light.target;
    if (light.lightType == LightType::Point) {
        glPushMatrix();
        glTranslatef(P.x, P.y, P.z);
        glBegin(GL_LINES);
        for (const auto& q : kStarPoints) {
            glVertex3f(0.0f, 0.0f, 0.0f);
            glVertex3f(q[0], q[1], q[2]);
        }
        glEnd();
        glPopMatrix();
        drawPoint(P);
    } else if (light.lightType == LightType::Directional) {
        // Points from the target back through the origin, so the prism stands behind the light.
        const Point3D d = normalized(P - T);
        const float L = float(length(T - P));
        glPushMatrix();
        glTranslatef(P.x, P.y, P.z);
        // The glyph grows with the distance to the target: at L = 10 the scale is 3 and the prism
        // is 0.6 * 3 = 1.8 tall.
        glScalef(0.3f * L, 0.3f * L, 0.3f * L);
        rotateOnto(Point3D(0.0f, 1.0f, 0.0f), d);
        glBegin(GL_QUAD_STRIP);
        for (const auto& q : kPrismStrip)
            glVertex3f(q[0], q[1], q[2]);
        glEnd();
        glPopMatrix();
        drawSegment(P, T);
        drawPoint(P);
        drawPoint(T);
    } else if (light.lightType == LightType::Spot) {
        const Point3D n = normalized(T - P);
        float c = light.spotCutoff;
        // NaN has to be caught by name, since every comparison with it is false.
        if (std::isnan(c) || c < 0.0f)
            c = 0.0f;
        // The constant is 89.999 degrees in radians; smaller cutoffs are converted, 45 giving
        // about 0.785.
        const float a = c > kMaxSpotCutoff ? 1.5707788467407227f : float(c * 2.0 * 3.141592653589793 / 360.0);
        const float L = float(length(T - P));
        // Keeps the cone's sloping side at 0.8 L for every cutoff. With L = 10 and 60 degrees, h =
        // 10 * 0.5 * 0.8 = 4 and r = 4 * 1.732 = 6.93, a side of 8.
        const float h = L * std::cos(a) * 0.8f;
        const float r = h * std::tan(a);
        glPushMatrix();
        glTranslatef(P.x, P.y, P.z);
        rotateOnto(Point3D(0.0f, 0.0f, -1.0f), n);
        // Applied to the cone before the rotation: it moves the apex from z = h to the light's
        // origin with the base at z = -h, and turning -z onto n then opens the cone towards the
        // target.
        glTranslatef(0.0f, 0.0f, -h);
        Light::drawConeGlyph(r, h);
        glPopMatrix();
        drawSegment(P, T);
        drawPoint(P);
        drawPoint(T);
    }

    glPointSize(previousPointSize);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void ShapePainter::drawEdges(Light& light)
{
    if (!lightOptions.showLights || (light.flags & ElementFlags::Hidden))
        return;
    light.InnerShape::drawEdges();
    drawGlyph(light);
}

void ShapePainter::drawObjectInColor(Light& light, const uint8_t rgb[3])
{
    if (!lightOptions.showLights || (light.flags & ElementFlags::Hidden))
        return;
    glColor3ub(rgb[0], rgb[1], rgb[2]);
    drawGlyph(light);
}

void ShapePainter::drawObjectMode(Light& light)
{
    if (!lightOptions.showLights || (light.flags & ElementFlags::Hidden))
        return;
    // Unlit, so the colour set here appears unchanged. Lighting is enabled afterwards regardless
    // of its earlier state.
    glDisable(GL_LIGHTING);
    if (light.flags & ElementFlags::Selected)
        glColor3fv(shapeDrawOptions.selectedShapeWireframe);
    else
        glColor3ubv(kLightColour);
    drawGlyph(light);
    glEnable(GL_LIGHTING);
}

void ShapePainter::drawVertexMode(Light& light)
{
    if (!lightOptions.showLights || (light.flags & ElementFlags::Hidden))
        return;
    // An unselected light has no vertices to show and looks as it does in object mode.
    if (!(light.flags & ElementFlags::Selected)) {
        light.drawObjectMode();
        return;
    }
    glDisable(GL_LIGHTING);
    // Sets no colour, so the edges, glyph and vertices take the caller's current one.
    light.drawEdges();
    light.InnerShape::drawVertices();
    glEnable(GL_LIGHTING);
}
