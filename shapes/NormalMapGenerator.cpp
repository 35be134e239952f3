// Normal and displacement maps: raycasting surfaces from a shape's base mesh
// into an image laid out in its texture coordinates; normals in world or
// tangent space, displacement as grey values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Bitmap.h"
#include "core/StatusReporter.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/PickTree.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/Shape.h"

// Bakes surface detail into an image laid out in a shape's texture coordinates. When casting, the
// base faces are split into triangles, the triangles are sampled at texel positions, and rays go
// along the interpolated normals through a PickTree of the detailed surfaces. Black means empty
// throughout: the image is cleared first, the encoders never produce black, and the first hit on a
// texel stays. Normal maps then pass through a world or tangent space finish before the last
// dilation. Without other surfaces, the shape's own finest subdivision level supplies the detail.
NormalMapOptions normalMapOptions;

namespace {

const char* const kRaycastText = "Raycasting Normal Map";

void report(int percent)
{
    if (statusReporter)
        statusReporter->report(String(kRaycastText), percent);
}

// One colour byte of a normal component: x * 127 + 128, truncated, with the
// component held to [-1, 1] (NaN reads 0).
unsigned char encode(float x)
{
    // The results range from 1 to 255: -1 gives 1, 0 gives 128, 0.5 gives 191 and 1 gives 255. No
    // component can become 0, so a written normal is never mistaken for an empty texel.
    double c = x == x ? double(x) : 0.0;
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    return static_cast<unsigned char>(truncateToInt(c * 127.0 + 128.0));
}

// Inverse of encode up to its truncation: 255 gives 1, 128 gives 0, and 0.5 comes back from 191 as
// about 0.496.
float decode(unsigned char byte) { return float((int(byte) - 128) / 127.0); }

// Rows are taken as packed without padding, and nothing is checked here: callers must keep column
// and row inside the image.
unsigned char* texel(Bitmap& image, int column, int row)
{
    return image.pixels + (size_t(column) + size_t(row) * size_t(image.width)) * size_t(image.bytesPerPixel);
}

bool isEmpty(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

void writeColour(Bitmap& image, unsigned char* p, unsigned char r, unsigned char g, unsigned char b)
{
    p[0] = r;
    if (image.bytesPerPixel >= 3) {
        p[1] = g;
        p[2] = b;
    }
    if (image.bytesPerPixel == 4)
        p[3] = 255;
}

void writeNormal(Bitmap& image, unsigned char* p, const Point3D& n)
{
    writeColour(image, p, encode(n.x), encode(n.y), encode(n.z));
}

// The corners of a face, outer contour then holes, each vertex's mark set to
// its corner's position in that list; then the face's triangles as triples
// of those positions.
void cornersAndTriangles(Face* face, std::vector<FaceCorner*>& corners, Array<int32_t>& triangles)
{
    // Marks live on vertices that faces share, so the next face overwrites them; the triangulation
    // has to be done before this runs again.
    corners.clear();
    for (int k = 0; k < face->corners.count; ++k) {
        face->corners.data[k].vertex->mark = int32_t(corners.size());
        corners.push_back(&face->corners.data[k]);
    }
    for (int h = 0; h < face->holes.count; ++h) {
        Face& hole = face->holes.data[h];
        for (int k = 0; k < hole.corners.count; ++k) {
            hole.corners.data[k].vertex->mark = int32_t(corners.size());
            corners.push_back(&hole.corners.data[k]);
        }
    }
    triangles.count = 0;
    face->triangulate(triangles);
}

bool validTriangle(const Array<int32_t>& triangles, int t, size_t cornerCount)
{
    for (int k = 0; k < 3; ++k)
        if (triangles.data[t + k] < 0 || size_t(triangles.data[t + k]) >= cornerCount)
            return false;
    return true;
}

// Casts the rays of one source triangle into the tree and writes the hits.
void raycastTriangle(Bitmap& image, PickTree& tree, const FaceCorner& ca, const FaceCorner& cb, const FaceCorner& cc,
                     float distance)
{
    const int w = image.width;
    const int h = image.height;
    const double ua = ca.u, va = ca.v, ub = cb.u, vb = cb.v, uc = cc.u, vc = cc.v;
    // The middle corner B is the base of the solve: a layout point is B + s (A - B) + t (C - B),
    // and det is twice the triangle's signed area. With B = (0, 0), A = (1, 0) and C = (0, 1), the
    // point (0.25, 0.5) gives s = 0.25 and t = 0.5.
    const double du1 = ua - ub, dv1 = va - vb, du2 = uc - ub, dv2 = vc - vb;
    const double det = du1 * dv2 - dv1 * du2;
    if (det == 0.0 || !std::isfinite(det))
        return; // no area in the layout: no texel lies inside

    // collect every (s, t) of the candidate steps first
    const double minU = std::fmin(ua, std::fmin(ub, uc)), maxU = std::fmax(ua, std::fmax(ub, uc));
    const double minV = std::fmin(va, std::fmin(vb, vc)), maxV = std::fmax(va, std::fmax(vb, vc));
    const int x0 = truncateToInt(minU * w), x1 = truncateToInt(maxU * w);
    const int y0 = truncateToInt(minV * h), y1 = truncateToInt(maxV * h);
    std::vector<std::pair<double, double>> pairs;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const double px = double(x) / w - ub;
            const double py = double(y) / h - vb;
            const double s = (px * dv2 - py * du2) / det;
            const double t = (du1 * py - dv1 * px) / det;
            // The borders count as inside, so neighbouring triangles can both propose a texel on
            // their shared edge and leave no gap there; the empty test below settles which one
            // writes it.
            if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0 && s + t <= 1.0)
                pairs.emplace_back(s, t);
        }

