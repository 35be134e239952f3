// The sparse least-squares solver: both methods against a dense solve, locked
// variables, rank deficiency and unused variables.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LeastSquaresSolver.h"

namespace {

using Method = LeastSquaresSolver::Method;

// Solves the dense normal equations of the free columns by Gaussian
// elimination with partial pivoting.
std::vector<double> denseLeastSquares(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
                                      const std::vector<double>& start, const std::vector<bool>& locked)
{
    // Locked variables are constants, so only the free columns enter the system; free maps a
    // reduced index back to its variable.
    const size_t n = start.size();
    std::vector<size_t> free;
    for (size_t i = 0; i < n; ++i)
        if (!locked[i])
            free.push_back(i);
    const size_t m = free.size();
    // Moves the locked terms to the right-hand side. For x0 + x1 = 3 with x0 locked at 2, the row
    // becomes x1 = 1.
    std::vector<double> rhs(b);
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t i = 0; i < n; ++i)
            if (locked[i])
                rhs[r] -= a[r][i] * start[i];
    // Each row holds the m products of the free columns, with the right-hand side in the extra
    // column m, so row swaps and eliminations carry it along.
    std::vector<std::vector<double>> normal(m, std::vector<double>(m + 1, 0.0));
    for (size_t p = 0; p < m; ++p) {
        for (size_t q = 0; q < m; ++q)
            for (size_t r = 0; r < a.size(); ++r)
                normal[p][q] += a[r][free[p]] * a[r][free[q]];
        for (size_t r = 0; r < a.size(); ++r)
            normal[p][m] += a[r][free[p]] * rhs[r];
    }
    // Clears the column above the pivot as well as below, which leaves a diagonal matrix and needs
    // no back substitution. The free columns must be independent, or a pivot would be zero.
    for (size_t c = 0; c < m; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < m; ++r)
            if (std::fabs(normal[r][c]) > std::fabs(normal[pivot][c]))
                pivot = r;
        std::swap(normal[c], normal[pivot]);
        for (size_t r = 0; r < m; ++r) {
            if (r == c)
                continue;
            const double f = normal[r][c] / normal[c][c];
            for (size_t k = c; k <= m; ++k)
                normal[r][k] -= f * normal[c][k];
        }
    }
    // Starting from the given values keeps the locked ones unchanged in the answer.
    std::vector<double> x(start);
    for (size_t p = 0; p < m; ++p)
        x[free[p]] = normal[p][m] / normal[p][p];
    return x;
}

} // namespace

TEST(LeastSquaresSolver, RandomSystemsWithLockedVariablesMatchADenseSolve)
{
    std::mt19937 random(66);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (Method method : {Method::Direct, Method::Iterative}) {
        for (int trial = 0; trial < 8; ++trial) {
            const int n = 6 + trial;
            // Twice as many rows as variables, so the system generally has no exact solution and
            // the least-squares fit itself is compared.
            const int rows = 2 * n;
            std::vector<std::vector<double>> a(static_cast<size_t>(rows),
                                               std::vector<double>(static_cast<size_t>(n), 0.0));
            std::vector<double> b(static_cast<size_t>(rows));
            std::vector<double> start(static_cast<size_t>(n));
            std::vector<bool> locked(static_cast<size_t>(n), false);
            LeastSquaresSolver solver(n);
            for (int i = 0; i < n; ++i) {
                start[size_t(i)] = value(random);
                solver.setVariable(i, start[size_t(i)]);
                // Locks every third variable, with an offset that moves with the trial so that
                // different positions get locked.
                if (i % 3 == trial % 3) {
                    locked[size_t(i)] = true;
                    solver.lockVariable(i);
                }
            }
            for (int r = 0; r < rows; ++r) {
                solver.beginRow();
                // sparse rows of four entries; every column gets some
                for (int k = 0; k < 4; ++k) {
                    // A column can come up twice in a row: in trial 4, n is 10 and the step 5, so
                    // row 0 names columns 0, 5, 0, 5. The dense copy adds such entries, and the
                    // solver has to sum them too.
                    const int c = (r + k * (trial + 1)) % n;
                    const double v = value(random);
                    a[size_t(r)][size_t(c)] += v;
                    solver.coefficient(c, v);
                }
                b[size_t(r)] = value(random);
                solver.endRow(b[size_t(r)]);
            }
            const std::vector<double> expected = denseLeastSquares(a, b, start, locked);
            const LeastSquaresSolver::Result result = solver.solve(method, 1000, 1e-14);
            EXPECT_TRUE(result.finite);
            // For Direct this also proves that the solver did not fall back to iterating.
            EXPECT_EQ(result.method, method);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(solver.variable(i), expected[size_t(i)], 1e-9) << "trial " << trial << " variable " << i;
                if (locked[size_t(i)]) {
                    // Exact equality: a locked value must not pass through any arithmetic that
                    // could round it.
                    EXPECT_EQ(solver.variable(i), start[size_t(i)]);
                }
            }
        }
    }
}

