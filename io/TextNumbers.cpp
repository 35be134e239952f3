/*
 * Turns numbers into text and back through std::to_chars and std::from_chars, which take no notice
 * of the process locale. The writers append to the caller's string, and both parseNumber overloads
 * run one template, so float and double accept the same spellings but are rounded and
 * range-checked in their own type.
 */
#include "io/TextNumbers.h"

#include <charconv>
#include <limits>
#include <system_error>

void appendNumber(std::string& out, double value, int precision)
{
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    out.append(buffer, written.ptr);
}

void appendShortestNumber(std::string& out, float value)
{
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

std::string formatNumber(double value, int precision)
{
    std::string text;
    appendNumber(text, value, precision);
    return text;
}

namespace {

template <typename T>
bool parseWhole(std::string_view word, T& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') // from_chars takes no plus sign
        ++first;
    // A minus sign is left to from_chars, though not after a plus: "+-5" is refused, as is a lone
    // "+".
    if (first == last || (first != word.data() && *first == '-'))
        return false;
    T parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed, std::chars_format::general);
    // "1.5mm" stops at the "m" and fails here, before value is written.
    if (result.ptr != last)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // as strtod: the signed infinity past the largest value, the signed
        // zero below the smallest (a negative exponent)
        const bool negative = *first == '-';
        bool tiny = false;
        for (const char* c = first; c + 1 < last; ++c)
            if ((*c == 'e' || *c == 'E') && c[1] == '-')
                tiny = true;
        // Read as a float, "1e50" gives infinity, "1e-50" gives 0 and "-1e-50" gives -0.
        const T magnitude = tiny ? T(0) : std::numeric_limits<T>::infinity();
        value = negative ? -magnitude : magnitude;
        return true;
    }
    if (result.ec != std::errc())
        return false;
    value = parsed;
    return true;
}

} // namespace

bool parseNumber(std::string_view word, float& value) { return parseWhole(word, value); }

bool parseNumber(std::string_view word, double& value) { return parseWhole(word, value); }