    const Vertex& A = *ca.vertex;
    const Vertex& B = *cb.vertex;
    const Vertex& C = *cc.vertex;
    for (const auto& st : pairs) {
        const double s = st.first, t = st.second;
        // Adding 0.5 rounds to the nearest step, so a product that lands just under a whole number
        // still returns to its texel. v grows upwards while rows grow downwards: in a 4 by 4
        // image, (0.25, 0.5) lands in column 1, row 4 - 2 = 2, and v = 0 gives row 4, which is
        // moved to 3.
        int column = truncateToInt((ub + s * du1 + t * du2) * w + 0.5);
        int row = h - truncateToInt((vb + s * dv1 + t * dv2) * h + 0.5);
        // the far edges of the layout (u = 1, v = 0) belong to the last texel
        if (column == w)
            column = w - 1;
        if (row == h)
            row = h - 1;
        if (column < 0 || column >= w || row < 0 || row >= h)
            continue;
        unsigned char* p = texel(image, column, row);
        if (!isEmpty(p))
            continue; // the first hit stays

        const float fs = float(s), ft = float(t);
        const Point3D Q = B + fs * (A - B) + ft * (C - B);
        // The interpolated normal is not brought back to unit length, so the ray gets shorter
        // where the corner normals diverge. It runs from Q + N to Q - N and so finds surfaces on
        // both sides of the base; a unit normal with distance 0.1 makes a ray 0.2 long.
        const Point3D N = (B.normal + fs * (A.normal - B.normal) + ft * (C.normal - B.normal)) * distance;
        float reach = float(length(N * 2.0f));
        // Written as a negation so that a NaN length is rejected along with zero.
        if (!(reach > 0.0f))
            continue;
        Vertex from(Q.x + N.x, Q.y + N.y, Q.z + N.z);
        Vertex to(Q.x - N.x, Q.y - N.y, Q.z - N.z);
        Edge ray(&from, &to);
        const Point3D direction = normalized(to - from);
        Face* hitFace = nullptr;
        Point3D hitPoint;
        Point3D hitNormal;
        if (!tree.intersectSegment(&ray, direction, hitFace, hitPoint, hitNormal, reach))
            continue;
        // Targets outside the smooth modes come in with vertex normals cleared by
        // generateNormalMap; the zero vector at such a hit is replaced with the face's flat
        // normal.
        if (hitNormal.x == 0.0f && hitNormal.y == 0.0f && hitNormal.z == 0.0f && hitFace)
            hitNormal = hitFace->normal;
        writeNormal(image, p, hitNormal);
    }
}

