#include "core/String.h"

#include <cstring>
#include <sys/stat.h>

namespace {

bool isBlank(char c) { return c == '\t' || c == '\n' || c == ' '; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A String without a buffer.
String nullString() { return String(static_cast<const char*>(nullptr)); }

// Index of the first NUL among the first n bytes, or n when there is none.
int32_t firstNul(const char* bytes, int32_t n)
{
    if (n <= 0 || !bytes)
        return 0;
    const void* nul = std::memchr(bytes, 0, size_t(n));
    return nul ? int32_t(static_cast<const char*>(nul) - bytes) : n;
}

// Number of characters before the first NUL of s.
int32_t textLength(const String& s) { return firstNul(s.data, s.count); }

// A normalised String of the first n bytes, cut at a NUL among them, in a
// buffer of exactly its count.
String textFrom(const char* bytes, int32_t n)
{
    const int32_t len = firstNul(bytes, n);
    String r = nullString();
    r.data = new char[size_t(len) + 1];
    if (len > 0)
        std::memcpy(r.data, bytes, size_t(len));
    r.data[len] = 0;
    r.count = len + 1;
    r.capacity = len + 1;
    return r;
}

// Array growth: 2 bytes without a buffer, otherwise twice the capacity with
// every old byte copied.
void growBuffer(String& s)
{
    if (!s.data) {
        s.data = new char[2]();
        s.count = 0;
        s.capacity = 2;
        return;
    }
    char* block = new char[size_t(s.capacity) * 2]();
    std::memcpy(block, s.data, size_t(s.capacity));
    delete[] s.data;
    s.data = block;
    s.capacity *= 2;
}

void appendByte(String& s, char c)
{
    if (s.count >= s.capacity)
        growBuffer(s);
    s.data[s.count++] = c;
}

// The first headBytes bytes of head followed by tailBytes bytes of tail,
// then terminated.
String joined(const String& head, int32_t headBytes, const char* tail, int32_t tailBytes)
{
    String r = nullString();
    const int32_t total = headBytes + tailBytes;
    r.data = new char[size_t(total) + 1];
    if (headBytes > 0)
        std::memcpy(r.data, head.data, size_t(headBytes));
    if (tailBytes > 0)
        std::memcpy(r.data + headBytes, tail, size_t(tailBytes));
    r.count = total;
    r.capacity = total + 1;
    r.terminate();
    return r;
}

// Finds the first token among the count bytes of s as [begin, end); false
// when only blanks stand before the last byte.
bool findToken(const String& s, int32_t& begin, int32_t& end)
{
    int32_t i = 0;
    while (i < s.count - 1 && isBlank(s.data[i]))
        ++i;
    if (i >= s.count - 1)
        return false;
    bool quoted = false;
    int32_t j = i;
    while (j < s.count) {
        const char c = s.data[j];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && isBlank(c))
            break;
        ++j;
    }
    begin = i;
    end = j;
    return true;
}

String slashed(const String& path) { return path.replaceAll(String("\\"), String("/")); }

// Index of the last c among the characters of s, or -1.
int32_t lastIndexOf(const String& s, char c, int32_t length)
{
    for (int32_t i = length - 1; i >= 0; --i) {
        if (s.data[i] == c)
            return i;
    }
    return -1;
}

bool pathExists(const String& path)
{
    struct stat info;
    return stat(path.text(), &info) == 0;
}

} // namespace

String::String() : data(new char[2]()), count(1), capacity(2) {}

String::String(const char* text) : data(nullptr), count(0), capacity(0) { *this = text; }

String::String(const String& other) : data(nullptr), count(0), capacity(0)
{
    if (other.count <= 0)
        return;
    data = new char[size_t(other.count)];
    std::memcpy(data, other.data, size_t(other.count));
    count = other.count;
    capacity = other.count;
}

String::String(const Array<char>& chars) : data(nullptr), count(0), capacity(0)
{
    const int32_t n = chars.count > 0 ? chars.count : 0;
    data = new char[size_t(n) + 2]();
    capacity = n + 2;
    if (n > 0)
        std::memcpy(data, chars.data, size_t(n));
    count = n;
    terminate();
}

String::~String() { delete[] data; }

void String::drop()
{
    delete[] data;
    data = nullptr;
    count = 0;
    capacity = 0;
}

