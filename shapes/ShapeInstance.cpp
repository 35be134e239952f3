// ShapeInstance: the instance transform, its matrices and the world
// positions and directions of master points.

#include "shapes/ShapeInstance.h"

#include <cmath>

#include "core/ObjectPool.h"
#include "mesh/VectorMath.h"

namespace {

// The matrix whose first three columns are the three axes.
void axesMatrix(double* m, const Point3D& x, const Point3D& y, const Point3D& z)
{
    const Point3D* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c) {
        // Column-major storage: row r of column c is at 4 * c + r, so the x of the second axis
        // lands in m[4].
        m[4 * c + 0] = axes[c]->x;
        m[4 * c + 1] = axes[c]->y;
        m[4 * c + 2] = axes[c]->z;
        m[4 * c + 3] = 0.0;
    }
    m[12] = m[13] = m[14] = 0.0;
    m[15] = 1.0;
}

// Exact comparison without tolerance, so the smallest change of a coordinate counts as a different
// point.
bool samePoint(const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The world direction d, normalised, expressed in the instance's frame.
Point3D inInstanceFrame(const ShapeInstance& instance, const Point3D& d)
{
    // The axes matrix takes frame coordinates to world, so its inverse takes a world direction
    // into the frame.
    double r[16];
    axesMatrix(r, instance.axisX, instance.axisY, instance.axisZ);
    invertMatrix4x4(r);
    return transformDirection(r, normalized(d));
}

} // namespace

ShapeInstance::ShapeInstance(Shape* source, bool follow) : followMaster(follow)
{
    master = source;
    // Follows a chain of instances to its end, so master is never itself an instance: an instance
    // of an instance of A refers to A directly.
    while (master && master->shapeKind() == ShapeKind::Instance)
        master = static_cast<ShapeInstance*>(master)->master;

    setIdentityMatrix(masterInverse);
    setIdentityMatrix(frameMatrix);
    setIdentityMatrix(scaleMatrix);
    setIdentityMatrix(scaleStart);
    if (!source)
        return;

    // Look and frame come from source, not master, so an instance made from another instance
    // starts where that one stands.
    setShadeMode(source->shadeMode());
    const Point3D frame[4] = {source->axisOrigin, source->axisX, source->axisY, source->axisZ};
    for (int i = 0; i < 4; ++i) {
        masterFrame[i] = frame[i];
        instanceFrame[i] = frame[i];
    }
    setAxisFrame(source->axisOrigin, source->axisY, source->axisZ);

    if (source->shapeKind() == ShapeKind::Instance) {
        const ShapeInstance* from = static_cast<const ShapeInstance*>(source);
        copyMatrix(masterInverse, from->masterInverse);
        copyMatrix(frameMatrix, from->frameMatrix);
        copyMatrix(scaleMatrix, from->scaleMatrix);
        // Scaling of the new instance starts from the scale its source has now, not from the
        // source's own scaleStart.
        copyMatrix(scaleStart, from->scaleMatrix);
        scaled = !(scaleMatrix[0] == 1.0f && scaleMatrix[5] == 1.0f && scaleMatrix[10] == 1.0f);
    }
    // Forced, because the frames recorded above can equal the current ones, and the comparison in
    // updateMatrix would then return with the identity matrices still in place.
    updateMatrix(true);
}

ShapeInstance::~ShapeInstance() = default;

void ShapeInstance::release()
{
    if (!(flags & ElementFlags::InUse))
        return;
    // The Shape part holds no elements, but its level record and lists would
    // be lost when the storage is constructed again.
    clear();
    ObjectPool<ShapeInstance>::release(this);
}

int ShapeInstance::shapeKind() const { return ShapeKind::Instance; }

void ShapeInstance::subdivide()
{
    // The levels belong to the master, so this changes what its other instances show as well.
    if (master)
        master->subdivide();
}

void ShapeInstance::unsubdivide()
{
    if (master)
        master->unsubdivide();
}

void ShapeInstance::updateMatrix(bool force)
{
    if (!master)
        return;
    // The origins are left out of the test because the matrices hold axes only; worldPosition
    // reads both origins directly, so a plain move needs no rebuild.
    if (!force && samePoint(master->axisX, masterFrame[1]) && samePoint(master->axisY, masterFrame[2]) &&
        samePoint(axisX, instanceFrame[1]) && samePoint(axisY, instanceFrame[2]))
        return;
    masterFrame[0] = master->axisOrigin;
    masterFrame[1] = master->axisX;
    masterFrame[2] = master->axisY;
    masterFrame[3] = master->axisZ;
    instanceFrame[0] = axisOrigin;
    instanceFrame[1] = axisX;
    instanceFrame[2] = axisY;
    instanceFrame[3] = axisZ;

    double m[16];
    axesMatrix(m, master->axisX, master->axisY, master->axisZ);
    invertMatrix4x4(m);
    copyMatrix(masterInverse, m);
    axesMatrix(m, axisX, axisY, axisZ);
    copyMatrix(frameMatrix, m);
}

