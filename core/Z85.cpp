#include "core/Z85.h"

#include <cstring>
#include <string>

namespace {

const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&|_()[]{}@%$#";

// Digit of each byte; bytes outside the alphabet read as 0.
struct DigitTable {
    uint8_t digit[256] = {};
    DigitTable()
    {
        for (int i = 0; i < 85; ++i)
            digit[uint8_t(alphabet[i])] = uint8_t(i);
        // Z85's own characters for the two replaced digits
        digit[uint8_t('<')] = 73;
        digit[uint8_t('>')] = 74;
    }
};

const DigitTable& digits()
{
    static const DigitTable table;
    return table;
}

// Characters before the first NUL among the count bytes.
int64_t textLength(const String& text)
{
    if (text.count <= 0 || !text.data)
        return 0;
    const void* nul = std::memchr(text.data, 0, size_t(text.count));
    return nul ? static_cast<const char*>(nul) - text.data : text.count;
}

// The value of 5 characters, modulo 2^32.
uint32_t groupValue(const char* chars)
{
    const DigitTable& table = digits();
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i)
        value = value * 85u + table.digit[uint8_t(chars[i])];
    return value;
}

void writeBigEndian(uint32_t value, unsigned char* out)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// Decodes whole groups of chars (a multiple of 5 characters) into buffer.
int32_t decodeGroups(const char* chars, int64_t length, unsigned char* buffer, int32_t capacity)
{
    const int64_t decoded = length / 5 * 4;
    const int64_t usable = capacity > 0 && buffer ? capacity / 4 * 4 : 0;
    const int64_t groups = usable < decoded ? usable / 4 : length / 5;
    for (int64_t g = 0; g < groups; ++g)
        writeBigEndian(groupValue(chars + g * 5), buffer + g * 4);
    return int32_t(usable < decoded ? usable : decoded);
}

} // namespace

String z85Encode(const unsigned char* data, uint32_t n)
{
    // more than a String can hold
    const uint64_t blockSize = (uint64_t(n) + 4 + 3) / 4 * 4;
    if (blockSize / 4 * 5 >= uint64_t(INT32_MAX))
        return String();

    auto byteAt = [&](uint64_t i) -> uint32_t {
        if (i < 4)
            return (n >> (8 * i)) & 0xFFu;
        if (i < 4 + uint64_t(n))
            return data[i - 4];
        return 0;
    };
    std::string out;
    out.reserve(size_t(blockSize / 4 * 5));
    for (uint64_t i = 0; i < blockSize; i += 4) {
        uint32_t value = byteAt(i) << 24 | byteAt(i + 1) << 16 | byteAt(i + 2) << 8 | byteAt(i + 3);
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = alphabet[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return String(out.c_str());
}

// The prefix is accepted only when the text is exactly prefix, data and
// 0 to 4 zero padding bytes. All sizes are computed in 64 bits, so a hostile
// prefix such as 0xFFFFFFFF is rejected rather than wrapped.
bool z85ReadLength(const String& text, uint32_t* length)
{
    const int64_t chars = textLength(text);
    unsigned char prefix[4] = {0, 0, 0, 0};
    if (chars % 5 == 0 && chars >= 5)
        decodeGroups(text.data, 5, prefix, 4);
    const uint32_t value =
        uint32_t(prefix[0]) | uint32_t(prefix[1]) << 8 | uint32_t(prefix[2]) << 16 | uint32_t(prefix[3]) << 24;
    if (length)
        *length = value;
    if (chars % 5 != 0 || chars < 5)
        return false;

    const int64_t decoded = chars * 4 / 5;
    const int64_t wanted = int64_t(value) + 4;
    if (wanted > decoded)
        return false;
    if (wanted == decoded)
        return true;
    const int64_t padding = decoded - wanted;
    if (padding > 4)
        return false;
    unsigned char last[4];
    decodeGroups(text.data + chars - 5, 5, last, 4);
    for (int64_t i = 4 - padding; i < 4; ++i) {
        if (last[i] != 0)
            return false;
    }
    return true;
}

int32_t z85Decode(const String& text, unsigned char* buffer, int32_t capacity, bool withLength)
{
    const int64_t chars = textLength(text);
    if (chars % 5 != 0)
        return 0;
    if (withLength && z85ReadLength(text))
        return decodeGroups(text.data + 5, chars - 5, buffer, capacity);
    return decodeGroups(text.data, chars, buffer, capacity);
}
