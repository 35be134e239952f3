// Smoothing: listed vertices relax toward the mean of their edge neighbours,
// then move out along their normals by a share of how far they moved.

#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPartners.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

// Unit sum of the normals of the faces at a vertex's corners (contours
// only), for the push when the shade mode keeps vertex normals at zero.
void normalsFromFaces(InnerShape& mesh, std::vector<Point3D>& out)
{
    out.assign(size_t(mesh.vertices.count), Point3D());
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        for (int32_t k = 0; k < f->corners.count; ++k) {
            const Vertex* v = f->corners[k].vertex;
            if (v->mark >= 0 && v->mark < mesh.vertices.count && mesh.vertices[v->mark] == v)
                out[size_t(v->mark)] = out[size_t(v->mark)] + f->normal;
        }
    }
    for (Point3D& n : out)
        n = normalized(n);
}

} // namespace

void InnerShape::smoothVertices(const Array<Vertex*>& list, int iterations, float volumePreservation)
{
    Array<Vertex*> smoothed(list);
    if (symmetryOn(*this))
        addMirrorVertices(smoothed);
    const bool symmetry = symmetryOn(*this);

    // edges per vertex, in edge-array order
    const int32_t nv = vertices.count;
    for (int32_t i = 0; i < nv; ++i)
        vertices[i]->mark = i;
    auto position = [&](const Vertex* v) {
        return v->mark >= 0 && v->mark < nv && vertices[v->mark] == v ? v->mark : -1;
    };
    std::vector<int32_t> start(size_t(nv) + 1, 0);
    for (int32_t i = 0; i < edges.count; ++i) {
        const int32_t a = position(edges[i]->start);
        const int32_t b = position(edges[i]->end);
        if (a >= 0)
            ++start[size_t(a) + 1];
        if (b >= 0)
            ++start[size_t(b) + 1];
    }
    for (int32_t i = 0; i < nv; ++i)
        start[size_t(i) + 1] += start[size_t(i)];
    std::vector<Edge*> incident(static_cast<size_t>(start[size_t(nv)]));
    {
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (int32_t i = 0; i < edges.count; ++i) {
            const int32_t a = position(edges[i]->start);
            const int32_t b = position(edges[i]->end);
            if (a >= 0)
                incident[size_t(fill[size_t(a)]++)] = edges[i];
            if (b >= 0)
                incident[size_t(fill[size_t(b)]++)] = edges[i];
        }
    }

    std::vector<Point3D> moved(static_cast<size_t>(nv));
    std::vector<double> distance(static_cast<size_t>(nv));
    std::vector<Point3D> pushNormals;
    for (int it = 0; it < iterations; ++it) {
        for (int32_t i = 0; i < nv; ++i)
            vertices[i]->mark = -1;
        for (int32_t i = 0; i < smoothed.count; ++i)
            smoothed[i]->mark = 1;

        // relax toward the neighbour mean, from the positions before the step
        for (int32_t i = 0; i < nv; ++i) {
            Vertex* v = vertices[i];
            moved[size_t(i)] = Point3D();
            distance[size_t(i)] = 0.0;
            if (v->mark != 1)
                continue;
            const int32_t k = start[size_t(i) + 1] - start[size_t(i)];
            if (k == 0) {
                // no neighbours: the vertex stays
                moved[size_t(i)] = *v;
                continue;
            }
            Point3D sum;
            for (int32_t j = start[size_t(i)]; j < start[size_t(i) + 1]; ++j) {
                const Edge* e = incident[size_t(j)];
                sum = sum + *otherEnd(e, v);
            }
            const Point3D average = sum * float(1.0 / double(k));
            float w = v->weight;
            if (symmetry && v->mirror && v->mirror->weight > w)
                w = v->mirror->weight;
            const Point3D p = *v;
            const Point3D target = ((average * 0.2f + p * 0.8f) - p) * w + p;
            moved[size_t(i)] = target;
            const Point3D d = target - p;
            distance[size_t(i)] = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        }
        for (int32_t i = 0; i < nv; ++i)
            if (vertices[i]->mark == 1)
                *vertices[i] = moved[size_t(i)];

        // push along the normals; shade modes without vertex normals get
        // them from the faces around each vertex
        recompute(true, false, -1);
        bool needFaceNormals = false;
        for (int32_t i = 0; i < nv && !needFaceNormals; ++i) {
            const Vertex* v = vertices[i];
            if (v->mark == 1 && v->normal.x == 0.0f && v->normal.y == 0.0f && v->normal.z == 0.0f)
                needFaceNormals = true;
        }
        if (needFaceNormals) {
            // the marks number the vertices for the lookup, then flag again
            Array<int32_t> flagged;
            for (int32_t i = 0; i < nv; ++i)
                flagged.append(vertices[i]->mark);
            for (int32_t i = 0; i < nv; ++i)
                vertices[i]->mark = i;
            normalsFromFaces(*this, pushNormals);
            for (int32_t i = 0; i < nv; ++i)
                vertices[i]->mark = flagged[i];
        }
        for (int32_t i = 0; i < nv; ++i) {
            Vertex* v = vertices[i];
            if (v->mark != 1)
                continue;
            Point3D n = v->normal;
            if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f && needFaceNormals)
                n = pushNormals[size_t(i)];
            *v = *v + n * float(distance[size_t(i)] * volumePreservation);
        }
        recompute(false, true, -1);
    }

    recompute(true, true, -1);
}
