// The conformal unwrap of one hemisphere island of 100,000 faces, whole
// (numbering, assembly, solve, write-back), against Eigen's solvers called
// directly on the same kind of system (the normal equations of the same rows,
// the same two vertices pinned): SimplicialLDLT for the direct branch,
// ConjugateGradient with the diagonal preconditioner for the iterative one,
// with the same limit and tolerance.

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <Eigen/Geometry>
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "platform/LeastSquaresSolver.h"
#include "sculpt/ConformalUnwrap.h"
#include "shapes/TextureProxy.h"

namespace {

// Builds one hemisphere mesh and flattens it by least squares in several ways, to compare their
// times. The unwrap benchmarks work on the proxy, whose layout is put back before each run. The
// others take their equations from the source mesh, which stays unchanged, so their input does not
// depend on earlier unwraps. One row generator feeds both the project's solver and the Eigen
// matrix, with variable 2k for the x and 2k + 1 for the y of vertex k.
constexpr double kPi = 3.14159265358979323846;
// 400 pole triangles and 249 * 400 quads make 100,000 faces, on 1 + 250 * 400 = 100,001 vertices.
constexpr int kSegments = 400;
constexpr int kRings = 250;
constexpr double kThreshold = 1e-10;

using SparseMatrix = Eigen::SparseMatrix<double>;

// The hemisphere z >= 0 of the unit sphere, rim open: a fan of triangles at
// the pole, quads elsewhere; the proxy starts at the (x, y) projection.
struct Hemisphere {
    Shape* source = new (ObjectPool<Shape>::allocate()) Shape();
    TextureProxy* proxy = new (ObjectPool<TextureProxy>::allocate()) TextureProxy();
    std::vector<std::vector<int>> faces;

    // Vertex 0 is the pole and ring r starts at 1 + (r - 1) * 400. The remainder closes the ring:
    // at(1, 400) is at(1, 0), which is 1. The constructor must add vertices in this same order.
    static int at(int r, int j) { return 1 + (r - 1) * kSegments + (j % kSegments); }

    Hemisphere()
    {
        source->addVertex(0, 0, 1);
        for (int r = 1; r <= kRings; ++r)
            for (int j = 0; j < kSegments; ++j) {
                const double phi = 0.5 * kPi * r / kRings, theta = 2 * kPi * j / kSegments;
                source->addVertex(float(std::sin(phi) * std::cos(theta)), float(std::sin(phi) * std::sin(theta)),
                                  float(std::cos(phi)));
            }
        for (int j = 0; j < kSegments; ++j)
            faces.push_back({0, at(1, j), at(1, j + 1)});
        for (int r = 1; r < kRings; ++r)
            for (int j = 0; j < kSegments; ++j)
                faces.push_back({at(r, j), at(r + 1, j), at(r + 1, j + 1), at(r, j + 1)});
        for (const auto& f : faces)
            source->addFace(indices(f));
        source->rebuildTopology(false);
        for (int32_t i = 0; i < source->vertices.count; ++i)
            proxy->vertices.append(new (ObjectPool<ProxyVertex>::allocate()) ProxyVertex(source->vertices[i]));
        for (const auto& f : faces)
            proxy->addFace(indices(f));
        proxy->rebuildTopology(false);
        // Links faces by index, which holds because both shapes received their faces from the same
        // list in the same order.
        for (int32_t f = 0; f < proxy->faces.count; ++f)
            proxy->addFaceLink(proxy->faces[f], source->faces[f]);
        proxy->sourceShape = source;
        resetLayout();
    }
    ~Hemisphere()
    {
        // The proxy goes first, since it refers to the source through its face links and
        // sourceShape.
        proxy->release();
        source->release();
    }
    static Array<int> indices(const std::vector<int>& f)
    {
        Array<int> a;
        for (int i : f)
            a.append(i);
        return a;
    }
    // The unwrap writes its result into the proxy's vertices, so without this reset a later run
    // would start from an already solved layout.
    void resetLayout()
    {
        for (int32_t i = 0; i < proxy->vertices.count; ++i) {
            Vertex* v = proxy->vertices[i];
            const Vertex* s = source->vertices[i];
            v->x = s->x;
            v->y = s->y;
            v->z = 0.0f;
        }
    }

