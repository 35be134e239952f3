/*
 * Keeps an image in one heap block and resamples, grows and draws on it in plain CPU loops.
 * Sampling and drawing go through readPixel and writePixel, which check positions against width
 * and height, so the loops may step over an edge without checks of their own. Pixels, byteSize,
 * width and height belong together: the constructors set the size only along with a matching
 * buffer, and resize and assignment build a second bitmap and take it over whole. Colours are
 * computed as int or float and are cut back to 0..255 only when written.
 */
#include "core/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "core/ImageLoaderSaver.h"

namespace {

// Channels are int rather than bytes so that dilate can add up four neighbours without wrapping at
// 255. A default Rgb is black, which is what readPixel returns outside the image.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    bool isBlack() const { return r == 0 && g == 0 && b == 0; }
};

// Byte count of a width x height image, or -1 when it does not fit in int32.
int64_t imageBytes(int64_t width, int64_t height, int bytesPerPixel)
{
    if (width < 0 || height < 0)
        return -1;
    const int64_t bytes = width * height * bytesPerPixel;
    return bytes > INT32_MAX ? -1 : bytes;
}

unsigned char clampChannel(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); }

// Truncates toward zero; values beyond the int range (never met by real
// images) are pinned so the conversion stays defined.
int truncate(float value)
{
    // Only NaN differs from itself; it becomes 0, because clamp would let it through to the int
    // conversion.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, -1.0e9f, 1.0e9f));
}

// Pixel lookup: positions outside the bitmap read black.
Rgb readPixel(const Bitmap& bitmap, int x, int y)
{
    Rgb c;
    if (!bitmap.pixels || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return c;
    // Widening to size_t before multiplying keeps the offset of a large image from overflowing
    // int. In an RGB image 10 wide, x = 2, y = 1 gives (2 + 10) * 3 = 36.
    const unsigned char* p =
        bitmap.pixels + (static_cast<size_t>(x) + static_cast<size_t>(y) * bitmap.width) * bitmap.bytesPerPixel;
    if (bitmap.bytesPerPixel >= 3) {
        c.r = p[0];
        c.g = p[1];
        c.b = p[2];
    } else {
        c.r = c.g = c.b = p[0];
    }
    return c;
}

// Writes R, G, B (alpha 255 in RGBA); positions outside the bitmap are skipped.
void writePixel(Bitmap& bitmap, int x, int y, int r, int g, int b)
{
    if (!bitmap.pixels || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return;
    unsigned char* p =
        bitmap.pixels + (static_cast<size_t>(x) + static_cast<size_t>(y) * bitmap.width) * bitmap.bytesPerPixel;
    if (bitmap.bytesPerPixel >= 3) {
        p[0] = clampChannel(r);
        p[1] = clampChannel(g);
        p[2] = clampChannel(b);
        if (bitmap.bytesPerPixel == 4)
            p[3] = 255;
    } else {
        // The mean is taken first and clamped after, with integer division: 10, 20, 40 gives 70 /
        // 3 = 23.
        p[0] = clampChannel((r + g + b) / 3);
    }
}

// Linear blend of two samples by weight w of the second.
void blend(const float a[3], const float b[3], float w, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] * (1.0f - w) + b[k] * w;
}

void toFloat(const Rgb& c, float out[3])
{
    out[0] = static_cast<float>(c.r);
    out[1] = static_cast<float>(c.g);
    out[2] = static_cast<float>(c.b);
}

bool allZero(const float c[3]) { return c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f; }

// Span of x positions collected for one row of a triangle.
struct RowSpan {
    // The reversed start values let the first add set both ends, and they make a row that got no
    // entry recognisable as empty.
    int minX = INT_MAX;
    int maxX = INT_MIN;

    void add(int x)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    bool empty() const { return minX > maxX; }
};

} // namespace

