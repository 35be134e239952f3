#include "scene/options/PreferenceFile.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

#include "core/AtomicFile.h"
#include "core/PrefItem.h"
#include "core/RegularFile.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"

PrefGroupSource::~PrefGroupSource() = default;

namespace {

// Longest element the reader keeps; longer ones are skipped.
constexpr size_t maxElementBytes = size_t(1) << 20;

// Switches the calling thread to the "C" locale while it lives, so that
// printf and strtod use "." whatever locale the toolkit chose.
class CLocale
{
public:
    CLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        previous_ = c ? uselocale(c) : locale_t(0);
    }
    ~CLocale()
    {
        if (previous_)
            uselocale(previous_);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t previous_;
};

// The title written for a group: its command's name, not its own.
String groupTitle(const PrefGroup* group) { return String(commandName(group->comID)); }

// write

String escaped(const String& text)
{
    std::string out;
    for (const char* c = text.text(); *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *c; break;
        }
    }
    return String(out.c_str());
}

void writeItem(std::FILE* file, PrefItem* item)
{
    const char* word = nullptr;
    char number[160];
    String value;
    switch (item->heldType()) {
    case PrefType::Int:
    case PrefType::Choice:
        word = item->heldType() == PrefType::Int ? "int" : "choice";
        std::snprintf(number, sizeof number, "%i", item->intValue());
        value = number;
        break;
    case PrefType::Bool:
        word = "bool";
        std::snprintf(number, sizeof number, "%i", item->boolValue() ? 1 : 0);
        value = number;
        break;
    case PrefType::Float:
        word = "float";
        std::snprintf(number, sizeof number, "%f", double(item->floatValue()));
        value = number;
        break;
    case PrefType::Text:
    case PrefType::FilePath:
        word = "string";
        if (item->text())
            value = escaped(*item->text());
        break;
    case PrefType::Colour: {
        word = "color";
        const float* rgb = item->colour();
        std::snprintf(number, sizeof number, "%f %f %f", double(rgb ? rgb[0] : 0.0f), double(rgb ? rgb[1] : 0.0f),
                      double(rgb ? rgb[2] : 0.0f));
        value = number;
        break;
    }
    case PrefType::Point: {
        word = "point";
        const Point3D* p = item->point();
        std::snprintf(number, sizeof number, "%f %f %f", double(p ? p->x : 0.0f), double(p ? p->y : 0.0f),
                      double(p ? p->z : 0.0f));
        value = number;
        break;
    }
    default: // command buttons and sub-pages
        return;
    }
    std::fprintf(file, "\t<item type=\"%s\" name=\"%s\" val=\"%s\"></item>\n", word, escaped(item->name).text(),
                 value.text());
}

// read

// Hands out the text of each element, "<" to ">" exclusive.
class ElementScanner
{
public:
    explicit ElementScanner(std::FILE* file) : file_(file) {}

    // The next element; false at the end of the file (an element the end
    // cuts off is dropped). Elements over maxElementBytes are passed over.
    bool next(std::string& element)
    {
        for (;;) {
            int c;
            while ((c = getc_unlocked(file_)) != EOF && c != '<') {
            }
            if (c == EOF)
                return false;
            element.clear();
            bool tooLong = false;
            while ((c = getc_unlocked(file_)) != EOF && c != '>') {
                if (element.size() < maxElementBytes)
                    element += char(c);
                else
                    tooLong = true;
            }
            if (c == EOF)
                return false;
            if (!tooLong)
                return true;
        }
    }

private:
    std::FILE* file_;
};

bool isTokenBlank(char c) { return c == '\t' || c == '\n' || c == ' '; }

// An element cut into its first tokens, as String::takeToken cuts them
// (blanks part them, double quotes group blanks and stay in the token), and
// their word pairs: the key before the first "=", the value between the
// first double quote and the next (to the token's end without a second
// one). Views into the element's text, which must outlive it.
struct Element {
    static constexpr int maxTokens = 4;
    int count = 0;
    std::string_view key[maxTokens];
    std::string_view value[maxTokens];

    explicit Element(const std::string& text)
    {
        // what follows a NUL is not text
        const std::string_view rest(text.c_str());
        size_t at = 0;
        while (count < maxTokens) {
            while (at < rest.size() && isTokenBlank(rest[at]))
                ++at;
            if (at == rest.size())
                break;
            size_t end = at;
            bool quoted = false;
            for (; end < rest.size(); ++end) {
                if (rest[end] == '"')
                    quoted = !quoted;
                else if (!quoted && isTokenBlank(rest[end]))
                    break;
            }
            const std::string_view token = rest.substr(at, end - at);
            at = end;
            key[count] = token.substr(0, token.find('='));
            const size_t quote = token.find('"');
            const std::string_view quotedText =
                quote == std::string_view::npos ? std::string_view() : token.substr(quote + 1);
            value[count] = quotedText.substr(0, quotedText.find('"'));
            ++count;
        }
    }
};

