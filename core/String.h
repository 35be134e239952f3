#pragma once

#include <cstdint>

#include "core/Array.h"

// Zarn's text type: a NUL-terminated byte buffer {data, count, capacity}
// with the layout and growth rule of Array<char>. count counts the bytes in
// use including the terminator, so a text of n characters has count n + 1.
// A String applies no character encoding.
//
// A String without a buffer (data null, count 0) is a valid value whose text
// is the empty text; text() reads it as such. Most operations leave their
// result normalised: exactly one NUL, at count - 1. Copies are deep and
// exact (capacity = count); the buffer never shrinks.
//
// The path operations accept "\" and "/" as separators and work on "/".
class String
{
public:
    char* data;
    int32_t count;
    int32_t capacity;

    // The empty text in a 2-byte buffer.
    String();
    // Copies a C string; a null pointer leaves the String without a buffer.
    String(const char* text);
    // Copies exactly count bytes into a buffer of count bytes; a source
    // with count 0 or less gives a String without a buffer.
    String(const String& other);
    // The array's characters, ended at the first NUL among them.
    explicit String(const Array<char>& chars);
    ~String();
    // Frees the buffer, leaving the String without one (count and capacity 0).
    void drop();

    // A null pointer changes nothing; otherwise the text becomes a copy.
    String& operator=(const char* text);
    // An exact copy of other, normalised; safe when other is this String.
    String& operator=(const String& other);

    // The text for C library calls: data, or "" when there is no buffer.
    const char* text() const;
    // Number of characters, count - 1 (0 without a buffer).
    int32_t length() const { return count > 0 ? count - 1 : 0; }
    bool isEmpty() const { return count <= 1; }

    char& operator[](int32_t i) { return data[i]; }
    char operator[](int32_t i) const { return data[i]; }

    // Makes the text end in exactly one NUL: cuts at the first NUL among
    // the count bytes, or appends one when there is none.
    void terminate();
    // Stores ch at position (0 to count), moving the bytes behind it up;
    // grows so that one spare byte stays free. Does not terminate; does
    // nothing when position lies outside 0 to count.
    void insert(int32_t position, char ch);
    // Drops the bytes position to position + n - 1 (indices outside the
    // buffer are ignored), then terminates.
    void remove(int32_t position, int32_t n);
    // Removes the run of decimal digits that ends the text and returns its
    // value; returns 0 and changes nothing when the text does not end in a
    // digit or the digits do not fit an int.
    int takeTrailingNumber();
    // Returns the first blank-separated token (double quotes group blanks
    // and stay in the token) and keeps only the text behind it; see
    // String.cpp for the exact rule.
    String takeToken();
    // The first token as takeToken returns it; this String is unchanged.
    String firstToken() const;

    String operator+(const char* other) const;
    String operator+(const String& other) const;
    // The text followed by ch; a NUL character adds nothing.
    String operator+(char ch) const;
    String& operator+=(const char* other);
    String& operator+=(const String& other);
    // Appends ch to the text; a NUL character adds nothing.
    String& operator+=(char ch);

    // The bytes from the smaller to the larger index, both included; the
    // empty text when either index is negative or not below count.
    String substring(int32_t first, int32_t last) const;
    // The text before the first ch; an exact copy when ch does not occur.
    String before(char ch) const;
    // The text after the first ch; empty when ch does not occur.
    String after(char ch) const;
    // The text after the last "." anywhere (also in a folder name).
    String extension() const;
    // The text before the last "."; an exact copy when there is none.
    String withoutExtension() const;

    // A copy with every occurrence of from replaced by to; inserted text is
    // not searched again. An empty from replaces nothing.
    String replaceAll(const String& from, const String& to) const;
    // The text after the last "/" (or "\").
    String fileName() const;
    // The text up to and including the last "/" when the last component has
    // a "."; otherwise the whole path, taken to be a folder already.
    String folderPath() const;
    // Drops trailing "/", then the last "/" with everything after it.
    String removeLastPathComponent() const;
    // The rest after prefix without one leading "/" when the path begins
    // with prefix; otherwise the whole path.
    String relativeTo(const char* prefix) const;
};

// Equal when the counts and all count bytes (terminator included) are equal.
bool operator==(const String& a, const String& b);
bool operator!=(const String& a, const String& b);

// The first existing file (or folder) among ever shorter tails of path, each
// tried as it is, as its file name, and both of those behind folder (joined
// without a separator); the empty text when none exists or path is empty.
String locateFile(const String& path, const String& folder);

// The empty text that every String without a buffer reads.
extern String emptyString;
