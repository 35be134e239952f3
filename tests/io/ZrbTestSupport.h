/*
 * Loads a file into memory and splits a range of its bytes into frames of a four-byte tag, a
 * little-endian 32-bit length and that many payload bytes. Chunks hold offsets from the start of
 * the buffer, not copies, so a nested walk or a field read needs the same buffer again. The
 * integer and float readers check no bounds: the caller must know that four bytes follow the
 * offset.
 */
#pragma once

// A chunk walker over the bytes of a binary scene file, for the tests.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zarn::test {

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t u32At(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline int32_t i32At(const std::vector<unsigned char>& b, size_t at) { return int32_t(u32At(b, at)); }

inline float f32At(const std::vector<unsigned char>& b, size_t at)
{
    const uint32_t bits = u32At(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

struct Chunk {
    std::string tag;
    size_t payload = 0; // offset of the payload
    uint32_t length = 0;
};

// The chunks in [from, to), one level deep; false when a frame runs past to.
inline bool walkChunks(const std::vector<unsigned char>& b, size_t from, size_t to, std::vector<Chunk>& out)
{
    size_t at = from;
    while (at < to) {
        if (at + 8 > to)
            return false;
        Chunk c;
        c.tag.assign(reinterpret_cast<const char*>(&b[at]), 4);
        c.length = u32At(b, at + 4);
        c.payload = at + 8;
        // Chunks found before a bad frame stay in out. With to at 20, a length of 4 in the frame
        // at 0 puts the payload at 8 and the next frame at 12.
        if (c.payload + c.length > to)
            return false;
        out.push_back(c);
        at = c.payload + c.length;
    }
    return true;
}

inline std::vector<Chunk> subChunks(const std::vector<unsigned char>& b, const Chunk& c)
{
    std::vector<Chunk> out;
    walkChunks(b, c.payload, c.payload + c.length, out);
    return out;
}

inline const Chunk* findChunk(const std::vector<Chunk>& list, const char* tag)
{
    for (const Chunk& c : list)
        if (c.tag == tag)
            return &c;
    return nullptr;
}

inline std::vector<std::string> tagsOf(const std::vector<Chunk>& list)
{
    std::vector<std::string> tags;
    for (const Chunk& c : list)
        tags.push_back(c.tag);
    return tags;
}

} // namespace zarn::test
