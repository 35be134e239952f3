// InnerShape::restoreSymmetry: mirror partners moved back onto each other's
// reflections.

#include "mesh/InnerShape.h"

namespace {

// The mirrored value of a vertex: its displacement on a level vertex with a
// stencil (zero when it has none), otherwise its position.
Point3D valueOf(const Vertex* v, bool onLevel)
{
    if (onLevel && v->stencil.count > 0) {
        if (!v->displacement)
            return Point3D();
        return Point3D(v->displacement->x, v->displacement->y, v->displacement->z);
    }
    return Point3D(v->x, v->y, v->z);
}

void setValue(Vertex* v, const Point3D& value, bool onLevel)
{
    if (onLevel) {
        v->setDisplacement(value);
        return;
    }
    v->x = value.x;
    v->y = value.y;
    v->z = value.z;
}

} // namespace

void InnerShape::restoreSymmetry(const Array<Vertex*>& list, bool onLevel)
{
    // mark 1: listed and in this shape; 2: an unlisted partner; -1: not in
    // this shape (partners too, whatever their own mesh left in their marks)
    for (int32_t i = 0; i < list.count; ++i) {
        list[i]->mark = -1;
        if (list[i]->mirror)
            list[i]->mirror->mark = -1;
    }
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 0)
            list[i]->mark = 1;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* partner = list[i]->mirror;
        if (list[i]->mark == 1 && partner && partner->mark == 0)
            partner->mark = 2;
    }

    auto reflect = [this](const Point3D& p) { return mirrorPlane.reflectPoint(p.x, p.y, p.z); };
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* r = list[i];
        Vertex* s = r->mirror;
        if (r->mark != 1 || !s)
            continue;
        if (s->mark == 1) {
            // both listed: meet halfway
            const Point3D reflected = reflect(valueOf(r, onLevel));
            const Point3D other = valueOf(s, onLevel);
            const Point3D m((reflected.x + other.x) * 0.5f, (reflected.y + other.y) * 0.5f,
                            (reflected.z + other.z) * 0.5f);
            setValue(r, m, onLevel);
            setValue(s, reflect(m), onLevel);
        } else if (s->mark == 2) {
            // the unlisted partner is the reference
            setValue(r, reflect(valueOf(s, onLevel)), onLevel);
        }
    }
}
