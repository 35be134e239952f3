#include "mesh/Geometry.h"

#include <cstdlib>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"

void Geometry::copyFrom(const Geometry*) {}

void Point3D::release()
{
    ObjectPool<Point3D>::release(this);
}

namespace {

// Randomised Lomuto quicksort by key over items[first..last]. It recurses on
// the smaller part and loops on the larger, so the stack stays logarithmic
// even on sorted input.
template <class T>
void sortByKey(int32_t first, int32_t last, Array<T*>& items)
{
    while (first < last) {
        // pivot drawn from first .. last - 1, then parked at last
        const int32_t pivot = first + std::rand() % (last - first);
        const int32_t pivotKey = items[pivot]->key;
        T* swap = items[pivot];
        items[pivot] = items[last];
        items[last] = swap;

        int32_t store = first;
        for (int32_t j = first; j < last; ++j) {
            if (items[j]->key < pivotKey) {
                swap = items[j];
                items[j] = items[store];
                items[store] = swap;
                ++store;
            }
        }
        swap = items[last];
        items[last] = items[store];
        items[store] = swap;

        if (store - first < last - store) {
            sortByKey(first, store - 1, items);
            first = store + 1;
        } else {
            sortByKey(store + 1, last, items);
            last = store - 1;
        }
    }
}

float determinant3(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy, float cz)
{
    return ax * (by * cz - bz * cy) - bx * (ay * cz - az * cy) + cx * (ay * bz - az * by);
}

} // namespace

void sortFacesByKey(int32_t first, int32_t last, Array<Face*>& faces)
{
    sortByKey(first, last, faces);
}

void sortFacesByKey(int32_t first, int32_t last, Array<Edge*>& edges)
{
    sortByKey(first, last, edges);
}

Point3D solveLinear3x3(float rx, float ry, float rz, float ax, float ay, float az, float bx, float by, float bz,
                       float cx, float cy, float cz)
{
    const float d = determinant3(ax, ay, az, bx, by, bz, cx, cy, cz);
    if (d == 0.0f)
        return Point3D();
    const float px = determinant3(rx, ry, rz, bx, by, bz, cx, cy, cz);
    const float py = determinant3(ax, ay, az, rx, ry, rz, cx, cy, cz);
    const float pz = determinant3(ax, ay, az, bx, by, bz, rx, ry, rz);
    return Point3D(px / d, py / d, pz / d);
}
