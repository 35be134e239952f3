/*
 * Sets texture coordinates in two separate ways: by projecting face corners straight down along y,
 * and by packing islands of UV vertices into the unit square. The projection first takes one box
 * over all listed faces, so a single centre and scale apply to every corner. The packing splits
 * faces into islands, stands each upright, sorts them tallest first and tries row widths before it
 * moves anything into rows; a last fit scales all islands together. Both ways take their margin
 * from layoutSpacing, and the packing moves the UV vertices themselves, in place.
 */
#include "shapes/PlanarUVs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "mesh/VectorMath.h"
#include "mesh/edit/EditContract.h"

float layoutSpacing = 0.01f;

namespace {

// One scale serves all three axes, so proportions survive. With cx = 0 and s = 0.495, x = 1 gives
// u = 0.995. A corner without a vertex keeps the coordinates it had.
void mapContour(Array<FaceCorner>& corners, float cx, float cy, float cz, float s)
{
    for (int32_t i = 0; i < corners.count; ++i) {
        FaceCorner& corner = corners[i];
        const Vertex* v = corner.vertex;
        if (!v)
            continue;
        corner.u = (v->x - cx) * s + 0.5f;
        corner.v = 0.5f - (v->z - cz) * s;
        corner.w = (v->y - cy) * s;
    }
}

struct Box {
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
};

// Bounding box of the positions; all zero for an empty list.
Box boundsOf(const Array<Vertex*>& list)
{
    Box b;
    for (int32_t i = 0; i < list.count; ++i) {
        const float p[3] = {list[i]->x, list[i]->y, list[i]->z};
        for (int k = 0; k < 3; ++k) {
            // The first vertex seeds both limits; otherwise the zero defaults would stretch every
            // box to include the origin.
            b.lo[k] = i == 0 ? p[k] : std::min(b.lo[k], p[k]);
            b.hi[k] = i == 0 ? p[k] : std::max(b.hi[k], p[k]);
        }
    }
    return b;
}

// Works on the vertices through their pointers, so a vertex listed twice would move twice.
void moveBy(const Array<Vertex*>& list, float dx, float dy, float dz)
{
    for (int32_t i = 0; i < list.count; ++i) {
        list[i]->x += dx;
        list[i]->y += dy;
        list[i]->z += dz;
    }
}

// The total height of the rows that the row width h gives, each row as
// high as its first entry plus the gap; with place, the entries are moved
// to their places in those rows as well.
float layRows(const Array<UVIslandEntry>& entries, float h, float gap, bool place)
{
    float total = 0.0f;
    int32_t next = 0;
    while (next < entries.count) {
        const float rowHeight = entries[next].height + gap;
        float used = 0.0f;
        // The body runs before the width test, so every row takes at least one entry and the outer
        // loop always advances. The test looks at the width already used, so a row's last entry
        // may reach past h. With h = 0 each entry gets its own row and nothing is moved.
        do {
            if (place && h > 0.0f)
                moveBy(*entries[next].island, used, total, 0.0f);
            used += entries[next].width + gap;
            ++next;
        } while (h > 0.0f && next < entries.count && used < h);
        total += rowHeight;
    }
    return total;
}

} // namespace

void assignPlanarTexCoords(const Array<Face*>* faces)
{
    if (!faces || faces->count == 0)
        return;

    // bounding box of the outer contours
    bool any = false;
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t f = 0; f < faces->count; ++f) {
        const Face* face = (*faces)[f];
        for (int32_t i = 0; i < face->corners.count; ++i) {
            const Vertex* v = face->corners[i].vertex;
            if (!v)
                continue;
            const float p[3] = {v->x, v->y, v->z};
            for (int k = 0; k < 3; ++k) {
                // Until a corner with a vertex has been seen, the limits are set rather than
                // compared, so the starting zeros never count.
                lo[k] = any ? std::min(lo[k], p[k]) : p[k];
                hi[k] = any ? std::max(hi[k], p[k]) : p[k];
            }
            any = true;
        }
    }
    if (!any)
        return;

    const float cx = (lo[0] + hi[0]) * 0.5f;
    const float cy = (lo[1] + hi[1]) * 0.5f;
    const float cz = (lo[2] + hi[2]) * 0.5f;
    float extent = std::max(hi[0] - lo[0], hi[2] - lo[2]);
    if (!(extent > 0.0f))
        extent = 1.0f; // seen edge-on from above: keep the coordinates finite
    // The margin enlarges the divisor: with spacing 0.01 an extent of 2 gives s = 1 / 2.02, about
    // 0.495.
    const float s = 1.0f / (layoutSpacing * extent + extent);

    // project every corner, holes included
    for (int32_t f = 0; f < faces->count; ++f) {
        Face* face = (*faces)[f];
        mapContour(face->corners, cx, cy, cz, s);
        for (int32_t h = 0; h < face->holes.count; ++h)
            mapContour(face->holes[h].corners, cx, cy, cz, s);
    }
}

