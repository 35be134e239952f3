/*
 * Turns an ExchangeScene, or the reason a file was refused, into bytes and back. An answer is an
 * opening mark, a kind byte, the content and a closing mark. Writer and Reader walk the same field
 * lists, with an overload for each sort of value, and recurse through meshes and child nodes.
 * Reader remembers its first failure and runs on a memory budget; decodeExchangeAnswer hands out a
 * scene only if the answer was read without failure to its last byte.
 */
#include "platform/SceneExchangeStream.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stream copies numbers as the host holds them");

namespace {

const char kMagic[4] = {'Z', 'X', 'S', '1'};
const char kEnd[4] = {'Z', 'X', 'S', '.'};
enum : uint8_t { kSceneFollows = 1, kReasonFollows = 2 };

// --- The field lists --------------------------------------------------------
//
// Every field of each record, in stream order. The writer and the reader
// both walk these lists, so a field added to a record is added here once
// (with, for a new enumeration, its number of values below).

template <class Record, class Type>
using If = std::enable_if_t<std::is_same_v<std::remove_const_t<Record>, Type>>;

// R is deduced as const when Writer walks and as non-const when Reader does; If strips the const,
// so one list serves both.
template <class Walk, class R>
If<R, ExchangeChannel> fields(Walk& walk, R& channel)
{
    walk(channel.name);
    walk(channel.textures);
}

template <class Walk, class R>
If<R, ExchangeMaterial> fields(Walk& walk, R& material)
{
    walk(material.name);
    walk(material.kind);
    walk(material.diffuse);
    walk(material.ambient);
    walk(material.specular);
    walk(material.emissive);
    walk(material.shininess);
    walk(material.opacity);
    walk(material.channels);
}

// ExchangeElement is a template, so If, which compares with one exact type, cannot pick it out;
// this trait matches it for any value type.
template <class T>
struct IsElement : std::false_type {
};
template <class T>
struct IsElement<ExchangeElement<T>> : std::true_type {
};

template <class Walk, class R>
std::enable_if_t<IsElement<std::remove_const_t<R>>::value> fields(Walk& walk, R& element)
{
    walk(element.mapping);
    walk(element.reference);
    walk(element.direct);
    walk(element.index);
}

template <class Walk, class R>
If<R, ExchangeMesh> fields(Walk& walk, R& mesh)
{
    walk(mesh.controlPoints);
    walk(mesh.polygonStarts);
    walk(mesh.polygonVertices);
    walk(mesh.materials);
    walk(mesh.uvSets);
    walk(mesh.normals);
    walk(mesh.smoothing);
    walk(mesh.edges);
}

template <class Walk, class R>
If<R, ExchangeNode> fields(Walk& walk, R& node)
{
    walk(node.name);
    walk(node.kind);
    walk(node.globalMatrix);
    walk(node.materials);
    walk(node.mesh);
    walk(node.children);
}

// the materials first: the nodes name them by position
template <class Walk, class R>
If<R, ExchangeScene> fields(Walk& walk, R& scene)
{
    walk(scene.materials);
    walk(scene.root);
    walk(scene.upAxis);
    walk(scene.upAxisSign);
}

// How many values each enumeration has.
template <class E>
constexpr int32_t kEnumValues = 0;
// The counts take the values to run from 0 without gaps up to the enumerator named here. One added
// behind it must be named instead, or Reader refuses it as unknown.
template <>
constexpr int32_t kEnumValues<ExchangeNodeKind> = int32_t(ExchangeNodeKind::Other) + 1;
template <>
constexpr int32_t kEnumValues<ExchangeMaterialKind> = int32_t(ExchangeMaterialKind::Other) + 1;
template <>
constexpr int32_t kEnumValues<ExchangeMapping> = int32_t(ExchangeMapping::AllSame) + 1;
template <>
constexpr int32_t kEnumValues<ExchangeReference> = int32_t(ExchangeReference::IndexToDirect) + 1;

// Values copied as their bytes: numbers and fixed arrays of them.
template <class T>
struct IsPlain : std::is_arithmetic<T> {
};
// A fixed array of numbers is a class too; marking it plain sends it to the byte copy and keeps it
// out of the record overloads, which would look for a field list.
template <class T, size_t N>
struct IsPlain<std::array<T, N>> : std::is_arithmetic<T> {
};

// --- Writing ----------------------------------------------------------------

class Writer
{
public:
    Writer(const ExchangeScene& scene, std::vector<unsigned char>& out) : out(out)
    {
        // Maps each material's address to its position, the form in which nodes refer to it in the
        // stream.
        for (size_t m = 0; m < scene.materials.size(); ++m)
            positions.emplace(scene.materials[m].get(), int32_t(m));
    }

