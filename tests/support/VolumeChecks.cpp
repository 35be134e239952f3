/*
 * Computes a mesh's volume as a sum of signed tetrahedra, one for each fan triangle of each loop,
 * with the origin as apex.
 */
#include "tests/support/VolumeChecks.h"

#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace zarn::test {

namespace {

double loopVolume(const Face& loop)
{
    const int n = loop.corners.count;
    if (n < 3)
        return 0.0;
    const Vertex* o = loop.corners[0].vertex;
    double sum = 0.0;
    for (int k = 1; k + 1 < n; ++k) {
        const Vertex* a = loop.corners[k].vertex;
        const Vertex* b = loop.corners[k + 1].vertex;
        // o . (a x b)
        const double cx = double(a->y) * b->z - double(a->z) * b->y;
        const double cy = double(a->z) * b->x - double(a->x) * b->z;
        const double cz = double(a->x) * b->y - double(a->y) * b->x;
        sum += o->x * cx + o->y * cy + o->z * cz;
    }
    // Each triple product is six times a tetrahedron's signed volume. For the cube [0, 1]^3, the
    // side x = 1 sums to 2 and so adds 1/3.
    return sum / 6.0;
}

} // namespace

double enclosedVolume(const ShapeCore& mesh)
{
    double volume = 0.0;
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        volume += loopVolume(*f);
        for (int h = 0; h < f->holes.count; ++h)
            volume += loopVolume(f->holes[h]);
    }
    return volume;
}

} // namespace zarn::test
