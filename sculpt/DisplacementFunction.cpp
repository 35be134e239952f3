// The six sculpt operations.
#include "sculpt/DisplacementFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPlane.h"
#include "mesh/Vertex.h"

namespace {

// Turns one drag step of a sculpt brush into vertex moves: an apply call receives the vertices in
// reach with their brush weights, and weightOf scales the operation's shift for each. Push,
// Smooth, Pinch, Smudge and Flatten add their shifts to the current values through moveBy, while
// Move sets absolute values computed from those saved at its grab. On a symmetric mesh the vertex
// behind the mirror pointer is changed in the same call, with Mirror supplying reflected vectors
// and points. Flatten's reference face and Move's grab lists persist between steps, so their
// results depend on earlier calls.
bool symmetric(const InnerShape* mesh) { return mesh && (mesh->display & DisplayFlags::Symmetry); }

// The soft-selection weight times the footprint weight, capped at 1 where
// the operation asks; 0 for a vertex without a weight entry.
float weightOf(const Vertex* v, const Array<float>& weights, int32_t i, bool capped)
{
    // A weight list shorter than the vertex list is allowed. The cap is an upper bound only: soft
    // weight 0.8 times brush weight 1.5 gives 1 when capped and 1.2 otherwise.
    const float w = i < weights.count ? v->weight * weights[i] : 0.0f;
    return capped ? std::min(w, 1.0f) : w;
}

// A level vertex moves through its displacement vector (made on first use),
// any other vertex through its position.
void moveBy(Vertex* v, const Point3D& d)
{
    // Displacement and position shift by the same d, so code that reads the position later in the
    // step already sees the move.
    if (v->stencil.count > 0) {
        if (!v->displacement)
            v->displacement = new Displacement();
        ++displacementWrites;
        v->displacement->x += d.x;
        v->displacement->y += d.y;
        v->displacement->z += d.z;
    }
    v->x += d.x;
    v->y += d.y;
    v->z += d.z;
}

// What a vertex is set back to: its displacement with a stencil, else its position.
Point3D valueOf(const Vertex* v)
{
    // The two kinds of value reflect differently: a displacement needs Mirror::direction, a
    // position Mirror::position.
    if (v->stencil.count > 0)
        return v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z) : Point3D();
    return Point3D(v->x, v->y, v->z);
}

// The reflection through the mesh's mirror plane, its matrix updated first;
// without a mesh, the plane x = 0.
class Mirror
{
public:
    explicit Mirror(InnerShape* mesh)
    {
        if (mesh) {
            mesh->mirrorPlane.updateMatrix();
            plane = mesh->mirrorPlane;
        }
    }

    Point3D position(const Point3D& p) const { return plane.reflectPoint(p.x, p.y, p.z); }
    Point3D direction(const Point3D& d) const
    {
        // The plane's own point is unchanged by reflection, so subtracting it leaves a pure vector
        // wherever the plane stands. With the plane x = 5, P = (5, 0, 0) and d = (2, 1, 0), the
        // point (7, 1, 0) reflects to (3, 1, 0) and the result is (-2, 1, 0).
        const Point3D& P = plane.point;
        return plane.reflectPoint(P.x + d.x, P.y + d.y, P.z + d.z) - P;
    }
    // The distance of p from the plane, through its projection.
    float distance(const Point3D& p) const { return float(length(plane.projectPoint(p.x, p.y, p.z) - p)); }

private:
    MirrorPlane plane;
};

Point3D meanOfFaceCentres(const FacesAround& around)
{
    // The caller must rule out an empty ring first, because the mean divides by the face count.
    Point3D sum;
    for (int32_t k = 0; k < around.count; ++k)
        sum = sum + around[k]->centroid();
    return sum * (1.0f / float(around.count));
}

// One noise component in [-1, 1) in steps of 1/500.
float noise() { return float((std::rand() % 1000) - 500) / 500.0f; }

} // namespace

// ---------------------------------------------------------------- Push

