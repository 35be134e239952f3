/*
 * Gives tests pass-or-fail answers about subdivision levels by walking plain index, pointer and
 * count relations between a base mesh and its level meshes. The soundness check works upward from
 * level 1, and within a level goes from links to faces, vertices, edges and stencils, because
 * later steps index arrays through values that earlier steps have verified. The comparisons of two
 * shapes do not rely on the element order of the level meshes: they go through the child runs of
 * the base faces, or sort the positions first. Most checks stop at the first mismatch and return a
 * message naming the level and element.
 */
#include "tests/support/shapes/LevelChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

namespace {

// Sum of a stencil's weights with face-point entries expanded one level.
double expandedWeight(const Vertex* v)
{
    // For example, four entries of weight 0.125 on plain vertices plus two entries of 0.25 on face
    // points, each face point's own weights adding to 1, give 4 * 0.125 + 2 * 0.25 = 1. Sources
    // are followed without a null test here, so the caller has to rule out missing ones first.
    double sum = 0.0;
    for (int i = 0; i < v->stencil.count; ++i) {
        const StencilEntry& e = v->stencil.data[i];
        if (e.isFacePoint()) {
            double inner = 0.0;
            // The inner weights are added as they stand; a face point's own entries are not
            // expanded again.
            for (int j = 0; j < e.source()->stencil.count; ++j)
                inner += e.source()->stencil.data[j].weight;
            sum += e.weight * inner;
        } else {
            sum += e.weight;
        }
    }
    return sum;
}

::testing::AssertionResult checkMeshLinks(const InnerShape& mesh, int level)
{
    // Index must equal array position before anything else is looked at: the map checks in
    // checkLevels turn a child pointer into a place in these arrays through its index.
    for (int i = 0; i < mesh.vertices.count; ++i)
        if (mesh.vertices.data[i]->index != i)
            return ::testing::AssertionFailure()
                   << "level " << level << ": vertex " << i << " has index " << mesh.vertices.data[i]->index;
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges.data[i]->index != i)
            return ::testing::AssertionFailure()
                   << "level " << level << ": edge " << i << " has index " << mesh.edges.data[i]->index;
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces.data[i];
        if (f->index != i)
            return ::testing::AssertionFailure() << "level " << level << ": face " << i << " has index " << f->index;
        // A face without corners skips the loop, so the modulo below never divides by zero.
        const int n = f->corners.count;
        for (int c = 0; c < n; ++c) {
            const FaceCorner& corner = f->corners.data[c];
            // The last corner pairs with corner 0: in a quad, corner 3 takes (3 + 1) % 4 = 0.
            const Vertex* next = f->corners.data[(c + 1) % n].vertex;
            const Edge* e = corner.edge;
            // Either direction is accepted, since the faces on the two sides of an edge normally
            // run along it in opposite directions.
            if (!e || !((e->start == corner.vertex && e->end == next) || (e->end == corner.vertex && e->start == next)))
                return ::testing::AssertionFailure()
                       << "level " << level << ": face " << i << " corner " << c << " edge does not join its corners";
            // The link has to hold both ways: the corner names the edge, and the edge's face list
            // names the face.
            if (e->faces.indexOf(const_cast<Face*>(f)) < 0)
                return ::testing::AssertionFailure()
                       << "level " << level << ": face " << i << " missing from its corner " << c << " edge";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

namespace zarn::test {

::testing::AssertionResult checkLevels(const Shape& shape)
{
    const SubdivisionLevels& levels = shape.subdivision;
    // The count is tested first so that reading record 0 is valid. A shape with only this base
    // record passes without entering the loop below.
    if (levels.levels.count < 1 || levels.levels.data[0] != levels.base || levels.base->mesh != &shape)
        return ::testing::AssertionFailure() << "record 0 is not the base record of this shape";
    if (levels.currentLevel < 0 || levels.currentLevel >= levels.levels.count)
        return ::testing::AssertionFailure() << "displayed level " << levels.currentLevel << " outside the list";

    // Covers every level in the list, also those above the displayed one.
    for (int L = 1; L < levels.levels.count; ++L) {
        const SubdivisionLevel* record = levels.levels.data[L];
        const InnerShape* mesh = record->mesh;
        if (!mesh || mesh == &shape)
            return ::testing::AssertionFailure() << "level " << L << " has no mesh of its own";
        if (!(mesh->display & DisplayFlags::QuadLevel))
            return ::testing::AssertionFailure() << "level " << L << " mesh lacks the level-mesh bit";
        ::testing::AssertionResult links = checkMeshLinks(*mesh, L);
        if (!links)
            return links;
        // Recounts from the edge flags, so a stored count that was not updated after a crease
        // change shows up here.
        int creased = 0;
        for (int i = 0; i < mesh->edges.count; ++i)
            creased += (mesh->edges.data[i]->flags & ElementFlags::Crease) ? 1 : 0;
        if (record->creasedEdges != creased)
            return ::testing::AssertionFailure()
                   << "level " << L << " counts " << record->creasedEdges << " creased edges, its mesh has " << creased;

        // faces
        if (record->faceMap.count != shape.faces.count)
            return ::testing::AssertionFailure() << "level " << L << ": " << record->faceMap.count
                                                 << " face map entries for " << shape.faces.count << " faces";
        // Base face that claimed each level face, -1 while unclaimed; this is what exposes
        // overlapping runs.
        std::vector<int> owner(mesh->faces.count, -1);
        int covered = 0;
        for (int i = 0; i < shape.faces.count; ++i) {
            const FaceMapEntry& entry = record->faceMap.data[i];
            const Face* f = shape.faces.data[i];
            if (entry.base != f)
                return ::testing::AssertionFailure()
                       << "level " << L << ": face map entry " << i << " names another face";
            // a face with holes has the corners of its cells (its own when it
            // cannot be divided), the same on every level
            const int expected =
                f->holes.count == 0 ? f->corners.count : levels.levels.data[1]->faceMap.data[i].cornerCount;
            // For a face with holes the expected count is read from level 1, so on level 1 itself
            // the first test compares the entry with itself and only the lower bound, the face's
            // own corner count, can fail. Higher levels must then repeat that number.
            if (entry.cornerCount != expected || expected < f->corners.count)
                return ::testing::AssertionFailure() << "level " << L << ": face " << i << " corner count "
                                                     << entry.cornerCount << ", base has " << f->corners.count;
            // Each corner gives one quad on level 1 and every further level splits a quad into
            // four: a pentagon has 5 children on level 1, 5 << 2 = 20 on level 2 and 5 << 4 = 80
            // on level 3.
            const int run = entry.cornerCount << (2 * (L - 1));
            if (run == 0)
                continue;
            // A missing first child becomes -1 and so fails the same range test as a bad index.
            const int first = entry.firstChild ? entry.firstChild->index : -1;
            // The range is tested before the array is read; the last test makes sure the index
            // belongs to this mesh and not to an element of some other one.
            if (first < 0 || first + run > mesh->faces.count || mesh->faces.data[first] != entry.firstChild)
                return ::testing::AssertionFailure()
                       << "level " << L << ": children of face " << i << " are not a run of " << run << " faces";
            for (int j = first; j < first + run; ++j) {
                if (owner[j] >= 0)
                    return ::testing::AssertionFailure() << "level " << L << ": face " << j
                                                         << " is a child of base faces " << owner[j] << " and " << i;
                owner[j] = i;
                if (mesh->faces.data[j]->corners.count != 4)
                    return ::testing::AssertionFailure()
                           << "level " << L << ": child " << j - first << " of face " << i << " is not a quad";
            }
            covered += run;
        }
        // No face was claimed twice, so equal totals mean that the runs cover the level exactly,
        // with no level face left without a base face.
        if (covered != mesh->faces.count)
            return ::testing::AssertionFailure() << "level " << L << ": " << mesh->faces.count
                                                 << " faces, the children of the base faces are " << covered;

        // vertices
        if (record->vertexMap.count != shape.vertices.count)
            return ::testing::AssertionFailure() << "level " << L << ": " << record->vertexMap.count
                                                 << " vertex map entries for " << shape.vertices.count << " vertices";
        for (int i = 0; i < shape.vertices.count; ++i) {
            const VertexMapEntry& entry = record->vertexMap.data[i];
            if (entry.base != shape.vertices.data[i])
                return ::testing::AssertionFailure()
                       << "level " << L << ": vertex map entry " << i << " names another vertex";
            const Vertex* lv = entry.levelVertex;
            // The vertex must be found in this level's array under its own index, which rules out
            // a pointer into another level, and must be flagged as the continuation of a base
            // vertex.
            if (!lv || lv->index < 0 || lv->index >= mesh->vertices.count || mesh->vertices.data[lv->index] != lv ||
                !(lv->flags & ElementFlags::VertexPoint))
                return ::testing::AssertionFailure()
                       << "level " << L << ": vertex " << i << " has no vertex point on the level";
        }

        // edges
        if (record->edgeMap.count != shape.edges.count)
            return ::testing::AssertionFailure() << "level " << L << ": " << record->edgeMap.count
                                                 << " edge map entries for " << shape.edges.count << " edges";
        // Each level halves the edges, so a base edge has 2 children on level 1, 4 on level 2 and
        // 8 on level 3.
        const int span = 1 << L;
        for (int k = 0; k < shape.edges.count; ++k) {
            const EdgeMapEntry& entry = record->edgeMap.data[k];
            const Edge* e = shape.edges.data[k];
            if (entry.base != e)
                return ::testing::AssertionFailure()
                       << "level " << L << ": edge map entry " << k << " names another edge";
            const int first = entry.firstChild ? entry.firstChild->index : -1;
            if (first < 0 || first + span > mesh->edges.count || mesh->edges.data[first] != entry.firstChild)
                return ::testing::AssertionFailure()
                       << "level " << L << ": children of edge " << k << " are not a run of " << span << " edges";
            // The base mesh does not go through checkMeshLinks, so the end indices are
            // range-checked here before they select entries of the vertex map.
            if (e->start->index < 0 || e->start->index >= shape.vertices.count || e->end->index < 0 ||
                e->end->index >= shape.vertices.count)
                return ::testing::AssertionFailure() << "base edge " << k << " ends are not numbered";
            const Vertex* from = record->vertexMap.data[e->start->index].levelVertex;
            const Vertex* to = record->vertexMap.data[e->end->index].levelVertex;
            // Walks the run from the start's level vertex. Each child must begin where the
            // previous one ended, so a child stored in the reverse direction fails even if it
            // joins the right two vertices.
            const Vertex* at = from;
            for (int j = 0; j < span; ++j) {
                const Edge* child = mesh->edges.data[first + j];
                if (child->start != at)
                    return ::testing::AssertionFailure()
                           << "level " << L << ": child " << j << " of edge " << k << " does not continue the chain";
                at = child->end;
            }
            if (at != to)
                return ::testing::AssertionFailure()
                       << "level " << L << ": children of edge " << k << " do not end at its second vertex";
        }
        // the children of base edges, and no other edge, carry kBaseEdgeChild
        int marked = 0;
        // The total over the whole mesh is taken first; a mark on an edge inside a face can only
        // be noticed by counting.
        for (int i = 0; i < mesh->edges.count; ++i)
            marked += (mesh->edges.data[i]->flags & kBaseEdgeChild) != 0;
        for (int k = 0; k < shape.edges.count; ++k)
            for (int j = 0; j < span; ++j)
                if (!(mesh->edges.data[record->edgeMap.data[k].firstChild->index + j]->flags & kBaseEdgeChild))
                    return ::testing::AssertionFailure() << "level " << L << ": child " << j << " of edge " << k
                                                         << " is not marked as a child of a base edge";
        // With every child found marked above, an equal total leaves no mark elsewhere as long as
        // the runs share no edge. A cube's 12 edges on level 2 need 4 * 12 = 48 marks.
        if (marked != span * shape.edges.count)
            return ::testing::AssertionFailure()
                   << "level " << L << ": " << marked << " edges marked as children of base edges, "
                   << span * shape.edges.count << " are";

        // stencils
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            if (v->stencil.count == 0)
                return ::testing::AssertionFailure() << "level " << L << ": vertex " << i << " has no stencil";
            // Has to come before expandedWeight, which reads through the sources of face-point
            // entries.
            for (int j = 0; j < v->stencil.count; ++j)
                if (!v->stencil.data[j].source())
                    return ::testing::AssertionFailure()
                           << "level " << L << ": vertex " << i << " entry " << j << " has no source";
            const double sum = expandedWeight(v);
            // Weights summing to 1 keep a level vertex in place relative to its sources when the
            // whole shape is moved; the margin allows for rounding in the stored weights.
            if (std::fabs(sum - 1.0) > 1e-5)
                return ::testing::AssertionFailure()
                       << "level " << L << ": weights of vertex " << i << " sum to " << sum;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace zarn::test

namespace {

// The child run of base face i on a level; false when it has none.
bool childRunOf(const Shape& shape, int level, int i, Face* const*& run, int& count)
{
    // The level must be at least 1, since the run length below shifts by 2 * (level - 1).
    const SubdivisionLevel* record = shape.subdivision.levels.data[level];
    const Face* face = shape.faces.data[i];
    for (int k = 0; k < record->faceMap.count; ++k) {
        // Starts at entry i, where the face is expected, and wraps round the map, so the face is
        // still found if the entries are in another order. With 6 entries and i = 4 the order is
        // 4, 5, 0, 1, 2, 3.
        const FaceMapEntry& entry = record->faceMap.data[(k + i) % record->faceMap.count];
        if (entry.base != face || !entry.firstChild)
            continue;
        const int first = entry.firstChild->index;
        count = entry.cornerCount << (2 * (level - 1));
        if (first < 0 || first + count > record->mesh->faces.count)
            return false;
        // Points into the level mesh's own face array, so the run is usable only while that array
        // stays unchanged.
        run = record->mesh->faces.data + first;
        return true;
    }
    return false;
}

} // namespace

namespace zarn::test {

namespace {

// Whether two places agree within the tolerance, scaled axis by axis with
// the larger coordinate past 1 (float rounding grows with the value).
bool samePlace(const Vertex* p, const Vertex* q, float tolerance)
{
    // With a tolerance of 1e-4, coordinates near 0.5 may differ by 0.0001 and coordinates near 50
    // by about 0.005.
    auto near = [tolerance](float a, float b) {
        return std::fabs(a - b) <= tolerance * std::max(1.0f, std::max(std::fabs(a), std::fabs(b)));
    };
    return near(p->x, q->x) && near(p->y, q->y) && near(p->z, q->z);
}

} // namespace

::testing::AssertionResult sameLevelSurface(const Shape& a, const Shape& b, float tolerance, bool normals)
{
    const int level = a.subdivision.currentLevel;
    if (level != b.subdivision.currentLevel || a.faces.count != b.faces.count)
        return ::testing::AssertionFailure() << "different levels or base face counts";
    const InnerShape* ma = a.subdivision.levelMesh(level);
    const InnerShape* mb = b.subdivision.levelMesh(level);
    if (ma->vertices.count != mb->vertices.count || ma->faces.count != mb->faces.count ||
        ma->edges.count != mb->edges.count)
        return ::testing::AssertionFailure() << "level meshes of different sizes";
    // The base has no child runs, so its vertices are compared by index, positions only: the
    // normals argument has no effect on this level.
    if (level == 0) {
        for (int i = 0; i < ma->vertices.count; ++i) {
            const Vertex* p = ma->vertices.data[i];
            const Vertex* q = mb->vertices.data[i];
            if (!samePlace(p, q, tolerance))
                return ::testing::AssertionFailure() << "base vertex " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    }
    for (int i = 0; i < a.faces.count; ++i) {
        Face* const* ra = nullptr;
        Face* const* rb = nullptr;
        int na = 0;
        int nb = 0;
        const bool ha = childRunOf(a, level, i, ra, na);
        const bool hb = childRunOf(b, level, i, rb, nb);
        // Two faces that both lack a run count as equal and are passed over by the loop below.
        if (ha != hb || na != nb)
            return ::testing::AssertionFailure() << "face " << i << ": different child runs";
        for (int j = 0; ha && j < na; ++j) {
            const Point3D& fa = ra[j]->normal;
            const Point3D& fb = rb[j]->normal;
            // Normals use the plain tolerance, without the scaling that samePlace applies to
            // positions.
            if (normals && (std::fabs(fa.x - fb.x) > tolerance || std::fabs(fa.y - fb.y) > tolerance ||
                            std::fabs(fa.z - fb.z) > tolerance))
                return ::testing::AssertionFailure() << "face " << i << ", child " << j << ": face normals differ";
            for (int c = 0; c < ra[j]->corners.count && c < rb[j]->corners.count; ++c) {
                const Vertex* p = ra[j]->corners.data[c].vertex;
                const Vertex* q = rb[j]->corners.data[c].vertex;
                if (!samePlace(p, q, tolerance))
                    return ::testing::AssertionFailure()
                           << "face " << i << ", child " << j << ", corner " << c << ": (" << p->x << ", " << p->y
                           << ", " << p->z << ") against (" << q->x << ", " << q->y << ", " << q->z << ")";
                if (normals && (std::fabs(p->normal.x - q->normal.x) > tolerance ||
                                std::fabs(p->normal.y - q->normal.y) > tolerance ||
                                std::fabs(p->normal.z - q->normal.z) > tolerance))
                    return ::testing::AssertionFailure()
                           << "face " << i << ", child " << j << ", corner " << c << ": normals differ";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Returns void because the ASSERT macros leave the function with a bare return. That ends only
// this function, so a test that must not go on has to look for the fatal failure itself.
void expectHiddenFlagsFollowTheBase(Shape& shape)
{
    const uint16_t H = ElementFlags::Hidden;
    for (int L = 1; L <= shape.subdivision.currentLevel; ++L) {
        // Adds the level to the failure messages, which name just the base element.
        SCOPED_TRACE(L);
        const SubdivisionLevel* record = shape.subdivision.levels.data[L];
        InnerShape* mesh = record->mesh;
        for (int i = 0; i < shape.faces.count; ++i) {
            const FaceMapEntry& entry = record->faceMap.data[i];
            const int run = entry.cornerCount << (2 * (L - 1));
            // Both sides are masked with the hidden bit, so differences in other flags do not
            // matter. A run of 0 never touches the first child.
            for (int j = 0; j < run; ++j)
                ASSERT_EQ(mesh->faces.data[entry.firstChild->index + j]->flags & H, shape.faces.data[i]->flags & H)
                    << "face " << i;
        }
        for (int k = 0; k < shape.edges.count; ++k) {
            int count = 0;
            Edge** children = shape.subdivision.childEdges(shape.edges.data[k], L, count);
            // The length comes from childEdges through count; if that stays 0, nothing is compared
            // for this edge.
            for (int j = 0; j < count; ++j)
                ASSERT_EQ(children[j]->flags & H, shape.edges.data[k]->flags & H) << "edge " << k;
        }
        for (int i = 0; i < shape.vertices.count; ++i)
            ASSERT_EQ(shape.subdivision.levelVertex(shape.vertices.data[i], L)->flags & H,
                      shape.vertices.data[i]->flags & H)
                << "vertex " << i;
    }
}

std::vector<std::vector<float>> positionsUnderFaces(Shape& shape)
{
    std::vector<std::vector<float>> out;
    Array<Vertex*> under;
    for (int32_t f = 0; f < shape.faces.count; ++f) {
        std::vector<std::array<float, 3>> points;
        for (int L = 1; L <= shape.subdivision.currentLevel; ++L) {
            // One array serves all the calls, so it is emptied before each; the positions gathered
            // so far are kept in points.
            under.clear();
            shape.collectLevelVerticesOfFace(shape.faces[f], L, under);
            for (int32_t k = 0; k < under.count; ++k)
                points.push_back({under[k]->x, under[k]->y, under[k]->z});
        }
        // Orders by x, then y, then z, so (0, 0, 2) comes before (0, 1, 0). The levels are mixed
        // together here, and a vertex collected on several levels stays in once for each.
        std::sort(points.begin(), points.end());
        // Every base face gets an entry, an empty one when level 0 is shown, so the outer index
        // remains the face index.
        out.emplace_back();
        for (const auto& p : points)
            out.back().insert(out.back().end(), p.begin(), p.end());
    }
    return out;
}

::testing::AssertionResult samePositions(const std::vector<std::vector<float>>& a,
                                         const std::vector<std::vector<float>>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " faces, " << b.size() << " expected";
    for (size_t f = 0; f < a.size(); ++f) {
        // Three floats belong to a vertex, hence the division by 3 in the message.
        if (a[f].size() != b[f].size())
            return ::testing::AssertionFailure() << "face " << f << ": " << a[f].size() / 3 << " level vertices";
        // Value k is axis k % 3 of sorted vertex k / 3: value 7 is the y of vertex 2. The
        // tolerance is absolute here, whatever the size of the coordinates.
        for (size_t k = 0; k < a[f].size(); ++k)
            if (std::fabs(a[f][k] - b[f][k]) > 1e-5f)
                return ::testing::AssertionFailure()
                       << "face " << f << ", value " << k << ": " << a[f][k] << ", expected " << b[f][k];
    }
    return ::testing::AssertionSuccess();
}

// The face must have at least one hole, as the first is read without a test. Values stay in stored
// order, unsorted, so two results match only if the inner holes and their corners are in the same
// order. An inner hole with 4 corners adds 12 floats, and a first hole with no holes of its own
// gives an empty result.
std::vector<float> keptDivision(const Face& face)
{
    std::vector<float> out;
    for (int32_t h = 0; h < face.holes[0].holes.count; ++h)
        for (int32_t c = 0; c < face.holes[0].holes[h].corners.count; ++c) {
            const FaceCorner& k = face.holes[0].holes[h].corners[c];
            out.insert(out.end(), {k.u, k.v, k.w});
        }
    return out;
}

} // namespace zarn::test
