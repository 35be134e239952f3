// Shape edits and the refresh that keeps the subdivision levels in step with
// the base mesh after them; level stepping.

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

namespace {

constexpr uint16_t kHidden = ElementFlags::Hidden;

void copyHiddenBit(Geometry* to, const Geometry* from)
{
    to->flags = uint16_t((to->flags & ~kHidden) | (from->flags & kHidden));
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
    InnerShape::deleteVertices(list);
    refreshAfterEdit();
    recompute(true, false, -1);
}

void Shape::deleteEdges(const Array<Edge*>& list)
{
    InnerShape::deleteEdges(list);
    refreshAfterEdit();
    recompute(true, false, -1);
}

void Shape::deleteFaces(const Array<Face*>& list)
{
    InnerShape::deleteFaces(list);
    refreshAfterEdit();
    recompute(true, false, -1);
}

void Shape::appendPolygon(const Array<Vertex*>& list)
{
    InnerShape::appendPolygon(list);
    refreshAfterEdit();
    recompute(true, false, -1);
}

void Shape::appendEdges(const Array<Vertex*>& list)
{
    InnerShape::appendEdges(list);
    refreshAfterEdit();
    recompute(true, false, -1);
}

bool Shape::bridgeFaces(Face* first, Face* second)
{
    const bool result = InnerShape::bridgeFaces(first, second);
    refreshAfterEdit();
    recompute(true, false, -1);
    return result;
}

bool Shape::bridgeEdges(const Array<Edge*>& list)
{
    const bool result = InnerShape::bridgeEdges(list);
    refreshAfterEdit();
    return result;
}

void Shape::triangulate()
{
    triangulateAll();
    refreshAfterEdit();
    recompute(true, false, -1);
}

void Shape::unifyNormals()
{
    InnerShape::unifyNormals();
    refreshAfterEdit();
}

void Shape::reverseFaces(const Array<Face*>& list)
{
    InnerShape::reverseFaces(list);
    if (list.count > faces.count / 2)
        subdivision.rebuildKeepingDisplacements();
    else
        refreshAfterEdit();
}

// ---------------------------------------------------------------- hidden flags

void Shape::propagateHiddenFlags()
{
    if (faces.count == 0)
        return;

    // faces touching a hidden vertex or edge hide
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        if (f->flags & kHidden)
            continue;
        for (int c = 0; c < f->corners.count; ++c) {
            const FaceCorner& corner = f->corners.data[c];
            if ((corner.vertex && (corner.vertex->flags & kHidden)) || (corner.edge && (corner.edge->flags & kHidden))) {
                f->flags |= kHidden;
                break;
            }
        }
    }

    // an edge hides with all its faces
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        if (e->faces.count == 0)
            continue;
        bool allHidden = true;
        for (int j = 0; j < e->faces.count && allHidden; ++j)
            allHidden = (e->faces.data[j]->flags & kHidden) != 0;
        if (allHidden)
            e->flags |= kHidden;
        else
            e->flags &= uint16_t(~kHidden);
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

