/*
 * Scans the raw bytes of a scene file before assimp parses them and refuses, with a reason,
 * counts, nesting or references that do not hold together. checkExchangeFile chooses the path:
 * COLLADA is read tag by tag in two passes, binary FBX is walked record by record, and ASCII FBX
 * is scanned as text. Both FBX paths fill an FbxObjects, which is judged after the scan because a
 * link may name objects found elsewhere in the file. Models and COLLADA nodes share one graph
 * walk. Names are kept as views into the caller's buffer, which must therefore stay unchanged
 * during the check.
 */
#include "platform/SceneExchangeChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/SceneExchangeStream.h"

namespace {

// assimp's readers reserve room for the counts a file states before they
// read the values; a damaged count would ask for gigabytes. Counts are
// checked against the bytes that could hold them first.
const char* const kDamagedCounts = "The file is damaged: a count is larger than the file could hold";

// The most nodes a COLLADA file may expand to through its instanced nodes.
constexpr uint64_t kMaxExpandedNodes = uint64_t(1) << 20;

std::string deeperThan(const char* what)
{
    return std::string("The file nests its ") + what + " more than " + std::to_string(kMaxExchangeNodeDepth) +
           " levels deep";
}

// Every number after prefix (COLLADA's count="N", ASCII FBX's *N) is at
// most limit.
bool statedCountsFit(const unsigned char* data, size_t size, const char* prefix, uint64_t limit)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t length = std::strlen(prefix);
    // The prefix is matched wherever it stands, also at the end of a longer attribute name or
    // inside plain text. Where no digit follows, the value stays 0 and passes.
    for (size_t i = text.find(prefix); i != std::string_view::npos; i = text.find(prefix, i + 1)) {
        uint64_t value = 0;
        for (size_t k = i + length; k < size && data[k] >= '0' && data[k] <= '9'; ++k) {
            value = value * 10 + uint64_t(data[k] - '0');
            // Tested after each digit, so a long run of digits is refused before value can
            // overflow: with a limit of 1000, 99999 is refused at its fourth digit.
            if (value > limit)
                return false;
        }
    }
    return true;
}

