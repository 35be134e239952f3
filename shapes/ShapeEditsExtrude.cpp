// Shape versions of the extrusions, the break, the bevels and the shell: the
// InnerShape edit, then the refresh of the levels. Also the offset
// directions that the Extrude command and the local move compute after an
// edit.

#include <cmath>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/MoveDirections.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

void addTo(TransformSet* set, Shape* shape)
{
    if (set)
        set->addShape(shape);
}

} // namespace

// ---------------------------------------------------------------- edits

void Shape::extrudeEdges(const Array<Edge*>& list, Array<Edge*>& newCapEdges, int unused)
{
    {
        BaseEditScope scope(*this);
        InnerShape::extrudeEdges(list, newCapEdges, unused);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::extrudeFacesTogether(const Array<Face*>& list, TransformSet* set)
{
    // the faces the edit recomputed around the region: the base stays as the
    // edit left it, so they are those recomputeAroundFaces would collect
    Array<Face*> around;
    bool extruded;
    {
        BaseEditScope scope(*this);
        extruded = extrudeRegion(list, set, around);
    }
    refreshAfterEdit();
    addTo(set, this);
    if (!extruded)
        recomputeAroundFaces(list);
    else if (around.count > 0)
        recomputeForFaces(around, true, false, -1);
}

void Shape::extrudeFacesSeparately(const Array<Face*>& list, TransformSet* set)
{
    {
        BaseEditScope scope(*this);
        InnerShape::extrudeFacesSeparately(list, set);
    }
    addTo(set, this);
    refreshAfterEdit();
    recomputeAroundFaces(list);
}

void Shape::breakVertices(const Array<Vertex*>& list)
{
    {
        BaseEditScope scope(*this);
        InnerShape::breakVertices(list);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

bool Shape::shell(TransformSet* set)
{
    const bool behind = subdivision.levelsBehind;
    bool made;
    {
        BaseEditScope scope(*this);
        made = InnerShape::shell(set);
    }
    if (!made) {
        // refused before any change: a refresh would only trim the level
        // cache, which no record gives back
        subdivision.levelsBehind = behind;
        return false;
    }
    refreshAfterEdit();
    addTo(set, this);
    return true;
}

bool Shape::bevelEdges(const Array<Edge*>& list, TransformSet* set)
{
    bool made;
    {
        BaseEditScope scope(*this);
        made = InnerShape::bevelEdges(list, set);
    }
    refreshAfterEdit();
    // the bevel flags the vertices of its skin changed
    collectChangedFaces();
    recomputeForFaces(changedFaces, true, false, -1);
    addTo(set, this);
    return made;
}

bool Shape::bevelVertices(const Array<Vertex*>& list, TransformSet* set)
{
    bool made;
    {
        BaseEditScope scope(*this);
        made = InnerShape::bevelVertices(list, set);
    }
    refreshAfterEdit();
    collectChangedFaces();
    addTo(set, this);
    return made;
}

// ---------------------------------------------------------------- offset directions

void Shape::computeOffsetDirections(const Array<Face*>& faceList, const Array<Edge*>& edgeList,
                                    Vertex* const* vertexList, int32_t vertexCount, TransformSet* set)
{
    // candidates: the listed vertices, the contour corners of the listed
    // faces and the ends of the listed edges, reduced to this shape's
    // vertices in vertex order
    numberVertexMarks();
    auto own = [this](const Vertex* v) { return v->mark >= 0 && v->mark < vertices.count && vertices[v->mark] == v; };
    std::vector<char> candidate(size_t(vertices.count), 0);
    auto take = [&](const Vertex* v) {
        if (v && own(v))
            candidate[size_t(v->mark)] = 1;
    };
    for (int32_t i = 0; i < vertexCount; ++i)
        take(vertexList[i]);
    for (int32_t i = 0; i < faceList.count; ++i) {
        const Face* f = faceList[i];
        for (int32_t c = 0; c < f->corners.count; ++c)
            take(f->corners[c].vertex);
    }
    for (int32_t i = 0; i < edgeList.count; ++i) {
        take(edgeList[i]->start);
        take(edgeList[i]->end);
    }
    Array<Vertex*> u;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (candidate[size_t(i)])
            u.append(vertices[i]);
    }
    setVertexMarks(-1);
    for (int32_t i = 0; i < u.count; ++i)
        u[i]->mark = i;

    Array<Point3D> directions;
    std::vector<char> has(size_t(u.count), 0);
    if (faceList.count == 0) {
        recompute(true, false, 1);
        for (int32_t i = 0; i < u.count; ++i) {
            directions.append(u[i]->normal);
            has[size_t(i)] = 1;
        }
    } else {
        // up to three listed faces of this shape per vertex, of different planes
        setFaceMarks(0);
        for (int32_t i = 0; i < faceList.count; ++i)
            faceList[i]->mark = 1;
        std::vector<Face*> places(size_t(u.count) * 3, nullptr);
        for (int32_t fi = 0; fi < faces.count; ++fi) {
            Face* face = faces[fi];
            if (face->mark != 1)
                continue;
            const Point3D& n = face->normal;
            for (int l = 0; l <= face->holes.count; ++l) {
                const Face* loop = l == 0 ? face : &face->holes[l - 1];
                for (int32_t c = 0; c < loop->corners.count; ++c) {
                    const int32_t m = loop->corners[c].vertex->mark;
                    if (m < 0 || m >= u.count || u[m] != loop->corners[c].vertex)
                        continue;
                    Face** p = &places[size_t(m) * 3];
                    if (!p[0])
                        p[0] = face;
                    else if (!p[1]) {
                        if (std::fabs(dot(p[0]->normal, n)) < 0.999f)
                            p[1] = face;
                    } else if (!p[2]) {
                        if (std::fabs(dot(p[0]->normal, n)) < 0.999f && std::fabs(dot(p[1]->normal, n)) < 0.999f)
                            p[2] = face;
                    }
                }
            }
        }
        for (int32_t i = 0; i < u.count; ++i) {
            Face** p = &places[size_t(i) * 3];
            const int count = p[2] ? 3 : (p[1] ? 2 : (p[0] ? 1 : 0));
            directions.append(offsetDirection(*u[i], p, count));
            has[size_t(i)] = count > 0;
        }
    }

    if (!set)
        return;
    for (int32_t i = 0; i < u.count; ++i) {
        if (has[size_t(i)])
            set->addVertexDirection(u[i], directions[i]);
    }
    set->addShape(this);
}