// The direction in which u grows at every corner of every base face (outer
// contours and holes, in collectCorners order per face), from the faces
// around the corner's vertex that share its texture coordinates there.
// Faces whose corner spans no area in the layout add nothing.
std::vector<std::vector<Point3D>> cornerTangents(Shape& shape)
{
    // the faces at each base vertex
    std::vector<std::vector<Face*>> facesAt(size_t(shape.vertices.count));
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces.data[i];
        Array<FaceCorner> corners;
        f->collectCorners(corners);
        for (int k = 0; k < corners.count; ++k) {
            const Vertex* v = corners.data[k].vertex;
            if (v && v->index >= 0 && v->index < shape.vertices.count) {
                std::vector<Face*>& list = facesAt[size_t(v->index)];
                // A face's corners are handled in one run, so comparing with the last entry is
                // enough to list the face once per vertex, even when it touches that vertex
                // several times.
                if (list.empty() || list.back() != f)
                    list.push_back(f);
            }
        }
    }

    // the tangent term of face f at its first corner on v, when that corner
    // has texture coordinates (u, v)
    auto term = [](Face* f, const Vertex* vertex, float u, float v, Point3D& out) {
        // Returns 1 once the vertex is found on the contour, whether or not it added a term; 0
        // lets the search go on to the holes.
        auto tryContour = [&](const Array<FaceCorner>& c) {
            const int n = c.count;
            for (int k = 0; k < n; ++k) {
                if (c.data[k].vertex != vertex)
                    continue;
                // The exact comparison separates the two sides of a layout seam: a face that uses
                // other coordinates at the same vertex has its own u direction there and must not
                // be averaged in.
                if (c.data[k].u != u || c.data[k].v != v)
                    return 1; // found, other coordinates here
                const FaceCorner& next = c.data[(k + 1) % n];
                const FaceCorner& prev = c.data[(k + n - 1) % n];
                const Point3D P = *vertex;
                // Solves the two edges at the corner for the change of position per unit of u.
                // With the corner at (0, 0), the next one at (1, 0) a unit along X and the
                // previous one at (0, 1) a unit along Y, den is 1, a is zero and b is X, so t is
                // X.
                const double den =
                    (double(next.u) - u) * (double(prev.v) - v) - (double(next.v) - v) * (double(prev.u) - u);
                if (den == 0.0)
                    return 1;
                const Point3D a = (*prev.vertex - P) * float(double(v) - next.v);
                const Point3D b = (*next.vertex - P) * float(double(prev.v) - v);
                const Point3D t = (a + b) * float(1.0 / den);
                if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z))
                    out = out + t;
                return 1;
            }
            return 0;
        };
        if (tryContour(f->corners))
            return;
        for (int h = 0; h < f->holes.count; ++h)
            if (tryContour(f->holes.data[h].corners))
                return;
    };

    std::vector<std::vector<Point3D>> tangents(size_t(shape.faces.count));
    for (int i = 0; i < shape.faces.count; ++i) {
        Array<FaceCorner> corners;
        shape.faces.data[i]->collectCorners(corners);
        std::vector<Point3D>& out = tangents[size_t(i)];
        for (int k = 0; k < corners.count; ++k) {
            const FaceCorner& c = corners.data[k];
            Point3D sum;
            if (c.vertex && c.vertex->index >= 0 && c.vertex->index < shape.vertices.count)
                for (Face* f : facesAt[size_t(c.vertex->index)])
                    term(f, c.vertex, c.u, c.v, sum);
            // One entry is added for each corner, also for one without a usable vertex, so that
            // positions here match the triangle positions from cornersAndTriangles.
            out.push_back(normalized(sum));
        }
    }
    return tangents;
}

// The rendered base mesh serves only as a coverage mask: where it left no colour, even after
// growing by one texel, the map is set to black. If the mask has no pixels, the image stays as it
// was.
void finishWorldSpace(Bitmap& image, Shape& source)
{
    Bitmap mask(image.width, image.height, Bitmap::RGBA);
    if (!mask.pixels)
        return;
    source.InnerShape::renderNormalsToImage(&mask);
    mask.dilate(1);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            if (isEmpty(texel(mask, c, r)))
                writeColour(image, texel(image, c, r), 0, 0, 0);
}

