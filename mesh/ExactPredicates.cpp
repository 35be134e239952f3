// The exact side of the orientation test: floating-point expansions, sums
// of non-overlapping doubles, formed with error-free sums and products.

#include "mesh/ExactPredicates.h"

#include <cmath>

namespace {

// a + b = x + y exactly, |y| no larger than half an ulp of x.
inline void twoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// a * b = x + y exactly.
inline void twoProduct(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

// An expansion: components in increasing magnitude, non-overlapping, zeros
// left out. 192 components hold every sum this file forms.
struct Expansion {
    static constexpr int kCapacity = 192;
    double c[kCapacity];
    int n = 0;

    double sign() const { return n == 0 ? 0.0 : c[n - 1]; }
};

// e + b, b a double.
void grow(Expansion& e, double b)
{
    Expansion out;
    double q = b;
    for (int i = 0; i < e.n; ++i) {
        double sum;
        double err;
        twoSum(q, e.c[i], sum, err);
        q = sum;
        if (err != 0.0)
            out.c[out.n++] = err;
    }
    if (q != 0.0 || out.n == 0)
        out.c[out.n++] = q;
    if (out.n == 1 && out.c[0] == 0.0)
        out.n = 0;
    e = out;
}

// e + f.
void add(Expansion& e, const Expansion& f)
{
    for (int i = 0; i < f.n; ++i)
        grow(e, f.c[i]);
}

// e * b, b a double.
Expansion scale(const Expansion& e, double b)
{
    Expansion out;
    if (e.n == 0 || b == 0.0)
        return out;
    double q;
    double low;
    twoProduct(e.c[0], b, q, low);
    if (low != 0.0)
        out.c[out.n++] = low;
    for (int i = 1; i < e.n; ++i) {
        double hi;
        double lo;
        twoProduct(e.c[i], b, hi, lo);
        double sum;
        double err;
        twoSum(q, lo, sum, err);
        if (err != 0.0)
            out.c[out.n++] = err;
        double next;
        twoSum(hi, sum, next, err);
        if (err != 0.0)
            out.c[out.n++] = err;
        q = next;
    }
    if (q != 0.0)
        out.c[out.n++] = q;
    return out;
}

// e * f.
Expansion multiply(const Expansion& e, const Expansion& f)
{
    Expansion out;
    for (int i = 0; i < f.n; ++i)
        add(out, scale(e, f.c[i]));
    return out;
}

// a - b as an exact expansion of at most two components.
Expansion difference(double a, double b)
{
    Expansion out;
    grow(out, a);
    grow(out, -b);
    return out;
}

Expansion negated(Expansion e)
{
    for (int i = 0; i < e.n; ++i)
        e.c[i] = -e.c[i];
    return e;
}

} // namespace

double orient3dExact(const double* a, const double* b, const double* c, const double* d)
{
    Expansion u[3];
    Expansion v[3];
    Expansion w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = difference(b[k], a[k]);
        v[k] = difference(c[k], a[k]);
        w[k] = difference(d[k], a[k]);
    }
    // (u x v) . w, one component of the cross product at a time
    Expansion det;
    for (int k = 0; k < 3; ++k) {
        const int k1 = (k + 1) % 3;
        const int k2 = (k + 2) % 3;
        Expansion cross = multiply(u[k1], v[k2]);
        add(cross, negated(multiply(u[k2], v[k1])));
        add(det, multiply(cross, w[k]));
    }
    return det.sign();
}
