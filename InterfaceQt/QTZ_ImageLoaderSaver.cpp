/*
 * Loads picture files into a newly allocated RGBA buffer and saves pixel buffers as picture files.
 * loadImage checks the file and picks a reader by extension: a TGA decoder written here, or Qt for
 * the rest. Both readers deliver tightly packed rows and set the outputs only on success; the
 * caller then owns the buffer, which comes from new[]. saveImage checks the buffer size and picks
 * libtiff or Qt, and both writers go through QSaveFile, so the target is replaced only by a
 * completed file.
 */
#include "InterfaceQt/QTZ_ImageLoaderSaver.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QString>

#include <tiffio.h>

#include "core/Bitmap.h"
#include "core/RegularFile.h"

namespace {

// Largest picture either reader allocates (16384 x 16384 RGBA).
constexpr int64_t maxImageBytes = int64_t(1) << 30;

// Takes the bytes as a file name in the system's encoding; writeTiff turns the name back with the
// matching encodeName.
QString toQString(const String& path) { return QFile::decodeName(QByteArray(path.text())); }

// Text after the last ".", lower case; empty when there is none.
QString lowerExtension(const QString& path)
{
    // "shots/Wood.TGA" gives "tga", so callers can compare with lower-case names only.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

// Reverses the row order of a tightly packed buffer in place.
void flipRows(unsigned char* pixels, int width, int height, int bytesPerPixel)
{
    // Widened to size_t before multiplying, so the row offsets below are not computed in int.
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    // The two indices meet in the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2
    // stays. A height of 0 or 1 swaps nothing.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + rowBytes * top;
        unsigned char* b = pixels + rowBytes * bottom;
        for (size_t i = 0; i < rowBytes; ++i) {
            const unsigned char t = a[i];
            a[i] = b[i];
            b[i] = t;
        }
    }
}

// Buffered sequential reads from a file; a short read is a failure.
class FileReader
{
public:
    // Keeps a reference, so the file must already be open and must outlive the reader.
    explicit FileReader(QFile& file) : file_(file) {}

    // Fills out completely or returns false; after a failure, part of out may already be
    // overwritten.
    bool read(unsigned char* out, int64_t n)
    {
        while (n > 0) {
            // Also true before the first read, when both are 0, so the buffer is first filled on
            // demand.
            if (pos_ == end_) {
                const qint64 got = file_.read(reinterpret_cast<char*>(buffer_), sizeof buffer_);
                // 0 means end of file and -1 an error; both count as a short read.
                if (got <= 0)
                    return false;
                pos_ = 0;
                end_ = int(got);
            }
            // A request may span refills: with 100 bytes left in the buffer and n at 300, 100 are
            // copied, the buffer is refilled and the other 200 follow.
            const int64_t take = std::min<int64_t>(n, end_ - pos_);
            for (int64_t i = 0; i < take; ++i)
                *out++ = buffer_[pos_++];
            n -= take;
        }
        return true;
    }

    // Reads and discards instead of seeking, because the file's own position is already ahead of
    // the buffered bytes. Skipping 0 bytes succeeds without touching the file.
    bool skip(int64_t n)
    {
        unsigned char scratch[256];
        while (n > 0) {
            const int64_t take = std::min<int64_t>(n, sizeof scratch);
            if (!read(scratch, take))
                return false;
            n -= take;
        }
        return true;
    }