// Re-expresses the world space normals of the image relative to the base surface, using two helper
// images of the same size: the base normals and the directions in which u grows.
void finishTangentSpace(Bitmap& image, Shape& source)
{
    const int w = image.width;
    const int h = image.height;
    Bitmap baseNormals(w, h, Bitmap::RGBA);
    Bitmap tangentImage(w, h, Bitmap::RGBA);
    if (!baseNormals.pixels || !tangentImage.pixels)
        return;
    source.InnerShape::renderNormalsToImage(&baseNormals);
    baseNormals.dilate(1);

    source.recompute(true, false, ShadeMode::Smooth);
    // cornerTangents finds the faces around a vertex by its index, so the vertices must be
    // numbered before that call.
    source.numberElements();
    const std::vector<std::vector<Point3D>> tangents = cornerTangents(source);

    // the tangents rasterised in the layout
    std::vector<FaceCorner*> corners;
    Array<int32_t> triangles;
    for (int i = 0; i < source.faces.count; ++i) {
        Face* f = source.faces.data[i];
        cornersAndTriangles(f, corners, triangles);
        const std::vector<Point3D>& T = tangents[size_t(i)];
        for (int t = 0; t + 2 < triangles.count; t += 3) {
            if (!validTriangle(triangles, t, corners.size()))
                continue;
            int x[3], y[3];
            unsigned char rgb[3][3];
            for (int k = 0; k < 3; ++k) {
                const size_t at = size_t(triangles.data[t + k]);
                x[k] = truncateToInt(double(corners[at]->u) * w);
                y[k] = truncateToInt(h - double(corners[at]->v) * h);
                const Point3D tangent = at < T.size() ? T[at] : Point3D();
                rgb[k][0] = encode(tangent.x);
                rgb[k][1] = encode(tangent.y);
                rgb[k][2] = encode(tangent.z);
            }
            tangentImage.fillTriangle(x[0], y[0], x[1], y[1], x[2], y[2], rgb[0][0], rgb[0][1], rgb[0][2], rgb[1][0],
                                      rgb[1][1], rgb[1][2], rgb[2][0], rgb[2][1], rgb[2][2]);
        }
    }
    tangentImage.dilate(1);

    // every texel into the frame of the base normal and the tangent
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            unsigned char* p = texel(image, c, r);
            const unsigned char* pn = texel(baseNormals, c, r);
            const unsigned char* pt = texel(tangentImage, c, r);
            // A frame needs all three vectors, so a texel that lacks one of them is made empty
            // rather than given an arbitrary direction.
            if (isEmpty(p) || isEmpty(pn) || isEmpty(pt)) {
                writeColour(image, p, 0, 0, 0);
                continue;
            }
            const Point3D n = normalized(Point3D(decode(p[0]), decode(p[1]), decode(p[2])));
            const Point3D N = normalized(Point3D(decode(pn[0]), decode(pn[1]), decode(pn[2])));
            const Point3D T = normalized(Point3D(decode(pt[0]), decode(pt[1]), decode(pt[2])));
            // T2 is the tangent with its part along N removed, since the rasterised tangent need
            // not be perpendicular to the base normal. The solve finds x, y and z with x T2 + y B
            // + z N = n; a map normal equal to the base normal gives (0, 0, 1), the colour (128,
            // 128, 255) before any rounding loss.
            const Point3D B = cross(N, T);
            const Point3D T2 = cross(B, N);
            const Point3D xyz = solveLinear3x3(n.x, n.y, n.z, T2.x, T2.y, T2.z, B.x, B.y, B.z, N.x, N.y, N.z);
            writeNormal(image, p, xyz);
        }
}

} // namespace

// Shrinks the size to the sample limit while keeping the aspect ratio, and never enlarges it. 2048
// by 1024 with 524288 samples becomes 1024 by 512, as sqrt(2048 * 524288 / 1024) = 1024. Each side
// is held to at least 1. A width or height of zero or less returns early, before the divisions.
void normalMapWorkingSize(int width, int height, int32_t samples, int& workWidth, int& workHeight)
{
    workWidth = width;
    workHeight = height;
    if (width <= 0 || height <= 0 || double(width) * double(height) <= double(samples))
        return;
    workWidth = truncateToInt(std::sqrt(double(width) * double(samples) / double(height)));
    workHeight = truncateToInt(std::sqrt(double(height) * double(samples) / double(width)));
    if (workWidth < 1)
        workWidth = 1;
    if (workHeight < 1)
        workHeight = 1;
}