// COLLADA's index lists (<p>, <vcount>, <h>) hold digits and blanks only:
// assimp reads <p> until its end without a bound, and a stray character
// stalls it there while the list grows.
bool indexListsClean(const unsigned char* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const char* const tags[] = {"<p>", "<vcount>", "<h>"};
    for (const char* tag : tags) {
        const size_t length = std::strlen(tag);
        for (size_t i = text.find(tag); i != std::string_view::npos; i = text.find(tag, i + 1)) {
            // Covers the text up to the next tag, or to the end of the data when no tag follows.
            for (size_t k = i + length; k < size && data[k] != '<'; ++k) {
                const unsigned char c = data[k];
                if (!(c >= '0' && c <= '9') && c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    return false;
            }
        }
    }
    return true;
}

// A graph given by what lies below each node: where it loops (at is then the
// node met again), nests deeper than kMaxExchangeNodeDepth or expands to more
// than kMaxExpandedNodes nodes from one node. assimp follows such graphs by
// recursion, into every branch.
enum class GraphFault { None, Loop, TooDeep, TooMany };

// A depth-first walk on a stack of its own, so a long chain does not use up the call stack here.
// Open marks nodes on the current path and Done marks finished ones: meeting an Open child closes
// a loop, while meeting a Done child just means it is shared. The caller's at is written only for
// Loop.
GraphFault graphFault(const std::vector<std::vector<size_t>>& below, size_t& at)
{
    enum : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(below.size(), Unseen);
    // A node with nothing below it has depth 1 and counts as 1 node.
    std::vector<int64_t> depth(below.size(), 1);
    std::vector<uint64_t> count(below.size(), 1);
    struct Step {
        size_t node;
        size_t next;
    };
    std::vector<Step> stack;
    for (size_t start = 0; start < below.size(); ++start) {
        if (state[start] != Unseen)
            continue;
        stack.push_back({start, 0});
        state[start] = Open;
        while (!stack.empty()) {
            // The push_back below may move the stack's memory, so this reference must not be used
            // after it; the next pass takes it anew.
            Step& step = stack.back();
            if (step.next < below[step.node].size()) {
                // next moves on before the child is entered, so the walk resumes at the following
                // child when it returns.
                const size_t child = below[step.node][step.next++];
                if (state[child] == Open) {
                    at = child;
                    return GraphFault::Loop;
                }
                if (state[child] == Unseen) {
                    state[child] = Open;
                    stack.push_back({child, 0});
                }
                continue;
            }
            // The children are Done by now, so their depth and count are final.
            const size_t n = step.node;
            for (size_t child : below[n]) {
                depth[n] = std::max(depth[n], depth[child] + 1);
                // A shared child counts once for each link to it, as it would when expanded. A
                // chain whose nodes each link twice to the next doubles at every level: 20 levels
                // give 1048575 nodes and pass, and a 21st would give 2097151. Capping at one past
                // the limit keeps the sums from overflowing and still shows the excess.
                count[n] = std::min(count[n] + count[child], kMaxExpandedNodes + 1);
            }
            if (depth[n] > kMaxExchangeNodeDepth)
                return GraphFault::TooDeep;
            if (count[n] > kMaxExpandedNodes)
                return GraphFault::TooMany;
            state[n] = Done;
            stack.pop_back();
        }
    }
    return GraphFault::None;
}

// Whether a connection of this type joins an object to a property: assimp
// follows a connection of any other type, whatever its letters, as a link
// between objects.
bool linksAProperty(std::string_view type) { return type == "OP" || type == "PP"; }

// FBX models, the object links between them (child, parent) and the layers
// of geometries, from either encoding: a model its own ancestor, or a chain
// of them too deep, takes assimp's node conversion into a stack overflow, a
// time value (KTime) among a model's own properties into an assertion, and a
// geometry's layer without its number into a null read.
class FbxObjects
{
public:
    void addModel(int64_t id)
    {
        // Numbers the models 0, 1, 2 and so on for use as indices in fit. A repeated id keeps its
        // first number, which leaves the numbering without gaps.
        ids.emplace(id, ids.size());
        lastId = id;
    }
    void addGeometry(int64_t id) { lastGeometry = id; }
    // A layer of the geometry added last, numbered or not.
    void addLayer(bool numbered)
    {
        // Only the first such geometry is kept, for the message.
        if (!numbered && !unnumberedLayer)
            unnumberedLayer = lastGeometry;
    }
    // Stored by id and resolved in fit, since a link may come before the objects it names.
    void addLink(int64_t child, int64_t parent) { links.emplace_back(child, parent); }
    // A property of the model added last, by its type.
    void addProperty(std::string_view type)
    {
        // The ids test leaves out a property met before any model.
        if (type == "KTime" && !timed && !ids.empty())
            timed = lastId;
    }

    // Call it once the whole file has been collected. The two marked faults are reported first;
    // only then is the graph of models built and walked.
    bool fit(std::string& reason) const
    {
        if (unnumberedLayer) {
            reason = "The FBX file is damaged: geometry " + std::to_string(*unnumberedLayer) +
                     " holds a layer without its number";
            return false;
        }
        if (timed) {
            reason = "The FBX file cannot be read here: model " + std::to_string(*timed) +
                     " holds a time value (KTime) among its properties, which the FBX library stops on";
            return false;
        }
        std::vector<std::vector<size_t>> below(ids.size());
        // Turns the graph's numbers back into file ids for the loop message.
        std::vector<int64_t> idOf(ids.size());
        for (const auto& [id, n] : ids)
            idOf[n] = id;
        for (const auto& [child, parent] : links) {
            const auto c = ids.find(child);
            const auto p = ids.find(parent);
            // A link with an end that is not a collected model is dropped, since only chains of
            // models are judged here.
            if (c != ids.end() && p != ids.end())
                below[p->second].push_back(c->second);
        }
        size_t at = 0;
        switch (graphFault(below, at)) {
        case GraphFault::None: return true;
        case GraphFault::Loop:
            reason = "The FBX file is damaged: model " + std::to_string(idOf[at]) + " is its own ancestor";
            return false;
        case GraphFault::TooDeep: reason = deeperThan("models"); return false;
        case GraphFault::TooMany:
            reason = "The FBX file is damaged: its models expand to more than a million nodes";
            return false;
        }
        return true;
    }

private:
    std::unordered_map<int64_t, size_t> ids;
    std::vector<std::pair<int64_t, int64_t>> links;
    int64_t lastId = 0;
    std::optional<int64_t> timed; // a model with a KTime property, which assimp asserts on
    int64_t lastGeometry = 0;
    std::optional<int64_t> unnumberedLayer; // the geometry holding it
};

// --- Binary FBX -----------------------------------------------------------------

template <typename T>
T readLittle(const unsigned char* at)
{
    T value = 0;
    // Starts at the highest byte and shifts down to the lowest, so the bytes 10 27 00 00 (hex)
    // give 10000 on any host and at any alignment. The caller makes sure that sizeof(T) bytes are
    // there.
    for (size_t k = sizeof(T); k-- > 0;)
        value = T((value << 8) | at[k]);
    return value;
}

// Walks the tree of records in file order, keeping the open lists on a stack instead of recursing.
// record() has to accept a record before nameAt, collect, collectProperty or firstPropertyIsWhole
// look at it, because these read its header without bounds tests of their own.
class BinaryFbxWalk
{
public:
    BinaryFbxWalk(const unsigned char* data, size_t size) : data(data), size(size) {}

    bool run(std::string& reason)
    {
        if (size < 27) {
            reason = "The binary FBX file is cut short in its header";
            return false;
        }
        // The version follows the first 23 bytes. From 7500 on, a record header holds three 8-byte
        // fields and a name length byte, 25 bytes; before that the fields have 4 bytes, which
        // makes 13.
        wide = readLittle<uint32_t>(data + 23) >= 7500;
        header = wide ? 25 : 13;
        // each level: where its records end (its zero record follows), and
        // the name of the record holding them
        struct Level {
            uint64_t end;
            std::string_view name;
        };
        std::vector<Level> levels;
        uint64_t pos = 27;
        for (;;) {
            // pos stays at or below limit throughout, because record() refuses a record that ends
            // beyond its parent; the subtraction below relies on that.
            const uint64_t limit = levels.empty() ? size : levels.back().end;
            if (!levels.empty() && pos == limit) {
                // A level ends one header short of its record, so this step lands on the end of
                // that record, where its next sibling starts.
                pos += header; // the zero record, checked with its parent
                levels.pop_back();
                continue;
            }
            if (limit - pos < header)
                return fail(pos, levels.empty() ? "is cut short by the end of the file" : "is cut short by its parent",
                            reason);
            const uint64_t end = wide ? readLittle<uint64_t>(data + pos) : readLittle<uint32_t>(data + pos);
            // An end offset of 0 marks a zero record. The proper one of a nested list sits exactly
            // at the level's end and was handled above, so one met here inside a list comes too
            // early.
            if (end == 0) {
                if (!levels.empty())
                    return fail(pos, "ends a nested list before its parent does", reason);
                return objects.fit(reason); // the last top-level record; the footer follows
            }
            if (levels.size() >= size_t(kMaxExchangeNodeDepth)) {
                reason = deeperThan("records");
                return false;
            }
            uint64_t next = 0;
            uint64_t childrenEnd = 0;
            if (!record(pos, limit, end, childrenEnd, next, reason))
                return false;
            const std::string_view name = nameAt(pos);
            // With one open level the record lies directly in a top-level one, such as a Model in
            // Objects or a C in Connections. The cases below go deeper by exact path: Objects,
            // Geometry, Layer, and Objects, Model, Properties70, P.
            if (levels.size() == 1)
                collect(levels.back().name, name, pos);
            else if (levels.size() == 2 && levels[0].name == "Objects" && levels[1].name == "Geometry" &&
                     name == "Layer")
                objects.addLayer(firstPropertyIsWhole(name, pos));
            else if (levels.size() == 3 && levels[0].name == "Objects" && levels[1].name == "Model" &&
                     levels[2].name == "Properties70" && name == "P")
                collectProperty(name, pos);
            // Descends only where nested records exist; otherwise next is already the end of the
            // record and the walk goes on with its sibling.
            if (childrenEnd > next)
                levels.push_back({childrenEnd, name});
            pos = next;
        }
    }

private:
    const unsigned char* data;
    size_t size;
    bool wide = false;
    uint64_t header = 13;
    FbxObjects objects;

    // The name of the record at pos, once record() checked it.
    std::string_view nameAt(uint64_t pos) const
    {
        // The last header byte is the name's length and the name follows at once: with a 13-byte
        // header the length is at pos + 12 and the text starts at pos + 13.
        return {reinterpret_cast<const char*>(data + pos + header), data[pos + header - 1]};
    }

    // A property of the given type at p inside the list ending at end, read
    // into value (8-byte integers) or text (strings); p moves past it.
    bool property(uint64_t& p, uint64_t end, char type, int64_t& value, std::string_view& text) const
    {
        // On failure p stays where it was. Types other than L are read as text with a length in
        // front, so callers may ask for S or L only.
        if (p >= end || data[p] != type)
            return false;
        if (type == 'L') {
            if (end - p < 9)
                return false;
            value = int64_t(readLittle<uint64_t>(data + p + 1));
            p += 9;
            return true;
        }
        if (end - p < 5)
            return false;
        const uint64_t length = readLittle<uint32_t>(data + p + 1);
        // Compared by subtraction, so a huge stated length cannot wrap around. A text of 7 bytes
        // moves p by 1 + 4 + 7 = 12.
        if (end - p - 5 < length)
            return false;
        text = {reinterpret_cast<const char*>(data + p + 5), size_t(length)};
        p += 5 + length;
        return true;
    }

    // Whether the record at pos, once record() checked it, has a whole
    // number as its first property.
    bool firstPropertyIsWhole(std::string_view name, uint64_t pos) const
    {
        const uint64_t p = pos + header + name.size();
        // The list length is the third header field, at offset 16 with 8-byte fields and at 8 with
        // 4-byte ones.
        const uint64_t listEnd =
            p + (wide ? readLittle<uint64_t>(data + pos + 16) : readLittle<uint32_t>(data + pos + 8));
        // The three types are the whole numbers of 4, 8 and 2 bytes. An empty list fails the first
        // test, so the byte after it is not taken for a type.
        return p < listEnd && (data[p] == 'I' || data[p] == 'L' || data[p] == 'Y');
    }

    // Models and geometries under Objects, and object links under Connections.
    void collect(std::string_view parent, std::string_view name, uint64_t pos)
    {
        // p moves through the properties as the conditions below are evaluated from left to right.
        // A connection is read as its type, the child and the parent, so the order of those calls
        // is the order in the file.
        uint64_t p = pos + header + name.size();
        const uint64_t listEnd =
            p + (wide ? readLittle<uint64_t>(data + pos + 16) : readLittle<uint32_t>(data + pos + 8));
        int64_t id = 0;
        int64_t to = 0;
        std::string_view text;
        if (parent == "Objects" && name == "Model" && property(p, listEnd, 'L', id, text))
            objects.addModel(id);
        else if (parent == "Objects" && name == "Geometry" && property(p, listEnd, 'L', id, text))
            objects.addGeometry(id);
        else if (parent == "Connections" && name == "C" && property(p, listEnd, 'S', id, text) &&
                 !linksAProperty(text) && property(p, listEnd, 'L', id, text) && property(p, listEnd, 'L', to, text))
            objects.addLink(id, to);
    }

    // A property of the last model: its name, then its type.
    void collectProperty(std::string_view name, uint64_t pos)
    {
        uint64_t p = pos + header + name.size();
        const uint64_t listEnd =
            p + (wide ? readLittle<uint64_t>(data + pos + 16) : readLittle<uint32_t>(data + pos + 8));
        int64_t unused = 0;
        std::string_view type;
        // Both calls write into the same view: the first reads past the property's name, and the
        // second replaces it with the type.
        if (property(p, listEnd, 'S', unused, type) && property(p, listEnd, 'S', unused, type))
            objects.addProperty(type);
    }

    static bool fail(uint64_t at, const char* problem, std::string& reason)
    {
        reason = "The binary FBX file is damaged: the record at byte " + std::to_string(at) + " " + problem;
        return false;
    }

    // The record at pos ending at end inside limit: its name and properties.
    // next is where its nested records begin (or the record after it), and
    // childrenEnd where they end, before the zero record (0 for none).
    bool record(uint64_t pos, uint64_t limit, uint64_t end, uint64_t& childrenEnd, uint64_t& next, std::string& reason)
    {
        // An end beyond pos makes the walk move forward with each record, so it comes to an end.
        if (end <= pos || end > limit)
            return fail(pos, "ends outside its parent", reason);
        if (end - pos < header)
            return fail(pos, "ends inside its own header", reason);
        const uint64_t properties = wide ? readLittle<uint64_t>(data + pos + 8) : readLittle<uint32_t>(data + pos + 4);
        const uint64_t listLength = wide ? readLittle<uint64_t>(data + pos + 16) : readLittle<uint32_t>(data + pos + 8);
        // From here each length is tested against what is left of the record before it is added.
        // The differences therefore do not go below zero, even with 8-byte fields full of large
        // values.
        const uint64_t nameLength = data[pos + header - 1];
        if (end - pos - header < nameLength)
            return fail(pos, "has a name longer than itself", reason);
        const uint64_t listStart = pos + header + nameLength;
        if (end - listStart < listLength)
            return fail(pos, "has a property list longer than itself", reason);
        const uint64_t listEnd = listStart + listLength;
        uint64_t p = listStart;
        for (uint64_t i = 0; i < properties; ++i) {
            // Each property takes at least its type byte, so this test stops a huge stated count
            // after at most as many rounds as the list has bytes.
            if (p >= listEnd)
                return fail(pos, "has more properties than its list holds", reason);
            const unsigned char type = data[p++];
            // One of the two is set by the type: fixed is the size of a single value, element the
            // size of one array item. An element of 0 afterwards means that the property is not an
            // array.
            uint64_t element = 0;
            uint64_t fixed = 0;
            switch (type) {
            case 'C': fixed = 1; break;
            case 'Y': fixed = 2; break;
            case 'I':
            case 'F': fixed = 4; break;
            case 'D':
            case 'L': fixed = 8; break;
            case 'S':
            case 'R':
                if (listEnd - p < 4)
                    return fail(pos, "has a text property cut short", reason);
                // Includes the 4 bytes of the length itself, so a text of 7 bytes takes 11 after
                // its type byte.
                fixed = 4 + uint64_t(readLittle<uint32_t>(data + p));
                break;
            case 'b':
            case 'c': element = 1; break;
            case 'i':
            case 'f': element = 4; break;
            case 'l':
            case 'd': element = 8; break;
            default: return fail(pos, "has a property of an unknown type", reason);
            }
            if (element == 0) {
                if (listEnd - p < fixed)
                    return fail(pos, "has a property running past its list", reason);
                p += fixed;
                continue;
            }
            if (listEnd - p < 12)
                return fail(pos, "has an array property cut short", reason);
            // An array starts with its item count, its encoding and its stored length, 4 bytes
            // each. Three doubles stored plainly (encoding 0) need exactly 24 bytes. Packed into
            // 10 bytes (encoding 1) they could unpack to 10 * 1032 + 1024 = 11344 bytes at most,
            // so a count above 1418 doubles is refused.
            const uint64_t count = readLittle<uint32_t>(data + p);
            const uint32_t encoding = readLittle<uint32_t>(data + p + 4);
            const uint64_t packed = readLittle<uint32_t>(data + p + 8);
            p += 12;
            if (listEnd - p < packed)
                return fail(pos, "has an array property running past its list", reason);
            // zlib unpacks at most about 1032 bytes from one
            if ((encoding == 0 && count * element != packed) ||
                (encoding == 1 && count * element > packed * 1032 + 1024)) {
                reason = kDamagedCounts;
                return false;
            }
            if (encoding > 1)
                return fail(pos, "has an array property of an unknown encoding", reason);
            p += packed;
        }
        // The nested records are taken to start at the end of the list, so the properties must
        // fill it exactly.
        if (p != listEnd)
            return fail(pos, "has a property list of another length than it states", reason);
        childrenEnd = 0;
        next = end;
        if (listEnd < end) {
            // nested records, then a zero record
            if (end - listEnd < header)
                return fail(pos, "has no room for the end of its nested list", reason);
            // run() steps over these bytes without reading them, so they are tested here.
            for (uint64_t k = end - header; k < end; ++k)
                if (data[k] != 0)
                    return fail(pos, "does not end its nested list with a zero record", reason);
            childrenEnd = end - header;
            next = listEnd;
            // A nested list holding nothing but its zero record is treated as none, and the walk
            // goes straight to the end of the record.
            if (childrenEnd == listEnd) {
                childrenEnd = 0;
                next = end;
            }
        }
        return true;
    }
};

// --- ASCII FBX ------------------------------------------------------------------

bool asciiFbxNestingFits(const unsigned char* data, size_t size)
{
    // Counts open braces, passing over quoted text and comments, where a brace means nothing.
    int depth = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (c == '"') {
            const void* close = std::memchr(data + i + 1, '"', size - i - 1);
            // After a quote or a comment that does not end, no further brace can count, so the
            // depth reached so far decides.
            if (!close)
                return true;
            // Set on the closing quote itself; the loop's own step moves past it.
            i = size_t(static_cast<const unsigned char*>(close) - data);
        } else if (c == ';') {
            const void* line = std::memchr(data + i, '\n', size - i);
            if (!line)
                return true;
            i = size_t(static_cast<const unsigned char*>(line) - data);
        } else if (c == '{') {
            if (++depth > kMaxExchangeNodeDepth)
                return false;
        } else if (c == '}' && depth > 0) {
            // A closing brace without an open one is passed over, so it cannot make room for
            // deeper nesting later.
            --depth;
        }
    }
    return true;
}