int bytesPerPixelOf(int format)
{
    if (format == Bitmap::RGB)
        return 3;
    if (format == Bitmap::RGBA)
        return 4;
    return 1;
}

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int w, int h, int f)
{
    // The format comes first because bytesPerPixel enters the byte count below. It also stays set
    // when the size is refused or the allocation fails.
    setFormat(f);
    if (w < 0)
        w = 10;
    if (h < 0)
        h = 10;
    const int64_t bytes = imageBytes(w, h, bytesPerPixel);
    if (bytes < 0)
        return;
    // A size such as 0 x 5 is accepted: pixels stays null and byteSize 0, but width and height are
    // stored as given. Code must therefore test pixels, not the dimensions.
    if (bytes > 0) {
        pixels = new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
        if (!pixels)
            return;
        std::memset(pixels, 0, static_cast<size_t>(bytes));
    }
    width = w;
    height = h;
    byteSize = static_cast<uint32_t>(bytes);
}

Bitmap::Bitmap(const String& filePath)
{
    if (!imageLoaderSaver)
        return;
    unsigned char* loaded = nullptr;
    int w = 0;
    int h = 0;
    int f = RGBA;
    int bytes = 0;
    const bool ok = imageLoaderSaver->loadImage(filePath, loaded, w, h, f, bytes);
    // accept only a picture whose buffer matches its stated size
    if (!ok || !loaded || w <= 0 || h <= 0 || imageBytes(w, h, bytesPerPixelOf(f)) != bytes) {
        // The loader's buffer belongs to this constructor, so a refused one is freed here; an
        // accepted one becomes pixels and is freed with delete[] later.
        delete[] loaded;
        return;
    }
    pixels = loaded;
    width = w;
    height = h;
    byteSize = static_cast<uint32_t>(bytes);
    setFormat(f);
    path = filePath;
}

Bitmap::Bitmap(const Bitmap& other)
    : byteSize(other.byteSize), path(other.path), format(other.format), bytesPerPixel(other.bytesPerPixel),
      width(other.width), height(other.height)
{
    if (other.pixels && other.byteSize > 0) {
        pixels = new (std::nothrow) unsigned char[other.byteSize];
        if (pixels) {
            std::memcpy(pixels, other.pixels, other.byteSize);
            return;
        }
    }
    // Reached when the source has no pixels or the allocation failed. The size goes back to 0 x 0
    // so that it never describes a missing buffer; path and format remain as copied.
    byteSize = 0;
    width = 0;
    height = 0;
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        // After the swap the local copy holds the old buffer and frees it on leaving the block.
        Bitmap copy(other);
        swap(copy);
    }
    return *this;
}

Bitmap::~Bitmap() { delete[] pixels; }

void Bitmap::swap(Bitmap& other) noexcept
{
    std::swap(pixels, other.pixels);
    std::swap(byteSize, other.byteSize);
    std::swap(format, other.format);
    std::swap(bytesPerPixel, other.bytesPerPixel);
    std::swap(width, other.width);
    std::swap(height, other.height);
    String tmp(path);
    path = other.path;
    other.path = tmp;
}

void Bitmap::clear()
{
    // Format and bytesPerPixel survive, so the emptied bitmap still has the pixel layout it had
    // before.
    delete[] pixels;
    pixels = nullptr;
    byteSize = 0;
    width = 0;
    height = 0;
    path = String();
}

void Bitmap::setFormat(int newFormat)
{
    // An unknown code is stored unchanged and counts as one byte per pixel. Pixel offsets and
    // byteSize both depend on bytesPerPixel, so on a bitmap that has pixels the new format must
    // need the same number of bytes per pixel as the old one.
    format = newFormat;
    bytesPerPixel = bytesPerPixelOf(newFormat);
}

bool Bitmap::save(const String& filePath) const
{
    if (!imageLoaderSaver)
        return false;
    // The cast loses nothing for a constructed bitmap, as sizes above INT32_MAX were refused
    // there.
    return imageLoaderSaver->saveImage(filePath, pixels, width, height, format, static_cast<int>(byteSize));
}