    // Calls row(entries) with the five (variable, coefficient) pairs of each
    // conformal row of every face's fan triangles.
    template <typename Row>
    void forEachRow(Row row) const
    {
        for (const auto& f : faces)
            for (size_t t = 1; t + 1 < f.size(); ++t) {
                const int ia = f[0], ib = f[t], ic = f[t + 1];
                const Vertex* p0 = source->vertices[ia];
                const Vertex* p1 = source->vertices[ib];
                const Vertex* p2 = source->vertices[ic];
                const Eigen::Vector3d a(p0->x, p0->y, p0->z), b(p1->x, p1->y, p1->z), c(p2->x, p2->y, p2->z);
                // Lays the triangle flat with a at (0, 0), b at (x1, 0) and c at (x2, y2). The
                // edge from a to b must have a length above zero, as x1 is a divisor.
                const double x1 = (b - a).norm();
                const Eigen::Vector3d xh = (b - a) / x1;
                const Eigen::Vector3d e = c - a;
                const Eigen::Vector3d yh = xh.cross(e).normalized().cross(xh);
                const double x2 = e.dot(xh), y2 = e.dot(yh);
                // Both rows are zero when the layout is a turned, scaled or shifted copy of the
                // flat triangle. Putting the flat triangle itself in gives -x2 * x1 + x1 * x2 = 0
                // and -y2 * x1 + x1 * y2 = 0. The sixth coefficient would be b's flat y, which is
                // zero, so five entries are enough.
                const std::pair<int, double> rows[2][5] = {
                    {{2 * ia, x2 - x1}, {2 * ia + 1, -y2}, {2 * ib, -x2}, {2 * ib + 1, y2}, {2 * ic, x1}},
                    {{2 * ia, y2}, {2 * ia + 1, x2 - x1}, {2 * ib, -y2}, {2 * ib + 1, -x2}, {2 * ic + 1, x1}}};
                row(rows[0]);
                row(rows[1]);
            }
    }
    // The two rim vertices the unwrap pins: at x = 1 and x = -1.
    static bool isPinned(int vertex) { return vertex == at(kRings, 0) || vertex == at(kRings, kSegments / 2); }

