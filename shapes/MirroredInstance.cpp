// The mirrored instance of a shape and the plane it is reflected through.

#include <new>

#include "core/ObjectPool.h"
#include "shapes/MirroredInstance.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"

int32_t instanceMirrorAxis = 0;

namespace {

// The axis of the own frame that a mirror type reflects along (negated for
// 3 to 5), and whether the type reflects at all.
bool mirrorDirection(const Shape& shape, int32_t type, Point3D& direction)
{
    switch (type) {
    case 0: direction = shape.axisX; return true;
    case 1: direction = shape.axisY; return true;
    case 2: direction = shape.axisZ; return true;
    case 3: direction = -static_cast<const Point3D&>(shape.axisX); return true;
    case 4: direction = -static_cast<const Point3D&>(shape.axisY); return true;
    case 5: direction = -static_cast<const Point3D&>(shape.axisZ); return true;
    default: return false;
    }
}

// The normal of the instance plane for a mirror type: its axis, X otherwise.
Point3D planeNormal(const Shape& shape, int32_t type)
{
    switch (type) {
    case 1:
    case 4: return shape.axisY;
    case 2:
    case 5: return shape.axisZ;
    default: return shape.axisX;
    }
}

} // namespace

void Shape::setMirroredInstance(bool on, int32_t type)
{
    if (!mirroredInstance && on) {
        ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(this, true);
        mirroredInstance = instance;
        Point3D direction;
        if (mirrorDirection(*this, type, direction))
            instance->mirrorAlongAxis(direction);
        mirrorType = type;
        updateMirrorPlane();
    } else if (mirroredInstance && !on) {
        mirroredInstance->release();
        mirroredInstance = nullptr;
    }
}

void Shape::updateMirrorPlane()
{
    instancePlane.point = static_cast<const Point3D&>(axisOrigin);
    instancePlane.normal = planeNormal(*this, mirrorType);
    instancePlane.updateMatrix();
}

bool toggleInstanceMirror(const Array<Shape*>& selected, String& message)
{
    if (selected.count == 0) {
        message = "You must select at least one object to set instance mirroring";
        return false;
    }
    for (int i = 0; i < selected.count; ++i) {
        Shape* shape = selected.data[i];
        shape->setMirroredInstance(shape->mirroredInstance == nullptr, instanceMirrorAxis);
    }
    return true;
}