String& String::operator=(const char* text)
{
    if (!text)
        return *this;
    // copy before freeing: text may point into this String
    const size_t n = std::strlen(text);
    char* block = new char[n + 2]();
    std::memcpy(block, text, n);
    delete[] data;
    data = block;
    count = int32_t(n) + 1;
    capacity = int32_t(n) + 2;
    return *this;
}

String& String::operator=(const String& other)
{
    // copy first, then free the old buffer, so that s = s stays intact
    String copy(other);
    char* oldData = data;
    data = copy.data;
    count = copy.count;
    capacity = copy.capacity;
    copy.data = oldData;
    terminate();
    return *this;
}

const char* String::text() const
{
    if (count >= 1 && data)
        return data;
    if (emptyString.count >= 1 && emptyString.data)
        return emptyString.data;
    return "";
}

void String::terminate()
{
    if (count <= 0) {
        count = 0;
        appendByte(*this, 0);
        return;
    }
    const int32_t nul = firstNul(data, count);
    if (nul == count - 1)
        return;
    count = nul;
    appendByte(*this, 0);
}

void String::insert(int32_t position, char ch)
{
    if (position < 0 || position > count)
        return;
    while (capacity <= position)
        growBuffer(*this);
    while (count >= capacity - 1)
        growBuffer(*this);
    std::memmove(data + position + 1, data + position, size_t(count - position));
    data[position] = ch;
    ++count;
}

void String::remove(int32_t position, int32_t n)
{
    if (count > 0 && n > 0) {
        const int64_t lo = position < 0 ? 0 : position;
        const int64_t end = int64_t(position) + n;
        const int64_t hi = end < count ? end : count;
        if (lo < hi) {
            std::memmove(data + lo, data + hi, size_t(count - hi));
            count -= int32_t(hi - lo);
        }
    }
    terminate();
}

