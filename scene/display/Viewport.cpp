/*
 * Works out a viewport's pixel rectangle and label position, and turns its camera's construction
 * plane into grid lines. drawGrid picks the work grid or the UV grid and wraps sink, colour, alpha
 * and heavy step in a GridPen. The grid functions then compute end points from the display options
 * and send each line through the pen to the sink. Nothing here calls OpenGL: the sink decides what
 * becomes of the lines.
 */
#include "scene/display/Viewport.h"

#include <cstring>

#include "mesh/VectorMath.h"
#include "scene/display/ViewCamera.h"
#include "scene/options/OptionVariables.h"

float devicePixelRatio = 1.0f;
unsigned char viewportSelectedColourBytes[3] = {250, 128, 27};
unsigned char windowColourBytes[3] = {255, 255, 255};

GridLineSink::~GridLineSink() = default;

namespace {

// The UV loops step by at least this much, so they always end.
constexpr float smallestUVSpacing = 0.001f;

// Emits lines and widens those whose index k is a multiple of the heavy step.
struct GridPen {
    GridLineSink& sink;
    const float* rgb;
    float alpha;
    int32_t heavyStep;

    void line(const Point3D& from, const Point3D& to, const float* colour, float width) const
    {
        sink.line(from, to, colour, alpha, width);
    }
    void indexed(const Point3D& from, const Point3D& to, int64_t k) const
    {
        // heavyStep must be at least 1, since % 0 is undefined; drawGrid sees to that. With a step
        // of 5, k = 0, 5 and 10 get width 2.
        line(from, to, rgb, k % heavyStep == 0 ? 2.0f : 1.0f);
    }
};

void workGridLines(const ConstructionPlane& plane, const GridPen& pen)
{
    const Point3D& o = plane.origin;
    const Point3D& a1 = plane.axis1;
    const Point3D& a2 = plane.axis2;
    const Point3D e1 = normalized(a1);
    const Point3D e2 = normalized(a2);
    const float spacing = displayOptions.workGridSpacing;
    const float half = displayOptions.workGridWidth / 2.0f;
    // Cut down to whole steps: width 20 and spacing 3 give half = 10 and n = 3, so lines lie at 3,
    // 6 and 9 on each side. With spacing 0 just the two axes are drawn.
    const int n = spacing == 0.0f ? 0 : truncateToInt(half / spacing);

    // first axis: negative half in the grid colour, positive half in its own
    pen.line(o, o - a1 * half, pen.rgb, 2.0f);
    pen.line(o + a1 * half, o, plane.axis1Colour, 2.0f);
    for (int k = 1; k <= n; ++k) {
        const Point3D offset = e2 * (float(k) * spacing);
        pen.indexed(o + a1 * half + offset, o - a1 * half + offset, k);
    }
    for (int k = 1; k <= n; ++k) {
        const Point3D offset = e2 * -(float(k) * spacing);
        pen.indexed(o + a1 * half + offset, o - a1 * half + offset, k);
    }

    // second axis
    pen.line(o + a2 * half, o, plane.axis2Colour, 2.0f);
    pen.line(o, o - a2 * half, pen.rgb, 2.0f);
    for (int k = 1; k <= n; ++k) {
        const Point3D offset = e1 * (float(k) * spacing);
        pen.indexed(o + a2 * half + offset, o - a2 * half + offset, k);
    }
    for (int k = 1; k <= n; ++k) {
        const Point3D offset = e1 * -(float(k) * spacing);
        pen.indexed(o + a2 * half + offset, o - a2 * half + offset, k);
    }
}

// The lines parallel to `along`, stepping along `across` from the world
// origin: first upward to the far edge of the square, then downward.
void uvGridLinesOneWay(const ConstructionPlane& plane, const Point3D& along, const Point3D& across, float half,
                       float spacing, const GridPen& pen)
{
    const Point3D& o = plane.origin;
    const Point3D eAlong = normalized(along);
    const Point3D eAcross = normalized(across);
    // With the plane's origin at 0.5, unit axes and a width of 1, the ends are 1 and 0, so the
    // lines just fill the unit square. A width of 2 gives 1.5 and -0.5.
    const Point3D farEnd = along * dot(o + eAlong * half, along);
    const Point3D nearEnd = along * dot(o - eAlong * half, along);
    const float acrossSquared = dot(across, across);
    // The slack of 0.001 keeps the edge line when summed steps land slightly past it. Spacing 0.25
    // and width 1 give lines at 0, 0.25, 0.5, 0.75 and 1; then 1.25 exceeds 1.001 and ends the
    // loop.
    const float upperStop = dot(o + eAcross * half, across) * acrossSquared + 0.001f;
    const float lowerStop = dot(o - eAcross * half, across) * acrossSquared - 0.001f;

    Point3D p;
    for (int64_t i = 0;; ++i) {
        // The line through the origin gets just its near part here; uvGridLines draws the far part
        // in the axis colour.
        pen.indexed(i == 0 ? p : p + farEnd, p + nearEnd, i);
        p = p + eAcross * spacing;
        if (!(dot(p, across) <= upperStop))
            break;
    }
    p = Point3D();
    for (int64_t j = 0;; ++j) {
        // j = 0 is the line the first loop drew. Counting from it makes heavy lines fall evenly on
        // both sides.
        if (j > 0)
            pen.indexed(p + farEnd, p + nearEnd, j);
        p = p - eAcross * spacing;
        if (!(dot(p, across) > lowerStop))
            break;
    }
}

void uvGridLines(const ConstructionPlane& plane, const GridPen& pen)
{
    const float half = displayOptions.uvGridWidth / 2.0f;
    float spacing = displayOptions.uvGridSpacing;
    // The negated test replaces NaN as well as zero and negative spacing.
    if (!(spacing >= smallestUVSpacing))
        spacing = smallestUVSpacing;

    uvGridLinesOneWay(plane, plane.axis1, plane.axis2, half, spacing, pen);
    uvGridLinesOneWay(plane, plane.axis2, plane.axis1, half, spacing, pen);

    // the u and v axes along the square's edges
    const Point3D& o = plane.origin;
    const Point3D far1 = plane.axis1 * dot(o + normalized(plane.axis1) * half, plane.axis1);
    const Point3D far2 = plane.axis2 * dot(o + normalized(plane.axis2) * half, plane.axis2);
    pen.line(Point3D(), far2, plane.axis2Colour, 3.0f);
    pen.line(Point3D(), far1, plane.axis1Colour, 3.0f);
}

} // namespace