    // Bytes not yet handed out.
    int64_t remaining() const { return file_.size() - file_.pos() + (end_ - pos_); }

private:
    QFile& file_;
    unsigned char buffer_[65536];
    // Bytes from pos_ up to end_ are read from the file but not handed out, so remaining() adds
    // them. After the 18-byte header of a 1000-byte file, file_.pos() is 1000 and remaining()
    // gives 0 + 982.
    int pos_ = 0;
    int end_ = 0;
};

// One TGA pixel of depth / 8 bytes as R, G, B, A.
void convertTgaPixel(const unsigned char* in, int depth, unsigned char* out)
{
    // TGA stores blue first, so bytes 0 and 2 change places.
    if (depth == 32) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    } else if (depth == 24) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    } else {
        // Low byte first: one alpha bit, then five bits each of red, green and blue. 0xFC00 has
        // the top bit set and red at 31, which gives 248, 0, 0, 255.
        const unsigned p = unsigned(in[0]) | unsigned(in[1]) << 8;
        out[0] = static_cast<unsigned char>(((p >> 10) & 31) * 8);
        out[1] = static_cast<unsigned char>(((p >> 5) & 31) * 8);
        out[2] = static_cast<unsigned char>((p & 31) * 8);
        out[3] = (p & 0x8000) ? 255 : 0;
    }
}

// Decodes the pixel data of a type 2 or 10 file into count RGBA pixels;
// false on a short read. Run-length packets are cut at the picture's end.
bool decodeTgaPixels(FileReader& reader, int imageType, int depth, int64_t count, unsigned char* out)
{
    const int size = depth / 8;
    unsigned char pixel[4];
    if (imageType == 2) {
        for (int64_t i = 0; i < count; ++i) {
            if (!reader.read(pixel, size))
                return false;
            convertTgaPixel(pixel, depth, out + i * 4);
        }
        return true;
    }
    // Run-length data is a series of packets, each a header byte followed by one pixel to repeat
    // or by several separate pixels.
    int64_t i = 0;
    while (i < count) {
        unsigned char header;
        // Both packet kinds hold at least one pixel, so the first is read together with the
        // header.
        if (!reader.read(&header, 1) || !reader.read(pixel, size))
            return false;
        // The low seven bits hold the length minus one: 0x85 repeats one pixel 6 times, 0x05 is
        // followed by 6 separate pixels. The cut to count - i keeps the last packet from writing
        // past the end of out.
        const int64_t length = std::min<int64_t>((header & 127) + 1, count - i);
        unsigned char rgba[4];
        convertTgaPixel(pixel, depth, rgba);
        for (int k = 0; k < 4; ++k)
            out[i * 4 + k] = rgba[k];
        ++i;
        for (int64_t n = 1; n < length; ++n, ++i) {
            // A clear top bit means separate pixels, so a new one is read each time; otherwise
            // rgba keeps the repeated value.
            if (!(header & 128)) {
                if (!reader.read(pixel, size))
                    return false;
                convertTgaPixel(pixel, depth, rgba);
            }
            for (int k = 0; k < 4; ++k)
                out[i * 4 + k] = rgba[k];
        }
    }
    return true;
}

