/*
 * Sets the shape's origin and three mutually perpendicular unit axes: Y keeps the given direction
 * exactly, and the hint only settles the rotation about it.
 */
#include <cmath>

#include "mesh/InnerShape.h"

void InnerShape::setAxisFrame(const Point3D& origin, const Point3D& yDirection, const Point3D& zHint)
{
    axisOrigin = origin;
    const Point3D y = normalized(yDirection);

    // reference direction: the hint, unless it is zero or equals yDirection
    Point3D h;
    const bool hintZero = zHint.x == 0.0f && zHint.y == 0.0f && zHint.z == 0.0f;
    const bool hintIsY = zHint.x == yDirection.x && zHint.y == yDirection.y && zHint.z == yDirection.z;
    if (!hintZero && !hintIsY) {
        h = normalized(zHint);
    } else {
        // the world axis least aligned with Y
        int axis = std::fabs(y.x) > std::fabs(y.y) ? 1 : 0;
        const float taken = axis == 1 ? std::fabs(y.y) : std::fabs(y.x);
        // For Y = (0, 1, 0), axis 0 stays because ties keep the earlier axis, so h = (1, 0, 0) and
        // Z ends up there.
        if (taken > std::fabs(y.z))
            axis = 2;
        h = Point3D(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    }

    // This operand order leaves Z as the part of h perpendicular to Y, pointing to h's side.
    const Point3D x = normalized(cross(y, h));
    const Point3D z = normalized(cross(x, y));
    axisX = x;
    axisY = y;
    axisZ = z;
}