// ASCII FBX's models ("Model: id, ..." and the types of the properties in
// their own Properties70 block), geometries ("Geometry: id, ..." and their
// "Layer: number" blocks) and object links ("C: \"OO\", child, parent", or
// any other type but a property link's), one to a line.
void collectAsciiFbxObjects(const unsigned char* data, size_t size, FbxObjects& objects)
{
    // The helpers below share the cursor at and move it even when a longer match then fails. For
    // that reason each attempt in the line loop sets at back to the start of the line.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const auto blanks = [&] {
        while (at < size && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    const auto word = [&](std::string_view w) {
        blanks();
        // Compares just the length of w, so a keyword has to bring its colon to tell Model: from a
        // longer name.
        if (text.substr(at, w.size()) != w)
            return false;
        at += w.size();
        return true;
    };
    const auto number = [&](int64_t& value) {
        blanks();
        const bool negative = at < size && text[at] == '-';
        at += negative;
        const size_t first = at;
        // Gathered without a sign, so too many digits wrap around instead of overflowing a signed
        // value. Negating it as 0 - magnitude also reaches the smallest int64_t.
        uint64_t magnitude = 0;
        for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at)
            magnitude = magnitude * 10 + uint64_t(text[at] - '0');
        value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
        return at > first;
    };
    // Whether the token the last number began ends in ':' further on: then
    // the whole token is a key ("Layer: 0Model: {" or "Layer: 0: {"), and
    // the element before it has no number.
    const auto numberGluedToAKey = [&] {
        // Starts where number stopped. For 0Model: the token runs to the colon and the answer is
        // true; for 0 followed by a blank, k stays at the cursor and the answer is false.
        size_t k = at;
        while (k < size && std::string_view(" \t\r\n,{};\"").find(text[k]) == std::string_view::npos)
            ++k;
        return k > at && text[k - 1] == ':';
    };
    const auto quoted = [&](std::string_view& value) {
        if (!word("\""))
            return false;
        const size_t close = text.find('"', at);
        if (close == std::string_view::npos)
            return false;
        value = text.substr(at, close - at);
        // On success the cursor stands behind the closing quote, ready for the comma that follows.
        at = close + 1;
        return true;
    };
    // Braces opened before the current line; those on the line itself are counted after it has
    // been matched. With Objects open, a Model line is at depth 1, its Properties70 line at 2 and
    // the P lines at 3, which is modelDepth + 2.
    int depth = 0;
    int modelDepth = -1;    // the depth of the model whose block is open
    int geometryDepth = -1; // the same for a geometry
    for (size_t line = 0; line < size;) {
        const size_t end = std::min(text.find('\n', line), size);
        at = line;
        int64_t id = 0;
        int64_t to = 0;
        std::string_view name;
        std::string_view type;
        if (word("Model:") && number(id)) {
            objects.addModel(id);
            modelDepth = depth;
        } else if ((at = line, word("Geometry:")) && number(id)) {
            objects.addGeometry(id);
            geometryDepth = depth;
        } else if (geometryDepth >= 0 && depth == geometryDepth + 1 && (at = line, word("Layer:"))) {
            // A Layer line counts only directly inside the open geometry block. The number is read
            // first, because the glued-key test starts from where it ended.
            objects.addLayer(number(id) && !numberGluedToAKey());
        } else if ((at = line, word("C:")) && quoted(type) && !linksAProperty(type) && word(",") && number(id) &&
                   word(",") && number(to)) {
            objects.addLink(id, to);
        } else if (modelDepth >= 0 && depth == modelDepth + 2 && (at = line, word("P:")) && quoted(name) && word(",") &&
                   quoted(type)) {
            objects.addProperty(type);
        }
        // Brings depth up to date for the next line, with quoted text skipped and the rest dropped
        // after a semicolon.
        for (size_t k = line; k < end; ++k) {
            const char c = text[k];
            if (c == '"') {
                const size_t close = text.find('"', k + 1);
                // A quote that does not close on this line ends the count for the line; npos is
                // covered, being larger than end.
                if (close >= end)
                    break;
                k = close;
            } else if (c == ';') {
                break;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}' && depth > 0) {
                // Back at the depth of the Model line its block is closed, so later P lines no
                // longer belong to it. The value -1 stands for no open block and cannot be reached
                // by depth.
                if (--depth <= modelDepth)
                    modelDepth = -1;
                if (depth <= geometryDepth)
                    geometryDepth = -1;
            }
        }
        // Steps over the line break; on the last line it passes size and ends the loop.
        line = end + 1;
    }
}

