#include "shapes/FalloffCurve.h"

namespace {

constexpr int kSamples = 1000;

void bezierPoint(const Array<Point3D>& p, float t, float& x, float& y)
{
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    x = a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x;
    y = a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y;
}

} // namespace

FalloffCurve::FalloffCurve() : table()
{
    controlPoints.append(Point3D(0.0f, 0.0f, 0.0f));
    controlPoints.append(Point3D(0.5f, 0.0f, 0.0f));
    controlPoints.append(Point3D(0.5f, 1.0f, 0.0f));
    controlPoints.append(Point3D(1.0f, 1.0f, 0.0f));
    updateTable();
}

void FalloffCurve::updateTable()
{
    if (controlPoints.count != 4)
        return;
    // sample the curve
    float xs[kSamples], ys[kSamples];
    for (int k = 0; k < kSamples; ++k)
        bezierPoint(controlPoints, float(k) / float(kSamples - 1), xs[k], ys[k]);

    // each abscissa between the two samples that bracket it
    for (int i = 0; i < tableSize; ++i) {
        const float x = float(i) / float(tableSize);
        int low = 0, high = kSamples - 1;
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            if (xs[middle] <= x)
                low = middle;
            else
                high = middle;
        }
        const float span = xs[high] - xs[low];
        const float s = span > 0.0f ? (x - xs[low]) / span : 0.0f;
        table[tableSize - 1 - i] = ys[low] + (ys[high] - ys[low]) * s;
    }
}
