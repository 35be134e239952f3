#include "io/ObjFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/AtomicFile.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "io/TextNumbers.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"

const char* const objNotTextMessage = "not a text file";

namespace {

constexpr int32_t kObjOptions = 100000;

// --- Reading -----------------------------------------------------------------

// A cursor over a text: words end at white space, lines are counted by line
// feeds. The text is held in memory whole, or read from a file block by
// block (a view it returns lasts until its next call).
class TextCursor
{
public:
    TextCursor(const char* text, size_t size) : text(text), size(size) {}
    // Reads file from its current position; the caller closes it.
    explicit TextCursor(std::FILE* file) : source(file) {}

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    std::string_view word()
    {
        while (more() && isSpace(text[at])) {
            if (text[at] == '\n')
                ++currentLine;
            ++at;
        }
        wordLine = currentLine;
        size_t start = at;
        while (more(start) && !isSpace(text[at]))
            ++at;
        return std::string_view(text + start, at - start);
    }

    // The rest of the line: blanks at its start skipped, tabs dropped; the
    // line feed or carriage return that ends it is taken.
    std::string restOfLine()
    {
        while (more() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        std::string line;
        for (char c : takeLine())
            if (c != '\t')
                line += c;
        return line;
    }

    // The rest of the line as a view; the line feed or carriage return that
    // ends it is taken.
    std::string_view takeLine()
    {
        size_t start = at;
        while (more(start) && text[at] != '\n' && text[at] != '\r')
            ++at;
        const std::string_view line(text + start, at - start);
        if (at < size) {
            if (text[at] == '\n')
                ++currentLine;
            ++at;
        }
        return line;
    }

    // The next part of a face line: the bytes up to a blank, a tab or a
    // slash, which is taken and given in end, or up to the line's or the
    // text's end ('\n' in end; the line end stays). Only the part is held,
    // never the line; a part of more than kLongestPart bytes is passed over
    // and comes back empty.
    std::string_view linePart(char& end)
    {
        size_t start = at;
        bool tooLong = false;
        while (more(start) && !isPartEnd(text[at])) {
            if (++at - start > kLongestPart) {
                tooLong = true;
                start = at;
            }
        }
        const std::string_view part = tooLong ? std::string_view() : std::string_view(text + start, at - start);
        end = '\n';
        if (at < size && text[at] != '\n' && text[at] != '\r')
            end = text[at++];
        return part;
    }

    // Up to the line end, which stays.
    void skipLine()
    {
        while (more() && text[at] != '\n' && text[at] != '\r')
            ++at;
    }
    // Spaces, tabs and line ends, as after "f".
    void skipBlanksAndLineEnds()
    {
        while (more() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
            if (text[at] == '\n')
                ++currentLine;
            ++at;
        }
    }
    int32_t line() const { return wordLine; }
    // Bytes taken since the start.
    size_t position() const { return base + at; }
    // Only a file read: a NUL byte met (the text ends before it), or a read
    // that failed.
    bool metNul() const { return nul; }
    bool readFailed() const { return failed; }

    // Only a file read: its first bytes, at least count of them unless the
    // file is shorter; false when there are fewer.
    bool peek(size_t count)
    {
        size_t start = at;
        while (size - at < count)
            if (!refill(start))
                return false;
        return true;
    }
    const char* rest() const { return text + at; }
    void skip(size_t count) { at += count; }

private:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    static constexpr size_t kLongestPart = 256;

    static bool isPartEnd(char c) { return c == ' ' || c == '\t' || c == '/' || c == '\n' || c == '\r'; }

    // Whether text[at] exists, reading on from the file when it does not.
    bool more()
    {
        size_t keep = at;
        return at < size || refill(keep);
    }
    // As more, keeping the text from keep on (keep moves with it).
    bool more(size_t& keep) { return at < size || refill(keep); }

    // Moves the text from keep on to the front of the block and reads what
    // follows it from the file behind it; false when nothing more came.
    bool refill(size_t& keep)
    {
        if (!source)
            return false;
        const size_t kept = size - keep;
        if (block.size() < kept + kBlockSize / 2)
            block.resize(kept + kBlockSize);
        if (kept > 0 && keep > 0)
            std::memmove(block.data(), block.data() + keep, kept);
        base += keep;
        at -= keep;
        keep = 0;
        const size_t got = std::fread(block.data() + kept, 1, block.size() - kept, source);
        text = block.data();
        size = kept;
        if (got == 0) {
            failed = std::ferror(source) != 0;
            source = nullptr;
            return false;
        }
        const char* end = block.data() + kept + got;
        const char* zero = std::find(static_cast<const char*>(block.data() + kept), end, '\0');
        size = size_t(zero - block.data());
        if (zero != end) {
            nul = true;
            source = nullptr;
        }
        return size > kept;
    }

    const char* text = nullptr;
    size_t size = 0;
    size_t at = 0;
    int32_t currentLine = 1;
    int32_t wordLine = 1;
    std::FILE* source = nullptr;
    std::vector<char> block;
    size_t base = 0; // of text[0] in the file
    bool nul = false;
    bool failed = false;
};

bool parseWord(TextCursor& words, float& value) { return parseNumber(words.word(), value); }
bool parseWord(TextCursor& words, double& value) { return parseNumber(words.word(), value); }

// Whether the bytes can be read as text: no UTF-16 mark, no NUL byte. A
// UTF-8 mark is stepped over.
bool textStart(const unsigned char* data, size_t size, size_t& start)
{
    start = 0;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
        return false;
    if (std::find(data, data + size, 0) != data + size)
        return false;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        start = 3;
    return true;
}

String toString(const std::string& text) { return String(text.c_str()); }

bool isDefaultName(std::string_view name) { return name == "Default" || name == "Material0" || name == "default"; }

// The materials of one import, and the default material's new values.
struct MaterialBuild {
    Array<Material*> materials; // made by this import, handed to contents
    Material* defaultValues = nullptr;

