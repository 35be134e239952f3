/*
 * Solves sparse linear least squares through the normal equations. Callers set and lock variables,
 * then build each row with beginRow, coefficient and endRow; the last row must be ended before
 * solve, which sizes the system by the ended rows. solve factorizes or iterates over the unlocked
 * variables that rows name and writes the results back into values. Rows stay afterwards, so a
 * further solve works on the same rows from the latest values.
 */
#include "platform/LeastSquaresSolver.h"

#include <cmath>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

namespace {

using SparseMatrix = Eigen::SparseMatrix<double>;
using Vector = Eigen::VectorXd;

bool allFinite(const Vector& x)
{
    for (Eigen::Index i = 0; i < x.size(); ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// Jacobi-preconditioned conjugate gradient on the symmetric system n x = g
// from the x given; stops when |g - n x| <= threshold * |g| (the start
// residual standing in for a zero g) or after maxIterations.
void conjugateGradient(const SparseMatrix& n, const Vector& g, Vector& x, int maxIterations, double threshold,
                       LeastSquaresSolver::Result& result)
{
    Vector inverseDiagonal = n.diagonal();
    // A diagonal entry is the sum of its column's squared coefficients, zero when they all are; 1
    // then avoids the division. An entry of 4 gives 0.25.
    for (Eigen::Index i = 0; i < inverseDiagonal.size(); ++i)
        inverseDiagonal[i] = inverseDiagonal[i] > 0.0 ? 1.0 / inverseDiagonal[i] : 1.0;

    Vector r = g - n * x;
    const double start = r.norm();
    double scale = g.norm();
    if (scale == 0.0)
        scale = start;
    result.iterations = 0;
    result.relativeResidual = 0.0;
    if (scale == 0.0 || !std::isfinite(scale))
        return;
    const double stop = threshold * scale;
    double residual = start;
    Vector z = inverseDiagonal.cwiseProduct(r);
    Vector p = z;
    Vector q(x.size());
    double rz = r.dot(z);
    while (residual > stop && result.iterations < maxIterations) {
        q.noalias() = n * p;
        // The negated test below also stops on a NaN curvature.
        const double curvature = p.dot(q);
        // no descent left along p (a singular direction)
        if (!(curvature > 0.0))
            break;
        const double alpha = rz / curvature;
        x += alpha * p;
        // The residual is updated along with x, which saves a second matrix product per step.
        r -= alpha * q;
        ++result.iterations;
        residual = r.norm();
        z = inverseDiagonal.cwiseProduct(r);
        const double rzNext = r.dot(z);
        // The ratio needs the old rz, so rz is overwritten only afterwards.
        p = z + (rzNext / rz) * p;
        rz = rzNext;
    }
    result.relativeResidual = residual / scale;
}

} // namespace

LeastSquaresSolver::LeastSquaresSolver(int32_t variableCount)
    : values(static_cast<size_t>(variableCount > 0 ? variableCount : 0), 0.0),
      locked(static_cast<size_t>(variableCount > 0 ? variableCount : 0), 0)
{
}

LeastSquaresSolver::~LeastSquaresSolver() = default;

void LeastSquaresSolver::setVariable(int32_t i, double value)
{
    if (i >= 0 && i < variableCount())
        values[static_cast<size_t>(i)] = value;
}

void LeastSquaresSolver::lockVariable(int32_t i)
{
    if (i >= 0 && i < variableCount())
        locked[static_cast<size_t>(i)] = 1;
}

void LeastSquaresSolver::beginRow() { inRow = true; }

void LeastSquaresSolver::coefficient(int32_t i, double value)
{
    if (!inRow || i < 0 || i >= variableCount())
        return;
    // Until endRow, rows is the index of the open row. A variable named twice in one row has its
    // coefficients added up.
    entries.push_back({rows, i, value});
}

void LeastSquaresSolver::endRow(double rightHandSide)
{
    if (!inRow)
        return;
    rightHandSides.push_back(rightHandSide);
    ++rows;
    inRow = false;
}

LeastSquaresSolver::Result LeastSquaresSolver::solve(Method method, int maxIterations, double threshold)
{
    Result result;
    result.method = method;

    // the free variables that some row names, numbered as columns
    const int32_t n = variableCount();
    // -1 means no column, 0 first marks a variable as wanted, then its column number replaces the
    // mark. With four variables, 1 locked and rows naming 0, 1 and 3, column ends as 0, -1, -1, 1
    // and variableOf as 0, 3.
    std::vector<int32_t> column(static_cast<size_t>(n), -1);
    for (const Entry& e : entries)
        if (!locked[static_cast<size_t>(e.column)])
            column[static_cast<size_t>(e.column)] = 0;
    std::vector<int32_t> variableOf;
    for (int32_t i = 0; i < n; ++i)
        if (column[static_cast<size_t>(i)] == 0) {
            column[static_cast<size_t>(i)] = static_cast<int32_t>(variableOf.size());
            variableOf.push_back(i);
        }
    const Eigen::Index m = static_cast<Eigen::Index>(variableOf.size());
    if (m == 0)
        return result;

    // A over the free columns; b less the locked columns times their values
    Vector b(rows);
    for (int32_t r = 0; r < rows; ++r)
        b[r] = rightHandSides[static_cast<size_t>(r)];
    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(entries.size());
    // A locked variable moves to the right-hand side: 2x + 3y = 12 with y locked at 2 leaves 2x =
    // 6.
    for (const Entry& e : entries) {
        const int32_t c = column[static_cast<size_t>(e.column)];
        if (locked[static_cast<size_t>(e.column)])
            b[e.row] -= e.value * values[static_cast<size_t>(e.column)];
        else
            triplets.emplace_back(e.row, c, e.value);
    }
    SparseMatrix a(rows, m);
    a.setFromTriplets(triplets.begin(), triplets.end());
    const SparseMatrix at = a.transpose();
    const SparseMatrix normal = at * a;
    const Vector g = at * b;

    Vector x(m);
    // The current values are the starting point of the iteration.
    for (Eigen::Index j = 0; j < m; ++j)
        x[j] = values[static_cast<size_t>(variableOf[static_cast<size_t>(j)])];

    bool solved = false;
    if (method == Method::Direct) {
        Eigen::SimplicialLDLT<SparseMatrix> ldlt(normal);
        if (ldlt.info() == Eigen::Success) {
            // Kept apart from x, so that a failed or non-finite factorization leaves the starting
            // values for the iterative fallback.
            Vector direct = ldlt.solve(g);
            if (ldlt.info() == Eigen::Success && allFinite(direct)) {
                x = direct;
                solved = true;
            }
        }
        if (!solved)
            result.method = Method::Iterative;
    }
    // Without a positive limit, m steps are allowed, enough in exact arithmetic for conjugate
    // gradient to finish.
    if (!solved)
        conjugateGradient(normal, g, x, maxIterations > 0 ? maxIterations : static_cast<int>(m), threshold, result);

    result.finite = allFinite(x);
    // Locked variables and those no row names keep their values.
    for (Eigen::Index j = 0; j < m; ++j)
        values[static_cast<size_t>(variableOf[static_cast<size_t>(j)])] = x[j];
    return result;
}
