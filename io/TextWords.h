#pragma once

// Words of a text file held in memory, for the line-based readers: a word
// is a run of bytes up to white space (space, tab, line feed, carriage
// return, vertical tab, form feed). Lines are counted by line feeds, so CRLF
// files count as their LF twins.

#include <cstddef>
#include <cstdint>
#include <string_view>

class TextWords
{
public:
    TextWords(const unsigned char* data, size_t size);

    // The next word, or an empty view at the end of the text; line() is
    // then the line it stands on (1 for the first).
    std::string_view next();
    // The next word without taking it.
    std::string_view peek();
    int32_t line() const { return wordLine; }
    // Whether only blanks, tabs and carriage returns stand between the last
    // word and the end of its line (or of the text).
    bool atLineEnd() const;
    // The next line whole, without its line end, taken; an empty view for
    // an empty line or at the end of the text.
    std::string_view nextLine();
    // Whether only white space is left.
    bool atEnd();
    size_t position() const { return at; }

private:
    const char* text;
    size_t size;
    size_t at = 0;
    int32_t currentLine = 1;
    int32_t wordLine = 1;

    void skipSpace();
};