    void bytes(const void* data, size_t size)
    {
        const unsigned char* from = static_cast<const unsigned char*>(data);
        out.insert(out.end(), from, from + size);
    }

    template <class T>
    std::enable_if_t<IsPlain<T>::value> operator()(const T& value)
    {
        bytes(&value, sizeof value);
    }
    // A bool is arithmetic as well, but an ordinary function wins over a template that fits
    // equally, so flags always go out as one byte of 0 or 1.
    void operator()(bool value) { (*this)(uint8_t(value ? 1 : 0)); }
    // Enumerations travel as four bytes whatever their underlying type, and Reader takes back the
    // same width.
    template <class E>
    std::enable_if_t<std::is_enum_v<E>> operator()(const E& value)
    {
        (*this)(int32_t(value));
    }
    void operator()(const std::string& text)
    {
        (*this)(uint32_t(text.size()));
        bytes(text.data(), text.size());
    }
    template <class T>
    void operator()(const std::vector<T>& list)
    {
        (*this)(uint32_t(list.size()));
        // Plain items go out as one block after the count, the same bytes as one by one; other
        // items each pass through their own overload.
        if constexpr (IsPlain<T>::value) {
            bytes(list.data(), list.size() * sizeof(T));
        } else {
            for (const T& item : list)
                (*this)(item);
        }
    }
    template <class T>
    void operator()(const std::optional<T>& value)
    {
        (*this)(bool(value));
        if (value)
            (*this)(*value);
    }
    template <class T>
    void operator()(const std::unique_ptr<T>& value)
    {
        (*this)(bool(value));
        if (value)
            (*this)(*value);
    }
    void operator()(ExchangeMaterial* const& material)
    {
        // A null pointer, or a material that is not in the scene's list, is written as -1; the
        // scene's second material is written as 1.
        const auto found = positions.find(material);
        (*this)(found != positions.end() ? found->second : int32_t(-1));
    }
    template <class R>
    std::enable_if_t<std::is_class_v<R> && !IsPlain<R>::value> operator()(const R& record)
    {
        // Strings, lists, optionals and owning pointers are classes too, but their overloads are
        // the closer match, so only records with a field list come here.
        fields(*this, record);
    }

private:
    std::vector<unsigned char>& out;
    std::unordered_map<const ExchangeMaterial*, int32_t> positions;
};

// --- Reading ----------------------------------------------------------------

class Reader
{
public:
    // The budget is fixed from the answer's size: 1000 bytes allow 4000 + 1048576 = 1052576 bytes
    // of scene.
    Reader(const unsigned char* data, size_t size, ExchangeScene& scene)
        : at(data), end(data + size), scene(scene), budget(4 * size + (size_t(1) << 20))
    {
    }

    bool failed() const { return !problem.empty(); }
    const std::string& why() const { return problem; }
    size_t left() const { return size_t(end - at); }

    bool fail(const std::string& what)
    {
        // Only the first failure is kept, since later ones merely follow from it. Moving to the
        // end leaves no bytes, so the walk can go on without checks after each field and reads
        // nothing more.
        if (problem.empty())
            problem = what;
        at = end;
        return false;
    }

    // Memory the scene takes as it is read, at most four times the answer
    // (and a megabyte): a hostile answer of a byte per entry cannot make it
    // take many times more than itself. Real scenes take less than twice.
    bool spend(size_t size)
    {
        if (size > budget)
            return fail("the answer takes far more room than its size");
        budget -= size;
        return true;
    }

