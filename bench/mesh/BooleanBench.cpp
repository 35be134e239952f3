// Union, difference and intersection of two overlapping spheres of about
// 20000 triangles each, in Zarn and in CGAL's corefinement on the same
// meshes. Each benchmark first checks that its result is closed and of the
// volume the other library finds, then times.

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include "bench/mesh/TriangleSoup.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/Boolean.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// The spheres: radius 1, the second moved off-axis so that no vertex of one
// lies on the other.
const TriangleSoup& firstSphere()
{
    static const TriangleSoup s = sphere(1.0, 0.0, 0.0, 0.0, 100, 101);
    return s;
}

const TriangleSoup& secondSphere()
{
    static const TriangleSoup s = sphere(1.0, 0.6137, 0.3121, 0.1733, 100, 101);
    return s;
}

void buildZarn(InnerShape& mesh, const TriangleSoup& s)
{
    for (size_t i = 0; i + 2 < s.positions.size(); i += 3)
        mesh.vertices.append(new (ObjectPool<Vertex>::allocate())
                                 Vertex(float(s.positions[i]), float(s.positions[i + 1]), float(s.positions[i + 2])));
    for (size_t t = 0; t + 2 < s.triangles.size(); t += 3)
        mesh.faces.append(new (ObjectPool<Face>::allocate()) Face(
            mesh.vertices[s.triangles[t]], mesh.vertices[s.triangles[t + 1]], mesh.vertices[s.triangles[t + 2]]));
    mesh.rebuildTopology(false);
    mesh.recompute(true, false, -1);
}

// CGAL's copy of a Zarn mesh: the very floats Zarn works on, read from its
// vertices. (Rounding the soup's doubles with float(x) on the way is not
// enough: GCC 12's vectorizer drops that rounding on two of the three
// coordinates, and CGAL then cut spheres of double coordinates, whose exact
// constructions cost it twice the time.)
void buildCgal(SurfaceMesh& mesh, InnerShape& zarn)
{
    zarn.numberElements();
    std::vector<SurfaceMesh::Vertex_index> v;
    for (int i = 0; i < zarn.vertices.count; ++i) {
        const Vertex* p = zarn.vertices[i];
        v.push_back(mesh.add_vertex(Kernel::Point_3(p->x, p->y, p->z)));
    }
    for (int i = 0; i < zarn.faces.count; ++i) {
        const Face* f = zarn.faces[i];
        mesh.add_face(v[size_t(f->corners[0].vertex->index)], v[size_t(f->corners[1].vertex->index)],
                      v[size_t(f->corners[2].vertex->index)]);
    }
}

double zarnVolume(const InnerShape& mesh)
{
    double volume = 0.0;
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        for (int l = 0; l <= f->holes.count; ++l) {
            const Face& loop = l == 0 ? *f : f->holes[l - 1];
            const Vertex* o = loop.corners.count > 0 ? loop.corners[0].vertex : nullptr;
            for (int k = 1; k + 1 < loop.corners.count; ++k) {
                const Vertex* a = loop.corners[k].vertex;
                const Vertex* b = loop.corners[k + 1].vertex;
                volume += (o->x * (double(a->y) * b->z - double(a->z) * b->y) +
                           o->y * (double(a->z) * b->x - double(a->x) * b->z) +
                           o->z * (double(a->x) * b->y - double(a->y) * b->x)) /
                          6.0;
            }
        }
    }
    return volume;
}

bool zarnClosed(const InnerShape& mesh)
{
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->faces.count != 2)
            return false;
    return mesh.faces.count > 0;
}

bool cgalOperation(int op, SurfaceMesh& a, SurfaceMesh& b, SurfaceMesh& out)
{
    // Zarn's Subtract on A with B is B minus A
    if (op == BooleanOperation::Combine)
        return PMP::corefine_and_compute_union(a, b, out);
    if (op == BooleanOperation::Intersect)
        return PMP::corefine_and_compute_intersection(a, b, out);
    return PMP::corefine_and_compute_difference(b, a, out);
}

// Runs both once and compares: closed results whose volumes agree within
// 0.05 %.
bool resultsAgree(int op, double& zarn, double& cgal)
{
    InnerShape a;
    InnerShape b;
    buildZarn(a, firstSphere());
    buildZarn(b, secondSphere());
    InnerShape* result = a.booleanOperation(&b, op);
    if (!result) {
        std::fprintf(stderr, "operation %d: Zarn gave no result\n", op);
        return false;
    }
    zarn = zarnVolume(*result);
    const bool closed = zarnClosed(*result);
    result->release();

    SurfaceMesh ca;
    SurfaceMesh cb;
    SurfaceMesh out;
    buildCgal(ca, a);
    buildCgal(cb, b);
    if (!cgalOperation(op, ca, cb, out) || !CGAL::is_closed(out))
        return false;
    cgal = CGAL::to_double(PMP::volume(out));
    const bool agree = closed && std::fabs(zarn - cgal) <= 0.0005 * std::fabs(cgal);
    if (!agree)
        std::fprintf(stderr, "operation %d: Zarn volume %.6f%s, CGAL volume %.6f\n", op, zarn,
                     closed ? "" : " (not closed)", cgal);
    return agree;
}

void BM_ZarnBoolean(benchmark::State& state)
{
    const int op = int(state.range(0));
    double zarn = 0.0;
    double cgal = 0.0;
    if (!resultsAgree(op, zarn, cgal)) {
        state.SkipWithError("results disagree or are not closed");
        return;
    }
    InnerShape a;
    InnerShape b;
    buildZarn(a, firstSphere());
    buildZarn(b, secondSphere());
    for (auto _ : state) {
        InnerShape* result = a.booleanOperation(&b, op);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result->release();
        state.ResumeTiming();
    }
    state.counters["volume"] = zarn;
    state.counters["triangles"] = double(firstSphere().triangles.size() / 3);
}

void BM_CgalBoolean(benchmark::State& state)
{
    const int op = int(state.range(0));
    double zarn = 0.0;
    double cgal = 0.0;
    if (!resultsAgree(op, zarn, cgal)) {
        state.SkipWithError("results disagree or are not closed");
        return;
    }
    SurfaceMesh ca;
    SurfaceMesh cb;
    {
        InnerShape a;
        InnerShape b;
        buildZarn(a, firstSphere());
        buildZarn(b, secondSphere());
        buildCgal(ca, a);
        buildCgal(cb, b);
    }
    for (auto _ : state) {
        // corefinement cuts its inputs, so every round starts from copies;
        // they are made and dropped untimed, as Zarn's result is released
        state.PauseTiming();
        auto a = std::make_unique<SurfaceMesh>(ca);
        auto b = std::make_unique<SurfaceMesh>(cb);
        auto out = std::make_unique<SurfaceMesh>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(cgalOperation(op, *a, *b, *out));
        state.PauseTiming();
        a.reset();
        b.reset();
        out.reset();
        state.ResumeTiming();
    }
    state.counters["volume"] = cgal;
    state.counters["triangles"] = double(firstSphere().triangles.size() / 3);
}

// Arguments: 0 Subtract, 1 Combine, 2 Intersect.
BENCHMARK(BM_ZarnBoolean)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalBoolean)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
