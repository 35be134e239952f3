#include "shapes/FalloffCurve.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kSamples = 1000;

const Point3D kDefaultPoints[4] = {Point3D(0.0f, 0.0f, 0.0f), Point3D(0.5f, 0.0f, 0.0f), Point3D(0.5f, 1.0f, 0.0f),
                                   Point3D(1.0f, 1.0f, 0.0f)};

// The table of the curve through p.
void fillTable(const Point3D (&p)[4], float (&table)[FalloffCurve::tableSize])
{
    constexpr int tableSize = FalloffCurve::tableSize;
    // sample the curve at t = i / 1000
    float xs[kSamples], ys[kSamples];
    for (int i = 0; i < kSamples; ++i) {
        const float t = float(i) / float(kSamples);
        const float s = 1.0f - t;
        const float a = std::pow(s, 3.0f), b = 3.0f * t * s * s, c = 3.0f * t * t * s, d = std::pow(t, 3.0f);
        xs[i] = a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x;
        ys[i] = a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y;
    }

    // each abscissa between the two samples that bracket it
    for (int i = 0; i < tableSize; ++i) {
        const float x = float(i) / float(tableSize);
        int lo = 0, hi = kSamples - 1;
        while (hi != lo + 1) {
            const int mid = (lo + hi) / 2;
            if (xs[mid] > x)
                hi = mid;
            else
                lo = mid;
        }
        const float dLo = std::fabs(x - xs[lo]), dHi = std::fabs(x - xs[hi]);
        const float sum = dLo + dHi;
        // two samples on x itself: the lower one's value
        table[tableSize - 1 - i] = sum > 0.0f ? dHi / sum * ys[lo] + dLo / sum * ys[hi] : ys[lo];
    }
}

} // namespace

FalloffCurve::FalloffCurve() : table()
{
    for (const Point3D& p : kDefaultPoints)
        controlPoints.append(p);
    // the default curve's table, worked out once: every brush starts with it
    struct Standard {
        float table[tableSize];
        Standard() { fillTable(kDefaultPoints, table); }
    };
    static const Standard standard;
    std::memcpy(table, standard.table, sizeof table);
}

void FalloffCurve::updateTable()
{
    // the four points read; missing ones repeat the last
    Point3D p[4];
    for (int k = 0; k < 4; ++k) {
        if (controlPoints.count == 0)
            p[k] = kDefaultPoints[k];
        else
            p[k] = controlPoints[k < controlPoints.count ? k : controlPoints.count - 1];
    }

    fillTable(p, table);
}

float FalloffCurve::valueAt(float c) const
{
    if (!(c > 0.0f))
        return table[0];
    if (c >= 1.0f)
        return table[tableSize - 1];
    const float s = float(tableSize - 1) * c;
    int i = int(s);
    if (i > tableSize - 2)
        i = tableSize - 2;
    const float f = s - float(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}