void ShapeInstance::scaleAlongAxis(const Point3D& axis, float factor)
{
    // Repeated calls along one axis replace each other: factor 2 and then 3 gives 3 times
    // scaleStart, not 6. A different axis first takes the scale reached so far as its new start.
    if (!samePoint(axis, lastScaleAxis)) {
        copyMatrix(scaleStart, scaleMatrix);
        lastScaleAxis = axis;
    }
    const Point3D d = inInstanceFrame(*this, axis);
    double m[16];
    scaleAlongAxisMatrix(m, d.x, d.y, d.z, factor);
    double start[16];
    copyMatrix(start, scaleStart);
    double product[16];
    multiplyMatrices(product, start, m);
    copyMatrix(scaleMatrix, product);
    scaled = true;
    updateMatrix(false);
}

void ShapeInstance::mirrorAlongAxis(const Point3D& direction)
{
    const Point3D d = inInstanceFrame(*this, direction);
    double m[16];
    scaleAlongAxisMatrix(m, d.x, d.y, d.z, -1.0f);
    double current[16];
    copyMatrix(current, scaleMatrix);
    double product[16];
    // Builds on the current scale rather than on scaleStart, so mirrorings accumulate with
    // whatever was applied before.
    multiplyMatrices(product, current, m);
    copyMatrix(scaleMatrix, product);
    scaled = true;
    updateMatrix(false);
}

void ShapeInstance::linearPart(double out[3][3]) const
{
    double f[16], s[16], mi[16], fs[16], all[16];
    copyMatrix(f, frameMatrix);
    copyMatrix(s, scaleMatrix);
    copyMatrix(mi, masterInverse);
    // Read from right to left: masterInverse takes a world offset into the master's axes,
    // scaleMatrix scales it there, and frameMatrix takes it out along the instance's axes.
    multiplyMatrices(fs, f, s);
    multiplyMatrices(all, fs, mi);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = all[4 * c + r];
}

bool ShapeInstance::mirrors() const
{
    // Uses the matrices as last updated, since a const method can't call updateMatrix;
    // copyOfInstance places the vertices first, which brings them up to date.
    double m[3][3];
    linearPart(m);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0.0;
}

Point3D ShapeInstance::worldPosition(const Point3D& p)
{
    if (!master)
        return Point3D();
    updateMatrix(false);
    double m[3][3];
    linearPart(m);
    // The linear part acts on the offset from the master's origin. With offset (1, 0, 0), a
    // doubling along x and the instance's origin at (5, 0, 0), the result is x = 5 + 2 * 1 = 7.
    const double d[3] = {double(p.x) - master->axisOrigin.x, double(p.y) - master->axisOrigin.y,
                         double(p.z) - master->axisOrigin.z};
    const double o[3] = {axisOrigin.x, axisOrigin.y, axisOrigin.z};
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = float(o[r] + m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2]);
    return Point3D(out[0], out[1], out[2]);
}

Point3D ShapeInstance::worldDirection(const Point3D& v)
{
    if (!master)
        return Point3D();
    updateMatrix(false);
    double m[3][3];
    linearPart(m);
    // inverse transpose = cofactor matrix / determinant; only the direction
    // matters after normalising, so the cofactors are divided by the sign of
    // the determinant alone
    double cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Cyclic indices give each cofactor its sign without a separate factor. For a doubling
            // along x the cofactors are diag(1, 2, 2), so normal (1, 1, 0) becomes (1, 2, 0),
            // still perpendicular to the surface direction (1, -1, 0), which becomes (2, -1, 0).
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    }
    const double det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
    // Without the sign a reflection would flip normals: diag(-1, 1, 1) has cofactors diag(1, -1,
    // -1), and the factor -1 keeps (0, 1, 0) as it is.
    const double sign = det < 0.0 ? -1.0 : 1.0;
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = sign * (cof[r][0] * v.x + cof[r][1] * v.y + cof[r][2] * v.z);
    const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A zero v, or a transform that flattens the shape to a line, leaves no direction to
    // normalise.
    if (len == 0.0 || !std::isfinite(len))
        return Point3D();
    return Point3D(float(out[0] / len), float(out[1] / len), float(out[2] / len));
}