// Checks the header and the amount of data before allocating, then decodes and puts the rows in
// top-first order. The output parameters stay untouched on every failure.
bool readTga(const QString& path, unsigned char*& pixels, int& width, int& height, int& format, int& byteSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FileReader reader(file);

    // header
    unsigned char h[18];
    if (!reader.read(h, sizeof h))
        return false;
    const int idLength = h[0];
    const int colourMapType = h[1];
    const int imageType = h[2];
    // Two-byte fields are put together low byte first, so the result does not depend on the
    // machine's byte order.
    const int colourMapLength = h[5] | h[6] << 8;
    const int colourMapEntryBits = h[7];
    const int w = h[12] | h[13] << 8;
    const int ht = h[14] | h[15] << 8;
    const int depth = h[16];
    const bool topOrigin = (h[17] & 0x20) != 0;

    if (imageType != 2 && imageType != 10) {
        std::fputs("Can only handle image type 2 and 10", stdout);
        return false;
    }
    if (depth != 16 && depth != 24 && depth != 32) {
        std::fputs("Can only handle pixel depths of 16, 24, and 32", stdout);
        return false;
    }
    if (colourMapType > 1) {
        std::fputs("Can only handle colour map types of 0 and 1", stdout);
        return false;
    }
    // Two 16-bit sizes can multiply to over 4 billion pixels, more than an int holds.
    const int64_t count = int64_t(w) * ht;
    const int64_t bytes = count * 4;
    // Refuses empty pictures. The upper limit of 2^30 bytes also keeps the later conversion of
    // bytes to int in range.
    if (count == 0 || bytes > maxImageBytes)
        return false;

    // ID field and colour map
    if (!reader.skip(idLength))
        return false;
    // The map is not used for these image types but lies before the pixels. Entry sizes round up
    // to whole bytes: 256 entries of 15 bits take 512 bytes.
    if (colourMapType == 1 && !reader.skip(int64_t(colourMapLength) * ((colourMapEntryBits + 7) / 8)))
        return false;

    // a file too short for its picture is refused before allocating
    const int size = depth / 8;
    // A packet covers at most 128 pixels and takes at least a header and one pixel. 300 run-length
    // pixels of 24 bits need 3 packets of 4 bytes, so 12 bytes; uncompressed they need 900.
    const int64_t leastData = imageType == 2 ? count * size : (count + 127) / 128 * (1 + size);
    if (reader.remaining() < leastData)
        return false;

    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(bytes)];
    if (!buffer)
        return false;
    if (!decodeTgaPixels(reader, imageType, depth, count, buffer)) {
        delete[] buffer;
        return false;
    }
    // the file's first row is the bottom one unless its origin is at the top
    if (!topOrigin)
        flipRows(buffer, w, ht, 4);

    // Ownership of the buffer passes to the caller here.
    pixels = buffer;
    width = w;
    height = ht;
    format = Bitmap::RGBA;
    byteSize = int(bytes);
    return true;
}

bool readWithToolkit(const QString& path, unsigned char*& pixels, int& width, int& height, int& format, int& byteSize)
{
    // the size a file claims is checked before its picture is allocated
    QImageReader reader(path);
    // The size is invalid when the format cannot tell it without decoding; the limit is then
    // applied to the decoded picture below.
    const QSize claimed = reader.size();
    if (claimed.isValid() && int64_t(claimed.width()) * claimed.height() * 4 > maxImageBytes)
        return false;
    const QImage loaded = reader.read();
    if (loaded.isNull())
        return false;
    // This format has the byte order R, G, B, A on every machine, matching Bitmap::RGBA.
    const QImage image = loaded.convertToFormat(QImage::Format_RGBA8888);
    const int64_t bytes = int64_t(image.width()) * image.height() * 4;
    // The conversion returns a null image when it cannot allocate, so its result is tested as
    // well.
    if (image.isNull() || bytes <= 0 || bytes > maxImageBytes)
        return false;
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(bytes)];
    if (!buffer)
        return false;
    const size_t rowBytes = size_t(image.width()) * 4;
    // Copied row by row through constScanLine, so the buffer comes out tightly packed whatever the
    // image's row stride.
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        std::copy(line, line + rowBytes, buffer + rowBytes * y);
    }
    pixels = buffer;
    width = image.width();
    height = image.height();
    format = Bitmap::RGBA;
    byteSize = int(bytes);
    return true;
}

// libtiff client procedures over a QSaveFile, so a failed write never
// replaces an existing file.
tmsize_t tiffRead(thandle_t handle, void* data, tmsize_t size)
{
    return static_cast<QSaveFile*>(handle)->read(static_cast<char*>(data), size);
}

tmsize_t tiffWrite(thandle_t handle, void* data, tmsize_t size)
{
    return static_cast<QSaveFile*>(handle)->write(static_cast<const char*>(data), size);
}

// Returns the new position, or -1 on failure. The unsigned offset is cast back to signed, so a
// backward step works: from position 100, SEEK_CUR with -8 gives 92.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    QSaveFile* file = static_cast<QSaveFile*>(handle);
    qint64 target = qint64(offset);
    if (whence == SEEK_CUR)
        target += file->pos();
    else if (whence == SEEK_END)
        target += file->size();
    if (target < 0 || !file->seek(target))
        return toff_t(-1);
    return toff_t(target);
}