    Material* defaultTarget()
    {
        if (!defaultValues) {
            defaultValues = new Material();
            if (defaultMaterial) {
                for (int k = 0; k < 4; ++k) {
                    defaultValues->diffuse[k] = defaultMaterial->diffuse[k];
                    defaultValues->ambient[k] = defaultMaterial->ambient[k];
                    defaultValues->specular[k] = defaultMaterial->specular[k];
                    defaultValues->emission[k] = defaultMaterial->emission[k];
                }
                defaultValues->shininess = defaultMaterial->shininess;
            }
        }
        return defaultValues;
    }
};

// The texture path of a "map_Kd" line: the "-s" and "-o" options with
// three values and "-mm" with two are taken off its front.
String texturePathOf(const std::string& line)
{
    String rest = toString(line);
    for (;;) {
        const String first = rest.firstToken();
        int values = 0;
        if (first == String("-s") || first == String("-o"))
            values = 3;
        else if (first == String("-mm"))
            values = 2;
        else
            break;
        for (int k = 0; k <= values; ++k)
            rest.takeToken();
    }
    const char* text = rest.text();
    while (*text == ' ' || *text == '\t')
        ++text;
    return String(text);
}

void readLibrary(const unsigned char* data, size_t size, const String& path, MaterialBuild& build,
                 SkippedRecords& skipped)
{
    size_t start = 0;
    if (!textStart(data, size, start)) {
        skipped.skip(0, "a material library is not a text file");
        return;
    }
    const String folder = path.folderPath();
    TextCursor words(reinterpret_cast<const char*>(data) + start, size - start);
    Material* current = nullptr; // null: the default material
    auto target = [&]() { return current ? current : build.defaultTarget(); };
    for (std::string_view word = words.word(); !word.empty(); word = words.word()) {
        const int32_t line = words.line();
        if (word[0] == '#') {
            words.skipLine();
        } else if (word == "newmtl") {
            const std::string_view name = words.word();
            if (name.empty())
                break;
            if (isDefaultName(name)) {
                current = nullptr;
            } else {
                current = new Material();
                current->name = toString(std::string(name));
                build.materials.append(current);
            }
        } else if (word == "Ka" || word == "Kd" || word == "Ks") {
            float rgb[3];
            if (!parseWord(words, rgb[0]) || !parseWord(words, rgb[1]) || !parseWord(words, rgb[2])) {
                skipped.skip(line, "a colour number cannot be read in the material library");
                words.skipLine();
                continue;
            }
            float* colour = word == "Ka" ? target()->ambient : word == "Kd" ? target()->diffuse : target()->specular;
            for (int k = 0; k < 3; ++k)
                colour[k] = std::clamp(finiteOrZero(rgb[k]), 0.0f, 1.0f);
            colour[3] = 1.0f;
        } else if (word == "Ns") {
            float shininess;
            if (!parseWord(words, shininess) || std::isnan(shininess)) {
                skipped.skip(line, "a shininess cannot be read in the material library");
                words.skipLine();
                continue;
            }
            target()->shininess = std::clamp(shininess, 0.0f, 128.0f);
        } else if (word == "map_Kd") {
            const String texture = texturePathOf(words.restOfLine());
            if (texture.isEmpty())
                continue;
            Material* material = target();
            if (!material->setTexture(texture)) {
                const String found = locateTexture(texture, folder);
                if (found.isEmpty() || !material->setTexture(found)) {
                    // a file of that name that is there but is no image file
                    const String fault =
                        imageFileFault("the texture", found.isEmpty() ? locateFile(texture, folder) : found);
                    if (!fault.isEmpty())
                        skipped.skip(line, fault.text());
                }
            }
        }
    }
}

bool readLibraryFile(const String& path, MaterialBuild& build, SkippedRecords& skipped, int32_t line)
{
    std::vector<unsigned char> bytes;
    const FileRefusal refusal = readRegularFile(path, materialLibraryLimit, bytes);
    if (refusal != FileRefusal::None) {
        skipped.skip(line, referencedFileFault("the material library", path, refusal, materialLibraryLimit).text());
        return false;
    }
    readLibrary(bytes.data(), bytes.size(), path, build, skipped);
    return true;
}

// A growing array of plain records for the large tables of a read. It grows
// through realloc, which moves a large block by remapping its pages instead
// of copying them into fresh memory as a vector's growth does.
template <class T>
class RecordArray
{
    static_assert(std::is_trivially_copyable_v<T>, "records are copied as bytes");

public:
    RecordArray() = default;
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;
    ~RecordArray() { std::free(data); }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return data[i]; }
    const T& operator[](size_t i) const { return data[i]; }
    T& back() { return data[count - 1]; }
    void push_back(const T& value)
    {
        if (count == capacity) {
            const size_t grown = capacity ? capacity * 2 : 64;
            void* block = std::realloc(static_cast<void*>(data), grown * sizeof(T));
            if (!block)
                throw std::bad_alloc();
            data = static_cast<T*>(block);
            capacity = grown;
        }
        data[count++] = value;
    }
    // Drops the records from size on.
    void shrink(size_t size) { count = std::min(count, size); }

private:
    T* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};

// What the statements build before any shape is made.
struct ObjFace {
    int32_t shape;
    Material* material;
    int32_t first; // into corners
    int32_t count;
};
struct ObjCorner {
    int32_t vertex;
    float u, v;
};
struct ObjShape {
    std::string name;
    bool named = false;
    int32_t faces = 0;
};

struct ObjBuild {
    float scale = 1.0f;
    bool importUVs = true;
    bool groupsAsObjects = true;
    RecordArray<float> positions; // 3 per vertex
    RecordArray<float> normals;   // 3 per vertex
    RecordArray<char> readable;   // per vertex: 0 when its statement was skipped
    RecordArray<float> uvs;       // 2 per texture coordinate
    RecordArray<char> uvReadable;
    RecordArray<ObjFace> faces;
    RecordArray<ObjCorner> corners;
    std::vector<ObjShape> shapes{ObjShape()};
    std::vector<int32_t> seen; // scratch of keepCorners
    MaterialBuild materials;
    Material* material = nullptr; // null: the default material
    std::string materialName;