// With targets, rays from this shape's base faces sample them; without, the normals of its finest
// level are rendered straight into the layout. The subdivision level changes only in the second
// case and is put back at the end.
void Shape::generateNormalMap(Bitmap& image, const Array<InnerShape*>& targets, bool tangentSpace, int32_t samples,
                              float distance)
{
    // set-up
    const int displayed = subdivision.currentLevel;
    if (targets.count == 0) {
        setSubdivisionLevel(subdivision.levels.count - 1);
        propagateTexCoords();
    }
    recompute(true, true, ShadeMode::Smooth);

    const int width = image.width;
    const int height = image.height;
    if (targets.count > 0 && image.pixels) {
        // raycasting
        for (int i = 0; i < targets.count; ++i) {
            InnerShape* target = targets.data[i];
            const int mode = target->shadeMode();
            if (mode != ShadeMode::Smooth && mode != ShadeMode::Fast && mode != ShadeMode::Ghosted)
                for (int k = 0; k < target->vertices.count; ++k)
                    target->vertices.data[k]->normal = Point3D();
        }
        PickTree* tree = new PickTree(10);
        tree->build(targets);

        int w = width, h = height;
        normalMapWorkingSize(width, height, samples, w, h);
        const bool reduced = w != width || h != height;
        if (reduced)
            image.resize(w, h, false);
        // Zero bytes are the empty marker that the first-hit test relies on; without the clearing,
        // old contents would block the writes. It follows the resize so that the buffer actually
        // cast into is the one cleared.
        if (image.pixels)
            std::memset(image.pixels, 0, image.byteSize);

        std::vector<FaceCorner*> corners;
        Array<int32_t> triangles;
        const int n = faces.count;
        for (int i = 0; i < n && image.pixels; ++i) {
            report(truncateToInt(double(i) / double(n) * 98.0));
            Face* f = faces.data[i];
            if (f->corners.count < 3)
                continue;
            f->computeNormal();
            cornersAndTriangles(f, corners, triangles);
            for (int t = 0; t + 2 < triangles.count; t += 3)
                if (validTriangle(triangles, t, corners.size()))
                    raycastTriangle(image, *tree, *corners[size_t(triangles.data[t])],
                                    *corners[size_t(triangles.data[t + 1])], *corners[size_t(triangles.data[t + 2])],
                                    distance);
        }
        // Back to full size before the finish passes, whose helper images take their size from
        // this image and are compared with it texel by texel.
        if (reduced)
            image.resize(width, height, true);
        delete tree;
        report(100);
    } else if (image.pixels) {
        currentLevelMesh()->renderNormalsToImage(&image);
    }

    if (image.pixels) {
        if (tangentSpace)
            finishTangentSpace(image, *this);
        else
            finishWorldSpace(image, *this);
        // Has to come last: the finish passes blacken what lies outside the layout, which would
        // wipe out a border grown earlier.
        image.dilate(2);
    }

    if (targets.count == 0 && subdivision.currentLevel != displayed) {
        // back to the displayed level without baking anything down
        subdivision.currentLevel = displayed;
        refreshLevels();
    }
}

// ----------------------------------------------------------- displacement

namespace {

const char* const kDisplacementText = "Raycasting Displacement Map";

// The grey of a signed displacement q (in raycast distances): 2 q x 127 +
// 128, truncated, held to 1 ... 255 so that a written texel never reads as
// empty.
unsigned char displacementGrey(double q)
{
    // No displacement gives 128, and the range is used up at half the cast distance: q = 0.5 gives
    // 255, q = -0.5 gives 1, and values beyond are held there. q = 0.25 gives 191.
    const int g = truncateToInt(2.0 * q * 127.0 + 128.0);
    return static_cast<unsigned char>(g < 1 ? 1 : (g > 255 ? 255 : g));
}

// Casts the rays of one target triangle (A the base of the layout solve,
// then B and C) into the tree and writes the grey of each first hit.
void displaceTriangle(Bitmap& image, PickTree& tree, const FaceCorner& ca, const FaceCorner& cb, const FaceCorner& cc,
                      float distance)
{
    const int w = image.width;
    const int h = image.height;
    const float ua = ca.u, va = ca.v;
    // The first argument is the base of the solve here, and the caller passes the triangle's
    // second corner for it, the same corner that raycastTriangle uses as its base.
    const float dub = cb.u - ua, dvb = cb.v - va, duc = cc.u - ua, dvc = cc.v - va;

    // the texel columns and rows of the layout box; texels past the image
    // cannot receive a sample
    const double minU = std::fmin(ua, std::fmin(cb.u, cc.u)), maxU = std::fmax(ua, std::fmax(cb.u, cc.u));
    const double minV = std::fmin(va, std::fmin(cb.v, cc.v)), maxV = std::fmax(va, std::fmax(cb.v, cc.v));
    // The limits also bound the work for layouts that run past the image: u from 0 to 5 at a width
    // of 1024 stops at column 1024 instead of 5120.
    const int x0 = std::max(truncateToInt(minU * w), -1), x1 = std::min(truncateToInt(maxU * w), w);
    const int y0 = std::max(truncateToInt(minV * h), -1), y1 = std::min(truncateToInt(maxV * h), h);
    std::vector<std::pair<float, float>> samples;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const Point3D st = solveLinear3x3(float(double(x) / w - ua), float(double(y) / h - va), 0.0f, dub, dvb,
                                              0.0f, duc, dvc, 0.0f, 0.0f, 0.0f, 1.0f);
            if (st.x >= 0.0f && st.x <= 1.0f && st.y >= 0.0f && st.y <= 1.0f && st.x + st.y <= 1.0f)
                samples.emplace_back(st.x, st.y);
        }

