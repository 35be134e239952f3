// Shape edits and the refresh that keeps the subdivision levels in step with
// the base mesh after them; level stepping.

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"

namespace {

constexpr uint16_t kHidden = ElementFlags::Hidden;

void setHiddenBit(Geometry* to, bool hidden) { to->flags = uint16_t((to->flags & ~kHidden) | (hidden ? kHidden : 0)); }

// Whether a base element's children on a level lack its hidden bit, by what
// its map entry says they were given last (LevelGiven).
bool needsHiddenBit(uint8_t given, bool hidden)
{
    return !(given & LevelGiven::HiddenGiven) || ((given & LevelGiven::Hidden) != 0) != hidden;
}

void giveHiddenBit(uint8_t& given, bool hidden)
{
    given = uint8_t((given & ~LevelGiven::Hidden) | LevelGiven::HiddenGiven | (hidden ? LevelGiven::Hidden : 0));
}

// Whether a base element is hidden or a shown level may still hold a hidden
// bit from an earlier propagation.
bool mayHoldHidden(const Shape& shape)
{
    auto anyHidden = [](const auto& list) {
        for (int i = 0; i < list.count; ++i)
            if (list.data[i]->flags & kHidden)
                return true;
        return false;
    };
    if (anyHidden(shape.faces) || anyHidden(shape.edges) || anyHidden(shape.vertices))
        return true;
    const SubdivisionLevels& levels = shape.subdivision;
    for (int L = 1; L <= levels.currentLevel && L < levels.levels.count; ++L)
        if (levels.levels.data[L]->holdsHidden)
            return true;
    return false;
}

// The propagation flag of a step down: the lower-levels option, and the base
// option too when leaving level 1.
bool propagateOnStepDown(int displayedLevel)
{
    return propagateDisplacementToLower && (propagateDisplacementToBase || displayedLevel != 1);
}

// Makes two faces, or two vertices, each other's mirror partner.
void pairFaces(Face* a, Face* b)
{
    a->mirror = b;
    b->mirror = a;
}

void pairVertices(Vertex* a, Vertex* b)
{
    if (!a || !b)
        return;
    a->mirror = b;
    b->mirror = a;
}

// The runs of level-1 children of a face by the polygon each comes from (the
// face, or a cell of a face with holes), as (first child, count): the
// children of one polygon lie together and share their corner 0, its face
// point.
std::vector<std::pair<int, int>> polygonRuns(Face* const* children, int count)
{
    std::vector<std::pair<int, int>> runs;
    for (int j = 0; j < count; ++j) {
        const Face* a = j > 0 ? children[j - 1] : nullptr;
        const Face* b = children[j];
        const bool same =
            a && a->corners.count > 0 && b->corners.count > 0 && a->corners.data[0].vertex == b->corners.data[0].vertex;
        if (same)
            runs.back().second += 1;
        else
            runs.emplace_back(j, 1);
    }
    return runs;
}

// The base vertices around each child of a face on level 1: the corner the
// child holds at its corner 2, with the corners before and after it on the
// polygon the child came from (the face, or a cell of a face with holes).
// Null where a child cannot be read.
std::vector<std::array<const Vertex*, 3>> childCorners(const SubdivisionLevels& levels, const Face* face,
                                                       Face* const* children, int count)
{
    std::vector<std::pair<const Vertex*, const Vertex*>> contour; // level vertex, base vertex
    forEachCorner(*face, [&](const FaceCorner& c) { contour.emplace_back(levels.levelVertex(c.vertex, 1), c.vertex); });
    auto baseOf = [&](int j) -> const Vertex* {
        const Face* child = children[j];
        if (child->corners.count != 4)
            return nullptr;
        for (const auto& c : contour)
            if (c.first == child->corners.data[2].vertex)
                return c.second;
        return nullptr;
    };
    std::vector<std::array<const Vertex*, 3>> out(size_t(count), {nullptr, nullptr, nullptr});
    for (const auto& [polygon, m] : polygonRuns(children, count))
        for (int c = 0; c < m && m >= 3; ++c)
            out[size_t(polygon + c)] = {baseOf(polygon + c), baseOf(polygon + (c + m - 1) % m),
                                        baseOf(polygon + (c + 1) % m)};
    return out;
}

// A[p] := the child of G that mirrors child p of F, found by the mirror
// partners of the corners around them; -1 where there is none (the two faces
// were divided differently).
void pairChildrenByCorners(const SubdivisionLevels& levels, const Face* F, Face* const* fChildren, int fCount,
                           const Face* G, Face* const* gChildren, int gCount, Array<int>& A)
{
    const auto f = childCorners(levels, F, fChildren, fCount);
    const auto g = childCorners(levels, G, gChildren, gCount);
    for (int p = 0; p < fCount; ++p) {
        const auto& a = f[size_t(p)];
        int found = -1;
        if (a[0] && a[1] && a[2] && a[0]->mirror && a[1]->mirror && a[2]->mirror)
            for (int q = 0; q < gCount && found < 0; ++q) {
                const auto& b = g[size_t(q)];
                if (b[0] == a[0]->mirror && b[1] == a[2]->mirror && b[2] == a[1]->mirror)
                    found = q;
            }
        A.append(found);
    }
}

} // namespace