    // An index of a face: entry n - 1 for n > 0, count + n otherwise; -1
    // for none.
    static int64_t entryOf(double value, size_t count)
    {
        const double clamped = std::clamp(value, double(INT_MIN), double(INT_MAX));
        const int64_t n = int64_t(clamped);
        const int64_t entry = n > 0 ? n - 1 : int64_t(count) + n;
        return entry >= 0 && entry < int64_t(count) ? entry : -1;
    }

    // A face index word as a number: a plain decimal integer is read
    // directly (exactly as parseNumber reads it), anything else through
    // parseNumber; false when it cannot be read or is NaN.
    static bool indexValue(std::string_view token, double& value)
    {
        const size_t sign = token[0] == '-' ? 1 : 0;
        if (token.size() > sign && token.size() - sign <= 15) {
            int64_t n = 0;
            size_t k = sign;
            while (k < token.size() && token[k] >= '0' && token[k] <= '9')
                n = n * 10 + (token[k++] - '0');
            if (k == token.size()) {
                value = sign ? -double(n) : double(n);
                return true;
            }
        }
        return parseNumber(token, value) && !std::isnan(value);
    }

    // The corners of one face once read: a vertex twice in a row counts
    // once; twice elsewhere spoils the face. False when it does.
    bool keepCorners(size_t firstCorner)
    {
        size_t end = firstCorner;
        for (size_t i = firstCorner; i < corners.size(); ++i)
            if (end == firstCorner || corners[end - 1].vertex != corners[i].vertex)
                corners[end++] = corners[i];
        while (end - firstCorner > 1 && corners[end - 1].vertex == corners[firstCorner].vertex)
            --end;
        corners.shrink(end);
        const size_t count = end - firstCorner;
        if (count <= 16) {
            for (size_t i = firstCorner; i < end; ++i)
                for (size_t j = i + 1; j < end; ++j)
                    if (corners[i].vertex == corners[j].vertex)
                        return false;
            return true;
        }
        seen.clear();
        for (size_t i = firstCorner; i < end; ++i)
            seen.push_back(corners[i].vertex);
        std::sort(seen.begin(), seen.end());
        return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
    }

    static const char* tooManyCorners()
    {
        static const std::string text = "a face has more than " + std::to_string(maxFaceCorners) + " corners";
        return text.c_str();
    }