// --- COLLADA --------------------------------------------------------------------

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One tag of the file: its name, its attribute text and where its content
// begins.
struct Tag {
    std::string_view name;
    std::string_view attributes;
    bool closing = false;
    bool empty = false; // <name/>
    // The offset just behind the closing bracket, to be handed to TagReader::textFrom.
    size_t contentStart = 0;

    // The value of attribute key, or "" without it.
    std::string_view attribute(std::string_view key) const
    {
        // Reads name and quoted value pairs from the left and compares whole names, so asking for
        // count does not find vcount. In id="a" count="3" the first pair is passed over and the
        // second gives 3. A missing attribute and an empty value give the same result, so callers
        // test for empty.
        size_t at = 0;
        while (at < attributes.size()) {
            while (at < attributes.size() && isBlank(static_cast<unsigned char>(attributes[at])))
                ++at;
            const size_t nameStart = at;
            while (at < attributes.size() && attributes[at] != '=' &&
                   !isBlank(static_cast<unsigned char>(attributes[at])))
                ++at;
            const std::string_view name = attributes.substr(nameStart, at - nameStart);
            while (at < attributes.size() && attributes[at] != '=' && attributes[at] != '"' && attributes[at] != '\'')
                ++at;
            if (at < attributes.size() && attributes[at] == '=')
                ++at;
            while (at < attributes.size() && isBlank(static_cast<unsigned char>(attributes[at])))
                ++at;
            // A value without quotes ends the search, since its end could not be told.
            if (at >= attributes.size() || (attributes[at] != '"' && attributes[at] != '\''))
                return {};
            const char quote = attributes[at++];
            const size_t valueStart = at;
            while (at < attributes.size() && attributes[at] != quote)
                ++at;
            if (name == key)
                return attributes.substr(valueStart, at - valueStart);
            // Steps over the closing quote to the next attribute.
            ++at;
        }
        return {};
    }
};