void DisplacementPush::apply(Face*, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                             const Array<Vertex*>& partners, float radius, const Array<float>& partnerWeights,
                             const Array<Face*>&, const Point3D&, const Point3D&, const Point3D& direction, Viewport*,
                             bool inverted)
{
    const Point3D D = inverted ? -direction : direction;
    if (!symmetric(mesh)) {
        for (int32_t i = 0; i < vertices.count; ++i)
            moveBy(vertices[i], D * weightOf(vertices[i], weights, i, false));
        return;
    }

    // near the plane the part across it fades out and the part along it doubles
    const Mirror mirror(mesh);
    const Point3D n = normalized(mesh->mirrorPlane.normal);
    const Point3D N = n * (dot(D, n) * float(length(D)));
    const Point3D mirrored = mirror.direction(D);
    bool planeMode = false;
    // A vertex that is its own mirror shows that the brush reaches the seam. Without one, fade
    // gives 0 throughout and the two sides move by plain D and its reflection.
    for (int32_t i = 0; i < vertices.count && !planeMode; ++i)
        planeMode = vertices[i]->mirror == vertices[i];
    auto fade = [&](const Vertex* v) {
        if (!planeMode)
            return 0.0f;
        // Falls linearly from 1 on the plane to 0 at twice the radius: with radius 2, a vertex at
        // distance 1 gets 1 - 1/4 = 0.75. The two early returns also keep a zero radius away from
        // the division.
        const float e = mirror.distance(*v);
        if (e == 0.0f)
            return 1.0f;
        if (e >= 2.0f * radius)
            return 0.0f;
        return 1.0f - e / (2.0f * radius);
    };
    auto own = [&](float f) { return (D - N * f) * (1.0f + f); };
    auto across = [&](float f) { return (mirrored + N * f) * (1.0f + f); };

    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        const float w = weightOf(v, weights, i, false);
        // Taken before moveBy, which changes the distance from the plane, so both sides of the
        // pair use the same fade.
        const float f = fade(v);
        moveBy(v, own(f) * w);
        if (v->mirror)
            moveBy(v->mirror, across(f) * w);
    }
    for (int32_t i = 0; i < partners.count; ++i) {
        Vertex* p = partners[i];
        // Vertices on the seam are left out here, as are partners with a zero or missing weight.
        if (p->mirror == p || i >= partnerWeights.count || partnerWeights[i] == 0.0f)
            continue;
        const float w = p->weight * partnerWeights[i];
        const float f = fade(p);
        moveBy(p, own(f) * w);
        if (p->mirror && p->mirror != p)
            moveBy(p->mirror, across(f) * w);
    }
}

// ---------------------------------------------------------------- Smooth / Noise

void DisplacementSmooth::apply(Face*, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                               const Array<Vertex*>&, float, const Array<float>&, const Array<Face*>&, const Point3D&,
                               const Point3D&, const Point3D&, Viewport*, bool inverted)
{
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        // The mesh is used without a null check here, so unlike the other operations this one
        // needs a mesh even without symmetry.
        const FacesAround around = mesh->facesAround(v);
        if (around.count == 0)
            continue;
        Point3D d;
        if (!inverted) {
            // With the weight capped at 1, the vertex reaches the mean of its face centres at most
            // and does not overshoot it.
            d = meanOfFaceCentres(around) - *v;
        } else {
            const float r = float(length(around[0]->centroid() - *v));
            // Separate variables fix the order of the three draws; as constructor arguments their
            // evaluation order would be unspecified.
            const float qa = noise(), qb = noise(), qc = noise();
            // Scaling by the distance to the first face's centre ties the noise to the local mesh
            // size: with r = 2, a component of -0.5 becomes -0.1 before weighting.
            d = Point3D(qa, qb, qc) * (0.1f * r);
        }
        moveBy(v, d * weightOf(v, weights, i, true));
    }
    if (!symmetric(mesh))
        return;

    const Mirror mirror(mesh);
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* p = vertices[i]->mirror;
        if (!p)
            continue;
        const float w = weightOf(vertices[i], weights, i, true);
        Vertex* q = p->mirror;
        // Smoothing is recomputed from the partner's own faces. Noise cannot be drawn again with
        // the same result, so the partner copies the reflected outcome instead, which is why this
        // loop runs after the first has finished.
        if (!inverted || !q) {
            const FacesAround around = mesh->facesAround(p);
            if (around.count > 0)
                moveBy(p, (meanOfFaceCentres(around) - *p) * w);
        } else if (p->stencil.count > 0) {
            p->setDisplacement(mirror.direction(valueOf(q)));
        } else {
            p->setDisplacement(mirror.position(*q));
        }
    }
}

// ---------------------------------------------------------------- Pinch / Inflate

void DisplacementPinch::apply(Face*, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                              const Array<Vertex*>&, float, const Array<float>&, const Array<Face*>&,
                              const Point3D& brushPoint, const Point3D&, const Point3D&, Viewport*, bool inverted)
{
    const bool mirrored = symmetric(mesh);
    const Mirror mirror(mirrored ? mesh : nullptr);
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        // At weight 1 a pinched vertex lands exactly on the brush point, and an inflated one
        // doubles its distance from it.
        const Point3D d = inverted ? *v - brushPoint : brushPoint - *v;
        const float w = weightOf(v, weights, i, true);
        moveBy(v, d * w);
        // A vertex on the seam is skipped because it has already received its move.
        if (mirrored && v->mirror && v->mirror != v)
            moveBy(v->mirror, mirror.direction(d) * w);
    }
}

// ---------------------------------------------------------------- Smudge

