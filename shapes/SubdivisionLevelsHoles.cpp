// Faces with holes divided into cells for refinement, and the test for two
// faces glued back to back.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/SubdivisionLevels.h"

bool gluedBackToBack(const Edge* edge)
{
    if (edge->faces.count != 2)
        return false;
    const Face* f = edge->faces.data[0];
    const Face* g = edge->faces.data[1];
    if (f == g || f->corners.count != g->corners.count || f->holes.count != 0 || g->holes.count != 0)
        return false;
    for (int c = 0; c < f->corners.count; ++c) {
        const Edge* e = f->corners.data[c].edge;
        if (!e || e->faces.count != 2 || (e->faces.data[0] != g && e->faces.data[1] != g))
            return false;
    }
    return true;
}

namespace {

Point3D minus3(const Point3D& a, const Point3D& b) { return Point3D(a.x - b.x, a.y - b.y, a.z - b.z); }

Point3D cross3(const Point3D& a, const Point3D& b)
{
    return Point3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot3(const Point3D& a, const Point3D& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Twice the area of the triangle, signed by the side the normal points to.
double orientedArea(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& normal)
{
    return dot3(cross3(minus3(b, a), minus3(c, a)), normal);
}

double angleAt(const Point3D& at, const Point3D& p, const Point3D& q)
{
    const Point3D u = minus3(p, at);
    const Point3D v = minus3(q, at);
    return std::atan2(std::sqrt(dot3(cross3(u, v), cross3(u, v))), dot3(u, v));
}

double smallestAngle(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& normal)
{
    if (orientedArea(a, b, c, normal) <= 0.0)
        return -1.0;
    return std::min(angleAt(a, b, c), std::min(angleAt(b, c, a), angleAt(c, a, b)));
}

} // namespace

// The tessellator may leave slivers and triangles of zero area (three corners
// in a row along a contour). Inside sides are flipped while that raises the
// smallest angle of their two triangles, which removes them.
void HoleCells::improveTriangles(const Face* face, const std::vector<const FaceCorner*>& corner,
                                 const std::vector<int32_t>& next, Array<int32_t>& triangles)
{
    Point3D normal(0.0f, 0.0f, 0.0f);
    for (int c = 0; c < face->corners.count; ++c) {
        const Vertex* p = face->corners.data[c].vertex;
        const Vertex* q = face->corners.data[(c + 1) % face->corners.count].vertex;
        normal.x += (p->y - q->y) * (p->z + q->z);
        normal.y += (p->z - q->z) * (p->x + q->x);
        normal.z += (p->x - q->x) * (p->y + q->y);
    }
    int32_t* t = triangles.data;
    const int tcount = triangles.count / 3;
    auto at = [&](int32_t id) -> const Point3D& { return *corner[size_t(id)]->vertex; };
    std::map<std::pair<int32_t, int32_t>, int> sideOf; // directed side -> triangle
    auto enter = [&](int i) {
        for (int s = 0; s < 3; ++s)
            sideOf[{t[3 * i + s], t[3 * i + (s + 1) % 3]}] = i;
    };
    for (int i = 0; i < tcount; ++i)
        enter(i);
    for (int pass = 0; pass < 4 * tcount + 8; ++pass) {
        bool flipped = false;
        for (int i = 0; i < tcount; ++i)
            for (int s = 0; s < 3; ++s) {
                const int32_t a = t[3 * i + s];
                const int32_t b = t[3 * i + (s + 1) % 3];
                const int32_t c = t[3 * i + (s + 2) % 3];
                if (next[size_t(a)] == b || next[size_t(b)] == a)
                    continue; // a contour edge
                const auto other = sideOf.find({b, a});
                if (other == sideOf.end())
                    continue;
                const int j = other->second;
                int32_t d = -1;
                for (int r = 0; r < 3; ++r)
                    if (t[3 * j + r] != a && t[3 * j + r] != b)
                        d = t[3 * j + r];
                if (d < 0 || d == c)
                    continue;
                const double before = std::min(smallestAngle(at(a), at(b), at(c), normal),
                                               smallestAngle(at(b), at(a), at(d), normal));
                const double after = std::min(smallestAngle(at(c), at(a), at(d), normal),
                                              smallestAngle(at(d), at(b), at(c), normal));
                if (after <= before + 1e-9 || after <= 0.0)
                    continue;
                sideOf.erase({a, b});
                sideOf.erase({b, a});
                t[3 * i] = c;
                t[3 * i + 1] = a;
                t[3 * i + 2] = d;
                t[3 * j] = d;
                t[3 * j + 1] = b;
                t[3 * j + 2] = c;
                enter(i);
                enter(j);
                flipped = true;
                break;
            }
        if (!flipped)
            break;
    }
}

// Triangles between the outer contour (local numbers 0 .. n-1) and the one
// hole (n .. n+m-1), walked together in the outer contour's sense: the hole
// is taken against its own order when it runs the same way as the outer
// contour, from hole corner 0 paired with outer corner 0, and each step
// advances the contour that is behind in its share of corners. The start is
// fixed by the corner order alone, so moving vertices never changes the
// division.
void HoleCells::zipContours(const Face* face, Array<int32_t>& triangles)
{
    const int n = face->corners.count;
    const Face& hole = face->holes.data[0];
    const int m = hole.corners.count;
    auto newell = [](const Face& contour) {
        Point3D sum(0.0f, 0.0f, 0.0f);
        for (int c = 0; c < contour.corners.count; ++c) {
            const Vertex* p = contour.corners.data[c].vertex;
            const Vertex* q = contour.corners.data[(c + 1) % contour.corners.count].vertex;
            sum.x += (p->y - q->y) * (p->z + q->z);
            sum.y += (p->z - q->z) * (p->x + q->x);
            sum.z += (p->x - q->x) * (p->y + q->y);
        }
        return sum;
    };
    const bool sameWay = dot3(newell(*face), newell(hole)) > 0.0;
    // q(j): the local number of the j-th hole corner of the walk
    auto q = [&](int j) {
        const int step = sameWay ? j : -j;
        return n + (step % m + m) % m;
    };
    auto add = [&triangles](int32_t a, int32_t b, int32_t c) {
        triangles.append(a);
        triangles.append(b);
        triangles.append(c);
    };
    int i = 0;
    int j = 0;
    while (i < n || j < m) {
        if (j == m || (i < n && int64_t(i + 1) * m <= int64_t(j + 1) * n)) {
            add(i, (i + 1) % n, q(j));
            ++i;
        } else {
            add(i % n, q(j + 1), q(j));
            ++j;
        }
    }
}

HoleCells::~HoleCells()
{
    for (size_t i = swaps.size(); i-- > 0;)
        swaps[i].edge->faces.data[swaps[i].position] = swaps[i].face;
}

const HoleCells::Division* HoleCells::find(const Face* face) const
{
    for (const Division& d : divisions)
        if (d.face == face)
            return &d;
    return nullptr;
}

bool HoleCells::madeChildren(const Face* face, Face* const* run, int count, const SubdivisionLevels& levels) const
{
    const Division* d = find(face);
    if (!d)
        return count == face->corners.count;
    if (d->cornerCount != count)
        return false;
    for (int j = 0, offset = 0; j < d->cellCount; ++j) {
        const Face& cell = cells[size_t(d->firstCell + j)];
        const int n = cell.corners.count;
        for (int c = 0; c < n; ++c)
            if (run[offset + c]->corners.data[2].vertex != levels.levelVertex(cell.corners.data[(c + 1) % n].vertex, 1))
                return false;
        offset += n;
    }
    return true;
}

bool HoleCells::divide(Face* face)
{
    if (face->holes.count == 0)
        return false;

    // every contour corner gets a local number in its vertex's mark (the old
    // marks come back at the end); a vertex met twice leaves the face undivided
    std::vector<const FaceCorner*> corner; // by local number
    std::vector<int32_t> next;             // local number of the next corner of the contour
    std::vector<std::pair<Vertex*, int32_t>> saved;
    auto contours = [face](int h) -> const Face& { return h == 0 ? *face : face->holes.data[h - 1]; };
    for (int h = 0; h <= face->holes.count; ++h) {
        const Face& contour = contours(h);
        for (int c = 0; c < contour.corners.count; ++c) {
            Vertex* v = contour.corners.data[c].vertex;
            saved.emplace_back(v, v->mark);
            v->mark = -1;
        }
    }
    bool valid = true;
    for (int h = 0; h <= face->holes.count && valid; ++h) {
        const Face& contour = contours(h);
        const int n = contour.corners.count;
        valid = n >= 3;
        const int32_t first = int32_t(corner.size());
        for (int c = 0; c < n && valid; ++c) {
            const FaceCorner& fc = contour.corners.data[c];
            valid = fc.edge && fc.vertex->mark < 0;
            fc.vertex->mark = int32_t(corner.size());
            corner.push_back(&fc);
            next.push_back(first + (c + 1) % n);
        }
    }

    // One hole: a strip of triangles between the two contours, which depends
    // on the corner order and the start corner only; more holes: the
    // tessellation
    Array<int32_t> triangles;
    const bool strip = valid && face->holes.count == 1;
    if (strip)
        zipContours(face, triangles);
    else if (valid)
        face->triangulate(triangles);
    for (size_t i = saved.size(); i-- > 0;)
        saved[i].first->mark = saved[i].second;
    const int32_t count = int32_t(corner.size());
    valid = valid && triangles.count > 0 && triangles.count % 3 == 0;
    for (int i = 0; i < triangles.count && valid; ++i)
        valid = triangles.data[i] >= 0 && triangles.data[i] < count;
    if (!valid)
        return false;

    // the triangles run the way the outer contour does
    int32_t* t = triangles.data;
    const int tcount = triangles.count / 3;
    auto side = [&](int i, int s, int32_t a, int32_t b) {
        return t[3 * i + s] == a && t[3 * i + (s + 1) % 3] == b;
    };
    bool reversed = false;
    for (int i = 0; i < tcount; ++i)
        for (int s = 0; s < 3; ++s)
            if (side(i, s, next[0], 0))
                reversed = true;
    if (reversed)
        for (int i = 0; i < tcount; ++i)
            std::swap(t[3 * i + 1], t[3 * i + 2]);

    // every contour edge in exactly one triangle, the outer ones in their own
    // direction; every other side in two triangles, once each way
    std::vector<int32_t> contourUses(size_t(count), 0);
    std::map<std::pair<int32_t, int32_t>, int32_t> insideSides;
    const int32_t outerCount = face->corners.count;
    for (int i = 0; i < tcount && valid; ++i)
        for (int s = 0; s < 3 && valid; ++s) {
            const int32_t a = t[3 * i + s];
            const int32_t b = t[3 * i + (s + 1) % 3];
            if (a == b) {
                valid = false;
            } else if (next[size_t(a)] == b) {
                contourUses[size_t(a)] += 1;
            } else if (next[size_t(b)] == a) {
                contourUses[size_t(b)] += 1;
                valid = b >= outerCount; // an outer edge backwards
            } else {
                insideSides[{a, b}] += 1;
            }
        }
    for (int32_t i = 0; i < count && valid; ++i)
        valid = contourUses[size_t(i)] == 1;
    for (const auto& s : insideSides) {
        if (!valid)
            break;
        const auto back = insideSides.find({s.first.second, s.first.first});
        valid = s.second == 1 && back != insideSides.end() && back->second == 1;
    }
    if (!valid)
        return false;
    if (!strip)
        improveTriangles(face, corner, next, triangles);

    // the cells; each inside side becomes one diagonal shared by its two cells
    Division division{face, int32_t(cells.size()), tcount, 3 * tcount};
    std::map<std::pair<int32_t, int32_t>, Edge*> made;
    for (int i = 0; i < tcount; ++i) {
        cells.emplace_back();
        Face& cell = cells.back();
        cell.flags = 0;
        cell.key = -1;
        cell.mark = 0;
        cell.material = face->material;
        for (int s = 0; s < 3; ++s) {
            const int32_t a = t[3 * i + s];
            const int32_t b = t[3 * i + (s + 1) % 3];
            FaceCorner fc;
            fc.vertex = corner[size_t(a)]->vertex;
            if (next[size_t(a)] == b || next[size_t(b)] == a) {
                Edge* e = next[size_t(a)] == b ? corner[size_t(a)]->edge : corner[size_t(b)]->edge;
                for (int p = 0; p < e->faces.count; ++p)
                    if (e->faces.data[p] == face) {
                        e->faces.data[p] = &cell;
                        swaps.push_back(Swap{e, p, face});
                        break;
                    }
                fc.edge = e;
            } else {
                const std::pair<int32_t, int32_t> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                auto found = made.find(key);
                if (found == made.end()) {
                    diagonals.emplace_back(corner[size_t(a)]->vertex, corner[size_t(b)]->vertex);
                    Edge& d = diagonals.back();
                    d.flags = 0;
                    d.key = -1;
                    d.mark = 0;
                    found = made.emplace(key, &d).first;
                }
                fc.edge = found->second;
                fc.edge->addFace(&cell);
            }
            cell.corners.append(fc);
        }
    }
    divisions.push_back(division);
    return true;
}