void Bitmap::fitFrom(const Bitmap& source)
{
    // fill black, opaque in RGBA
    if (pixels) {
        // This runs before the source is tested, so an empty source still leaves a black picture
        // rather than the old one.
        if (bytesPerPixel == 4) {
            for (uint32_t i = 0; i + 3 < byteSize; i += 4) {
                pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
                pixels[i + 3] = 255;
            }
        } else {
            std::memset(pixels, 0, byteSize);
        }
    }
    if (!pixels || !source.pixels || source.width <= 0 || source.height <= 0)
        return;

    // drawn area: the source's aspect, centred
    const float aspect = static_cast<float>(source.width) / static_cast<float>(source.height);
    int columns;
    int rows;
    // In a 100 x 100 bitmap a 200 x 100 source has aspect 2 and gets 100 columns and 50 rows,
    // placed at left 0 and top 25. A 50 x 100 source has aspect 0.5 and gets 50 columns and 100
    // rows, at left 25 and top 0.
    if (aspect > 1.0f) {
        columns = width;
        rows = truncate(static_cast<float>(height) / aspect);
    } else {
        columns = truncate(aspect * static_cast<float>(width));
        rows = height;
    }
    // A very long or narrow source can truncate to no rows or columns; the bitmap then stays
    // black, and the divisions below never see a zero.
    if (columns <= 0 || rows <= 0)
        return;
    const int left = (width - columns) / 2;
    const int top = (height - rows) / 2;

    // nearest samples
    const float rowStep = static_cast<float>(source.height) / static_cast<float>(rows);
    const float columnStep = static_cast<float>(source.width) / static_cast<float>(columns);
    for (int i = 0; i < rows; ++i) {
        // The source row is fixed for the whole drawn row. With 100 source rows drawn on 50, the
        // step is 2 and row 7 reads source row 14.
        const int sy = truncate(static_cast<float>(i) * rowStep);
        for (int j = 0; j < columns; ++j) {
            const Rgb c = readPixel(source, truncate(static_cast<float>(j) * columnStep), sy);
            writePixel(*this, left + j, top + i, c.r, c.g, c.b);
        }
    }
}

void Bitmap::resize(int newWidth, int newHeight, bool ignoreBlack)
{
    if (!pixels)
        *this = Bitmap(10, 10, RGBA);

    // The new bitmap has no path, which is why taking it over at the end clears path. A negative
    // size becomes 10 here, but the sampling below is skipped for it, so the image stays zeroed.
    Bitmap result(newWidth, newHeight, format);
    if (newWidth > 0 && newHeight > 0 && result.pixels) {
        const float yScale = static_cast<float>(height) / static_cast<float>(newHeight);
        const float xScale = static_cast<float>(width) / static_cast<float>(newWidth);
        for (int i = 0; i < newHeight; ++i) {
            const float yf = yScale * static_cast<float>(i);
            // v is the upper source row and u the weight of the row below it. Going from 4 rows to
            // 8, the scale is 0.5, so row 3 lies at 1.5: v = 1, u = 0.5.
            const int v = truncate(yf);
            const float u = yf - static_cast<float>(v);
            for (int j = 0; j < newWidth; ++j) {
                const float xf = xScale * static_cast<float>(j);
                const int x0 = truncate(xf);
                const int x1 = truncate(xf + 1.0f);
                const float g = xf - static_cast<float>(x0);

                // the four samples
                float s[3], r[3], q[3], p[3];
                // s and r are the left and right samples of the upper row, q and p those of the
                // lower row. At the last row or column the outer samples fall outside and read
                // black.
                toFloat(readPixel(*this, x0, v), s);
                toFloat(readPixel(*this, x1, v), r);
                toFloat(readPixel(*this, x0, v + 1), q);
                toFloat(readPixel(*this, x1, v + 1), p);

                float topRow[3], bottomRow[3], out[3];
                if (!ignoreBlack) {
                    // First along x within each row, then along y between the two results. An edge
                    // value of 200 mixed half and half with an outside sample comes out as 100;
                    // the other branch would keep 200.
                    blend(s, r, g, topRow);
                    blend(q, p, g, bottomRow);
                    blend(topRow, bottomRow, u, out);
                } else {
                    // a black sample gives way to its partner
                    if (allZero(s))
                        std::copy(r, r + 3, topRow);
                    else if (allZero(r))
                        std::copy(s, s + 3, topRow);
                    else
                        blend(s, r, g, topRow);
                    if (allZero(q))
                        std::copy(p, p + 3, bottomRow);
                    else if (allZero(p))
                        std::copy(q, q + 3, bottomRow);
                    else
                        blend(q, p, g, bottomRow);
                    // The same rule once more between the rows: a row whose two samples were both
                    // black is black here and leaves the pixel to the other row. Only four black
                    // samples give black.
                    if (allZero(topRow))
                        std::copy(bottomRow, bottomRow + 3, out);
                    else if (allZero(bottomRow))
                        std::copy(topRow, topRow + 3, out);
                    else
                        blend(topRow, bottomRow, u, out);
                }
                writePixel(result, j, i, truncate(out[0]), truncate(out[1]), truncate(out[2]));
            }
        }
    }
    *this = result;
}

