/*
 * Builds a closed tube mesh in one constructor. A circle of vertices is made about the origin,
 * moved out along X, then copied and turned about Y, and quads join neighbouring rings. Edges,
 * derived data and texture coordinates follow once the faces exist.
 */
#include "shapes/Torus.h"

#include <cmath>

#include "mesh/VectorMath.h"
#include "shapes/PlanarUVs.h"

Torus::Torus(float innerRadius, float outerRadius, int radialSections, int circumferenceSections) : Primitive("Torus")
{
    const int R = radialSections < 3 ? 3 : radialSections;
    const int C = circumferenceSections < 3 ? 3 : circumferenceSections;
    // Radii 1 and 3 give tube 1 and a centre circle of 2, so the ring spans 1 to 3.
    const float tube = float(std::fabs(double(outerRadius) - double(innerRadius)) * 0.5);

    Array<Array<Vertex*>> rings;
    Array<Vertex*> ring0;
    ring0.append(appendVertex(tube, 0.0f, 0.0f));
    const float phi = 360.0f / float(C);
    for (int j = 1; j < C; ++j) {
        Vertex* v = appendVertexCopy(ring0[j - 1]);
        v->rotate(0.0f, 0.0f, 1.0f, phi);
        ring0.append(v);
    }
    // Moved only now, because the turns above are about the origin.
    translateVertices(ring0, Point3D(innerRadius + tube, 0.0f, 0.0f));
    rings.append(ring0);

    // each ring is a copy of the previous one turned on about +Y
    const float psi = float(360.0 / double(R));
    for (int i = 1; i < R; ++i) {
        Array<Vertex*> ring;
        for (int j = 0; j < C; ++j)
            ring.append(appendVertexCopy(rings[i - 1][j]));
        rotateVertices(ring, 0.0f, 1.0f, 0.0f, psi);
        rings.append(ring);
    }
    for (int i = 0; i < R; ++i) {
        const Array<Vertex*>& current = rings[i];
        const Array<Vertex*>& next = rings[(i + 1) % R];
        for (int j = 1; j <= C; ++j)
            appendFace({current[j % C], current[j - 1], next[j - 1], next[j % C]});
    }

    buildEdgesFromFaces();
    recompute(true, false, -1);
    assignPlanarTexCoords(&faces);
}
