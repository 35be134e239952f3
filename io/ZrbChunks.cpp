/*
 * Writes and reads binary chunks made of a four-byte tag, a little-endian four-byte length and the
 * content. Output gathers in a buffer, and flushed is the file position at which that buffer
 * begins. openChunk() leaves a zero length and returns its position, which the caller hands to
 * patchLength() once the content is written. Write errors collect in broken until finish() reports
 * them. The number readers return 0 when the input runs out, so a caller has to look at the stream
 * state to tell that from a stored 0.
 */
#include "io/ZrbChunks.h"

#include <cmath>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 16;

void storeUInt(unsigned char* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t loadUInt(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

int64_t ZrbOutput::failAfterBytes = -1;

ZrbOutput::ZrbOutput(std::FILE* f) : file(f), buffer(new unsigned char[kBufferSize])
{
    // Positions count from the start of the file, so output may follow earlier content; a failed
    // ftell() gives -1 and counts as 0.
    const long start = std::ftell(file);
    flushed = start > 0 ? start : 0;
}

ZrbOutput::~ZrbOutput() { delete[] buffer; }

void ZrbOutput::flushBuffer()
{
    if (used == 0)
        return;
    size_t keep = used;
    // failAfterBytes imitates a stream that stops there: with a limit of 100, 90 bytes flushed and
    // 30 buffered, 10 are written and broken is set.
    if (failAfterBytes >= 0 && flushed + int64_t(used) > failAfterBytes) {
        keep = failAfterBytes > flushed ? size_t(failAfterBytes - flushed) : 0;
        broken = true;
    }
    if (!broken || keep > 0)
        if (std::fwrite(buffer, 1, keep, file) != keep)
            broken = true;
    // Advances by the full amount even after a failure, so later positions stay consistent.
    flushed += int64_t(used);
    used = 0;
}

void ZrbOutput::writeBytes(const void* bytes, size_t count)
{
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        if (used == kBufferSize)
            flushBuffer();
        const size_t step = count < kBufferSize - used ? count : kBufferSize - used;
        std::memcpy(buffer + used, from, step);
        used += step;
        from += step;
        count -= step;
    }
}

void ZrbOutput::writeUInt(uint32_t value)
{
    // Keeps the four bytes of a number in one buffer fill, so patchLength() finds a length wholly
    // buffered or wholly flushed.
    if (kBufferSize - used < 4)
        flushBuffer();
    storeUInt(buffer + used, value);
    used += 4;
}

void ZrbOutput::writeInt(int32_t value) { writeUInt(uint32_t(value)); }

void ZrbOutput::writeFloat(float value)
{
    if (std::isnan(value))
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    writeUInt(bits);
}

void ZrbOutput::writePoint(float x, float y, float z)
{
    writeFloat(x);
    writeFloat(y);
    writeFloat(z);
}

void ZrbOutput::writeColour(const float rgba[4])
{
    for (int i = 0; i < 4; ++i)
        writeFloat(rgba[i]);
}

int64_t ZrbOutput::openChunk(const char tag[4])
{
    writeBytes(tag, 4);
    const int64_t at = position();
    writeUInt(0);
    return at;
}

void ZrbOutput::patchLength(int64_t at)
{
    const int64_t end = position();
    // Counts the content after the length field: at 4 and end 20 give 12.
    const uint32_t length = uint32_t(end - at - 4);
    if (at >= flushed) {
        storeUInt(buffer + (at - flushed), length);
        return;
    }
    flushBuffer();
    unsigned char bytes[4];
    storeUInt(bytes, length);
    // a length the failing stream never wrote stays unwritten
    const bool reached = failAfterBytes < 0 || at + 4 <= failAfterBytes;
    if (std::fseek(file, long(at), SEEK_SET) != 0 || (reached && std::fwrite(bytes, 1, 4, file) != 4))
        broken = true;
    // Later output must continue at the end, not behind the patched length.
    if (std::fseek(file, long(end), SEEK_SET) != 0)
        broken = true;
}

void patchZrbChunkLength(ZrbOutput& stream, int64_t lengthPosition) { stream.patchLength(lengthPosition); }

void ZrbOutput::writeUnits(const String& text)
{
    const char* bytes = text.text();
    for (int32_t i = 0; bytes[i] != 0; ++i) {
        // The sign is extended, so byte 0xE9 is stored as E9 FF; readZrbString() keeps the low
        // byte.
        const int16_t unit = int16_t(int8_t(bytes[i]));
        const unsigned char pair[2] = {uint8_t(uint16_t(unit)), uint8_t(uint16_t(unit) >> 8)};
        writeBytes(pair, 2);
    }
}

void ZrbOutput::writeCountedString(const String& text)
{
    const int64_t at = position();
    writeUInt(0);
    writeUnits(text);
    patchLength(at);
}

void ZrbOutput::writeNameChunk(const String& name)
{
    const int64_t at = openChunk("SNAM");
    writeUnits(name);
    patchLength(at);
}

bool ZrbOutput::finish()
{
    flushBuffer();
    if (std::fflush(file) != 0 || std::ferror(file))
        broken = true;
    return !broken;
}

bool readZrbChunkHeader(std::FILE* stream, ZrbChunkHeader& header)
{
    std::memset(header.tag, 0, sizeof header.tag);
    const bool tagRead = std::fread(header.tag, 1, 4, stream) == 4;
    header.length = readZrbUInt(stream);
    return tagRead && !std::feof(stream) && !std::ferror(stream);
}

uint32_t readZrbUInt(std::FILE* stream)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, stream) != 4)
        return 0;
    return loadUInt(bytes);
}

int32_t readZrbInt(std::FILE* stream) { return int32_t(readZrbUInt(stream)); }

float readZrbFloat(std::FILE* stream)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, stream) != 4)
        return 0.0f;
    const uint32_t bits = loadUInt(bytes);
    float value;
    std::memcpy(&value, &bits, 4);
    return std::isnan(value) ? 0.0f : value;
}

// count is in two-byte units, while the stored lengths are in bytes: abc is stored with length 6
// and read with count 3.
String readZrbString(std::FILE* stream, int64_t count)
{
    String text;
    for (int64_t i = 0; i < count; ++i) {
        unsigned char unit[2];
        if (std::fread(unit, 1, 2, stream) != 2)
            break; // nothing more can be read: the text ends here
        text += char(unit[0]);
    }
    return text;
}