    // One "f" line, read part by part from words up to and with its line
    // end (spaces and tabs part the corners, slashes the parts of a corner);
    // false with the reason when it is skipped. A face of more than
    // maxFaceCorners corners is refused as soon as they are counted, the rest
    // of its line passed over unread.
    bool addFace(TextCursor& words, const char*& reason)
    {
        const size_t firstCorner = corners.size();
        int component = 0;
        bool bad = false;
        bool tooMany = false;
        // the corner just read repeats the one before it: left out, and the
        // texture coordinates after it with it
        bool repeated = false;
        auto endToken = [&](std::string_view token) {
            double value;
            if (token.empty() || !indexValue(token, value))
                return;
            if (component == 0) {
                const int64_t entry = entryOf(value, readable.size());
                if (entry < 0) {
                    reason = "a face index is out of range";
                    bad = true;
                } else if (!readable[size_t(entry)]) {
                    reason = "a face uses a vertex that was skipped";
                    bad = true;
                } else if (corners.size() > firstCorner && corners.back().vertex == int32_t(entry)) {
                    repeated = true;
                } else if (corners.size() - firstCorner >= size_t(maxFaceCorners)) {
                    reason = tooManyCorners();
                    tooMany = true;
                } else if (corners.size() >= size_t(INT32_MAX)) {
                    reason = "the faces have more corners than a file can hold";
                    tooMany = true;
                } else {
                    corners.push_back(ObjCorner{int32_t(entry), 0.0f, 0.0f});
                    repeated = false;
                }
            } else if (component == 1 && importUVs) {
                const int64_t entry = entryOf(value, uvReadable.size());
                if (entry < 0) {
                    reason = "a texture coordinate index is out of range";
                    bad = true;
                } else if (!uvReadable[size_t(entry)]) {
                    reason = "a face uses a texture coordinate that was skipped";
                    bad = true;
                } else if (corners.size() > firstCorner && !repeated) {
                    corners.back().u = uvs[size_t(entry) * 2];
                    corners.back().v = uvs[size_t(entry) * 2 + 1];
                }
            }
        };
        for (char end = 0; end != '\n' && !tooMany;) {
            endToken(words.linePart(end));
            component = end == '/' ? component + 1 : 0;
        }
        if (tooMany)
            words.skipLine();
        words.takeLine();
        if (tooMany || bad || !keepCorners(firstCorner)) {
            if (!bad && !tooMany)
                reason = "a face uses a vertex twice";
            corners.shrink(firstCorner);
            return false;
        }
        faces.push_back(
            ObjFace{int32_t(shapes.size()) - 1, material, int32_t(firstCorner), int32_t(corners.size() - firstCorner)});
        ++shapes.back().faces;
        return true;
    }

    void useMaterial(const std::string& name)
    {
        if (name == materialName)
            return;
        material = nullptr;
        const String wanted = toString(name);
        for (int32_t i = 0; i < materials.materials.count; ++i)
            if (materials.materials[i]->name == wanted) {
                material = materials.materials[i];
                break;
            }
        materialName = name;
    }

    void startObject(const std::string& name)
    {
        if (name.empty())
            return;
        if (shapes.back().faces > 0)
            shapes.emplace_back();
        shapes.back().name = name;
        shapes.back().named = true;
    }

    // The shapes, each with its own copy of a vertex an earlier shape took.
    void handOver(SceneContents& contents)
    {
        const size_t vertexCount = readable.size();
        std::vector<int32_t> owner(vertexCount, -1);
        std::vector<Vertex*> made(vertexCount, nullptr);
        std::vector<int32_t> copyStamp(vertexCount, -1);
        std::vector<Vertex*> copyOf(vertexCount, nullptr);
        auto newVertex = [&](size_t index) {
            Vertex* vertex = new (ObjectPool<Vertex>::allocate())
                Vertex(positions[index * 3], positions[index * 3 + 1], positions[index * 3 + 2]);
            vertex->normal = Point3D(normals[index * 3], normals[index * 3 + 1], normals[index * 3 + 2]);
            return vertex;
        };
        std::vector<Face*> storage; // pooled storage for one shape's faces
        Array<Vertex*> list;        // the vertices of one face
        size_t nextFace = 0;
        for (size_t s = 0; s < shapes.size(); ++s) {
            Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
            if (shapes[s].named)
                shape->name = toString(shapes[s].name);
            std::vector<int32_t> owned;
            Array<Vertex*> copies;
            storage.resize(size_t(shapes[s].faces));
            if (!storage.empty())
                ObjectPool<Face>::allocate(storage.data(), int32_t(storage.size()));
            for (size_t k = 0; nextFace < faces.size() && faces[nextFace].shape == int32_t(s); ++nextFace, ++k) {
                const ObjFace& record = faces[nextFace];
                list.count = 0;
                for (int32_t c = 0; c < record.count; ++c) {
                    const ObjCorner& corner = corners[size_t(record.first + c)];
                    const size_t index = size_t(corner.vertex);
                    Vertex* vertex;
                    if (owner[index] == -1) {
                        owner[index] = int32_t(s);
                        made[index] = vertex = newVertex(index);
                        owned.push_back(corner.vertex);
                    } else if (owner[index] == int32_t(s)) {
                        vertex = made[index];
                    } else {
                        if (copyStamp[index] != int32_t(s)) {
                            copyStamp[index] = int32_t(s);
                            copyOf[index] = newVertex(index);
                            copies.append(copyOf[index]);
                        }
                        vertex = copyOf[index];
                    }
                    list.append(vertex);
                }
                // a face with room for exactly its corners
                Face* face = new (storage[k]) Face(list);
                face->material = record.material ? record.material : defaultMaterial;
                for (int32_t c = 0; c < record.count; ++c) {
                    const ObjCorner& corner = corners[size_t(record.first + c)];
                    face->corners[c].u = corner.u;
                    face->corners[c].v = corner.v;
                }
                shape->faces.append(face);
            }
            std::sort(owned.begin(), owned.end());
            for (int32_t index : owned)
                shape->vertices.append(made[size_t(index)]);
            for (int32_t i = 0; i < copies.count; ++i)
                shape->vertices.append(copies[i]);
            shape->buildEdgesFromFaces();
            shape->numberElements();
            shape->recompute(true, true, -1);
            shape->resetAxis();
            contents.shapes.append(shape);
        }
        for (int32_t i = 0; i < materials.materials.count; ++i)
            contents.materials.append(materials.materials[i]);
        materials.materials.clear();
        contents.defaultMaterialValues = materials.defaultValues;
        materials.defaultValues = nullptr;
    }