// Reports success without closing anything: the QSaveFile belongs to writeTiff, which still has to
// commit it.
int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return toff_t(static_cast<QSaveFile*>(handle)->size()); }

// 0 tells libtiff that the file cannot be memory-mapped, so it uses the read and write procedures
// instead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }

void tiffUnmap(thandle_t, void*, toff_t) {}

// Accepts RGB, RGBA and grey. The whole picture goes out as strip 0, and the target is replaced
// only if every step succeeds.
bool writeTiff(const QString& path, const unsigned char* pixels, int width, int height, int format)
{
    if (format != Bitmap::RGB && format != Bitmap::RGBA && format != Bitmap::Grey)
        return false;
    const int samples = bytesPerPixelOf(format);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name = QFile::encodeName(path);
    TIFF* tif = TIFFClientOpen(name.constData(), "w", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                               tiffMap, tiffUnmap);
    if (!tif)
        return false;

    // tags: one contiguous Deflate strip of 8-bit samples
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, 32946);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // As many rows per strip as the picture has, which makes strip 0 the entire picture.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    if (samples == 4) {
        // Declares the fourth sample as alpha that is not multiplied into the colours.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }

    const tmsize_t bytes = tmsize_t(width) * height * samples;
    const bool written =
        TIFFWriteEncodedStrip(tif, 0, const_cast<unsigned char*>(pixels), bytes) == bytes && TIFFFlush(tif) == 1;
    // Runs whether or not the write succeeded, to free the handle, and before commit, because
    // libtiff may still write through the file while closing.
    TIFFClose(tif);
    // Without a commit, QSaveFile discards its temporary file and an existing picture stays as it
    // was.
    return written && file.commit();
}

bool writeWithToolkit(const QString& path, const QString& extension, const unsigned char* pixels, int width, int height,
                      int format)
{
    // Grey pictures are refused here; only writeTiff takes them.
    if (format != Bitmap::RGB && format != Bitmap::RGBA)
        return false;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const int bpp = bytesPerPixelOf(format);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned char* p = pixels + size_t(y) * width * bpp;
        // qRgba packs the four channels into one 32-bit value. RGB input has no alpha byte, so it
        // is written as opaque.
        for (int x = 0; x < width; ++x, p += bpp)
            line[x] = qRgba(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray type = extension.toLatin1();
    // The extension names the Qt format; save returns false when Qt has no writer for it, and
    // nothing is committed.
    if (type.isEmpty() || !image.save(&file, type.constData()))
        return false;
    return file.commit();
}

} // namespace

bool QTZ_ImageLoaderSaver::loadImage(const String& path, unsigned char*& pixels, int& width, int& height, int& format,
                                     int& byteSize)
{
    // devices and pipes could block or never end; the program's own
    // pictures (":/...") are built in
    if (path.text()[0] != ':' && checkRegularFile(path, imageFileLimit) != FileRefusal::None)
        return false;
    const QString file = toQString(path);
    // The name decides, not the content: a TGA file with another extension goes to Qt's reader.
    if (lowerExtension(file) == QLatin1String("tga"))
        return readTga(file, pixels, width, height, format, byteSize);
    return readWithToolkit(file, pixels, width, height, format, byteSize);
}

bool QTZ_ImageLoaderSaver::saveImage(const String& path, const unsigned char* pixels, int width, int height, int format,
                                     int byteSize)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // The buffer must cover the whole picture: 100 x 50 RGBA needs 20000 bytes. A larger byteSize
    // is accepted and the surplus ignored. The product is taken in 64 bits so that large sizes do
    // not wrap.
    if (int64_t(width) * height * bytesPerPixelOf(format) > byteSize)
        return false;
    const QString file = toQString(path);
    const QString extension = lowerExtension(file);
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return writeTiff(file, pixels, width, height, format);
    return writeWithToolkit(file, extension, pixels, width, height, format);
}