    const Vertex& A = *ca.vertex;
    const Vertex& B = *cb.vertex;
    const Vertex& C = *cc.vertex;
    for (const auto& st : samples) {
        const float s = st.first, t = st.second;
        const int column = truncateToInt((ua + s * dub + t * duc) * double(w) + 0.5);
        const int row = h - truncateToInt((va + s * dvb + t * dvc) * double(h) + 0.5);
        if (column < 0 || row < 0 || column >= w || row >= h)
            continue;
        unsigned char* p = texel(image, column, row);
        if (!isEmpty(p))
            continue; // the first write stays

        const Point3D P = A + s * (B - A) + t * (C - A);
        const Point3D n = A.normal + s * (B.normal - A.normal) + t * (C.normal - A.normal);
        const Point3D reachOut = n * distance;
        float reach = float(length(reachOut * 2.0f));
        if (!(reach > 0.0f))
            continue; // a ray of no length finds nothing
        Vertex from(P.x + reachOut.x, P.y + reachOut.y, P.z + reachOut.z);
        Vertex to(P.x - reachOut.x, P.y - reachOut.y, P.z - reachOut.z);
        Edge ray(&from, &to);
        Face* hitFace = nullptr;
        Point3D hit;
        Point3D hitNormal;
        if (!tree.intersectSegment(&ray, normalized(to - from), hitFace, hit, hitNormal, reach))
            continue;
        const Point3D offset = hit - P;
        // The offset is measured against the cast distance and signed by the side of the surface:
        // with distance 0.2, a hit 0.05 below the surface gives q = -0.25 and grey 64. A distance
        // of 0 never gets this far, because the ray then has no length.
        double q = double(length(offset)) / double(distance);
        if (dot(offset, n) < 0.0f)
            q = -q;
        const unsigned char g = displacementGrey(q);
        writeColour(image, p, g, g, g);
    }
}

} // namespace

// Rays start from the target's base faces and hit the sources or, when that list is empty, the
// target's own finest level. The greys need no finish pass, only the dilation.
void generateDisplacementImage(Shape& target, Bitmap& image, const Array<InnerShape*>& sources, int32_t samples,
                               float distance)
{
    // without sources the target's own detail is the surface
    const int displayed = target.subdivision.currentLevel;
    Array<InnerShape*> surfaces = sources;
    if (surfaces.count == 0) {
        if (target.subdivision.levels.count > 1) {
            target.setSubdivisionLevel(target.subdivision.levels.count - 1);
            target.propagateTexCoords();
        }
        surfaces.append(target.currentLevelMesh());
    }
    target.recompute(true, true, ShadeMode::Smooth);

    if (image.pixels) {
        PickTree* tree = new PickTree(10);
        tree->build(surfaces);

        const int width = image.width;
        const int height = image.height;
        int w = width, h = height;
        normalMapWorkingSize(width, height, samples, w, h);
        const bool reduced = w != width || h != height;
        if (reduced)
            image.resize(w, h, false);
        if (image.pixels)
            std::memset(image.pixels, 0, image.byteSize);

        std::vector<FaceCorner*> corners;
        Array<int32_t> triangles;
        const int n = target.faces.count;
        for (int i = 0; i < n && image.pixels; ++i) {
            Face* f = target.faces.data[i];
            if (f->corners.count < 3)
                continue;
            if (statusReporter)
                statusReporter->report(String(kDisplacementText), truncateToInt(double(i) / double(n) * 98.0));
            f->computeNormal();
            cornersAndTriangles(f, corners, triangles);
            for (int t = 0; t + 2 < triangles.count; t += 3)
                if (validTriangle(triangles, t, corners.size()))
                    displaceTriangle(image, *tree, *corners[size_t(triangles.data[t + 1])],
                                     *corners[size_t(triangles.data[t])], *corners[size_t(triangles.data[t + 2])],
                                     distance);
        }
        if (reduced)
            image.resize(width, height, true);
        delete tree;
        if (statusReporter)
            statusReporter->report(String(kDisplacementText), 100);
        if (image.pixels)
            image.dilate(2);
    }

    if (target.subdivision.currentLevel != displayed) {
        // back to the displayed level without baking anything down
        target.subdivision.currentLevel = displayed;
        target.refreshLevels();
    }
}

