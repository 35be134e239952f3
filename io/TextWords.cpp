/*
 * Cuts text held in memory into words and lines without copying it. The returned views point into
 * the caller's bytes, which must outlive them, and one offset and its line count move on together.
 */
#include "io/TextWords.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

TextWords::TextWords(const unsigned char* data, size_t size)
    : text(reinterpret_cast<const char*>(data)), size(data ? size : 0)
{
}

void TextWords::skipSpace()
{
    while (at < size && isSpace(text[at])) {
        if (text[at] == '\n')
            ++currentLine;
        ++at;
    }
}

std::string_view TextWords::next()
{
    skipSpace();
    wordLine = currentLine;
    const size_t start = at;
    while (at < size && !isSpace(text[at]))
        ++at;
    return std::string_view(text + start, at - start);
}

std::string_view TextWords::peek()
{
    // next() moves the offset and both line counters, so all three are put back.
    const size_t savedAt = at;
    const int32_t savedLine = currentLine;
    const int32_t savedWordLine = wordLine;
    const std::string_view word = next();
    at = savedAt;
    currentLine = savedLine;
    wordLine = savedWordLine;
    return word;
}

bool TextWords::atEnd()
{
    // The white space is really taken: position() may move, while line() stays.
    skipSpace();
    return at >= size;
}

bool TextWords::atLineEnd() const
{
    size_t i = at;
    while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
        ++i;
    return i >= size || text[i] == '\n';
}

std::string_view TextWords::nextLine()
{
    // The rest of the current line is dropped first, so a call before any word returns the second
    // line.
    while (at < size && text[at] != '\n')
        ++at;
    if (at < size) {
        ++at;
        ++currentLine;
    }
    wordLine = currentLine;
    const size_t start = at;
    while (at < size && text[at] != '\n')
        ++at;
    size_t end = at;
    if (end > start && text[end - 1] == '\r')
        --end;
    return std::string_view(text + start, end - start);
}