    bool bytes(void* into, size_t size)
    {
        // The failed() test matters for a size of zero, which would otherwise succeed after a
        // failure.
        if (failed() || left() < size)
            return fail("the answer ends early");
        if (size > 0)
            std::memcpy(into, at, size);
        at += size;
        return true;
    }

    template <class T>
    std::enable_if_t<IsPlain<T>::value> operator()(T& value)
    {
        bytes(&value, sizeof value);
    }
    void operator()(bool& value)
    {
        // Stays 0 when the read fails, so the flag comes out false and no optional or owned value
        // is begun after a failure.
        uint8_t byte = 0;
        if (bytes(&byte, 1) && byte > 1)
            fail("the answer holds a flag of " + std::to_string(byte));
        value = byte == 1;
    }
    template <class E>
    std::enable_if_t<std::is_enum_v<E>> operator()(E& value)
    {
        static_assert(kEnumValues<E> > 0, "every enumeration of the records has its number of values");
        int32_t number = 0;
        if (bytes(&number, sizeof number) && (number < 0 || number >= kEnumValues<E>))
            fail("the answer holds an unknown kind " + std::to_string(number));
        // The number is cast only once it is known to be in range; after any failure the first
        // value stands in.
        value = failed() ? E(0) : E(number);
    }
    void operator()(std::string& text)
    {
        uint32_t size = 0;
        if (!bytes(&size, sizeof size))
            return;
        // The stated length is held against the bytes left before memory is taken for it, so a
        // false length costs nothing.
        if (size > left()) {
            fail("a text runs past the end of the answer");
            return;
        }
        if (!spend(sizeof text + size))
            return;
        text.assign(reinterpret_cast<const char*>(at), size);
        at += size;
    }
    template <class T>
    void operator()(std::vector<T>& list)
    {
        uint32_t count = 0;
        if (!bytes(&count, sizeof count))
            return;
        list.clear();
        if constexpr (IsPlain<T>::value) {
            // Divides rather than multiplies, so a huge count cannot overflow. With 10 bytes left
            // and four-byte items at most 2 pass.
            if (size_t(count) > left() / sizeof(T)) {
                fail("a list runs past the end of the answer");
                return;
            }
            if (!spend(size_t(count) * sizeof(T)))
                return;
            list.resize(count);
            bytes(list.data(), size_t(count) * sizeof(T));
        } else {
            // every entry takes a byte at least: a count past the bytes left fails at once
            if (size_t(count) > left()) {
                fail("a list runs past the end of the answer");
                return;
            }
            // Entries are made one at a time and each is paid for first, because one byte in the
            // stream can stand for a much larger record in memory.
            for (uint32_t i = 0; i < count && spend(sizeof(T)); ++i) {
                list.emplace_back();
                (*this)(list.back());
            }
        }
    }
    template <class T>
    void operator()(std::optional<T>& value)
    {
        bool present = false;
        (*this)(present);
        value.reset();
        if (present) {
            value.emplace();
            (*this)(*value);
        }
    }
    template <class T>
    void operator()(std::unique_ptr<T>& value)
    {
        bool present = false;
        (*this)(present);
        value.reset();
        // The budget is charged before the allocation, so a refusal leaves the pointer empty.
        if (present && spend(sizeof(T))) {
            value = std::make_unique<T>();
            (*this)(*value);
        }
    }
    void operator()(ExchangeMaterial*& material)
    {
        int32_t position = -1;
        (*this)(position);
        material = nullptr;
        // Works only because the scene's materials are read before its nodes. With two materials,
        // 0 and 1 give pointers and -1 gives null, while 2 or -5 fails.
        if (position >= 0 && size_t(position) < scene.materials.size())
            material = scene.materials[size_t(position)].get();
        else if (position != -1)
            fail("a node names material " + std::to_string(position) + " of " + std::to_string(scene.materials.size()));
    }
    void operator()(ExchangeMesh& mesh)
    {
        fields(*this, mesh);
        if (failed())
            return;
        // polygon p's corners run from its start to the next one's
        int32_t previous = 0;
        for (const int32_t start : mesh.polygonStarts) {
            // Starts may repeat but not fall, and starting from 0 rules out negative ones, which
            // keeps the cast meaningful. For six corners {0, 3} passes, while {3, 0} and {0, 7}
            // are refused.
            if (start < previous || size_t(start) > mesh.polygonVertices.size()) {
                fail("a polygon starts outside its mesh's corners");
                return;
            }
            previous = start;
        }
    }
    void operator()(ExchangeNode& node)
    {
        // The scene's root counts as 1 here, hence the extra one: nodes may lie
        // kMaxExchangeNodeDepth levels below it, as many as SceneBuilder makes. The limit also
        // bounds this function's own recursion.
        if (++depth > kMaxExchangeNodeDepth + 1)
            fail("the answer nests nodes more than " + std::to_string(kMaxExchangeNodeDepth) + " deep");
        else
            fields(*this, node);
        --depth;
    }
    template <class R>
    std::enable_if_t<std::is_class_v<R> && !IsPlain<R>::value> operator()(R& record)
    {
        fields(*this, record);
    }

private:
    const unsigned char* at;
    const unsigned char* end;
    ExchangeScene& scene;
    // Empty means no failure so far; failed() goes by this alone.
    std::string problem;
    size_t budget;
    int depth = 0;
};

void header(std::vector<unsigned char>& bytes, uint8_t kind)
{
    // assign discards whatever the buffer held, so a caller may reuse one.
    bytes.assign(kMagic, kMagic + sizeof kMagic);
    bytes.push_back(kind);
}

} // namespace

