// The point constructor of PrefItem: the only part of it that needs the
// mesh layer's Point3D and its pool, so it lives with Point3D.
#include <new>

#include "core/ObjectPool.h"
#include "core/PrefItem.h"
#include "mesh/Geometry.h"

namespace {

void releasePoint(Point3D* point) { point->release(); }

} // namespace

PrefItem::PrefItem(const Point3D& heldPoint, const String& itemName) : name(itemName)
{
    releaseOwnedPoint = &releasePoint;
    type = PrefType::Point;
    value.point = new (ObjectPool<Point3D>::allocate()) Point3D(heldPoint.x, heldPoint.y, heldPoint.z);
}