    // the levels follow the base
    for (int L = 1; L <= subdivision.currentLevel; ++L) {
        InnerShape* mesh;
        if (!levelMeshAt(L, mesh))
            continue;
        for (int i = 0; i < faces.count; ++i) {
            int first, count;
            if (!childFaceRun(L, faces.data[i], first, count))
                continue;
            for (int j = 0; j < count; ++j)
                copyHiddenBit(mesh->faces.data[first + j], faces.data[i]);
        }
        for (int i = 0; i < edges.count; ++i) {
            int count;
            Edge** children = subdivision.childEdges(edges.data[i], L, count);
            for (int j = 0; j < count; ++j)
                copyHiddenBit(children[j], edges.data[i]);
        }
        for (int i = 0; i < vertices.count; ++i)
            if (Vertex* v = subdivision.levelVertex(vertices.data[i], L))
                copyHiddenBit(v, vertices.data[i]);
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

void Shape::propagateTexCoords()
{
    const int D = subdivision.currentLevel;
    if (faces.count == 0 || D == 0)
        return;

    for (int i = 0; i < faces.count; ++i) {
        Face* F = faces.data[i];
        for (int L = 1; L <= D; ++L) {
            InnerShape* mesh;
            int first, count;
            if (!levelMeshAt(L, mesh) || !childFaceRun(L, F, first, count))
                continue;
            Face** children = mesh->faces.data + first;

            // the parents: F itself on level 1, its children on the level below
            Face* const* parents = &F;
            int parentCount = 1;
            if (L > 1) {
                InnerShape* below;
                int belowFirst, belowCount;
                if (!levelMeshAt(L - 1, below) || !childFaceRun(L - 1, F, belowFirst, belowCount))
                    continue;
                parents = below->faces.data + belowFirst;
                parentCount = belowCount;
            }

            for (int k = 0; k < parentCount; ++k) {
                const Face* parent = parents[k];
                const int m = parent->corners.count;
                if (m < 1)
                    continue;
                const FaceCorner* pc = parent->corners.data;
                float cu = 0.0f, cv = 0.0f, cw = 0.0f;
                for (int l = 0; l < m; ++l) {
                    cu += pc[l].u;
                    cv += pc[l].v;
                    cw += pc[l].w;
                }
                cu /= float(m);
                cv /= float(m);
                cw /= float(m);
                for (int l = 0; l < m; ++l) {
                    const int position = 4 * k + (l + m - 1) % m;
                    if (position >= count)
                        continue;
                    Face* child = children[position];
                    child->material = parent->material;
                    if (child->corners.count < 4)
                        continue;
                    const FaceCorner& prev = pc[(l + m - 1) % m];
                    const FaceCorner& here = pc[l];
                    const FaceCorner& next = pc[(l + 1) % m];
                    FaceCorner* cc = child->corners.data;
                    cc[0].u = cu;
                    cc[0].v = cv;
                    cc[0].w = cw;
                    cc[1].u = (prev.u + here.u) * 0.5f;
                    cc[1].v = (prev.v + here.v) * 0.5f;
                    cc[1].w = (prev.w + here.w) * 0.5f;
                    cc[2].u = here.u;
                    cc[2].v = here.v;
                    cc[2].w = here.w;
                    cc[3].u = (here.u + next.u) * 0.5f;
                    cc[3].v = (here.v + next.v) * 0.5f;
                    cc[3].w = (here.w + next.w) * 0.5f;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- symmetry

// Child p of a face F mirrors child A[p] of its partner G; below level 1 the
// four children of a quad pair up through T = {2, 1, 0, 3} and their corners
// through C = {0, 3, 2, 1}.
void Shape::syncSymmetryToLevels()
{
    const int* T = subdivision.mirrorChildOrder;
    const int* C = subdivision.mirrorChildOrder + 4;
    const int levelCount = subdivision.levels.count;

    if (levelCount >= 2) {
        Array<int> A;
        for (int i = 0; i < faces.count; ++i) {
            Face* F = faces.data[i];
            Face* G = F->mirror;
            if (!G)
                continue;
            const int n = F->corners.count;

            // the pairing of F's children with G's
            A.count = 0;
            if (n >= 2 && G->corners.count >= 2) {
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

            // level 1
            InnerShape* mesh;
            int fFirst, fCount, gFirst, gCount;
            if (levelMeshAt(1, mesh) && childFaceRun(1, F, fFirst, fCount) && childFaceRun(1, G, gFirst, gCount)) {
                for (int p = 0; p < n && p < fCount; ++p) {
                    const int q = p < A.count ? A.data[p] : 0;
                    if (q >= gCount)
                        continue;
                    Face* P = mesh->faces.data[fFirst + p];
                    Face* Q = mesh->faces.data[gFirst + q];
                    pairFaces(P, Q);
                    if (P->corners.count < 4 || Q->corners.count < 4)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        pairVertices(P->corners.data[c].vertex, Q->corners.data[C[c]].vertex);
                }
            }

            // levels 2 and up: digits of the parent position in base 4
            for (int L = 2; L < levelCount; ++L) {
                if (!levelMeshAt(L, mesh) || !childFaceRun(L, F, fFirst, fCount) || !childFaceRun(L, G, gFirst, gCount))
                    continue;
                const int unit = 1 << (2 * (L - 2)); // 4^(L-2)
                for (int i4 = 0; i4 + 3 < fCount; i4 += 4) {
                    const int j = i4 / 4;
                    const int d0 = j / unit;
                    int J = (d0 < A.count ? A.data[d0] : 0) * unit;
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

    auto touchesChanged = [](const Face* f) {
        for (int c = 0; c < f->corners.count; ++c)
            if (f->corners.data[c].vertex->flags & kChanged)
                return true;
        return false;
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
        for (int c = 0; c < f->corners.count; ++c)
            f->corners.data[c].vertex->flags |= kChanged;
        for (int h = 0; h < f->holes.count; ++h) {
            Face& hole = f->holes.data[h];
            for (int c = 0; c < hole.corners.count; ++c)
                hole.corners.data[c].vertex->flags |= kChanged;
        }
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
    subdivision.subdivide();
    refreshLevels();
}

void Shape::unsubdivide()
{
    subdivision.unsubdivide(propagateOnStepDown(subdivision.currentLevel));
    refreshLevels();
}

void Shape::setSubdivisionLevel(int level)
{
    const int d = level - subdivision.currentLevel;
    for (int i = 0; i < d; ++i) {
        if (subdivision.currentLevel < maxSubdivisionLevel) {
            subdivision.subdivide();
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