int String::takeTrailingNumber()
{
    const int32_t len = textLength(*this);
    if (len == 0 || !isDigit(data[len - 1]))
        return 0;
    int32_t start = len - 1;
    while (start > 0 && isDigit(data[start - 1]))
        --start;
    // range-checked: digits that do not fit an int are not a number
    int64_t value = 0;
    for (int32_t i = start; i < len; ++i) {
        value = value * 10 + (data[i] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    remove(start, len - start);
    return int(value);
}

// Blanks are tab, line feed and space; carriage return and every other byte,
// the terminator included, belong to tokens. A double quote switches between
// inside and outside quotes and stays in the token. The text kept behind the
// token starts with the blank that ended it; a token that reached the end of
// the bytes leaves this String with count 0 (its buffer kept).
String String::takeToken()
{
    int32_t begin = 0;
    int32_t end = 0;
    if (!findToken(*this, begin, end)) {
        count = 0;
        return String();
    }
    String token = textFrom(data + begin, end - begin);
    if (end >= count) {
        count = 0;
    } else {
        std::memmove(data, data + end, size_t(count - end));
        count -= end;
    }
    return token;
}

String String::firstToken() const
{
    int32_t begin = 0;
    int32_t end = 0;
    if (!findToken(*this, begin, end))
        return String();
    return textFrom(data + begin, end - begin);
}

String String::operator+(const char* other) const
{
    const int32_t otherBytes = other ? int32_t(std::strlen(other)) : 0;
    return joined(*this, count > 0 ? count - 1 : 0, other, otherBytes);
}

String String::operator+(const String& other) const
{
    return joined(*this, count > 0 ? count - 1 : 0, other.data, firstNul(other.data, other.count));
}

String String::operator+(char ch) const
{
    const int32_t len = textLength(*this);
    return joined(*this, len, &ch, ch ? 1 : 0);
}

String& String::operator+=(const char* other)
{
    *this = *this + other;
    return *this;
}

String& String::operator+=(const String& other)
{
    *this = *this + other;
    return *this;
}

String& String::operator+=(char ch)
{
    if (!ch)
        return *this;
    const int32_t nul = firstNul(data, count);
    insert(nul, ch);
    terminate();
    return *this;
}

String String::substring(int32_t first, int32_t last) const
{
    if (first < 0 || last < 0 || first >= count || last >= count)
        return String();
    const int32_t lo = first < last ? first : last;
    const int32_t hi = first < last ? last : first;
    return textFrom(data + lo, hi - lo + 1);
}

String String::before(char ch) const
{
    const void* at = count > 0 ? std::memchr(data, ch, size_t(count)) : nullptr;
    if (!at)
        return String(*this);
    const int32_t i = int32_t(static_cast<const char*>(at) - data);
    if (i == 0)
        return String();
    return textFrom(data, i);
}

String String::after(char ch) const
{
    const void* at = count > 0 ? std::memchr(data, ch, size_t(count)) : nullptr;
    if (!at)
        return String();
    const int32_t i = int32_t(static_cast<const char*>(at) - data);
    return textFrom(data + i + 1, count - i - 1);
}

String String::extension() const
{
    const int32_t dot = lastIndexOf(*this, '.', textLength(*this));
    if (dot < 0)
        return String();
    return textFrom(data + dot + 1, count - dot - 1);
}

String String::withoutExtension() const
{
    const int32_t dot = lastIndexOf(*this, '.', textLength(*this));
    if (dot < 0)
        return String(*this);
    if (dot == 0)
        return String();
    return textFrom(data, dot);
}

String String::replaceAll(const String& from, const String& to) const
{
    String result(*this);
    const int32_t fromBytes = from.count - 1;
    const int32_t toBytes = to.count > 0 ? to.count - 1 : 0;
    if (fromBytes <= 0) {
        result.terminate();
        return result;
    }
    int32_t position = 0;
    while (position < result.count) {
        const bool found = position + fromBytes <= result.count - 1 &&
                           std::memcmp(result.data + position, from.data, size_t(fromBytes)) == 0;
        if (!found) {
            ++position;
            continue;
        }
        // take the occurrence out, put the replacement in, scan behind it
        result.remove(position, fromBytes);
        for (int32_t k = 0; k < toBytes; ++k)
            result.insert(position + k, to.data[k]);
        position += toBytes;
    }
    result.terminate();
    return result;
}

String String::fileName() const
{
    const String path = slashed(*this);
    const int32_t len = textLength(path);
    if (len == 0)
        return String();
    const int32_t slash = lastIndexOf(path, '/', len);
    if (slash < 0)
        return path;
    return textFrom(path.data + slash + 1, len - slash - 1);
}

String String::folderPath() const
{
    const String path = slashed(*this);
    const int32_t len = textLength(path);
    if (len == 0)
        return String();
    const int32_t slash = lastIndexOf(path, '/', len);
    const int32_t dot = lastIndexOf(path, '.', len);
    if (dot >= 0 && dot > slash)
        return textFrom(path.data, slash + 1); // no "/" at all: no folder part
    return path;
}

String String::removeLastPathComponent() const
{
    const String path = slashed(*this);
    int32_t len = textLength(path);
    while (len > 0 && path.data[len - 1] == '/')
        --len;
    const int32_t slash = lastIndexOf(path, '/', len);
    if (slash < 0)
        return String();
    return textFrom(path.data, slash);
}

String String::relativeTo(const char* prefix) const
{
    const String path = slashed(*this);
    const char* pre = prefix ? prefix : "";
    const size_t preLength = std::strlen(pre);
    if (std::strncmp(path.text(), pre, preLength) != 0)
        return path;
    const char* rest = path.text() + preLength;
    if (*rest == '/')
        ++rest;
    return String(rest);
}

bool operator==(const String& a, const String& b)
{
    if (a.count != b.count)
        return false;
    return a.count <= 0 || std::memcmp(a.data, b.data, size_t(a.count)) == 0;
}

bool operator!=(const String& a, const String& b) { return !(a == b); }

// Tries ever shorter tails of the stored path: each tail as it is, its file
// name, and both behind folder. A stored path from another machine thus
// still finds a file that was moved along with the scene.
String locateFile(const String& path, const String& folder)
{
    String work(path);
    work.terminate();
    while (textLength(work) > 0) {
        const String name = work.fileName();
        const String candidates[4] = {String(work), name, folder + work, folder + name};
        for (const String& candidate : candidates) {
            if (pathExists(candidate))
                return candidate;
        }
        // drop the first component
        work = slashed(work).after('/');
    }
    return String();
}