    ~ObjBuild()
    {
        for (int32_t i = 0; i < materials.materials.count; ++i)
            delete materials.materials[i];
        delete materials.defaultValues;
    }
};

// --- Writing -----------------------------------------------------------------

// A coordinate in the shortest form that reads back as the same float.
void appendCoordinate(std::string& out, float value) { appendShortestNumber(out, finiteOrZero(value)); }

void appendInt(std::string& out, int64_t value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string materialNameForFile(const Material* material)
{
    return std::string(nameForText(material->name).replaceAll(" ", "_").text());
}

// The MTL text of the materials; numbers as %g writes them.
std::string libraryText(const Array<Material*>& materials, const String& folder)
{
    std::string out;
    auto colour = [&](const char* key, const float* rgb) {
        out += key;
        for (int k = 0; k < 3; ++k) {
            out += ' ';
            appendNumber(out, double(rgb[k]));
        }
        out += '\n';
    };
    for (int32_t i = 0; i < materials.count; ++i) {
        const Material* material = materials[i];
        out += "newmtl " + materialNameForFile(material) + "\n";
        colour("Ka", material->ambient);
        colour("Kd", material->diffuse);
        colour("Ks", material->specular);
        out += "Ns ";
        appendNumber(out, double(material->shininess));
        out += '\n';
        if (material->textureId != 0 && !material->texturePath.isEmpty())
            out += std::string("map_Kd ") + nameForText(material->texturePath.relativeTo(folder.text())).text() + "\n";
    }
    return out;
}

struct ObjOutput {
    std::FILE* file;
    std::string buffer;
    bool failed = false;

    void flushIfFull()
    {
        if (buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            failed = true;
        buffer.clear();
    }
};

} // namespace

bool readMtlBytes(const unsigned char* data, size_t size, const String& path, Scene&, SceneContents& contents, String&)
{
    MaterialBuild build;
    SkippedRecords skipped;
    readLibrary(data, size, path, build, skipped);
    for (int32_t i = 0; i < build.materials.count; ++i)
        contents.materials.append(build.materials[i]);
    contents.defaultMaterialValues = build.defaultValues;
    contents.notice = skipped.message(path);
    return true;
}

namespace {

// The statements of words, a text of size bytes, into contents.
bool readObjText(TextCursor& words, int64_t size, const String& path, Scene& scene, SceneContents& contents,
                 String& reason)
{
    SceneApplicationManager& options = *scene.applicationManager;
    ObjBuild build;
    build.scale = options.getFloatOption(kObjOptions, "Import Scale Factor");
    if (!(build.scale > 0.0f) || !std::isfinite(build.scale))
        build.scale = 1.0f;
    build.importUVs = options.getBoolOption(kObjOptions, "Import UVs");
    build.groupsAsObjects = options.getBoolOption(kObjOptions, "Import Groups As Objects");
    build.materialName = defaultMaterial ? std::string(defaultMaterial->name.text()) : std::string();
    const String folder = path.folderPath();

    ProgressReport progress(String("Importing ") + path.fileName(), size);
    SkippedRecords skipped;
    int32_t statements = 0;
    for (std::string_view word = words.word(); !word.empty(); word = words.word()) {
        const int32_t line = words.line();
        if ((++statements & 4095) == 0)
            progress.update(int64_t(words.position()));
        if (word[0] == '#') {
            words.skipLine();
        } else if (word == "v") {
            double p[3];
            const bool good = parseWord(words, p[0]) && parseWord(words, p[1]) && parseWord(words, p[2]) &&
                              std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
            build.readable.push_back(good ? 1 : 0);
            for (int k = 0; k < 3; ++k) {
                build.positions.push_back(good ? float(p[k] * double(build.scale)) : 0.0f);
                build.normals.push_back(0.0f);
            }
            if (!good) {
                skipped.skip(line, "a vertex number cannot be read");
                words.skipLine();
            }
        } else if (word == "vt" && build.importUVs) {
            float uv[2];
            const bool good = parseWord(words, uv[0]) && parseWord(words, uv[1]);
            build.uvReadable.push_back(good ? 1 : 0);
            build.uvs.push_back(good ? finiteOrZero(uv[0]) : 0.0f);
            build.uvs.push_back(good ? finiteOrZero(uv[1]) : 0.0f);
            if (!good) {
                skipped.skip(line, "a texture coordinate number cannot be read");
                words.skipLine();
            }
        } else if (word == "vn") {
            float n[3];
            if (!parseWord(words, n[0]) || !parseWord(words, n[1]) || !parseWord(words, n[2])) {
                skipped.skip(line, "a normal number cannot be read");
                words.skipLine();
            } else if (!build.readable.empty()) {
                float* normal = &build.normals[build.normals.size() - 3];
                for (int k = 0; k < 3; ++k)
                    normal[k] = finiteOrZero(n[k]);
            }
        } else if (word == "f") {
            words.skipBlanksAndLineEnds();
            const char* why = nullptr;
            if (!build.addFace(words, why))
                skipped.skip(line, why);
        } else if (word == "o" || (word == "g" && build.groupsAsObjects)) {
            build.startObject(words.restOfLine());
        } else if (word == "usemtl") {
            build.useMaterial(words.restOfLine());
        } else if (word == "mtllib") {
            const std::string name = words.restOfLine();
            if (!name.empty())
                readLibraryFile(folder + name.c_str(), build.materials, skipped, line);
        }
    }
    if (words.metNul()) {
        reason = objNotTextMessage;
        return false;
    }
    if (words.readFailed()) {
        reason = "The file could not be read";
        return false;
    }
    build.handOver(contents);
    contents.notice = skipped.message(path);
    return true;
}

} // namespace

bool readObjBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason)
{
    size_t start = 0;
    if (!textStart(data, size, start)) {
        reason = objNotTextMessage;
        return false;
    }
    TextCursor words(reinterpret_cast<const char*>(data) + start, size - start);
    return readObjText(words, int64_t(size), path, scene, contents, reason);
}

// The file is read block by block rather than whole: a large file then takes
// no memory of its own size.
bool importObj(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    FileRefusal refusal = FileRefusal::None;
    std::FILE* file = openRegularFile(path, noFileSizeLimit, &refusal);
    if (!file) {
        reason = String("The file ") + refusalText(refusal, noFileSizeLimit);
        return false;
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(path.text()), sizeError);
    TextCursor words(file);
    // a UTF-16 mark refuses the file, a UTF-8 mark is stepped over
    const auto startsWith = [&](const char* mark, size_t length) {
        return words.peek(length) && std::memcmp(words.rest(), mark, length) == 0;
    };
    bool read = false;
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        reason = objNotTextMessage;
    } else {
        if (startsWith("\xEF\xBB\xBF", 3))
            words.skip(3);
        read = readObjText(words, sizeError ? 0 : int64_t(size), path, scene, contents, reason);
    }
    std::fclose(file);
    return read;
}