void centreVertexListXY(const Array<Vertex*>& list)
{
    if (list.count < 2)
        return;
    const Box b = boundsOf(list);
    // Centring on the origin first lets the plain multiplication below scale about the box centre.
    // A 4 by 2 box at spacing 0.01 ends with x from about 0.005 to 0.995. z is scaled but not
    // shifted.
    moveBy(list, -(b.lo[0] + b.hi[0]) * 0.5f, -(b.lo[1] + b.hi[1]) * 0.5f, 0.0f);
    const float dx = b.hi[0] - b.lo[0];
    const float dy = b.hi[1] - b.lo[1];
    float extent = dx > dy ? dx : dy;
    if (!(extent > 0.0f))
        extent = 1.0f; // all at one point: keep the coordinates finite
    const float s = 1.0f / (layoutSpacing * extent + extent);
    for (int32_t i = 0; i < list.count; ++i) {
        list[i]->x *= s;
        list[i]->y *= s;
        list[i]->z *= s;
    }
    moveBy(list, 0.5f, 0.5f, 0.0f);
}

// Partitions around a random pivot parked at the end, recurses into the lower part and loops on
// the upper. An empty or one-entry range ends at once, which also keeps the divisor of the
// remainder above zero.
void sortIslandsByHeight(Array<UVIslandEntry>& entries, int32_t first, int32_t last)
{
    while (first < last) {
        const int32_t pivot = first + std::rand() % (last - first);
        std::swap(entries[pivot], entries[last]);
        const float height = entries[last].height;
        int32_t store = first;
        for (int32_t i = first; i < last; ++i)
            if (entries[i].height < height)
                std::swap(entries[i], entries[store++]);
        std::swap(entries[store], entries[last]);
        sortIslandsByHeight(entries, first, store - 1);
        first = store + 1;
    }
}

void packUVIslands(const Array<Array<Vertex*>>& islands)
{
    if (islands.count == 0)
        return;

    // stand each island upright at the origin
    Array<UVIslandEntry> entries;
    for (int32_t i = 0; i < islands.count; ++i) {
        const Array<Vertex*>& island = islands[i];
        Box b = boundsOf(island);
        UVIslandEntry entry;
        entry.island = &island;
        entry.width = b.hi[0] - b.lo[0];
        entry.height = b.hi[1] - b.lo[1];
        if (entry.width > entry.height) {
            rotateVerticesToDirection(island, Point3D(1.0f, 0.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f));
            // The turn moves the box, so its minimum corner must be measured again; the sizes
            // merely swap.
            b = boundsOf(island);
            std::swap(entry.width, entry.height);
        }
        moveBy(island, -b.lo[0], -b.lo[1], -b.lo[2]);
        entries.append(entry);
    }

    // tallest first
    sortIslandsByHeight(entries, 0, entries.count - 1);
    // layRows takes a row's height from its first entry, so descending order is what keeps later
    // entries from overlapping the next row.
    for (int32_t i = 0, j = entries.count - 1; i < j; ++i, --j)
        std::swap(entries[i], entries[j]);

    // search for a row width that makes the layout about square
    float h = float(std::sqrt(double(entries.count)) * double(entries[0].width));
    // Fixed before the search, so the gap stays the same while h changes. Four 1 by 1 islands at
    // spacing 0.01 start with h = 2 and gap 0.02: two rows, total 2.04, aspect 0.98, accepted on
    // the first pass.
    const float gap = layoutSpacing * h;
    float lo = h;
    float hi = h;
    for (int pass = 0; pass < 10; ++pass) {
        const float total = layRows(entries, h, gap, false);
        const double aspect = h / total;
        if (aspect > 0.95 && aspect < 1.05)
            break;
        // Too wide a layout halves h until a width proves too small, too tall a one doubles it
        // until a width proves too large; once lo and hi bracket the answer, h moves to midpoints.
        if (h > total) {
            if (lo >= h) {
                h = h / 2.0f;
                lo = h;
            } else {
                hi = h;
                h = (lo + h) / 2.0f;
            }
        } else if (h >= hi) {
            h = 2.0f * h;
            hi = h;
        } else {
            lo = h;
            h = (hi + h) / 2.0f;
        }
    }
    // Only this call moves vertices; the trial passes just measured.
    layRows(entries, h, gap, true);
}

void arrangeUVIslands(const Array<Face*>& faces)
{
    Array<Array<Face*>> faceIslands;
    groupFacesIntoIslands(faces, faceIslands);
    Array<Array<Vertex*>> islands;
    Array<Vertex*> all;
    for (int32_t i = 0; i < faceIslands.count; ++i) {
        Array<Vertex*> island;
        verticesOfFaces(faceIslands[i], island);
        for (int32_t k = 0; k < island.count; ++k)
            all.append(island[k]);
        islands.append(island);
    }
    packUVIslands(islands);
    // The rows are seldom exactly square or of unit size, so the fit must follow the packing; the
    // list holds the same vertices the packing moved.
    centreVertexListXY(all);
}