// The tags of an XML text in order, comments, declarations and character
// data passed over.
class TagReader
{
public:
    TagReader(const unsigned char* data, size_t size) : text(reinterpret_cast<const char*>(data), size) {}

    // False at the end of the text and also for a tag that does not close, so an unfinished tag
    // ends the reading without being reported.
    bool next(Tag& tag)
    {
        for (;;) {
            const size_t open = text.find('<', at);
            if (open == std::string_view::npos)
                return false;
            // Comments and CDATA have to be tried before the plain declaration below, whose two
            // characters they share: it would end at the first closing bracket inside them.
            if (text.compare(open, 4, "<!--") == 0) {
                at = skipPast(open, "-->");
                continue;
            }
            if (text.compare(open, 9, "<![CDATA[") == 0) {
                at = skipPast(open, "]]>");
                continue;
            }
            if (text.compare(open, 2, "<?") == 0) {
                at = skipPast(open, "?>");
                continue;
            }
            if (text.compare(open, 2, "<!") == 0) {
                at = skipPast(open, ">");
                continue;
            }
            // the tag's end: the first '>' outside quotes
            size_t close = open + 1;
            // Holds the quote character that is open, or 0. A bracket or the other kind of quote
            // inside an attribute value is thereby passed over.
            char quote = 0;
            while (close < text.size() && (quote || text[close] != '>')) {
                if (quote && text[close] == quote)
                    quote = 0;
                else if (!quote && (text[close] == '"' || text[close] == '\''))
                    quote = text[close];
                ++close;
            }
            if (close >= text.size())
                return false;
            std::string_view inside = text.substr(open + 1, close - open - 1);
            // Reset for each tag, so flags of the one before do not carry over.
            tag = Tag();
            tag.closing = !inside.empty() && inside[0] == '/';
            if (tag.closing)
                inside.remove_prefix(1);
            tag.empty = !inside.empty() && inside.back() == '/';
            if (tag.empty)
                inside.remove_suffix(1);
            size_t nameEnd = 0;
            while (nameEnd < inside.size() && !isBlank(static_cast<unsigned char>(inside[nameEnd])))
                ++nameEnd;
            tag.name = inside.substr(0, nameEnd);
            tag.attributes = inside.substr(nameEnd);
            tag.contentStart = close + 1;
            at = close + 1;
            return true;
        }
    }

    // The text from offset from to the next tag.
    std::string_view textFrom(size_t from) const
    {
        // Stops at the next opening bracket of any kind, a comment included.
        const size_t end = text.find('<', from);
        return text.substr(from, (end == std::string_view::npos ? text.size() : end) - from);
    }

private:
    std::string_view text;
    size_t at = 0;

    size_t skipPast(size_t from, const char* end) const
    {
        const size_t found = text.find(end, from);
        // Without an end mark the rest of the text is passed over, and the next search finds no
        // tag.
        return found == std::string_view::npos ? text.size() : found + std::strlen(end);
    }
};

// The blank-separated words of text.
template <class Visit>
void forEachWord(std::string_view text, Visit visit)
{
    // Hands over views into text, in order; empty or blank text calls visit not once.
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(static_cast<unsigned char>(text[at])))
            ++at;
        const size_t start = at;
        while (at < text.size() && !isBlank(static_cast<unsigned char>(text[at])))
            ++at;
        if (at > start)
            visit(text.substr(start, at - start));
    }
}

// A whole number of digits only, saturated at 2^40; -1 for anything else.
int64_t wholeNumber(std::string_view text)
{
    // Callers read -1 as missing or malformed. A sign, a decimal point or a blank gives -1 as
    // well.
    if (text.empty())
        return -1;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        // Cutting back inside the loop keeps the next multiplication by 10 in range, while the
        // remaining characters are still tested for being digits.
        if (value > (int64_t(1) << 40))
            value = int64_t(1) << 40;
    }
    return value;
}

// References are written as #id and the tables are keyed by id, so the mark is removed before a
// lookup.
std::string_view withoutHash(std::string_view reference)
{
    if (!reference.empty() && reference[0] == '#')
        reference.remove_prefix(1);
    return reference;
}

bool isValueArray(std::string_view name)
{
    return name == "float_array" || name == "int_array" || name == "Name_array" || name == "IDREF_array" ||
           name == "bool_array" || name == "SIDREF_array" || name == "token_array";
}

// vertex_weights is counted among them so that its index lists go through the same range tests as
// those of meshes.
bool isPrimitive(std::string_view name)
{
    return name == "triangles" || name == "polylist" || name == "polygons" || name == "lines" || name == "linestrips" ||
           name == "tristrips" || name == "trifans" || name == "vertex_weights";
}

// Reads the file twice. The first pass, collect, fills tables of arrays, sources, vertices, inputs
// and nodes; the second, in primitivesFit, tests the index lists against them. Two passes are
// needed because an index list may refer to a source that stands later in the file.
class ColladaCheck
{
public:
    ColladaCheck(const unsigned char* data, size_t size) : data(data), size(size) {}