void DisplacementSmudge::apply(Face*, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                               const Array<Vertex*>&, float, const Array<float>&, const Array<Face*>&, const Point3D&,
                               const Point3D& delta, const Point3D&, Viewport*, bool)
{
    const bool mirrored = symmetric(mesh);
    const Point3D across = mirrored ? Mirror(mesh).direction(delta) : Point3D();
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        const float w = weightOf(v, weights, i, false);
        moveBy(v, delta * w);
        // A seam vertex takes both shifts, and their parts across the plane cancel: for the plane
        // x = 0, (2, 1, 0) and (-2, 1, 0) add up to (0, 2, 0).
        if (mirrored && v->mirror)
            moveBy(v->mirror, across * w);
    }
}

// ---------------------------------------------------------------- Flatten

void DisplacementFlatten::apply(Face* face, InnerShape* mesh, const Array<Vertex*>& vertices,
                                const Array<float>& weights, const Array<Vertex*>&, float, const Array<float>&,
                                const Array<Face*>&, const Point3D&, const Point3D&, const Point3D&, Viewport*,
                                bool inverted)
{
    // The pointer outlives the call, so the face must stay alive until the reference is replaced
    // or cleared.
    if (!referenceFace)
        referenceFace = face;
    if (!referenceFace)
        return;
    MirrorPlane plane;
    static_cast<Point3D&>(plane.point) = referenceFace->centroid();
    static_cast<Point3D&>(plane.normal) = normalized(referenceFace->normal);
    // Must follow the writes to point and normal and precede the projections below.
    plane.updateMatrix();
    // the next step flattens toward this step's face; inverted, the first stays
    if (!inverted)
        referenceFace = face;

    const bool mirrored = symmetric(mesh);
    const Mirror mirror(mirrored ? mesh : nullptr);
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        // The shift runs to the vertex's projection on the plane, and the capped weight stops it
        // from crossing to the other side.
        const Point3D d = plane.projectPoint(v->x, v->y, v->z) - *v;
        const float w = weightOf(v, weights, i, true);
        moveBy(v, d * w);
        if (mirrored && v->mirror)
            moveBy(v->mirror, mirror.direction(d) * w);
    }
}

// ---------------------------------------------------------------- Move

void DisplacementMove::beginStroke()
{
    // An empty list is what makes the next apply take a new grab; without this call the previous
    // stroke's vertices would go on moving.
    grabbedVertices.clear();
    grabStartValues.clear();
}

void DisplacementMove::apply(Face*, InnerShape* mesh, const Array<Vertex*>& vertices, const Array<float>& weights,
                             const Array<Vertex*>&, float, const Array<float>&, const Array<Face*>&,
                             const Point3D& brushPoint, const Point3D&, const Point3D& direction, Viewport*,
                             bool inverted)
{
    // the grab
    if (grabbedVertices.count == 0) {
        // From here on the vertices argument is ignored, but weights is still read by grab index,
        // so the caller must keep it in the grab's order. If no vertices are in reach, the grab is
        // tried again on the next step.
        grabbedVertices = vertices;
        grabStartValues.clear();
        for (int32_t i = 0; i < vertices.count; ++i)
            grabStartValues.append(valueOf(vertices[i]));
        grabStartPoint = brushPoint;
    }
    if (grabbedVertices.count == 0 || grabbedVertices.count != grabStartValues.count)
        return;

    // Measured from the grab point, not from the last step, so repeated steps do not accumulate
    // and dragging back restores the start values.
    Point3D offset = brushPoint - grabStartPoint;
    if (inverted) {
        const Point3D before = offset;
        offset = direction * float(length(before));
        // The larger of the x and y parts picks the sign, with ties going to y. A drag of (-4, 3,
        // 0) gives -5 times direction, one of (3, -4, 0) gives +5 times.
        const bool across = std::fabs(before.x) > std::fabs(before.y);
        if ((across && before.x < 0.0f) || (!across && before.y > 0.0f))
            offset = -offset;
    }

    if (!symmetric(mesh)) {
        for (int32_t i = 0; i < grabbedVertices.count; ++i) {
            Vertex* v = grabbedVertices[i];
            v->setDisplacement(grabStartValues[i] + offset * weightOf(v, weights, i, true));
        }
        return;
    }
    const Mirror mirror(mesh);
    const Point3D m = mirror.direction(offset);
    // Averaging the offset with its reflection removes the part across the plane, so seam vertices
    // stay on it: (2, 1, 0) and (-2, 1, 0) give (0, 1, 0) for x = 0.
    const Point3D h = (offset + m) * 0.5f;
    for (int32_t i = 0; i < grabbedVertices.count; ++i) {
        Vertex* v = grabbedVertices[i];
        const float w = weightOf(v, weights, i, true);
        const Point3D& start = grabStartValues[i];
        if (v->mirror == v) {
            v->setDisplacement(start + h * w);
            continue;
        }
        v->setDisplacement(start + offset * w);
        if (Vertex* p = v->mirror) {
            // The partner is set from the reflected start value of v, not from its own, so any
            // earlier difference between the two sides is overwritten.
            const Point3D image = v->stencil.count > 0 ? mirror.direction(start) : mirror.position(start);
            p->setDisplacement(image + m * w);
        }
    }
}