namespace {

// Writes the materials other than the default to the library; whether it
// was written.
bool writeMaterialLibrary(Scene& scene, bool selectedOnly, const String& folder, const String& libraryPath)
{
    Array<Material*> materials;
    {
        const Array<Material*> listed = exportMaterials(scene, selectedOnly);
        for (int32_t i = 0; i < listed.count; ++i)
            if (listed[i] && listed[i] != defaultMaterial)
                materials.append(listed[i]);
    }
    bool libraryWritten = false;
    if (materials.count > 0) {
        const std::string text = libraryText(materials, folder);
        libraryWritten = writeFileAtomically(libraryPath, [&](std::FILE* library) {
            return std::fwrite(text.data(), 1, text.size(), library) == text.size();
        });
    }
    return libraryWritten;
}

// The UV proxies, each given a source when it has none and UVs are written:
// the first model shape holding a face it links.
Array<TextureProxy*> exportProxies(Scene& scene, bool exportUVs)
{
    const Array<Shape*>& uvShapes = scene.objectManager->uvShapes;
    const Array<Shape*>& modelShapes = scene.objectManager->modelShapes;
    Array<TextureProxy*> proxies;
    for (int32_t i = 0; i < uvShapes.count; ++i)
        if (uvShapes[i]->shapeKind() == 4)
            proxies.append(static_cast<TextureProxy*>(uvShapes[i]));
    if (exportUVs)
        for (int32_t p = 0; p < proxies.count; ++p) {
            TextureProxy* proxy = proxies[p];
            if (proxy->sourceShape)
                continue;
            for (int32_t s = 0; s < modelShapes.count && !proxy->sourceShape; ++s) {
                Shape* shape = modelShapes[s];
                for (int32_t f = 0; f < shape->faces.count; ++f)
                    shape->faces[f]->mark = 0;
                for (int32_t l = 0; l < proxy->faceLinks.count; ++l)
                    if (proxy->faceLinks[l].sourceFace)
                        proxy->faceLinks[l].sourceFace->mark = 1;
                for (int32_t f = 0; f < shape->faces.count; ++f)
                    if (shape->faces[f]->mark == 1) {
                        proxy->sourceShape = shape;
                        break;
                    }
            }
        }
    return proxies;
}

// What writing the shapes of an OBJ file carries from shape to shape: the
// numbers written so far and the material in use.
struct ObjShapes {
    ObjOutput& out;
    float scale;
    bool exportUVs;
    bool objectsAsGroups;
    bool libraryWritten;
    const Array<TextureProxy*>& proxies;
    int64_t vertexBase = 0;
    int64_t normalBase = 0;
    int64_t textureCount = 0;
    Material* lastMaterial = defaultMaterial;
    std::vector<FaceLink> links{};
};

void appendPointLine(std::string& text, const char* head, float x, float y, float z)
{
    text += head;
    appendCoordinate(text, x);
    text += ' ';
    appendCoordinate(text, y);
    text += ' ';
    appendCoordinate(text, z);
    text += '\n';
}

// The "vn" lines of a shape, per corner (holes taking the face's normal) or
// per vertex; returns how many.
int64_t writeObjNormals(ObjOutput& out, const ExportShape& chosen, const InnerShape& mesh, bool perCorner)
{
    std::string& text = out.buffer;
    auto normalLine = [&](const Point3D& direction) {
        const Point3D n = exportDirection(chosen, direction);
        appendPointLine(text, "vn ", n.x, n.y, n.z);
    };
    int64_t normalsWritten = 0;
    if (perCorner) {
        for (int32_t f = 0; f < mesh.faces.count; ++f) {
            const Face* face = mesh.faces[f];
            for (int32_t c = 0; c < face->corners.count; ++c) {
                const bool has = f < mesh.cornerNormals.count && c < mesh.cornerNormals[f].count;
                normalLine(has ? Point3D(mesh.cornerNormals[f][c]) : Point3D(face->normal));
                ++normalsWritten;
            }
            // the corners of holes take the face's normal
            for (int32_t h = 0; h < face->holes.count; ++h)
                for (int32_t c = 0; c < face->holes[h].corners.count; ++c) {
                    normalLine(face->normal);
                    ++normalsWritten;
                }
            out.flushIfFull();
        }
    } else {
        for (int32_t v = 0; v < mesh.vertices.count; ++v) {
            normalLine(mesh.vertices[v]->normal);
            ++normalsWritten;
            out.flushIfFull();
        }
    }
    return normalsWritten;
}

// The "vt" lines of the proxies of mesh, each proxy vertex marked with its
// number; the links of their faces go to state.links, each face of a link
// marked with its place there.
void writeObjTextureCoords(ObjShapes& state, const InnerShape& mesh)
{
    std::string& text = state.out.buffer;
    for (int32_t p = 0; p < state.proxies.count; ++p) {
        TextureProxy* proxy = state.proxies[p];
        if (proxy->sourceShape != &mesh)
            continue;
        for (int32_t v = 0; v < proxy->vertices.count; ++v) {
            Vertex* vertex = proxy->vertices[v];
            vertex->mark = int32_t(++state.textureCount);
            text += "vt ";
            appendCoordinate(text, vertex->x);
            text += ' ';
            appendCoordinate(text, vertex->y);
            text += '\n';
            state.out.flushIfFull();
        }
        for (int32_t l = 0; l < proxy->faceLinks.count; ++l) {
            const FaceLink& link = proxy->faceLinks[l];
            if (!link.proxyFace || !link.sourceFace)
                continue;
            link.proxyFace->mark = int32_t(state.links.size());
            link.sourceFace->mark = int32_t(state.links.size());
            state.links.push_back(link);
        }
    }
}

// The "f" lines of a shape, under "usemtl" where the material changes; a
// face with holes goes out as hole-free pieces, each corner with its own
// texture coordinates and normal.
void writeObjFaces(ObjShapes& state, InnerShape& mesh, bool perCorner)
{
    std::string& text = state.out.buffer;
    const std::vector<FaceLink>& links = state.links;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        const int32_t mark = face->mark;
        face->key = state.exportUVs && mark >= 0 && size_t(mark) < links.size() &&
                            links[size_t(mark)].sourceFace == face &&
                            links[size_t(mark)].proxyFace->corners.count >= face->corners.count
                        ? 1
                        : 0;
    }
    int64_t cornerNormal = state.normalBase; // the last normal of the faces before
    std::vector<int32_t> pieces;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        Material* material = face->material ? face->material : defaultMaterial;
        if (f == 0 || material != state.lastMaterial) {
            state.lastMaterial = material;
            if (state.libraryWritten && material)
                text += "usemtl " + materialNameForFile(material) + "\n";
        }
        // OBJ has no holes: a face with holes goes out as pieces, each
        // corner with its own texture coordinates and normal
        holeFreePieces(*face, pieces);
        const Face* proxyFace = face->key == 1 ? links[size_t(face->mark)].proxyFace : nullptr;
        if (proxyFace && proxyFace->holes.count != face->holes.count)
            proxyFace = nullptr;
        int32_t localCorners = 0;
        for (size_t k = 0; k < pieces.size(); k += size_t(pieces[k]) + 1) {
            text += "f ";
            for (int32_t s = 1; s <= pieces[k]; ++s) {
                const int32_t local = pieces[k + size_t(s)];
                const FaceCorner* corner = cornerAt(*face, local);
                const FaceCorner* proxyCorner = proxyFace ? cornerAt(*proxyFace, local) : nullptr;
                const int64_t vertexNumber = state.vertexBase + corner->vertex->mark + 1;
                const int64_t normalNumber =
                    perCorner ? cornerNormal + local + 1 : state.normalBase + corner->vertex->mark + 1;
                appendInt(text, vertexNumber);
                text += '/';
                if (proxyCorner)
                    appendInt(text, proxyCorner->vertex->mark);
                text += '/';
                appendInt(text, normalNumber);
                text += ' ';
            }
            text += '\n';
        }
        forEachCorner(*face, [&](const FaceCorner&) { ++localCorners; });
        cornerNormal += localCorners;
        state.out.flushIfFull();
    }
}