    bool run(std::string& reason)
    {
        // The order matters: the later checks read the tables that collect fills, and the first
        // failure stops the chain with its reason in place.
        return collect(reason) && inputsFit(reason) && accessorsFit(reason) && nodesFit(reason) &&
               primitivesFit(reason);
    }

private:
    const unsigned char* data;
    size_t size;

    struct Accessor {
        std::string_view id;    // of its source
        std::string_view array; // the array it reads
        int64_t count = 0;
        int64_t stride = 1;
        int64_t offset = 0;
    };
    std::unordered_map<std::string_view, int64_t> arrays; // values by array id
    std::vector<Accessor> accessors;
    std::unordered_map<std::string_view, int64_t> sources;                        // entries by source id
    std::unordered_map<std::string_view, std::vector<std::string_view>> vertices; // sources by vertices id
    // Holds each source met, also one with neither an array nor an accessor, which has no entry in
    // sources.
    std::unordered_set<std::string_view> sourceIds;
    std::vector<std::pair<std::string_view, std::string_view>> inputs; // enclosing element, "#id" named

    struct Node {
        std::string_view id;
        // Nested nodes are known by index when met. Instanced ones are kept by id and resolved in
        // nodesFit, since the target may follow later.
        std::vector<size_t> children;
        std::vector<std::string_view> instances;
    };
    std::vector<Node> nodes;

    // Returns false in each case, so a check can set its reason and fail in one return statement.
    static bool damaged(const std::string& what, std::string& reason)
    {
        reason = "The COLLADA file is damaged: " + what;
        return false;
    }

    // The sources, arrays, accessors, vertex inputs and nodes of the file;
    // its nesting and its array counts checked.
    bool collect(std::string& reason)
    {
        TagReader tags(data, size);
        Tag tag;
        // open names the elements around the current tag. nodeStack holds the indices of the open
        // nodes, and source and inVertices the ids of the enclosing elements, empty outside them.
        std::vector<std::string_view> open;
        std::vector<size_t> nodeStack;
        std::string_view source;
        std::string_view inVertices;
        Weights weights;
        while (tags.next(tag)) {
            if (tag.closing) {
                // A closing tag must match the innermost open element, since the code below takes
                // the last entry of open as the parent.
                if (open.empty() || open.back() != tag.name)
                    return damaged("the closing tag " + std::string(tag.name) + " does not match", reason);
                open.pop_back();
                if (tag.name == "node" && !nodeStack.empty())
                    nodeStack.pop_back();
                else if (tag.name == "source")
                    source = {};
                else if (tag.name == "vertices")
                    inVertices = {};
                else if (tag.name == "vertex_weights" && !weightsFit(weights, reason))
                    return false;
                continue;
            }
            if (tag.name == "vertex_weights") {
                weights = Weights();
                weights.count = wholeNumber(tag.attribute("count"));
                if (weights.count < 0)
                    return damaged("vertex_weights has no count", reason);
            } else if (!open.empty() && open.back() == "vertex_weights") {
                // Only direct children of vertex_weights get here, so inputs of other elements do
                // not enter its tally.
                if (tag.name == "input") {
                    ++weights.inputs;
                } else if (tag.name == "vcount" && !tag.empty) {
                    bool clean = true;
                    forEachWord(tags.textFrom(tag.contentStart), [&](std::string_view word) {
                        const int64_t value = wholeNumber(word);
                        clean = clean && value >= 0 && value <= kMaxWeightsPerVertex;
                        // A bad word is still added to the sums, but they are not used then: the
                        // test after the list refuses the file.
                        ++weights.entries;
                        weights.influences += value;
                    });
                    if (!clean)
                        return damaged("a vcount list of vertex_weights holds something other than counts", reason);
                } else if (tag.name == "v" && !tag.empty) {
                    forEachWord(tags.textFrom(tag.contentStart), [&](std::string_view) { ++weights.values; });
                }
            }
            if (tag.name == "node") {
                // An index and not a pointer, because nodes may move its elements as it grows.
                const size_t index = nodes.size();
                nodes.push_back({tag.attribute("id"), {}, {}});
                if (!nodeStack.empty())
                    nodes[nodeStack.back()].children.push_back(index);
                // A self-closing node has no closing tag to take it off the stack again, so it is
                // not put there.
                if (!tag.empty)
                    nodeStack.push_back(index);
            } else if (tag.name == "instance_node" && !nodeStack.empty()) {
                nodes[nodeStack.back()].instances.push_back(withoutHash(tag.attribute("url")));
            } else if (tag.name == "source") {
                source = tag.attribute("id");
                sourceIds.insert(source);
            } else if (isValueArray(tag.name)) {
                const int64_t count = wholeNumber(tag.attribute("count"));
                if (count < 0)
                    return damaged(std::string(tag.name) + " has no count", reason);
                int64_t words = 0;
                if (!tag.empty)
                    forEachWord(tags.textFrom(tag.contentStart), [&](std::string_view) { ++words; });
                // Compares the stated count with the words really there, so the later checks may
                // take the count as the array's length.
                if (words != count)
                    return damaged(std::string(tag.name) + " " + std::string(tag.attribute("id")) + " holds " +
                                       std::to_string(words) + " values where its count says " + std::to_string(count),
                                   reason);
                arrays[tag.attribute("id")] = count;
                // A first value until an accessor is read: a source with 12 numbers counts 12
                // entries, and an accessor with count 4 and stride 3 then makes it 4.
                if (!source.empty() && !sources.count(source))
                    sources[source] = count;
            } else if (tag.name == "accessor" && !source.empty()) {
                Accessor accessor;
                accessor.id = source;
                accessor.array = withoutHash(tag.attribute("source"));
                accessor.count = wholeNumber(tag.attribute("count"));
                const std::string_view stride = tag.attribute("stride");
                const std::string_view offset = tag.attribute("offset");
                // A missing stride means 1 and a missing offset 0. A malformed one becomes -1 and
                // is refused below.
                accessor.stride = stride.empty() ? 1 : wholeNumber(stride);
                accessor.offset = offset.empty() ? 0 : wholeNumber(offset);
                if (accessor.count < 0 || accessor.stride < 1 || accessor.offset < 0)
                    return damaged("the accessor of source " + std::string(source) + " has no count or stride", reason);
                accessors.push_back(accessor);
                sources[source] = accessor.count;
            } else if (tag.name == "vertices") {
                inVertices = tag.attribute("id");
                // Creates the entry even when no input follows, so that entriesOf can tell a
                // vertices element without sources (0) from one that does not exist (-1).
                vertices[inVertices];
            } else if (tag.name == "input" && !inVertices.empty()) {
                vertices[inVertices].push_back(withoutHash(tag.attribute("source")));
            }
            // Done before the tag itself is put on open, so the last entry is the parent named in
            // a later message.
            if (tag.name == "input" && !open.empty() && tag.attribute("source").substr(0, 1) == "#")
                inputs.push_back({open.back(), tag.attribute("source")});
            if (!tag.empty) {
                open.push_back(tag.name);
                // The extra 16 levels leave room for the elements around and inside the nodes,
                // which count here as well.
                if (open.size() > size_t(kMaxExchangeNodeDepth) + 16) {
                    reason = deeperThan("elements");
                    return false;
                }
            }
        }
        return true;
    }