// The entities the writer makes back into their characters; anything else
// after "&" stays as it is.
std::string unescaped(std::string_view text)
{
    static constexpr std::string_view entities[] = {"&amp;", "&quot;", "&lt;", "&gt;"};
    static constexpr char characters[] = {'&', '"', '<', '>'};
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        if (text[at] == '&') {
            for (size_t k = 0; k < 4; ++k) {
                if (text.substr(at, entities[k].size()) == entities[k]) {
                    out += characters[k];
                    at += entities[k].size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

// strtod's reading of text (0 when it is no number).
double readNumber(const char* text) { return std::strtod(text, nullptr); }

// Truncated toward zero and held to the int32 range; NaN reads 0.
int32_t toInt32(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= double(INT32_MAX))
        return INT32_MAX;
    if (d <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(d);
}

// Held to the finite float range; NaN reads 0.
float toFloat(double d)
{
    if (std::isnan(d))
        return 0.0f;
    if (d > double(FLT_MAX))
        return FLT_MAX;
    if (d < -double(FLT_MAX))
        return -FLT_MAX;
    return float(d);
}

// The first three numbers of text, parted as tokens are; missing ones read 0.
void readThree(const String& text, double out[3])
{
    String rest(text);
    for (int k = 0; k < 3; ++k)
        out[k] = readNumber(rest.takeToken().text());
}

bool isNumberWord(const std::string& word)
{
    return word == "int" || word == "bool" || word == "float" || word == "choice";
}

// A new item for a type word, or null when the word names no type.
PrefItem* newItem(const std::string& word, const String& name)
{
    if (word == "int" || word == "choice")
        return new PrefItem(int32_t(0), name);
    if (word == "bool")
        return new PrefItem(false, name);
    if (word == "float")
        return new PrefItem(0.0f, name);
    if (word == "string")
        return new PrefItem(String(""), name, int32_t(PrefType::Text));
    if (word == "color") {
        float black[3] = {0.0f, 0.0f, 0.0f};
        return new PrefItem(black, name, false);
    }
    if (word == "point")
        return new PrefItem(Point3D(0.0f, 0.0f, 0.0f), name);
    return nullptr;
}

// Stores the value text into item, through the item's limits, when the type
// word fits the item.
void storeValue(PrefItem* item, const std::string& word, const std::string& text)
{
    const uint8_t held = item->heldType();
    if (isNumberWord(word)) {
        const double number = readNumber(text.c_str());
        if (held == PrefType::Bool)
            item->setBoolValue(number != 0.0);
        else if (held == PrefType::Int || held == PrefType::Choice || held == PrefType::Float)
            item->setClampedValue(number);
    } else if (word == "string") {
        if (item->text())
            *item->text() = text.c_str();
    } else if (word == "color") {
        double rgb[3];
        readThree(String(text.c_str()), rgb);
        item->setClampedColour(rgb[0], rgb[1], rgb[2]);
    } else if (word == "point") {
        if (Point3D* p = item->point()) {
            double xyz[3];
            readThree(String(text.c_str()), xyz);
            p->x = toFloat(xyz[0]);
            p->y = toFloat(xyz[1]);
            p->z = toFloat(xyz[2]);
        }
    }
}

void readItem(PrefGroup* group, const Element& e)
{
    const std::string word = unescaped(e.value[1]);
    const std::string name = unescaped(e.value[2]);
    PrefItem* item = group->findItem(name.c_str());
    if (!item) {
        if (!group->createItemsOnRead)
            return;
        item = newItem(word, String(name.c_str()));
        if (!item)
            return;
        group->addItem(item);
    }
    storeValue(item, word, unescaped(e.value[3]));
}

} // namespace

bool writePreferenceFile(const Array<PrefGroup*>& groups, const String& path, String* error)
{
    return writeFileAtomically(
        path,
        [&](std::FILE* file) {
            CLocale cLocale;
            std::fputs("<preffile>\n", file);
            for (int32_t g = 0; g < groups.count; ++g) {
                PrefGroup* group = groups[g];
                if (group->items.count == 0)
                    continue;
                std::fprintf(file, "<prefgrp name=\"%s\" id=\"%i\">\n", escaped(groupTitle(group)).text(),
                             group->comID);
                for (int32_t i = 0; i < group->items.count; ++i)
                    writeItem(file, group->items[i]);
                std::fputs("</prefgrp>\n", file);
            }
            std::fputs("</preffile>\n", file);
            return true;
        },
        error);
}

bool readPreferenceFile(const String& path, const Array<PrefGroup*>& filter, PrefGroupSource& source)
{
    std::FILE* file = openRegularFile(path, noFileSizeLimit);
    if (!file)
        return false;
    CLocale cLocale;
    ElementScanner scanner(file);
    PrefGroup* current = nullptr; // none before the first group element
    std::string text;
    while (scanner.next(text)) {
        const Element e(text);
        if (e.count == 0)
            continue;
        if (e.key[0] == "item") {
            if (current && e.count >= 4)
                readItem(current, e);
        } else if (e.key[0] == "prefgrp") {
            current = nullptr;
            if (e.count < 3)
                continue;
            PrefGroup* group = source.prefGroup(toInt32(readNumber(unescaped(e.value[2]).c_str())));
            if (filter.count > 0 && filter.indexOf(group) < 0)
                continue;
            current = group;
            if (group->comID == ComID::KeyboardSettings) {
                group->deleteItems();
                source.keyboardGroupEntered(group);
            }
        }
    }
    std::fclose(file);
    return true;
}

int32_t readPreferenceInt(const String& text)
{
    CLocale cLocale;
    return toInt32(readNumber(text.text()));
}

bool holdsPreferenceFile(const String& path)
{
    std::FILE* file = openRegularFile(path, noFileSizeLimit);
    if (!file)
        return false;
    ElementScanner scanner(file);
    std::string text;
    bool found = false;
    while (!found && scanner.next(text))
        found = Element(text).key[0] == "preffile";
    std::fclose(file);
    return found;
}
