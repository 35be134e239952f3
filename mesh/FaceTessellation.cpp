// Tessellation of one face with its holes through the GLU tessellator.

#include <GL/glu.h>

#include "mesh/Face.h"
#include "mesh/TessCallbacks.h"
#include "mesh/Vertex.h"

// Triangulation of faces through the GLU tessellator. Only the record-only
// callbacks are installed here, so this runs without a GL context.

void Face::tessellate(Array<int32_t>& record)
{
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessBeginRecordOnly));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessVertexRecordOnly));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&tessEndRecordOnly));
    gluTessBeginPolygon(tess, &record);
    feedFaceLoops(tess, *this);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

void Face::triangulate(Array<int32_t>& out)
{
    Array<int32_t> record;
    record.data = Array<int32_t>::newBlock(16, false);
    record.capacity = 16;
    tessellate(record);

    if (record.count > 0) {
        appendTrianglesFromRecord(record, out);
        return;
    }
    // nothing from the tessellator: a fan from the first corner, holes ignored
    const int32_t n = corners.count;
    for (int32_t k = 1; k + 1 < n; ++k) {
        out.append(corners[0].vertex->mark);
        out.append(corners[k].vertex->mark);
        out.append(corners[k + 1].vertex->mark);
    }
}

void appendTrianglesFromRecord(const Array<int32_t>& record, Array<int32_t>& out)
{
    const int32_t n = record.count;
    // number of values >= 0 starting at position from
    auto run = [&](int32_t from) {
        int32_t k = 0;
        while (from + k < n && record[from + k] >= 0)
            ++k;
        return k;
    };
    auto triangle = [&](int32_t a, int32_t b, int32_t c) {
        out.append(a);
        out.append(b);
        out.append(c);
    };

    int32_t pos = 0;
    while (pos < n) {
        const int32_t code = record[pos];
        const int32_t values = (code < 0) ? run(pos + 1) : 0;
        const int32_t* r = record.data + pos; // r[1] is the first value
        if (code == -3 && values >= 3) {
            const int32_t triangles = values / 3;
            for (int32_t t = 0; t < triangles; ++t)
                triangle(r[1 + 3 * t], r[2 + 3 * t], r[3 + 3 * t]);
            pos += 1 + 3 * triangles;
        } else if (code == -1 && values >= 3) {
            for (int32_t k = 2; k < values; ++k)
                triangle(r[1], r[k], r[k + 1]);
            pos += 1 + values;
        } else if (code == -2 && values >= 3) {
            for (int32_t k = 0; k + 2 < values; ++k) {
                if (k % 2 == 0)
                    triangle(r[k + 1], r[k + 2], r[k + 3]);
                else
                    triangle(r[k + 2], r[k + 1], r[k + 3]);
            }
            pos += 1 + values;
        } else {
            ++pos; // a code or value that makes no triangle
        }
    }
}