    // A skin's weights: a count, one vcount entry per vertex, and for each
    // influence one index per input.
    struct Weights {
        int64_t count = 0;
        int64_t inputs = 0;
        int64_t entries = 0;
        int64_t influences = 0;
        // Words found in the v list.
        int64_t values = 0;
    };
    static constexpr int64_t kMaxWeightsPerVertex = 1 << 20;

    // For a count of 3 and a vcount of 2 1 2 there are 3 entries and 5 influences; with two inputs
    // the v list must then hold 10 indices.
    bool weightsFit(const Weights& weights, std::string& reason) const
    {
        if (weights.entries != weights.count)
            return damaged("vertex_weights counts " + std::to_string(weights.count) + " vertices but lists " +
                               std::to_string(weights.entries) + " in vcount",
                           reason);
        if (weights.values != weights.influences * weights.inputs)
            return damaged("vertex_weights lists " + std::to_string(weights.values) + " indices where its counts say " +
                               std::to_string(weights.influences * weights.inputs),
                           reason);
        return true;
    }

    // Every input that names a source or vertices element of the file (of
    // skins and animations too: assimp follows them unchecked).
    bool inputsFit(std::string& reason)
    {
        for (const auto& [parent, reference] : inputs) {
            // The mark is removed for the lookup, while the message shows the reference as the
            // file writes it.
            const std::string_view id = withoutHash(reference);
            if (!sourceIds.count(id) && !vertices.count(id))
                return damaged("an input of " + std::string(parent) + " names " + std::string(reference) +
                                   ", which the file does not hold",
                               reason);
        }
        return true;
    }

    bool accessorsFit(std::string& reason)
    {
        for (const Accessor& accessor : accessors) {
            const auto array = arrays.find(accessor.array);
            if (array == arrays.end())
                continue; // assimp refuses a source without its array
            // Four entries of stride 3 need 12 values: with offset 0 they fit an array of 12, with
            // offset 1 they would need 13 and are refused. An accessor without entries reads
            // nothing and passes.
            if (accessor.count > 0 && accessor.offset + accessor.count * accessor.stride > array->second)
                return damaged("the accessor of source " + std::string(accessor.id) + " reads past its array", reason);
        }
        return true;
    }

    // Nodes with what they instance: no cycle, at most the deepest tree, at
    // most a million nodes from any one.
    bool nodesFit(std::string& reason)
    {
        std::unordered_map<std::string_view, size_t> byId;
        // A node without an id cannot be instanced. Of two nodes with the same id the first is the
        // target.
        for (size_t n = 0; n < nodes.size(); ++n)
            if (!nodes[n].id.empty())
                byId.emplace(nodes[n].id, n);
        std::vector<std::vector<size_t>> below(nodes.size());
        for (size_t n = 0; n < nodes.size(); ++n) {
            // Nested and instanced nodes are put in one list, so a loop that runs through both
            // kinds of link is found too.
            below[n] = nodes[n].children;
            for (std::string_view target : nodes[n].instances) {
                const auto found = byId.find(target);
                if (found != byId.end())
                    below[n].push_back(found->second);
            }
        }
        size_t at = 0;
        switch (graphFault(below, at)) {
        case GraphFault::None: return true;
        case GraphFault::Loop: return damaged("node " + std::string(nodes[at].id) + " instances itself", reason);
        case GraphFault::TooDeep: reason = deeperThan("nodes"); return false;
        case GraphFault::TooMany: return damaged("its nodes instance more than a million nodes", reason);
        }
        return true;
    }

    // The entries of the source an input names (through <vertices> for
    // VERTEX); -1 when the file holds no such source.
    int64_t entriesOf(std::string_view semantic, std::string_view reference) const
    {
        // A vertices element joins several sources under one index, so the shortest decides: with
        // 8 positions and 6 normals the index must stay below 6. One that lists no source gives 0,
        // which leaves no valid index.
        if (semantic == "VERTEX") {
            const auto found = vertices.find(reference);
            if (found == vertices.end())
                return -1;
            int64_t fewest = -1;
            for (std::string_view from : found->second) {
                const auto source = sources.find(from);
                if (source == sources.end())
                    return -1;
                fewest = fewest < 0 ? source->second : std::min(fewest, source->second);
            }
            return fewest < 0 ? 0 : fewest;
        }
        const auto source = sources.find(reference);
        return source == sources.end() ? -1 : source->second;
    }

    struct Primitive {
        std::string_view kind;
        // -1 when the element states no count; the comparisons with it are skipped then.
        int64_t count = -1;
        std::vector<int64_t> limits; // by offset: the fewest entries of an input there (-1: none)
        // Index slots for one corner: the highest input offset plus 1.
        int64_t stride = 0;
        std::vector<int64_t> vcount;
        int64_t lists = 0;   // <p> (and <ph>) elements
        int64_t indices = 0; // values in them
    };