// ---------------------------------------------------------------- refresh

void Shape::refreshAfterEdit()
{
    subdivision.updateAfterEdit();
    propagateHiddenFlags();
    rebuildFastDrawArrays();
    propagateTexCoords();
    if (display & DisplayFlags::Symmetry)
        syncSymmetryToLevels();
}

void Shape::recomputeAfterRefresh()
{
    if (!subdivision.lastUpdatePatched) {
        recompute(true, false, -1);
        return;
    }
    InnerShape::recompute(true, false, effectiveShadeMode());
    rebuildFastDrawArrays();
}

void Shape::refreshLevels()
{
    propagateHiddenFlags();
    rebuildFastDrawArrays();
    propagateTexCoords();
    if (display & DisplayFlags::Symmetry)
        syncSymmetryToLevels();
    setShadeMode(shadeMode());
}

// ---------------------------------------------------------------- edits

void Shape::deleteVertices(const Array<Vertex*>& list)
{
    {
        BaseEditScope scope(*this);
        InnerShape::deleteVertices(list);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::deleteEdges(const Array<Edge*>& list)
{
    {
        BaseEditScope scope(*this);
        InnerShape::deleteEdges(list);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::deleteFaces(const Array<Face*>& list)
{
    // normals change around the corners the faces leave
    Array<Vertex*> corners;
    for (int i = 0; i < list.count; ++i)
        forEachCorner(*list.data[i], [&corners](const FaceCorner& corner) { corners.append(corner.vertex); });
    {
        BaseEditScope scope(*this);
        InnerShape::deleteFaces(list);
    }
    refreshAfterEdit();
    recomputeAroundFaces(Array<Face*>(), false, corners);
}

void Shape::appendPolygon(const Array<Vertex*>& list)
{
    {
        BaseEditScope scope(*this);
        InnerShape::appendPolygon(list);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::appendEdges(const Array<Vertex*>& list)
{
    {
        BaseEditScope scope(*this);
        InnerShape::appendEdges(list);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

bool Shape::bridgeFaces(Face* first, Face* second)
{
    bool result;
    {
        BaseEditScope scope(*this);
        result = InnerShape::bridgeFaces(first, second);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
    return result;
}

bool Shape::bridgeEdges(const Array<Edge*>& list)
{
    bool result;
    {
        BaseEditScope scope(*this);
        result = InnerShape::bridgeEdges(list);
    }
    refreshAfterEdit();
    return result;
}

void Shape::triangulate()
{
    {
        BaseEditScope scope(*this);
        triangulateAll();
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::unifyNormals()
{
    reorientFaces([this] { InnerShape::unifyNormals(); });
}

void Shape::reorientFaces(const std::function<void()>& turn, bool rebuildAll)
{
    DisplacementSnapshot snapshot;
    if (hasDisplacements())
        snapshot.capture(this, true);
    {
        BaseEditScope scope(*this);
        turn();
    }
    if (rebuildAll) {
        subdivision.rebuildApplying(snapshot);
        return;
    }
    refreshAfterEdit();
    // the levels the refresh dropped stay dropped
    snapshot.levelCount = std::min(snapshot.levelCount, subdivision.levelCount() - 1);
    snapshot.restore();
}

void Shape::reverseFaces(const Array<Face*>& list)
{
    reorientFaces([&] { InnerShape::reverseFaces(list); }, list.count > faces.count / 2);
}

// ---------------------------------------------------------------- hidden flags

void Shape::propagateHiddenFlags()
{
    // nothing hidden on the base nor left hidden on the shown levels: the
    // pass would only confirm shown bits
    if (faces.count == 0 || !mayHoldHidden(*this))
        return;
    // the base's bits as they end, read once for every level
    std::vector<char> faceHidden(size_t(faces.count));
    std::vector<char> edgeHidden(size_t(edges.count));
    std::vector<char> vertexHidden(size_t(vertices.count));

    // faces touching a hidden vertex or edge hide
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        for (int c = 0; c < f->corners.count && !(f->flags & kHidden); ++c) {
            const FaceCorner& corner = f->corners.data[c];
            if ((corner.vertex && (corner.vertex->flags & kHidden)) || (corner.edge && (corner.edge->flags & kHidden)))
                f->flags |= kHidden;
        }
        faceHidden[size_t(i)] = (f->flags & kHidden) != 0;
    }

    // an edge hides with all its faces
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        if (e->faces.count != 0) {
            bool allHidden = true;
            for (int j = 0; j < e->faces.count && allHidden; ++j)
                allHidden = (e->faces.data[j]->flags & kHidden) != 0;
            if (allHidden)
                e->flags |= kHidden;
            else
                e->flags &= uint16_t(~kHidden);
        }
        edgeHidden[size_t(i)] = (e->flags & kHidden) != 0;
    }

    // a vertex shows while one of its edges shows
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->mark = 0;
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        Vertex* ends[2] = {e->start, e->end};
        if (!(e->flags & kHidden)) {
            for (Vertex* v : ends) {
                v->mark += 1;
                v->flags &= uint16_t(~kHidden);
            }
        } else {
            for (Vertex* v : ends)
                if (v->mark == 0)
                    v->flags |= kHidden;
        }
    }
    for (int i = 0; i < vertices.count; ++i)
        vertexHidden[size_t(i)] = (vertices.data[i]->flags & kHidden) != 0;
    bool anyHidden = false;
    for (const std::vector<char>* bits : {&faceHidden, &edgeHidden, &vertexHidden})
        anyHidden = anyHidden || std::find(bits->begin(), bits->end(), char(1)) != bits->end();

    // the levels follow the base, where the bit given last differs
    for (int L = 1; L <= subdivision.currentLevel; ++L) {
        InnerShape* mesh;
        if (!levelMeshAt(L, mesh))
            continue;
        SubdivisionLevel& record = *subdivision.levels.data[L];
        record.holdsHidden = anyHidden;
        for (int i = 0; i < faces.count; ++i) {
            Face* f = faces.data[i];
            const bool hidden = faceHidden[size_t(i)];
            FaceMapEntry* entry =
                i < record.faceMap.count && record.faceMap.data[i].base == f ? &record.faceMap.data[i] : nullptr;
            if (entry && !needsHiddenBit(entry->given, hidden))
                continue;
            int first, count;
            if (childFaceRun(L, f, first, count))
                for (int j = 0; j < count; ++j)
                    setHiddenBit(mesh->faces.data[first + j], hidden);
            if (entry)
                giveHiddenBit(entry->given, hidden);
        }
        for (int i = 0; i < edges.count; ++i) {
            Edge* e = edges.data[i];
            const bool hidden = edgeHidden[size_t(i)];
            EdgeMapEntry* entry =
                i < record.edgeMap.count && record.edgeMap.data[i].base == e ? &record.edgeMap.data[i] : nullptr;
            if (entry && !needsHiddenBit(entry->given, hidden))
                continue;
            int count;
            Edge** children = subdivision.childEdges(e, L, count);
            for (int j = 0; j < count; ++j)
                setHiddenBit(children[j], hidden);
            if (entry)
                giveHiddenBit(entry->given, hidden);
        }
        for (int i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices.data[i];
            const bool hidden = vertexHidden[size_t(i)];
            VertexMapEntry* entry =
                i < record.vertexMap.count && record.vertexMap.data[i].base == v ? &record.vertexMap.data[i] : nullptr;
            if (entry && !needsHiddenBit(entry->given, hidden))
                continue;
            if (Vertex* lv = subdivision.levelVertex(v, L))
                setHiddenBit(lv, hidden);
            if (entry)
                giveHiddenBit(entry->given, hidden);
        }
    }
}

// ---------------------------------------------------------------- fast arrays

void Shape::rebuildFastDrawArrays()
{
    if (shadeMode() != ShadeMode::Fast)
        return;
    InnerShape* mesh = currentLevelMesh();
    if (mesh == this || !(mesh->display & DisplayFlags::QuadLevel))
        return;

    fillPositionArray();
    fastQuadIndices.clear();
    for (int i = 0; i < mesh->faces.count; ++i) {
        const Face* f = mesh->faces.data[i];
        for (int c = 0; c < 4; ++c)
            fastQuadIndices.append(c < f->corners.count ? f->corners.data[c].vertex->mark : 0);
    }
    fillNormalArray();
}

void Shape::fillPositionArray()
{
    InnerShape* mesh = currentLevelMesh();
    if (mesh == this || !(mesh->display & DisplayFlags::QuadLevel))
        return;
    fastPositions.clear();
    for (int i = 0; i < mesh->vertices.count; ++i) {
        Vertex* v = mesh->vertices.data[i];
        v->mark = i;
        fastPositions.append(v->x);
        fastPositions.append(v->y);
        fastPositions.append(v->z);
    }
}

void Shape::fillNormalArray()
{
    InnerShape* mesh = currentLevelMesh();
    if (mesh == this || !(mesh->display & DisplayFlags::QuadLevel))
        return;
    fastNormals.clear();
    for (int i = 0; i < mesh->vertices.count; ++i) {
        const Vertex* v = mesh->vertices.data[i];
        fastNormals.append(v->normal.x);
        fastNormals.append(v->normal.y);
        fastNormals.append(v->normal.z);
    }
}

// ---------------------------------------------------------------- texture coordinates

namespace {

struct TexCorner {
    float u, v, w;
};

TexCorner texOf(const FaceCorner& c) { return TexCorner{c.u, c.v, c.w}; }

TexCorner midway(const TexCorner& a, const TexCorner& b)
{
    return TexCorner{(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f, (a.w + b.w) * 0.5f};
}

void setTex(FaceCorner& c, const TexCorner& t)
{
    c.u = t.u;
    c.v = t.v;
    c.w = t.w;
}

// Gives the children of one parent polygon (m corners) the parent's material
// and texture coordinates: child i holds the parent's centre at corner 0 and
// parent corner i+1 at corner 2.
void texFromParent(const TexCorner* pc, int m, Material* material, Face** children)
{
    TexCorner centre{0.0f, 0.0f, 0.0f};
    for (int l = 0; l < m; ++l) {
        centre.u += pc[l].u;
        centre.v += pc[l].v;
        centre.w += pc[l].w;
    }
    centre.u /= float(m);
    centre.v /= float(m);
    centre.w /= float(m);
    for (int l = 0; l < m; ++l) {
        Face* child = children[(l + m - 1) % m];
        child->material = material;
        if (child->corners.count < 4)
            continue;
        const TexCorner& here = pc[l];
        FaceCorner* cc = child->corners.data;
        setTex(cc[0], centre);
        setTex(cc[1], midway(pc[(l + m - 1) % m], here));
        setTex(cc[2], here);
        setTex(cc[3], midway(here, pc[(l + 1) % m]));
    }
}

// Whether the copy holds the face's texture coordinates and material: the
// ones its children were given last.
bool sameTextures(const Face& face, const Face& copy)
{
    if (face.material != copy.material || face.corners.count != copy.corners.count ||
        face.holes.count != copy.holes.count)
        return false;
    for (int h = -1; h < face.holes.count; ++h) {
        const Face& a = h < 0 ? face : face.holes.data[h];
        const Face& b = h < 0 ? copy : copy.holes.data[h];
        if (a.corners.count != b.corners.count)
            return false;
        for (int c = 0; c < a.corners.count; ++c) {
            const FaceCorner& p = a.corners.data[c];
            const FaceCorner& q = b.corners.data[c];
            if (p.u != q.u || p.v != q.v || p.w != q.w)
                return false;
        }
    }
    return true;
}

// The copy takes the face's texture coordinates and material (its corners
// are the face's: sameTextures compared their counts).
void keepTextures(const Face& face, Face& copy)
{
    copy.material = face.material;
    for (int h = -1; h < face.holes.count; ++h) {
        const Face& a = h < 0 ? face : face.holes.data[h];
        Face& b = h < 0 ? copy : copy.holes.data[h];
        for (int c = 0; c < a.corners.count && c < b.corners.count; ++c) {
            b.corners.data[c].u = a.corners.data[c].u;
            b.corners.data[c].v = a.corners.data[c].v;
            b.corners.data[c].w = a.corners.data[c].w;
        }
    }
}

// Gives the children of F on level L (L >= 1) its texture coordinates and
// material: from F on level 1, from their parents on the level below above it.
void giveTextures(const SubdivisionLevels& levels, Face* F, int L, std::vector<TexCorner>& polygon)
{
    if (L >= levels.levels.count)
        return;
    Face** children = nullptr;
    int count = 0;
    if (!childFaceRun(levels.levels.data[L], F, L, children, count))
        return;

    if (L > 1) {
        // the parents are F's quads on the level below, four children each
        Face** parents = nullptr;
        int belowCount = 0;
        if (!childFaceRun(levels.levels.data[L - 1], F, L - 1, parents, belowCount) || 4 * belowCount != count)
            return;
        for (int k = 0; k < belowCount; ++k) {
            const Face* parent = parents[k];
            if (parent->corners.count != 4)
                continue;
            polygon.clear();
            for (int l = 0; l < 4; ++l)
                polygon.push_back(texOf(parent->corners.data[l]));
            texFromParent(polygon.data(), 4, parent->material, children + 4 * k);
        }
        return;
    }

    const int n = F->corners.count;
    if (count == n) {
        polygon.clear();
        for (int l = 0; l < n; ++l)
            polygon.push_back(texOf(F->corners.data[l]));
        texFromParent(polygon.data(), n, F->material, children);
        return;
    }
    // a face with holes, refined as cells between its contours:
    // child l of a cell holds corner l+1 of the cell at its corner 2,
    // each the level vertex of a contour corner of F
    std::vector<std::pair<const Vertex*, TexCorner>> contour;
    forEachCorner(*F, [&](const FaceCorner& c) { contour.emplace_back(levels.levelVertex(c.vertex, 1), texOf(c)); });
    for (const auto& [s, m] : polygonRuns(children, count)) {
        if (m < 3)
            continue;
        polygon.clear();
        for (int l = 0; l < m; ++l) {
            const Face* child = children[s + (l + m - 1) % m];
            const Vertex* at = child->corners.count == 4 ? child->corners.data[2].vertex : nullptr;
            TexCorner tex{0.0f, 0.0f, 0.0f};
            for (const auto& c : contour)
                if (c.first == at)
                    tex = c.second;
            polygon.push_back(tex);
        }
        texFromParent(polygon.data(), m, F->material, children + s);
    }
}

// Face i gives its children on levels 1 to D its texture coordinates and
// material, level by level, from the first level whose children lack them:
// level 1 when they differ from what its copy records (the values given
// last), else the first level whose map entry was not given them.
void giveFaceTextures(Shape& shape, int i, std::vector<TexCorner>& polygon)
{
    SubdivisionLevels& subdivision = shape.subdivision;
    const int D = subdivision.currentLevel;
    Array<FaceCopy>& copies = subdivision.faceCopies;
    const int levelCount = subdivision.levels.count;
    Face* F = shape.faces.data[i];
    FaceCopy* copy = i < copies.count && copies.data[i].source == F ? &copies.data[i] : nullptr;
    const bool changed = !copy || !sameTextures(*F, copy->copy);
    int from = changed ? 1 : D + 1;
    for (int L = 1; L <= D && L < from; ++L) {
        const SubdivisionLevel* record = L < levelCount ? subdivision.levels.data[L] : nullptr;
        if (!record || i >= record->faceMap.count || record->faceMap.data[i].base != F ||
            !(record->faceMap.data[i].given & LevelGiven::TexturesGiven))
            from = L;
    }
    for (int L = from; L <= D; ++L)
        giveTextures(subdivision, F, L, polygon);
    // the entries record the values given; above D they are stale now
    for (int L = 1; L < levelCount; ++L) {
        SubdivisionLevel* record = subdivision.levels.data[L];
        if (i >= record->faceMap.count || record->faceMap.data[i].base != F)
            continue;
        uint8_t& given = record->faceMap.data[i].given;
        if (L <= D && copy)
            given |= LevelGiven::TexturesGiven;
        else if (changed)
            given &= uint8_t(~LevelGiven::TexturesGiven);
    }
    if (changed && copy)
        keepTextures(*F, copy->copy);
}

} // namespace

void Shape::propagateTexCoords()
{
    if (faces.count == 0 || subdivision.currentLevel == 0)
        return;
    std::vector<TexCorner> polygon;
    for (int i = 0; i < faces.count; ++i)
        giveFaceTextures(*this, i, polygon);
}

void Shape::propagateTexCoordsOf(const Array<Face*>& list)
{
    if (faces.count == 0 || subdivision.currentLevel == 0)
        return;
    std::vector<TexCorner> polygon;
    for (int k = 0; k < list.count; ++k) {
        const int i = list.data[k]->index;
        if (i >= 0 && i < faces.count && faces.data[i] == list.data[k])
            giveFaceTextures(*this, i, polygon);
    }
}

// ---------------------------------------------------------------- symmetry

bool Shape::holeDivisionsChanged() const
{
    InnerShape* mesh;
    if (!levelMeshAt(1, mesh))
        return false;
    HoleCells cells(this);
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        int first, count;
        if (f->holes.count == 0 || !childFaceRun(1, f, first, count))
            continue;
        cells.divide(f);
        if (!cells.madeChildren(f, mesh->faces.data + first, count, subdivision))
            return true;
    }
    return false;
}

// Child p of a face F mirrors child A[p] of its partner G; below level 1 the
// four children of a quad pair up through T = {2, 1, 0, 3} and their corners
// through C = {0, 3, 2, 1}. Mirrored faces with holes are divided as mirror
// images only while symmetry is on: levels built otherwise are built again.
void Shape::syncSymmetryToLevels()
{
    const int* T = subdivision.mirrorChildOrder;
    const int* C = subdivision.mirrorChildOrder + 4;
    const int levelCount = subdivision.levels.count;
    if (levelCount >= 2 && holeDivisionsChanged()) {
        subdivision.rebuildKeepingDisplacements();
        propagateHiddenFlags();
        rebuildFastDrawArrays();
        propagateTexCoords();
    }

    if (levelCount >= 2) {
        Array<int> A;
        for (int i = 0; i < faces.count; ++i) {
            Face* F = faces.data[i];
            Face* G = F->mirror;
            if (!G)
                continue;
            const int n = F->corners.count;

            InnerShape* mesh;
            int fFirst, fCount, gFirst, gCount;
            if (!levelMeshAt(1, mesh) || !childFaceRun(1, F, fFirst, fCount) || !childFaceRun(1, G, gFirst, gCount))
                continue;

            // the pairing of F's children with G's (-1: none)
            A.count = 0;
            if (fCount == n && gCount == G->corners.count) {
                if (n >= 2) {
                    int g = 0;
                    const Vertex* partner = F->corners.data[0].vertex->mirror;
                    for (int c = 0; c < G->corners.count; ++c)
                        if (partner && G->corners.data[c].vertex == partner) {
                            g = c;
                            break;
                        }
                    const int h = ((g - 2) % n + n) % n;
                    for (int p = 0; p < n; ++p)
                        A.append(((h - p) % n + n) % n);
                }
            } else {
                pairChildrenByCorners(subdivision, F, mesh->faces.data + fFirst, fCount, G, mesh->faces.data + gFirst,
                                      gCount, A);
            }

            // level 1
            for (int p = 0; p < A.count && p < fCount; ++p) {
                const int q = A.data[p];
                if (q < 0 || q >= gCount)
                    continue;
                Face* P = mesh->faces.data[fFirst + p];
                Face* Q = mesh->faces.data[gFirst + q];
                pairFaces(P, Q);
                if (P->corners.count < 4 || Q->corners.count < 4)
                    continue;
                for (int c = 0; c < 4; ++c)
                    pairVertices(P->corners.data[c].vertex, Q->corners.data[C[c]].vertex);
            }

            // levels 2 and up: digits of the parent position in base 4
            for (int L = 2; L < levelCount; ++L) {
                if (!levelMeshAt(L, mesh) || !childFaceRun(L, F, fFirst, fCount) || !childFaceRun(L, G, gFirst, gCount))
                    continue;
                const int unit = 1 << (2 * (L - 2)); // 4^(L-2)
                for (int i4 = 0; i4 + 3 < fCount; i4 += 4) {
                    const int j = i4 / 4;
                    const int d0 = j / unit;
                    if (d0 >= A.count || A.data[d0] < 0)
                        continue;
                    int J = A.data[d0] * unit;
                    int rest = j % unit;
                    for (int r = 1, place = unit / 4; r <= L - 2; ++r, place /= 4) {
                        const int digit = rest / place;
                        rest %= place;
                        J += T[digit] * place;
                    }
                    if (4 * J >= gCount)
                        continue;
                    Face** P = mesh->faces.data + fFirst + i4;
                    Face** Q = mesh->faces.data + gFirst + 4 * J;
                    if (P[0]->corners.count < 4 || Q[0]->corners.count < 4)
                        continue;
                    pairVertices(P[0]->corners.data[0].vertex, Q[0]->corners.data[0].vertex);
                    for (int k = 0; k < 4; ++k) {
                        Face* Pk = P[k];
                        Face* Qk = Q[T[k]];
                        pairFaces(Pk, Qk);
                        if (Pk->corners.count < 4 || Qk->corners.count < 4)
                            continue;
                        pairVertices(Pk->corners.data[2].vertex, Qk->corners.data[2].vertex);
                        pairVertices(Pk->corners.data[1].vertex, Qk->corners.data[3].vertex);
                    }
                }
            }
        }
    }

    // the plane and the symmetry bit
    mirrorPlane.updateMatrix();
    for (int L = 1; L < levelCount; ++L) {
        InnerShape* mesh;
        if (!levelMeshAt(L, mesh))
            continue;
        mesh->display = uint16_t((mesh->display & ~DisplayFlags::Symmetry) | (display & DisplayFlags::Symmetry));
        mesh->mirrorPlane = mirrorPlane;
    }
}

// ---------------------------------------------------------------- changed faces

void Shape::collectChangedFaces()
{
    constexpr uint16_t kChanged = ElementFlags::Changed;
    if (display & DisplayFlags::Symmetry) {
        for (int i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices.data[i];
            if ((v->flags & kChanged) && v->mirror)
                v->mirror->flags |= kChanged;
        }
    }

    // a wire edge carries a move to its other end, whose level vertex point
    // follows both ends
    if (levelsFollowWireEdges())
        for (int i = 0; i < edges.count; ++i) {
            Edge* e = edges.data[i];
            if (e->faces.count == 0 && ((e->start->flags | e->end->flags) & kChanged)) {
                e->start->flags |= kChanged;
                e->end->flags |= kChanged;
            }
        }

    // a moved hole corner changes its face as much as an outer one
    auto touchesChanged = [](const Face* f) {
        bool touches = false;
        forEachCorner(*f, [&touches](const FaceCorner& c) { touches = touches || (c.vertex->flags & kChanged); });
        return touches;
    };

    changedFaces.clear();
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        f->mark = 0;
        if (touchesChanged(f))
            changedFaces.append(f);
    }

    // spread the flag one ring further
    const int firstRing = changedFaces.count;
    for (int i = 0; i < firstRing; ++i) {
        Face* f = changedFaces.data[i];
        f->mark = 1;
        f->flags |= kChanged;
        forEachCorner(*f, [](FaceCorner& c) { c.vertex->flags |= kChanged; });
    }
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        if (f->mark == 0 && touchesChanged(f))
            changedFaces.append(f);
    }
}

// ---------------------------------------------------------------- displayed level

void Shape::subdivide()
{
    if (subdivision.currentLevel >= maxSubdivisionLevel)
        return;
    subdivision.subdivide(false); // refreshLevels computes the normals
    refreshLevels();
}

void Shape::unsubdivide()
{
    subdivision.unsubdivide(propagateOnStepDown(subdivision.currentLevel));
    refreshLevels();
}

bool Shape::stepDownBakes()
{
    return subdivision.currentLevel > 0 && propagateOnStepDown(subdivision.currentLevel) && hasDisplacements();
}

void Shape::setSubdivisionLevel(int level)
{
    const int d = level - subdivision.currentLevel;
    for (int i = 0; i < d; ++i) {
        if (subdivision.currentLevel < maxSubdivisionLevel) {
            subdivision.subdivide(false);
            refreshLevels();
        }
    }
    for (int i = 0; i < -d; ++i) {
        subdivision.unsubdivide(propagateOnStepDown(subdivision.currentLevel));
        refreshLevels();
    }
}

void Shape::setTextureDisplay(bool on)
{
    auto apply = [on](InnerShape* mesh) {
        if (on)
            mesh->display |= DisplayFlags::Textured;
        else
            mesh->display &= uint16_t(~DisplayFlags::Textured);
    };
    apply(this);
    for (int L = 1; L < subdivision.levels.count; ++L) {
        InnerShape* mesh;
        if (levelMeshAt(L, mesh))
            apply(mesh);
    }
    if (on)
        propagateTexCoords();
}
