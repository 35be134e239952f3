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
    Bounds b{list[0]->x, list[0]->y, list[0]->x, list[0]->y};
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

// The packing as laid down for islands of the given upright sizes (width,
// height), tallest first: the row width limit its search settles on, the gap,
// and how many islands each row takes.
struct RowLayout {
    float limit = 0.0f;
    float gap = 0.0f;
    std::vector<size_t> rows;
};

RowLayout searchRowWidth(const std::vector<std::pair<float, float>>& sizes, float spacing)
{
    RowLayout layout;
    // rows under a limit: an island joins while the row's width so far is
    // below it; each row as high as its first island plus the gap
    auto lay = [&](float limit, std::vector<size_t>* rows) {
        float total = 0.0f;
        for (size_t next = 0; next < sizes.size();) {
            total += sizes[next].second + layout.gap;
            float used = 0.0f;
            size_t taken = 0;
            do {
                used += sizes[next].first + layout.gap;
                ++next;
                ++taken;
            } while (limit > 0.0f && next < sizes.size() && used < limit);
            if (rows)
                rows->push_back(taken);
        }
        return total;
    };
    float h = float(std::sqrt(double(sizes.size())) * double(sizes[0].first));
    layout.gap = spacing * h;
    float lo = h, hi = h;
    for (int pass = 0; pass < 10; ++pass) {
        const float total = lay(h, nullptr);
        const double aspect = h / total;
        if (aspect > 0.95 && aspect < 1.05)
            break;
        if (h > total) {
            if (lo >= h)
                lo = h = h / 2.0f;
            else
                hi = h, h = (lo + h) / 2.0f;
        } else if (h >= hi) {
            hi = h = 2.0f * h;
        } else {
            lo = h, h = (hi + h) / 2.0f;
        }
    }
    layout.limit = h;
    lay(h, &layout.rows);
    return layout;
}

TEST(UVLayout, RandomIslandsPackInTheRowsOfTheSearchedWidthAndApart)
{
    SpacingGuard spacing(0.01f);
    for (unsigned seed : {67u, 2024u, 8u, 12u, 31337u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        Points p;
        Array<Array<Vertex*>> islands;
        std::vector<std::pair<float, float>> upright;
        const int count = 6 + int(seed % 9);
        for (int i = 0; i < count; ++i) {
            const float w = 0.2f + float(std::rand() % 1000) / 500.0f;
            const float h = 0.2f + float(std::rand() % 1000) / 500.0f;
            islands.append(p.rectangle(float(i), float(-i), w, h));
            const Bounds b = boundsOf(islands[i]);
            const float across = b.x1 - b.x0, up = b.y1 - b.y0;
            upright.emplace_back(std::min(across, up), std::max(across, up));
        }
        std::sort(upright.begin(), upright.end(), [](const auto& l, const auto& r) { return l.second > r.second; });
        for (size_t i = 1; i < upright.size(); ++i)
            ASSERT_NE(upright[i].second, upright[i - 1].second) << "heights in a fixed order";
        const RowLayout expected = searchRowWidth(upright, 0.01f);
        packUVIslands(islands);

        // rows from the islands' places: tallest first, each row as high as
        // its first island, entries and rows the gap apart
        std::map<float, std::vector<Bounds>> rows;
        Array<Vertex*> all;
        for (int32_t i = 0; i < islands.count; ++i) {
            rows[boundsOf(islands[i]).y0].push_back(boundsOf(islands[i]));
            for (int32_t k = 0; k < islands[i].count; ++k)
                all.append(islands[i][k]);
        }
        ASSERT_EQ(rows.begin()->first, 0.0f);
        std::vector<size_t> taken;
        float rowTop = 0.0f;
        size_t first = 0;
        for (auto& row : rows) {
            std::sort(row.second.begin(), row.second.end(),
                      [](const Bounds& l, const Bounds& r) { return l.x0 < r.x0; });
            EXPECT_NEAR(row.first, rowTop, 1e-4f);
            float x = 0.0f;
            for (const Bounds& b : row.second) {
                EXPECT_NEAR(b.x0, x, 1e-4f);
                x = b.x1 + expected.gap;
            }
            if (first < upright.size())
                rowTop += upright[first].second + expected.gap;
            first += row.second.size();
            taken.push_back(row.second.size());
        }
        // the rows that the searched width gives, no other width that fits
        EXPECT_EQ(taken, expected.rows) << "limit " << expected.limit;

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
