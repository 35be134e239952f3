/*
 * Builds a closed sphere around the origin from one pole-to-pole profile that is copied and turned
 * section by section, each copy being joined to the one before it by faces. The poles stay outside
 * the vertex list until the rings are done. The lift by radius comes after the turning, whose axes
 * pass through the origin, and edges are derived once all faces exist.
 */
#include "shapes/Sphere.h"

#include "mesh/VectorMath.h"
#include "shapes/PlanarUVs.h"

Sphere::Sphere(float radius, int sections, int heightSections) : Primitive("Sphere")
{
    const int S = sections < 2 ? 2 : sections;
    const int H = heightSections < 2 ? 2 : heightSections;
    const float alpha = 180.0f / float(H);
    const float beta = 360.0f / float(S);
    Vertex* top = newLooseVertex(0.0f, radius, 0.0f);
    Vertex* bottom = newLooseVertex(0.0f, -radius, 0.0f);

    // the profile: each vertex the previous one turned on about +Z
    Array<Vertex*> profile;
    const Vertex* previous = top;
    for (int k = 1; k < H; ++k) {
        Vertex* v = appendVertexCopy(previous);
        v->rotate(0.0f, 0.0f, 1.0f, alpha);
        profile.append(v);
        previous = v;
    }

    Array<Vertex*> prev = profile;
    for (int i = 0; i < S; ++i) {
        const bool last = i == S - 1;
        Array<Vertex*> cur;
        // The last section reuses the profile's own vertices, so the seam closes without
        // duplicates, and they must not be turned again.
        for (int pos = 0; pos < H - 1; ++pos)
            cur.append(last ? profile[pos] : appendVertexCopy(prev[pos]));
        // With H = 2 there is one vertex per ring and no quad, only the two triangles.
        for (int pos = 1; pos < H - 1; ++pos)
            appendFace({cur[pos], prev[pos], prev[pos - 1], cur[pos - 1]});
        appendFace({cur[0], prev[0], top});
        appendFace({prev[H - 2], cur[H - 2], bottom});
        if (!last) {
            rotateVertices(cur, 0.0f, 1.0f, 0.0f, beta);
            prev = cur;
        }
    }
    vertices.append(top);
    vertices.append(bottom);
    translateVertices(vertices, Point3D(0.0f, radius, 0.0f));

    buildEdgesFromFaces();
    recompute(true, false, -1);
    resetAxis();
    assignPlanarTexCoords(&faces);
}