Viewport::Viewport(float left, float right, float bottom, float top, ViewCamera* shown)
    : leftPercent(left), rightPercent(right), bottomPercent(bottom), topPercent(top), camera(shown)
{
}

void Viewport::layout(int viewWidth, int viewHeight)
{
    // products in single precision, the division by 100 in double
    x = truncateToInt(double(leftPercent * float(viewWidth)) / 100.0);
    y = truncateToInt(double(bottomPercent * float(viewHeight)) / 100.0);
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // rightPercent and topPercent are edges, not sizes. In a view 1001 wide, 50 to 100 percent
    // gives x = 500 and width 501, and 0 to 50 percent gives width 500, so the two meet without a
    // gap.
    width = truncateToInt(double(rightPercent * float(viewWidth)) / 100.0 - x);
    height = truncateToInt(double(topPercent * float(viewHeight)) / 100.0 - y);
    if (x + width > viewWidth)
        width = viewWidth - x;
    if (y + height > viewHeight)
        height = viewHeight - y;

    const size_t characters = camera ? std::strlen(camera->name.text()) : 0;
    const float labelWidth = camera ? 5.0f * float(characters) * devicePixelRatio : 50.0f * devicePixelRatio;
    // A five-letter name at ratio 1 counts as 25 pixels, so with x = 500 and width 501 the label
    // starts at 500 + 250 - 12 = 738.
    labelX = x + width / 2 - truncateToInt(labelWidth) / 2;
    labelY = truncateToInt(float(y + height) - 15.0f * devicePixelRatio);
}

void Viewport::drawGrid(bool show, GridLineSink& sink) const
{
    if (!camera || !camera->constructionPlane || !show)
        return;
    const ConstructionPlane& plane = *camera->constructionPlane;
    // a heavy step below the option's minimum counts as the minimum
    const int32_t heavyStep = displayOptions.workGridHeavyStep < 1 ? 1 : displayOptions.workGridHeavyStep;
    if (plane.uvPlane)
        uvGridLines(plane, GridPen{sink, colorSettings.grid, displayOptions.uvGridAlpha, heavyStep});
    else
        workGridLines(plane, GridPen{sink, colorSettings.grid, displayOptions.workGridAlpha, heavyStep});
}