// One exported shape: its object line, vertices, normals, texture
// coordinates, group line and faces.
void writeObjShape(ObjShapes& state, const ExportShape& chosen)
{
    std::string& text = state.out.buffer;
    InnerShape& mesh = *chosen.mesh;
    mesh.recompute(true, true, 1);
    for (int32_t f = 0; f < mesh.faces.count; ++f)
        mesh.faces[f]->mark = -1;
    const std::string name = nameForText(mesh.name).text();
    if (!state.objectsAsGroups)
        text += "o " + name + "\n";
    for (int32_t v = 0; v < mesh.vertices.count; ++v) {
        Vertex* vertex = mesh.vertices[v];
        vertex->mark = v;
        const Point3D p = exportPosition(chosen, *vertex);
        appendPointLine(text, "v ", p.x * state.scale, p.y * state.scale, p.z * state.scale);
        state.out.flushIfFull();
    }
    const bool perCorner = !chosen.instance && mesh.cornerNormals.count > 0;
    const int64_t normalsWritten = writeObjNormals(state.out, chosen, mesh, perCorner);

    state.links.clear();
    if (state.exportUVs)
        writeObjTextureCoords(state, mesh);

    text += "g " + name + "\n";
    writeObjFaces(state, mesh, perCorner);
    state.vertexBase += mesh.vertices.count;
    state.normalBase += normalsWritten;
}

} // namespace