void Bitmap::dilate(int passes)
{
    if (!pixels || bytesPerPixel < 3)
        return;
    // New colours wait in this list until the scan is over. Written at once, they would count as
    // coloured neighbours for pixels scanned later, and a region would spread further than one
    // pixel in a single pass.
    struct Grown {
        int x;
        int y;
        Rgb colour;
    };
    std::vector<Grown> grown;
    for (int pass = 0; pass < passes; ++pass) {
        grown.clear();
        // collect the new colours of black pixels beside coloured ones
        for (int x = 0; x < width; ++x) {
            for (int y = 0; y < height; ++y) {
                if (!readPixel(*this, x, y).isBlack())
                    continue;
                // At the image border the missing neighbours read black and so do not count
                // towards the mean.
                const Rgb neighbours[4] = {readPixel(*this, x - 1, y), readPixel(*this, x + 1, y),
                                           readPixel(*this, x, y - 1), readPixel(*this, x, y + 1)};
                int n = 0;
                Rgb sum;
                for (const Rgb& c : neighbours) {
                    if (!c.isBlack())
                        ++n;
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
                if (n == 0)
                    continue;
                // The sum is divided by the coloured neighbours only: (100, 0, 0) and (50, 20, 0)
                // give (75, 10, 0). Very dark neighbours can average to black, as (1, 0, 0) and
                // (0, 1, 0) do; such a pixel is tried again in the next pass.
                grown.push_back({x, y, {sum.r / n, sum.g / n, sum.b / n}});
            }
        }
        // write them after the whole pass
        for (const Grown& g : grown)
            writePixel(*this, g.x, g.y, g.colour.r, g.colour.g, g.colour.b);
    }
}

void Bitmap::fillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, unsigned char r0, unsigned char g0,
                          unsigned char b0, unsigned char r1, unsigned char g1, unsigned char b1, unsigned char r2,
                          unsigned char g2, unsigned char b2)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int xs[3] = {x0, x1, x2};
    const int ys[3] = {y0, y1, y2};

    // row range; rows at or below the bitmap's end are skipped, so they are
    // not collected either
    const int yMin = std::max(0, std::min({y0, y1, y2}));
    // A triangle wholly above the image ends up with yMin = yMax = 0; no edge step reaches that
    // row, so its span stays empty and nothing is drawn.
    const int yMax = std::max(0, std::max({y0, y1, y2}));
    const int yLast = std::min(yMax, height - 1);
    if (yLast < yMin)
        return;
    std::vector<RowSpan> rows(static_cast<size_t>(yLast - yMin + 1));
    auto addToRow = [&](int64_t y, int x) {
        if (y >= yMin && y <= yLast)
            rows[static_cast<size_t>(y - yMin)].add(x);
    };

    // walk the three edges
    for (int e = 0; e < 3; ++e) {
        // 64-bit values keep the differences between far-apart int coordinates from overflowing.
        const int64_t xStart = xs[e];
        const int64_t yStart = ys[e];
        const int64_t xEnd = xs[(e + 1) % 3];
        const int64_t yEnd = ys[(e + 1) % 3];
        const int64_t dy = yEnd - yStart;
        const int64_t n = dy < 0 ? -dy : dy;
        // A level edge has no rows to step through. Its end is added here and its start by the
        // single step m = 0 below, while the slope of 0 avoids a division by zero.
        if (n == 0)
            addToRow(yStart, static_cast<int>(xEnd));
        const float slope = n == 0 ? 0.0f : static_cast<float>(xEnd - xStart) / static_cast<float>(n);
        const int64_t sign = dy < 0 ? -1 : 1;
        // only the steps whose row lies in yMin..yLast
        int64_t mFirst;
        int64_t mLast;
        if (sign > 0) {
            // Step m lies on row yStart + m going down and yStart - m going up. An upward edge
            // from row 50 to row 0 with yLast = 31 and yMin = 0 runs m from 19 to 50, which covers
            // rows 31 to 0 and spends no steps on rows outside the image.
            mFirst = std::max<int64_t>(0, yMin - yStart);
            mLast = std::min<int64_t>(n, yLast - yStart);
        } else {
            mFirst = std::max<int64_t>(0, yStart - yLast);
            mLast = std::min<int64_t>(n, yStart - yMin);
        }
        for (int64_t m = mFirst; m <= mLast; ++m)
            addToRow(yStart + m * sign, truncate(static_cast<float>(m) * slope + static_cast<float>(xStart)));
    }

    // barycentric set-up
    const float e1x = static_cast<float>(int64_t(x1) - x0);
    const float e1y = static_cast<float>(int64_t(y1) - y0);
    const float e2x = static_cast<float>(int64_t(x2) - x0);
    const float e2y = static_cast<float>(int64_t(y2) - y0);
    // A pixel is written as corner 0 + s * e1 + t * e2, and det is zero when the corners lie on
    // one line. For corners (0,0), (10,0), (0,10) det is 100, and pixel (2,3) gets t = 10 * 3 /
    // 100 = 0.3 and s = 2 / 10 = 0.2.
    const float det = e1x * e2y - e1y * e2x;
    const float c0[3] = {float(r0), float(g0), float(b0)};
    const float d1[3] = {float(r1) - c0[0], float(g1) - c0[1], float(b1) - c0[2]};
    const float d2[3] = {float(r2) - c0[0], float(g2) - c0[1], float(b2) - c0[2]};

    // fill each row between its outermost entries
    for (int y = yMin; y <= yLast; ++y) {
        const RowSpan& span = rows[static_cast<size_t>(y - yMin)];
        if (span.empty())
            continue;
        // Clipping the span here spares the loop the columns that writePixel would skip anyway.
        const int first = std::max(span.minX, 0);
        const int last = std::min(span.maxX, width - 1);
        for (int x = first; x <= last; ++x) {
            const float dx = static_cast<float>(int64_t(x) - x0);
            const float dyp = static_cast<float>(int64_t(y) - y0);
            float s = 0.0f;
            float t = 0.0f;
            // With det known to be nonzero, e1x and e1y cannot both be zero, so one of the two
            // divisions for s applies. Without an area t stays 0 and the colour runs along the
            // edge from corner 0 to corner 1; if those coincide too, corner 0's colour is used.
            if (det != 0.0f) {
                t = (e1x * dyp - e1y * dx) / det;
                if (e1x != 0.0f)
                    s = (dx - e2x * t) / e1x;
                else if (e1y != 0.0f)
                    s = (dyp - e2y * t) / e1y;
            } else if (e1x != 0.0f) {
                s = dx / e1x;
            } else if (e1y != 0.0f) {
                s = dyp / e1y;
            }
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = truncate(c0[k] + s * d1[k] + t * d2[k]);
            // Rounding, or a flat triangle reaching past corner 1, can push a channel outside
            // 0..255; writePixel clamps it.
            writePixel(*this, x, y, c[0], c[1], c[2]);
        }
    }
}