    bool primitivesFit(std::string& reason)
    {
        TagReader tags(data, size);
        Tag tag;
        // True between the opening and the closing tag of a primitive; tags outside are passed
        // over.
        bool inside = false;
        bool inHoles = false;
        Primitive primitive;
        while (tags.next(tag)) {
            if (isPrimitive(tag.name)) {
                if (tag.closing) {
                    // The totals can be judged only at the closing tag, when all its lists have
                    // been added up.
                    if (inside && !primitiveFits(primitive, reason))
                        return false;
                    inside = false;
                } else if (!tag.empty) {
                    inside = true;
                    // Starts from empty totals, so nothing of the primitive before is carried
                    // over.
                    primitive = Primitive();
                    primitive.kind = tag.name;
                    const std::string_view count = tag.attribute("count");
                    primitive.count = count.empty() ? -1 : wholeNumber(count);
                    if (!count.empty() && primitive.count < 0)
                        return damaged(std::string(tag.name) + " has a count that is no number", reason);
                }
                continue;
            }
            if (!inside || tag.closing) {
                if (tag.closing && tag.name == "ph")
                    inHoles = false;
                continue;
            }
            if (tag.name == "input") {
                const std::string_view offset = tag.attribute("offset");
                const int64_t at = offset.empty() ? 0 : wholeNumber(offset);
                // The bound also keeps the resize of limits below at no more than 65 entries.
                if (at < 0 || at > 64)
                    return damaged("an input of " + std::string(primitive.kind) + " has an offset of " +
                                       std::string(offset),
                                   reason);
                const int64_t entries = entriesOf(tag.attribute("semantic"), withoutHash(tag.attribute("source")));
                if (entries < 0)
                    return damaged("an input of " + std::string(primitive.kind) + " names " +
                                       std::string(tag.attribute("source")) + ", which the file does not hold",
                                   reason);
                // Slots skipped by the offsets stay at -1: inputs at 0 and 2 give three slots, and
                // in slot 1 any whole number passes.
                if (primitive.limits.size() <= size_t(at))
                    primitive.limits.resize(size_t(at) + 1, -1);
                int64_t& limit = primitive.limits[size_t(at)];
                // Inputs sharing an offset are read with the same index, so the shorter source
                // sets the bound.
                limit = limit < 0 ? entries : std::min(limit, entries);
                // Inputs have to come before the index lists, which are tested against the limits
                // and stride known at that point.
                primitive.stride = int64_t(primitive.limits.size());
            } else if (tag.name == "vcount" && !tag.empty) {
                bool clean = true;
                forEachWord(tags.textFrom(tag.contentStart), [&](std::string_view word) {
                    const int64_t value = wholeNumber(word);
                    clean = clean && value >= 0;
                    primitive.vcount.push_back(value);
                });
                if (!clean)
                    return damaged("a vcount list holds something other than numbers", reason);
            } else if (tag.name == "ph") {
                ++primitive.lists;
                inHoles = true;
            } else if ((tag.name == "p" || tag.name == "v" || tag.name == "h") && !tag.empty) {
                // A ph element was already counted as one list, so the p inside it is not counted
                // again, and its h lists are not counted either. Their indices are tested and
                // added up all the same.
                if (tag.name != "h" && !inHoles)
                    ++primitive.lists;
                if (!indicesFit(primitive, tags.textFrom(tag.contentStart), reason))
                    return false;
            }
        }
        return true;
    }

    bool indicesFit(Primitive& primitive, std::string_view list, std::string& reason)
    {
        // Without inputs there is no slot to test against, and the remainder below would divide by
        // zero. An empty list is accepted.
        if (primitive.stride == 0) {
            bool any = false;
            forEachWord(list, [&](std::string_view) { any = true; });
            return !any || damaged(std::string(primitive.kind) + " has indices but no inputs", reason);
        }
        // Counts from the start of each list. With a stride of 2, the list 0 0 1 3 tests 0 and 1
        // against slot 0, and 0 and 3 against slot 1.
        int64_t position = 0;
        bool fits = true;
        forEachWord(list, [&](std::string_view word) {
            // forEachWord cannot be stopped from inside, so the words after the first bad one are
            // just passed over.
            if (!fits)
                return;
            const int64_t value = wholeNumber(word);
            const int64_t limit = primitive.limits[size_t(position % primitive.stride)];
            fits = value >= 0 && (limit < 0 || value < limit);
            ++position;
        });
        primitive.indices += position;
        return fits ||
               damaged("an index of " + std::string(primitive.kind) + " lies outside the source of its input", reason);
    }

    // Compares the totals of one primitive with its counts. How many indices are expected depends
    // on the kind: lists with a vcount, kinds with a fixed number of corners, or one list for each
    // shape.
    bool primitiveFits(const Primitive& p, std::string& reason)
    {
        const std::string kind(p.kind);
        // Without inputs a stride of 1 keeps the divisions below valid.
        const int64_t stride = p.stride > 0 ? p.stride : 1;
        if (p.kind == "polylist" || p.kind == "vertex_weights") {
            int64_t corners = 0;
            // Capped at 2^40, which keeps the product with a stride of at most 65 within int64_t.
            for (const int64_t n : p.vcount)
                corners = std::min(corners + n, int64_t(1) << 40);
            if (p.count >= 0 && p.count != int64_t(p.vcount.size()))
                return damaged(kind + " counts " + std::to_string(p.count) + " entries but lists " +
                                   std::to_string(p.vcount.size()) + " in vcount",
                               reason);
            // A vcount of 4 3 means 7 corners, so with a stride of 2 there must be 14 indices.
            if (corners * stride != p.indices)
                return damaged(kind + " has " + std::to_string(p.indices) + " indices for " + std::to_string(corners) +
                                   " corners",
                               reason);
            return true;
        }
        // Corners of one element, for the two kinds where the number is fixed; 0 leaves the others
        // to the tests at the end.
        int64_t per = 0;
        if (p.kind == "triangles")
            per = 3;
        else if (p.kind == "lines")
            per = 2;
        if (per > 0) {
            // Twelve indices of triangles with a stride of 2 make 12 / 6 = 2, which a stated count
            // must equal; 13 would leave a corner unfinished and are refused.
            if (p.indices % (per * stride) != 0 || (p.count >= 0 && p.count != p.indices / (per * stride)))
                return damaged(kind + " has " + std::to_string(p.indices) + " indices for a count of " +
                                   std::to_string(p.count),
                               reason);
            return true;
        }
        // polygons, strips and fans: one index list each
        if (p.count >= 0 && p.count != p.lists)
            return damaged(kind + " counts " + std::to_string(p.count) + " but lists " + std::to_string(p.lists),
                           reason);
        // Tested on the sum over the lists, not on each one.
        if (p.indices % stride != 0)
            return damaged(kind + " has indices that do not fill its inputs", reason);
        return true;
    }
};

} // namespace

// A format of exactly dae selects the COLLADA checks, and any other value is handled as FBX. On
// false, reason holds the text to show.
bool checkExchangeFile(const unsigned char* data, size_t size, const char* format, std::string& reason)
{
    if (std::strcmp(format, "dae") == 0) {
        // A stated value takes at least one byte in the file, so the file's size bounds each
        // count. These plain scans come before the tags are read.
        if (!statedCountsFit(data, size, "count=\"", size) || !indexListsClean(data, size)) {
            reason = kDamagedCounts;
            return false;
        }
        return ColladaCheck(data, size).run(reason);
    }
    // The length is tested first, so that memcmp does not read beyond a shorter file.
    if (size >= 18 && std::memcmp(data, "Kaydara FBX Binary", 18) == 0)
        return BinaryFbxWalk(data, size).run(reason);
    if (!statedCountsFit(data, size, "*", size)) {
        reason = kDamagedCounts;
        return false;
    }
    if (!asciiFbxNestingFits(data, size)) {
        reason = deeperThan("braces");
        return false;
    }
    FbxObjects objects;
    // Collects from the text what the binary walk collects from its records, so both encodings are
    // judged by the same fit.
    collectAsciiFbxObjects(data, size, objects);
    return objects.fit(reason);
}