void encodeExchangeScene(const ExchangeScene& scene, std::vector<unsigned char>& bytes)
{
    header(bytes, kSceneFollows);
    Writer writer(scene, bytes);
    writer(scene);
    writer.bytes(kEnd, sizeof kEnd);
}

void encodeExchangeRefusal(const std::string& reason, std::vector<unsigned char>& bytes)
{
    header(bytes, kReasonFollows);
    // Writer wants a scene for its material positions; a reason names no materials, so an empty
    // one will do.
    ExchangeScene none;
    Writer writer(none, bytes);
    writer(reason);
    writer.bytes(kEnd, sizeof kEnd);
}

ExchangeAnswer decodeExchangeAnswer(const unsigned char* data, size_t size, ExchangeScene& scene, std::string& reason)
{
    // Cleared first because Reader fills it in place and looks up material positions in it.
    scene = ExchangeScene();
    // The size covers the mark and the kind byte, so both can be read below without a further
    // test.
    if (!data || size < sizeof kMagic + 1 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        reason = "the answer does not begin as one";
        return ExchangeAnswer::Damaged;
    }
    const uint8_t kind = data[sizeof kMagic];
    Reader reader(data + sizeof kMagic + 1, size - sizeof kMagic - 1, scene);
    std::string refusal;
    if (kind == kSceneFollows)
        reader(scene);
    else if (kind == kReasonFollows)
        reader(refusal);
    else
        reader.fail("the answer is of an unknown kind");
    char end[sizeof kEnd] = {};
    // After an earlier failure this read fails too, but the first reason stands.
    reader.bytes(end, sizeof end);
    // Bytes behind the closing mark count as damage, just as a wrong mark does.
    if (!reader.failed() && (std::memcmp(end, kEnd, sizeof kEnd) != 0 || reader.left() != 0))
        reader.fail("the answer does not end where it should");
    if (reader.failed()) {
        // A failure may come when part of the scene is already read; the caller gets an empty one
        // instead.
        scene = ExchangeScene();
        reason = reader.why();
        return ExchangeAnswer::Damaged;
    }
    if (kind == kReasonFollows) {
        reason = refusal;
        return ExchangeAnswer::Refused;
    }
    return ExchangeAnswer::Scene;
}