// ---------------------------------------------------------------- command

namespace {

// The refusal texts of a map command name its map ("normal", "displacement").
bool checkMapSelection(const Array<Shape*>& selected, const std::function<bool(const Shape*)>& hasUVProxy,
                       const char* map, String& message)
{
    if (selected.count == 0) {
        message = String("At least one object must be selected to generate a ") + map + " map";
        return false;
    }
    // One shape with a UV proxy is enough. An empty hasUVProxy counts as no proxy at all, since
    // calling an empty std::function would throw.
    for (int i = 0; i < selected.count; ++i)
        if (hasUVProxy && hasUVProxy(selected.data[i]))
            return true;
    message = String("None of the selected shapes have UV mapping to generate the ") + map +
              " map.  First use Create UV Proxy from the Materials menu.";
    return false;
}

} // namespace

bool checkNormalMapSelection(const Array<Shape*>& selected, const std::function<bool(const Shape*)>& hasUVProxy,
                             String& message)
{
    return checkMapSelection(selected, hasUVProxy, "normal", message);
}

bool checkDisplacementMapSelection(const Array<Shape*>& selected, const std::function<bool(const Shape*)>& hasUVProxy,
                                   String& message)
{
    return checkMapSelection(selected, hasUVProxy, "displacement", message);
}

void applyNormalMapChannelOptions(Bitmap& image, const NormalMapOptions& options)
{
    if (!image.pixels || image.bytesPerPixel < 3)
        return;
    // Each row lists, for red, green and blue of the result, the channel it is read from: order 3
    // puts green into red, blue into green and red into blue. An order out of range falls back to
    // 0, which changes nothing.
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const int order = options.rgbOrder >= 0 && options.rgbOrder < 6 ? options.rgbOrder : 0;
    const size_t texels = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < texels; ++i) {
        unsigned char* p = image.pixels + i * size_t(image.bytesPerPixel);
        // Inversion comes before the reordering, so the invert options refer to the channels as
        // generated. Empty texels are skipped, because inverting all three channels would turn the
        // black background white.
        if (!isEmpty(p)) {
            if (options.invertRed)
                p[0] = static_cast<unsigned char>(255 - p[0]);
            if (options.invertGreen)
                p[1] = static_cast<unsigned char>(255 - p[1]);
            if (options.invertBlue)
                p[2] = static_cast<unsigned char>(255 - p[2]);
        }
        const unsigned char rgb[3] = {p[0], p[1], p[2]};
        for (int k = 0; k < 3; ++k)
            p[k] = rgb[orders[order][k]];
    }
}

// The last selected shape receives the map; the earlier ones are the surfaces to cast at, each at
// its current level. An empty selection returns false without a message.
bool runNormalMapCommand(const Array<Shape*>& selected, const String& path, const NormalMapOptions& options,
                         String& message)
{
    if (selected.count == 0)
        return false;
    Shape* source = selected.data[selected.count - 1];
    Array<InnerShape*> targets;
    for (int i = 0; i + 1 < selected.count; ++i)
        targets.append(selected.data[i]->currentLevelMesh());

    Bitmap image(options.width, options.height, Bitmap::RGBA);
    // The shape itself is added only when its current level lies above the base. With a single
    // shape selected and nothing added, the list stays empty and generateNormalMap renders the
    // finest level instead.
    if (options.raycastSelf && source->subdivision.currentLevel > 0)
        targets.append(source->currentLevelMesh());
    source->generateNormalMap(image, targets, options.coordinateSpace == 1, options.raycastSamples,
                              options.raycastDistance);
    // The tangent space finish decodes the colours as normals, so the channels may be changed only
    // after generation has ended.
    applyNormalMapChannelOptions(image, options);

    if (!image.save(path)) {
        message = String("The normal map could not be saved to ") + path;
        return false;
    }
    return true;
}
