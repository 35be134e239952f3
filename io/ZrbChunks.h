#pragma once

// The framing of the binary scene file: little-endian tagged chunks whose
// uint32 length is patched once the payload is written, and the encodings of
// numbers, flags and strings inside them.

#include <cstdint>
#include <cstdio>

#include "core/String.h"

// Buffered binary output onto an open file. Lengths that are still in the
// buffer are patched there; older ones cost a flush and two seeks. Write
// errors are remembered: failed() answers whether any byte was lost.
class ZrbOutput
{
public:
    // Test hook: while not negative, every output fails once this many bytes
    // have been written in total, as a full disk does.
    static int64_t failAfterBytes;

    explicit ZrbOutput(std::FILE* file);
    ZrbOutput(const ZrbOutput&) = delete;
    ZrbOutput& operator=(const ZrbOutput&) = delete;
    ~ZrbOutput();

    // Byte offset of the next byte from the start of the file.
    int64_t position() const { return flushed + int64_t(used); }
    void writeBytes(const void* bytes, size_t count);
    void writeInt(int32_t value);
    void writeUInt(uint32_t value);
    // A NaN is written as 0.0.
    void writeFloat(float value);
    void writeFlag(bool set) { writeInt(set ? 1 : 0); }
    void writePoint(float x, float y, float z);
    void writeColour(const float rgba[4]);
    // Writes the 4-byte tag and a length placeholder; returns the position
    // of the placeholder for patchZrbChunkLength.
    int64_t openChunk(const char tag[4]);
    // The uint32 at at becomes the number of bytes written after it.
    void patchLength(int64_t at);
    // One 16-bit unit per character: the byte sign-extended.
    void writeUnits(const String& text);
    // uint32 byte count, then the units.
    void writeCountedString(const String& text);
    // A "SNAM" chunk holding the units of the name.
    void writeNameChunk(const String& name);
    // Writes the buffer out and flushes the file; false when any write failed.
    bool finish();
    bool failed() const { return broken; }

private:
    void flushBuffer();

    std::FILE* file;
    unsigned char* buffer;
    size_t used = 0;
    int64_t flushed = 0;
    bool broken = false;
};

void patchZrbChunkLength(ZrbOutput& stream, int64_t lengthPosition);

// Reading: a plain buffered input file. A failed read gives 0 (numbers) or
// nothing (text); the stream stays failed afterwards.
struct ZrbChunkHeader {
    char tag[5] = {0, 0, 0, 0, 0};
    uint32_t length = 0;
};
bool readZrbChunkHeader(std::FILE* stream, ZrbChunkHeader& header);
int32_t readZrbInt(std::FILE* stream);
uint32_t readZrbUInt(std::FILE* stream);
// A NaN read is 0.0.
float readZrbFloat(std::FILE* stream);
// count units; the low byte of each is appended (a NUL adds nothing).
String readZrbString(std::FILE* stream, int64_t count);
