#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sparse linear least-squares problem: minimise |A x - b|^2 over the free
// variables, the locked ones held at their set values (moved to the
// right-hand side). Rows are added one at a time; the system is then solved
// once, directly or iteratively.
class LeastSquaresSolver
{
public:
    // How solve works on the normal equations AᵀA x = Aᵀb.
    enum class Method {
        // A sparse Cholesky (LDLᵀ) factorisation; falls back to Iterative when
        // the factorisation fails or gives a value that is not finite.
        Direct,
        // Jacobi-preconditioned conjugate gradient from the set values.
        Iterative,
    };

    struct Result {
        // Every variable is finite.
        bool finite = true;
        // The method that produced the values (Iterative after a fallback).
        Method method = Method::Direct;
        // Conjugate-gradient iterations run; 0 for a direct solve.
        int iterations = 0;
        // |AᵀA x - Aᵀb| / |Aᵀb| over the free variables when the iteration
        // stopped (the start residual stands in for a zero Aᵀb).
        double relativeResidual = 0.0;
    };

    // n variables, all 0 and free, no rows.
    explicit LeastSquaresSolver(int32_t variableCount);
    ~LeastSquaresSolver();
    LeastSquaresSolver(const LeastSquaresSolver&) = delete;
    LeastSquaresSolver& operator=(const LeastSquaresSolver&) = delete;

    int32_t variableCount() const { return static_cast<int32_t>(values.size()); }

    // The start value of a variable, and the value a locked one keeps.
    void setVariable(int32_t i, double value);
    double variable(int32_t i) const { return values[static_cast<size_t>(i)]; }
    void lockVariable(int32_t i);
    bool isLocked(int32_t i) const { return locked[static_cast<size_t>(i)] != 0; }

    // One row: coefficients (repeated indices add up), then its right-hand
    // side. An index outside the variables is ignored.
    void beginRow();
    void coefficient(int32_t i, double value);
    void endRow(double rightHandSide = 0.0);
    int32_t rowCount() const { return rows; }

    // Solves for the free variables and stores them. A free variable with no
    // coefficient keeps its set value. maxIterations bounds the conjugate
    // gradient (a reached limit is not a failure; a value below 1 means the
    // number of free variables); it stops at a relative residual of
    // threshold. Values that are not finite are stored as they come, so the
    // caller decides (see Result::finite).
    Result solve(Method method, int maxIterations, double threshold);

private:
    struct Entry {
        int32_t row;
        int32_t column;
        double value;
    };
    std::vector<double> values;
    std::vector<char> locked;
    std::vector<Entry> entries;
    std::vector<double> rightHandSides;
    int32_t rows = 0;
    bool inRow = false;
};
