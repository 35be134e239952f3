// Fitting UV vertices into the unit square and packing islands in rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Vertex.h"
#include "shapes/PlanarUVs.h"

namespace {

// Pooled loose vertices, released with the set.
struct Points {
    std::vector<Vertex*> all;
    ~Points()
    {
        for (Vertex* v : all)
            v->release();
    }
    Vertex* at(float x, float y, float z = 0.0f)
    {
        Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex();
        v->x = x;
        v->y = y;
        v->z = z;
        all.push_back(v);
        return v;
    }
    // The four corners of an axis-aligned rectangle, from its lower left.
    Array<Vertex*> rectangle(float x, float y, float width, float height)
    {
        Array<Vertex*> r;
        r.append(at(x, y));
        r.append(at(x + width, y));
        r.append(at(x + width, y + height));
        r.append(at(x, y + height));
        return r;
    }
};

struct Bounds {
    float x0, y0, x1, y1;
};

Bounds boundsOf(const Array<Vertex*>& list)
{
    Bounds b {list[0]->x, list[0]->y, list[0]->x, list[0]->y};
    for (int32_t i = 1; i < list.count; ++i) {
        b.x0 = std::min(b.x0, list[i]->x);
        b.y0 = std::min(b.y0, list[i]->y);
        b.x1 = std::max(b.x1, list[i]->x);
        b.y1 = std::max(b.y1, list[i]->y);
    }
    return b;
}

void expectAt(const Vertex* v, float x, float y)
{
    EXPECT_NEAR(v->x, x, 1e-5f);
    EXPECT_NEAR(v->y, y, 1e-5f);
}

struct SpacingGuard {
    float saved = layoutSpacing;
    explicit SpacingGuard(float value) { layoutSpacing = value; }
    ~SpacingGuard() { layoutSpacing = saved; }
};

} // namespace

TEST(UVLayout, CentringFitsTheLargerSideAndKeepsCoincidentPointsFinite)
{
    SpacingGuard spacing(0.01f);
    Points p;
    Array<Vertex*> rect = p.rectangle(3.0f, -2.0f, 2.0f, 1.0f);
    rect[0]->z = 2.02f;
    centreVertexListXY(rect);
    expectAt(rect[0], 0.5f - 1.0f / 2.02f, 0.5f - 0.5f / 2.02f);
    expectAt(rect[2], 0.5f + 1.0f / 2.02f, 0.5f + 0.5f / 2.02f);
    EXPECT_NEAR(rect[0]->z, 1.0f, 1e-5f); // w scales with u and v

    // all at one point: the extent counts as 1
    Array<Vertex*> point;
    for (int i = 0; i < 3; ++i)
        point.append(p.at(2.0f, 3.0f, 4.04f));
    centreVertexListXY(point);
    for (int32_t i = 0; i < point.count; ++i) {
        expectAt(point[i], 0.5f, 0.5f);
        EXPECT_NEAR(point[i]->z, 4.0f, 1e-5f);
    }

    // a single vertex stays where it is
    Array<Vertex*> one;
    one.append(p.at(7.0f, 8.0f));
    centreVertexListXY(one);
    expectAt(one[0], 7.0f, 8.0f);

    // an island of one point packs and fits without a NaN
    Array<Array<Vertex*>> islands;
    islands.append(point);
    packUVIslands(islands);
    centreVertexListXY(point);
    for (int32_t i = 0; i < point.count; ++i) {
        EXPECT_TRUE(std::isfinite(point[i]->x) && std::isfinite(point[i]->y) && std::isfinite(point[i]->z));
    }
}

TEST(UVLayout, SmallLayoutsTheirRowsAndTurns)
{
    SpacingGuard spacing(0.01f);
    Points p;

    // one square island goes to the origin
    Array<Array<Vertex*>> single;
    single.append(p.rectangle(3.0f, 4.0f, 1.0f, 1.0f));
    packUVIslands(single);
    expectAt(single[0][0], 0.0f, 0.0f);
    expectAt(single[0][2], 1.0f, 1.0f);

    // two equal squares end side by side, the gap 0.01 of the first row width √2
    Array<Array<Vertex*>> pair;
    pair.append(p.rectangle(5.0f, 5.0f, 1.0f, 1.0f));
    pair.append(p.rectangle(-5.0f, 2.0f, 1.0f, 1.0f));
    packUVIslands(pair);
    const Bounds a = boundsOf(pair[0]);
    const Bounds b = boundsOf(pair[1]);
    EXPECT_FLOAT_EQ(a.y0, 0.0f);
    EXPECT_FLOAT_EQ(b.y0, 0.0f);
    EXPECT_NEAR(std::min(a.x0, b.x0), 0.0f, 1e-6f);
    EXPECT_NEAR(std::max(a.x0, b.x0), 1.0f + 0.01f * std::sqrt(2.0f), 1e-5f);

    // wider than tall: a quarter turn counter-clockwise, then to the origin
    Array<Array<Vertex*>> wide;
    wide.append(p.rectangle(0.0f, 0.0f, 2.0f, 1.0f));
    packUVIslands(wide);
    expectAt(wide[0][0], 1.0f, 0.0f);
    expectAt(wide[0][1], 1.0f, 2.0f);
    expectAt(wide[0][2], 0.0f, 2.0f);
    expectAt(wide[0][3], 0.0f, 0.0f);

    // nothing to pack
    packUVIslands(Array<Array<Vertex*>>());
}