bool writeObj(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    SceneApplicationManager& options = *scene.applicationManager;
    float scale = options.getFloatOption(kObjOptions, "Export Scale Factor");
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    const bool exportUVs = options.getBoolOption(kObjOptions, "Export UVs");
    const bool objectsAsGroups = options.getBoolOption(kObjOptions, "Export Objects As Groups");
    const bool subdivisionMesh = options.getBoolOption(kObjOptions, "Export Subdivision Mesh");

    const String folder = path.folderPath();
    const String libraryName = (path.fileName().withoutExtension() + ".mtl").replaceAll(" ", "_");
    const String libraryPath = folder + libraryName;
    const bool libraryWritten = writeMaterialLibrary(scene, selectedOnly, folder, libraryPath);

    const Array<TextureProxy*> proxies = exportProxies(scene, exportUVs);

    ObjOutput out{file, std::string()};
    std::string& text = out.buffer;
    if (libraryWritten)
        text += std::string("mtllib ") + nameForText(libraryName).text() + "\n";
    if (objectsAsGroups)
        text += std::string("o ") + nameForText(path.fileName()).text() + "\n";

    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    ObjShapes state{out, scale, exportUVs, objectsAsGroups, libraryWritten, proxies};
    for (int32_t s = 0; s < shapes.count; ++s) {
        writeObjShape(state, shapes[s]);
        progress.update(s + 1);
    }
    out.flush();
    if (out.failed) {
        reason = "The file could not be written";
        return false;
    }
    return true;
}

bool exportObj(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writeObj);
}