TEST(LeastSquaresSolver, IterationKeepsTheNullSpacePartAndUnusedVariablesKeepTheirValues)
{
    // x0 and x1 appear only as their sum: the difference is free, and the
    // iteration starts from and keeps it; x3 has no coefficient at all
    LeastSquaresSolver solver(4);
    // The start has sum 1 and difference 3. The first row asks for sum 3, so x0 and x1 both rise
    // by 1 to 3 and 0; the second row then gives 2 * x2 + 3 = 1, so x2 = -1.
    solver.setVariable(0, 2.0);
    solver.setVariable(1, -1.0);
    solver.setVariable(2, 0.5);
    solver.setVariable(3, 7.25);
    solver.beginRow();
    solver.coefficient(0, 1.0);
    solver.coefficient(1, 1.0);
    solver.endRow(3.0);
    solver.beginRow();
    solver.coefficient(2, 2.0);
    solver.coefficient(0, 1.0);
    solver.coefficient(1, 1.0);
    solver.endRow(1.0);
    const LeastSquaresSolver::Result result = solver.solve(Method::Iterative, 100, 1e-12);
    EXPECT_TRUE(result.finite);
    EXPECT_NEAR(solver.variable(0) + solver.variable(1), 3.0, 1e-9);
    EXPECT_NEAR(solver.variable(0) - solver.variable(1), 3.0, 1e-9) << "the start's difference";
    EXPECT_NEAR(solver.variable(2), -1.0, 1e-9);
    EXPECT_EQ(solver.variable(3), 7.25);

    // the direct method cannot factor the singular system and falls back
    LeastSquaresSolver direct(4);
    // Variable 2 is neither set nor used, so it must end at its default of zero.
    direct.setVariable(0, 2.0);
    direct.setVariable(1, -1.0);
    direct.setVariable(3, 7.25);
    direct.beginRow();
    direct.coefficient(0, 1.0);
    direct.coefficient(1, 1.0);
    direct.endRow(3.0);
    const LeastSquaresSolver::Result fallback = direct.solve(Method::Direct, 100, 1e-12);
    EXPECT_TRUE(fallback.finite);
    // The result names the method that produced the values, not the one asked for.
    EXPECT_EQ(fallback.method, Method::Iterative);
    EXPECT_NEAR(direct.variable(0) + direct.variable(1), 3.0, 1e-9);
    EXPECT_EQ(direct.variable(2), 0.0);
    EXPECT_EQ(direct.variable(3), 7.25);
}

TEST(LeastSquaresSolver, IterationLimitIsNotAFailure)
{
    const int n = 50;
    LeastSquaresSolver solver(n);
    solver.lockVariable(0);
    // The value is set after locking here, whereas the random systems set it first; both orders
    // must work.
    solver.setVariable(0, 1.0);
    // a chain x[i+1] - x[i] = 1: converges in many steps
    for (int i = 0; i + 1 < n; ++i) {
        solver.beginRow();
        solver.coefficient(i + 1, 1.0);
        solver.coefficient(i, -1.0);
        solver.endRow(1.0);
    }
    // Three steps cannot carry the fixed end along 49 links, so the solve stops at its limit. The
    // values are still finite, and the residual above the tolerance is what tells a caller it has
    // not converged.
    const LeastSquaresSolver::Result capped = solver.solve(Method::Iterative, 3, 1e-10);
    EXPECT_TRUE(capped.finite);
    EXPECT_EQ(capped.iterations, 3);
    EXPECT_GT(capped.relativeResidual, 1e-10);
    // Solves again on the same rows, which a solve therefore must not consume.
    const LeastSquaresSolver::Result full = solver.solve(Method::Iterative, 1000, 1e-10);
    EXPECT_LE(full.relativeResidual, 1e-10);
    // With x0 = 1 and steps of 1, x[i] is i + 1, so the last of the 50 variables is 50.
    EXPECT_NEAR(solver.variable(n - 1), double(n), 1e-6);
}