    // The rows into solver, the pinned vertices locked where the layout has them.
    void assemble(LeastSquaresSolver& solver) const
    {
        for (int32_t k = 0; k < source->vertices.count; ++k) {
            solver.setVariable(2 * k, source->vertices[k]->x);
            solver.setVariable(2 * k + 1, source->vertices[k]->y);
            if (isPinned(k)) {
                solver.lockVariable(2 * k);
                solver.lockVariable(2 * k + 1);
            }
        }
        forEachRow([&solver](const std::pair<int, double>(&entries)[5]) {
            solver.beginRow();
            for (const auto& [variable, value] : entries)
                solver.coefficient(variable, value);
            solver.endRow();
        });
    }
};

Hemisphere& hemisphere()
{
    // Built on first use and never deleted, so it lasts until the process ends.
    static Hemisphere* shared = new Hemisphere();
    return *shared;
}

// The same system for Eigen: the normal matrix over the free variables, its
// right-hand side and the start values, built from the rows above.
struct NormalSystem {
    // Holds the rows themselves, 399,200 by 199,998, and b has one value per row. The normal
    // equations are formed from them inside the timed loops.
    SparseMatrix a;
    Eigen::VectorXd b;
    Eigen::VectorXd start;
};

NormalSystem eigenSystem()
{
    const Hemisphere& h = hemisphere();
    const int32_t n = h.source->vertices.count;
    // Maps a variable to its matrix column, or to -1 when pinned. Later variables close up: 199202
    // and 199203 belong to the first pinned vertex, so variable 199204 gets column 199202.
    std::vector<int> column(size_t(2 * n), -1);
    int free = 0;
    for (int i = 0; i < 2 * n; ++i)
        if (!Hemisphere::isPinned(i / 2))
            column[size_t(i)] = free++;
    NormalSystem s;
    s.start.resize(free);
    for (int i = 0; i < 2 * n; ++i)
        if (column[size_t(i)] >= 0)
            s.start[column[size_t(i)]] = i % 2 ? h.source->vertices[i / 2]->y : h.source->vertices[i / 2]->x;
    std::vector<Eigen::Triplet<double>> triplets;
    std::vector<double> rhs;
    h.forEachRow([&](const std::pair<int, double>(&entries)[5]) {
        double b = 0.0;
        for (const auto& [variable, value] : entries) {
            const Vertex* v = h.source->vertices[variable / 2];
            // A pinned variable is a known number, so its term moves to the right-hand side with
            // its sign turned: a coefficient of 2 on x = 1 adds -2. Rows that touch no pinned
            // vertex keep 0.
            if (column[size_t(variable)] < 0)
                b -= value * (variable % 2 ? v->y : v->x);
            else
                triplets.emplace_back(int(rhs.size()), column[size_t(variable)], value);
        }
        // Comes after the entries, because the size of rhs serves as their row index until then.
        rhs.push_back(b);
    });
    s.a.resize(Eigen::Index(rhs.size()), free);
    s.a.setFromTriplets(triplets.begin(), triplets.end());
    // Copies the values, so the result does not depend on the local vector after the return.
    s.b = Eigen::Map<Eigen::VectorXd>(rhs.data(), Eigen::Index(rhs.size()));
    return s;
}

int iterationLimit() { return 5 * hemisphere().source->vertices.count; }

void BM_UnwrapDirect(benchmark::State& state)
{
    Hemisphere& h = hemisphere();
    installConformalUnwrap();
    for (auto _ : state) {
        state.PauseTiming();
        h.resetLayout();
        state.ResumeTiming();
        // The -1 in place of an iteration limit is all that sets this call apart from the one in
        // BM_UnwrapIterative.
        h.proxy->unwrapLSCM(h.proxy->faces, -1);
    }
    state.counters["faces"] = h.proxy->faces.count;
}

void BM_UnwrapIterative(benchmark::State& state)
{
    Hemisphere& h = hemisphere();
    installConformalUnwrap();
    for (auto _ : state) {
        state.PauseTiming();
        h.resetLayout();
        state.ResumeTiming();
        h.proxy->unwrapLSCM(h.proxy->faces, iterationLimit());
    }
}

void BM_EigenLDLT(benchmark::State& state)
{
    const NormalSystem s = eigenSystem();
    for (auto _ : state) {
        // The product is formed inside the loop because the unwrap's time includes its own
        // assembly. Generating the rows is still left out of Eigen's time.
        const SparseMatrix at = s.a.transpose();
        const SparseMatrix normal = at * s.a;
        Eigen::SimplicialLDLT<SparseMatrix> ldlt(normal);
        Eigen::VectorXd x = ldlt.solve(at * s.b);
        benchmark::DoNotOptimize(x.data());
    }
}

void BM_EigenConjugateGradient(benchmark::State& state)
{
    const NormalSystem s = eigenSystem();
    long iterations = 0;
    for (auto _ : state) {
        const SparseMatrix at = s.a.transpose();
        const SparseMatrix normal = at * s.a;
        // Naming both triangles makes Eigen use the full matrix in its products; normal stores
        // both halves.
        Eigen::ConjugateGradient<SparseMatrix, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<double>> cg;
        cg.setMaxIterations(iterationLimit());
        cg.setTolerance(kThreshold);
        cg.compute(normal);
        // Starts from the projected layout, the same start values that assemble gives the
        // project's solver.
        Eigen::VectorXd x = cg.solveWithGuess(at * s.b, s.start);
        iterations = long(cg.iterations());
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["iterations"] = double(iterations);
}

// The solver layer alone on the same rows, for its iteration count.
void BM_SolverIterative(benchmark::State& state)
{
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new solver for each run, so no solve begins from the previous answer. Filling it is
        // not timed, but its destruction at the end of the loop body is.
        LeastSquaresSolver solver(2 * hemisphere().source->vertices.count);
        hemisphere().assemble(solver);
        state.ResumeTiming();
        iterations = solver.solve(LeastSquaresSolver::Method::Iterative, iterationLimit(), kThreshold).iterations;
    }
    state.counters["iterations"] = iterations;
}

} // namespace

// Fixed iteration counts replace the library's search for a long enough run. Each unwrap is
// registered next to its Eigen counterpart.
BENCHMARK(BM_UnwrapDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EigenLDLT)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnwrapIterative)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EigenConjugateGradient)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SolverIterative)->Unit(benchmark::kMillisecond)->Iterations(2);