TEST(UVLayout, TenRandomIslandsPackSquareAndApart)
{
    SpacingGuard spacing(0.01f);
    std::srand(67);
    Points p;
    Array<Array<Vertex*>> islands;
    for (int i = 0; i < 10; ++i) {
        const float w = 0.2f + float(std::rand() % 1000) / 500.0f;
        const float h = 0.2f + float(std::rand() % 1000) / 500.0f;
        islands.append(p.rectangle(float(i), float(-i), w, h));
    }
    packUVIslands(islands);

    // rows from the islands' places: tallest first, each row as high as its
    // first island, entries and rows the same gap apart
    std::map<float, std::vector<Bounds>> rows;
    Array<Vertex*> all;
    for (int32_t i = 0; i < islands.count; ++i) {
        rows[boundsOf(islands[i]).y0].push_back(boundsOf(islands[i]));
        for (int32_t k = 0; k < islands[i].count; ++k)
            all.append(islands[i][k]);
    }
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows.begin()->first, 0.0f);
    float gap = -1.0f;
    for (auto& row : rows) {
        std::sort(row.second.begin(), row.second.end(), [](const Bounds& l, const Bounds& r) { return l.x0 < r.x0; });
        EXPECT_NEAR(row.second[0].x0, 0.0f, 1e-6f);
        if (row.second.size() > 1 && gap < 0.0f)
            gap = row.second[1].x0 - row.second[0].x1;
    }
    ASSERT_GT(gap, 0.0f);
    const auto& lastRow = *rows.rbegin();
    const float total = lastRow.first + (lastRow.second[0].y1 - lastRow.second[0].y0) + gap;

    // the row width limit h that gives these rows: each row ends on the
    // first island that takes its width to h or beyond, the last row before
    float hLow = 0.0f;
    float hHigh = 1e30f;
    for (const auto& row : rows) {
        float used = 0.0f;
        for (const Bounds& b : row.second)
            used += b.x1 - b.x0 + gap;
        const Bounds& last = row.second.back();
        hLow = std::max(hLow, used - (last.x1 - last.x0 + gap));
        if (&row != &lastRow)
            hHigh = std::min(hHigh, used);
    }
    ASSERT_LT(hLow, hHigh);
    // some such h makes the layout as wide as tall, within 5 %
    EXPECT_LT(hLow / total, 1.05f);
    EXPECT_GT(hHigh / total, 0.95f);

    centreVertexListXY(all);
    std::vector<Bounds> boxes;
    for (int32_t i = 0; i < islands.count; ++i) {
        const Bounds b = boundsOf(islands[i]);
        EXPECT_GE(b.x0, 0.0f);
        EXPECT_GE(b.y0, 0.0f);
        EXPECT_LE(b.x1, 1.0f);
        EXPECT_LE(b.y1, 1.0f);
        for (const Bounds& o : boxes)
            EXPECT_TRUE(b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0)
                << "island " << i << " overlaps an earlier one";
        boxes.push_back(b);
    }
}

TEST(UVLayout, SortByHeightAscends)
{
    std::srand(7);
    Array<UVIslandEntry> entries;
    for (int i = 0; i < 20; ++i) {
        UVIslandEntry e;
        e.height = float((i * 7) % 20);
        e.width = float(i);
        entries.append(e);
    }
    sortIslandsByHeight(entries, 0, entries.count - 1);
    for (int32_t i = 0; i < entries.count; ++i) {
        EXPECT_EQ(entries[i].height, float(i));
        EXPECT_EQ(entries[i].width, float((i * 3) % 20)); // each entry moved whole
    }
}
