/*
 * Imports and exports 3DS files through lib3ds. On import the bytes are walked chunk by chunk and
 * rewritten into a second buffer with bounds, counts and names checked, and the library parses
 * only that buffer. Its materials and meshes then become scene materials and shapes, hidden edges
 * are dissolved where the joined triangles form a simple polygon, and a notice tells what was left
 * out. On export a copy of each shape is triangulated, cut into meshes that 16-bit indices can
 * address and put into a library document, which is written through stdio callbacks at the end.
 */
#include "io/ThreeDsFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"

namespace {

// The option group in which import and export look up their settings by name.
constexpr int32_t k3dsOptions = 100001;

// Chunk identifiers of the parts the import reads.
enum : uint16_t {
    kMain = 0x4D4D,
    kVersion = 0x0002,
    kEditor = 0x3D3D,
    kMeshVersion = 0x3D3E,
    kMaterial = 0xAFFF,
    kMaterialName = 0xA000,
    kAmbient = 0xA010,
    kDiffuse = 0xA020,
    kSpecular = 0xA030,
    kShininess = 0xA040,
    kTextureMap = 0xA200,
    kMapName = 0xA300,
    kColourFloat = 0x0010,
    kColourBytes = 0x0011,
    kLinearColourBytes = 0x0012,
    kLinearColourFloat = 0x0013,
    kPercentWord = 0x0030,
    kPercentFloat = 0x0031,
    kObject = 0x4000,
    kTriangles = 0x4100,
    kPoints = 0x4110,
    kFaces = 0x4120,
    kMaterialGroup = 0x4130,
    kTexels = 0x4140,
};

// Puts the low byte first whatever the host's byte order, and needs no alignment, since chunks may
// start at odd offsets: the bytes 34 12 give 0x1234. The caller must have checked that both bytes
// are there.
uint16_t word16(const unsigned char* at) { return uint16_t(at[0] | at[1] << 8); }

uint32_t word32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string hex4(uint16_t id)
{
    // "0x", four digits and the ending zero take 7 of the 8 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned(id));
    return text;
}

// --- The chunk walk ------------------------------------------------------------

struct Chunk {
    // The offsets count from the start of the input. header() sets data and end only when it
    // succeeds; after a failure just id and at hold, which is what fail() needs for its message.
    uint16_t id = 0;
    size_t at = 0;   // header offset
    size_t data = 0; // first byte after the header
    size_t end = 0;  // one past the last byte
};

// Walks the chunks the import reads and writes them again, lengths made
// anew, into out; every other chunk is checked for its bounds and left out.
class ChunkWalk
{
public:
    // The input is borrowed and out is appended to through a reference, so both must outlive the
    // walk.
    ChunkWalk(const unsigned char* data, size_t size, std::string& out) : bytes(data), size(size), out(out) {}

    // Faces left out for naming a point past their mesh's list.
    int32_t facesLeftOut = 0;

    // Stops at the first broken chunk, with reason set; out may then hold a partial rewrite that
    // must not be used. Bytes after the main chunk's end are not looked at.
    bool run(String& reason)
    {
        Chunk main;
        // The size is tested first because word16 reads without a check of its own.
        if (size < 6 || word16(bytes) != kMain) {
            reason = "Not a 3DS file";
            return false;
        }
        bool ok = header(0, size, true, main) && walkMain(main);
        if (!ok)
            reason = String(error.c_str());
        return ok;
    }

private:
    const unsigned char* bytes;
    size_t size;
    std::string& out;
    // The text of the first failure. It is not overwritten, as the walk unwinds with false from
    // there on.
    std::string error;

    bool fail(const Chunk& chunk, const std::string& problem)
    {
        // The false it returns lets a check store its message and leave in one statement.
        error = "The 3DS chunk " + hex4(chunk.id) + " at offset " + std::to_string(chunk.at) + " " + problem;
        return false;
    }

    // The chunk at offset at of a parent ending at end.
    bool header(size_t at, size_t end, bool topLevel, Chunk& chunk)
    {
        // Id and offset are filled in before the checks so that a failure can name the chunk; with
        // fewer than two bytes left the id reads as 0. The caller must pass at <= end, as the room
        // is an unsigned difference.
        chunk.at = at;
        chunk.id = end - at >= 2 ? word16(bytes + at) : 0;
        if (end - at < 6)
            return fail(chunk, topLevel ? "is cut short by the end of the file" : "is cut short by its parent's end");
        const uint32_t length = word32(bytes + at + 2);
        // The length includes the 6 header bytes. A smaller one would put the chunk's end before
        // its data, and a length of 0 would keep children() at the same offset for ever.
        if (length < 6)
            return fail(chunk, "is shorter than its own header");
        // Compared with the room left instead of being added to at, so a huge length cannot wrap
        // the sum where size_t has 32 bits.
        if (length > end - at)
            return fail(chunk, topLevel ? "runs past the end of the file" : "runs past the end of its parent");
        chunk.data = at + 6;
        chunk.end = at + length;
        return true;
    }

    // Calls visit for each child chunk from offset from to the parent's end.
    template <class Visit>
    bool children(const Chunk& parent, size_t from, Visit visit)
    {
        // Children must fill the parent exactly: one to five stray bytes after the last child make
        // header() fail. A parent with no room after from has no children, which is fine. A visit
        // that returns false ends the walk at once.
        for (size_t at = from; at < parent.end;) {
            Chunk child;
            if (!header(at, parent.end, false, child) || !visit(child))
                return false;
            at = child.end;
        }
        return true;
    }

    // Writes the id and four zero bytes for the length, and returns the offset that finish()
    // needs. As chunks nest, each begin has to be followed by finish() on its offset or by cutting
    // out back to it, as walkObject does.
    size_t begin(uint16_t id)
    {
        const size_t at = out.size();
        const unsigned char head[6] = {uint8_t(id), uint8_t(id >> 8), 0, 0, 0, 0};
        out.append(reinterpret_cast<const char*>(head), 6);
        return at;
    }
    void finish(size_t at)
    {
        // The length runs from the header to the present end of out, so this must come after the
        // chunk's whole content. A chunk with 4 data bytes gets 10, stored as 0A 00 00 00.
        const uint32_t length = uint32_t(out.size() - at);
        for (int k = 0; k < 4; ++k)
            out[at + 2 + size_t(k)] = char(uint8_t(length >> (8 * k)));
    }
    // Copies without a check; the callers have measured the range against the chunk beforehand.
    void copy(size_t from, size_t count) { out.append(reinterpret_cast<const char*>(bytes + from), count); }
    void putWord(uint16_t value)
    {
        out += char(uint8_t(value));
        out += char(uint8_t(value >> 8));
    }
    // A chunk holding the first count bytes of chunk's data, when it has them.
    void leaf(const Chunk& chunk, size_t count)
    {
        // A value chunk that is too short is dropped without failing the import, and a longer one
        // loses its surplus bytes.
        if (chunk.end - chunk.data < count)
            return;
        const size_t at = begin(chunk.id);
        copy(chunk.data, count);
        finish(at);
    }

    // The zero-ended name at offset at of chunk, cut to 63 bytes; its
    // length with the zero goes to used.
    bool name(const Chunk& chunk, size_t at, std::string& text, size_t& used)
    {
        // The search ends with the chunk, so a missing zero is reported instead of letting the
        // name run on into the next chunk.
        const void* zero = std::memchr(bytes + at, 0, chunk.end - at);
        if (!zero)
            return fail(chunk, "holds a name that does not end inside the chunk");
        const size_t length = size_t(static_cast<const unsigned char*>(zero) - (bytes + at));
        text = cut3dsName(std::string(reinterpret_cast<const char*>(bytes + at), length));
        // Counts the bytes in the input, not those of the cut text, because the data after the
        // name starts there: a name of 70 letters gives 71, while text holds 63.
        used = length + 1;
        return true;
    }
    // The one byte more is the ending zero.
    void putName(const std::string& text) { out.append(text.c_str(), text.size() + 1); }
    // A chunk holding chunk's name, cut.
    bool nameLeaf(const Chunk& chunk)
    {
        std::string text;
        size_t used = 0;
        if (!name(chunk, chunk.data, text, used))
            return false;
        const size_t at = begin(chunk.id);
        putName(text);
        finish(at);
        return true;
    }

    // A chunk of chunk's id around what visit writes for each child of chunk.
    template <class Visit>
    bool rewrite(const Chunk& chunk, Visit visit)
    {
        // What visit appends between begin and finish becomes this chunk's content. The length is
        // filled in even after a failed child; the false then travels up to run().
        const size_t at = begin(chunk.id);
        const bool ok = children(chunk, chunk.data, visit);
        finish(at);
        return ok;
    }

    bool walkMain(const Chunk& main)
    {
        // An id that matches no branch returns true without writing, which is how a chunk drops
        // out of the rewrite. The other walk functions work the same way.
        return rewrite(main, [&](const Chunk& c) {
            if (c.id == kVersion)
                leaf(c, 4);
            else if (c.id == kEditor)
                return walkEditor(c);
            return true;
        });
    }

    bool walkEditor(const Chunk& editor)
    {
        return rewrite(editor, [&](const Chunk& c) {
            if (c.id == kMeshVersion)
                leaf(c, 4);
            else if (c.id == kMaterial)
                return walkMaterial(c);
            else if (c.id == kObject)
                return walkObject(c);
            return true;
        });
    }

    bool walkMaterial(const Chunk& material)
    {
        return rewrite(material, [&](const Chunk& c) {
            if (c.id == kMaterialName)
                return nameLeaf(c);
            // The flag tells walkValues which kind of value to keep: colours here, percentages for
            // the shininess below.
            if (c.id == kAmbient || c.id == kDiffuse || c.id == kSpecular)
                return walkValues(c, true);
            if (c.id == kShininess)
                return walkValues(c, false);
            if (c.id == kTextureMap)
                return walkMap(c);
            return true;
        });
    }

    // A percentage value chunk; other chunks write nothing.
    void percentLeaf(const Chunk& chunk)
    {
        if (chunk.id == kPercentWord)
            leaf(chunk, 2);
        else if (chunk.id == kPercentFloat)
            leaf(chunk, 4);
    }

    // A colour (colours) or percentage chunk and the value chunks in it.
    bool walkValues(const Chunk& values, bool colours)
    {
        // A value of the wrong kind, such as a percentage inside a colour, matches no branch and
        // is left out.
        return rewrite(values, [&](const Chunk& c) {
            if (colours && (c.id == kColourFloat || c.id == kLinearColourFloat))
                leaf(c, 12);
            else if (colours && (c.id == kColourBytes || c.id == kLinearColourBytes))
                leaf(c, 3);
            else if (!colours)
                percentLeaf(c);
            return true;
        });
    }

    bool walkMap(const Chunk& map)
    {
        return rewrite(map, [&](const Chunk& c) {
            if (c.id == kMapName)
                return nameLeaf(c);
            // Can be called for whatever is left, since percentLeaf writes nothing for ids other
            // than the two percentages.
            percentLeaf(c);
            return true;
        });
    }

    // A named object is kept only for its first triangle mesh.
    bool walkObject(const Chunk& object)
    {
        std::string text;
        size_t used = 0;
        if (!name(object, object.data, text, used))
            return false;
        // The object is opened before it is known whether a mesh follows. If none does, out is cut
        // back to this offset, which takes the header and the name away again.
        const size_t at = begin(kObject);
        putName(text);
        bool meshFound = false;
        const bool ok = children(object, object.data + used, [&](const Chunk& c) {
            if (c.id != kTriangles || meshFound)
                return true;
            // Set before the mesh is walked, so later meshes of the object are skipped; children()
            // still checks their bounds.
            meshFound = true;
            return walkMesh(c);
        });
        if (meshFound)
            finish(at);
        else
            out.resize(at);
        return ok;
    }

    // A counted list at offset from of chunk: the count word, then count
    // entries (named what) of entrySize bytes, all inside the chunk.
    bool countedList(const Chunk& chunk, size_t from, size_t entrySize, const char* what, uint16_t& count)
    {
        // The caller must pass from no further than the chunk's end, or the unsigned difference
        // would wrap. With the name before it found by name(), that holds for material groups too.
        if (chunk.end - from < 2)
            return fail(chunk, "has no room for its count");
        count = word16(bytes + from);
        // The count word's own two bytes are taken off the room: 10 points of 12 bytes need 120
        // bytes after it, so 122 in all.
        if (size_t(count) * entrySize > chunk.end - from - 2)
            return fail(chunk, "counts " + std::to_string(count) + " " + what + " that do not fit in it");
        return true;
    }
    // The counted list of entries at the start of chunk.
    bool countedList(const Chunk& chunk, size_t entrySize, uint16_t& count)
    {
        return countedList(chunk, chunk.data, entrySize, "entries", count);
    }

    bool walkMesh(const Chunk& mesh)
    {
        // the point count first: faces naming points beyond it are left out
        uint16_t pointCount = 0;
        bool points = false;
        // This pass writes nothing. It is needed because the face list may stand before the point
        // list, and walkFaces must know the point count. Without a point list the count stays 0
        // and every face is left out.
        if (!children(mesh, mesh.data, [&](const Chunk& c) {
                if (c.id != kPoints || points)
                    return true;
                points = true;
                return countedList(c, 12, pointCount);
            }))
            return false;

        bool texels = false;
        bool faces = false;
        // Reset so that the second pass again takes the first point list, the one pointCount was
        // read from.
        points = false;
        return rewrite(mesh, [&](const Chunk& c) {
            uint16_t count = 0;
            if (c.id == kPoints && !points) {
                points = true;
                // The first pass has checked this size, so leaf finds all the bytes: 100 points
                // take 2 + 1200.
                leaf(c, 2 + 12 * size_t(pointCount));
            } else if (c.id == kTexels && !texels) {
                texels = true;
                // The texel count may differ from the point count; newShape tests each index
                // against it.
                if (!countedList(c, 8, count))
                    return false;
                leaf(c, 2 + 8 * size_t(count));
            } else if (c.id == kFaces && !faces) {
                faces = true;
                // The faces' points are tested one by one, and faces, like points and texels, are
                // taken from the first list of their kind alone.
                return walkFaces(c, pointCount);
            }
            return true;
        });
    }

    bool walkFaces(const Chunk& list, uint16_t pointCount)
    {
        uint16_t faceCount = 0;
        if (!countedList(list, 8, faceCount))
            return false;
        // the faces kept, and the new number of each (-1: left out)
        std::vector<int32_t> renumbered(faceCount, -1);
        uint16_t kept = 0;
        for (uint16_t f = 0; f < faceCount; ++f) {
            const unsigned char* face = bytes + list.data + 2 + 8 * size_t(f);
            // Of an entry's four words the first three name points; the fourth is copied along
            // unread. With face 1 of four out of range, renumbered becomes 0, -1, 1, 2 and kept
            // ends at 3.
            if (word16(face) < pointCount && word16(face + 2) < pointCount && word16(face + 4) < pointCount)
                renumbered[f] = kept++;
            else
                ++facesLeftOut;
        }
        const size_t at = begin(kFaces);
        // kept is final by now, so the count can be written ahead of the entries, and the second
        // loop keeps their order, on which the new numbers rest.
        putWord(kept);
        for (uint16_t f = 0; f < faceCount; ++f)
            if (renumbered[f] >= 0)
                copy(list.data + 2 + 8 * size_t(f), 8);
        // The child chunks begin behind the input's full list, left-out faces included, so the
        // offset uses faceCount and not kept.
        const bool ok = children(list, list.data + 2 + 8 * size_t(faceCount), [&](const Chunk& c) {
            if (c.id != kMaterialGroup)
                return true;
            std::string text;
            size_t used = 0;
            if (!name(c, c.data, text, used))
                return false;
            const size_t from = c.data + used;
            uint16_t count = 0;
            if (!countedList(c, from, 2, "faces", count))
                return false;
            std::vector<uint16_t> members;
            for (uint16_t i = 0; i < count; ++i) {
                const uint16_t face = word16(bytes + from + 2 + 2 * size_t(i));
                // Tested before renumbered is read with it. A group that names a face past the
                // list fails the import, while a face left out above merely disappears from its
                // group.
                if (face >= faceCount)
                    return fail(c, "names face " + std::to_string(face) + " of " + std::to_string(faceCount));
                if (renumbered[face] >= 0)
                    members.push_back(uint16_t(renumbered[face]));
            }
            const size_t start = begin(c.id);
            putName(text);
            // There are at most count members, and count is a 16-bit value itself, so the cast
            // loses nothing.
            putWord(uint16_t(members.size()));
            for (uint16_t member : members)
                putWord(member);
            finish(start);
            return true;
        });
        finish(at);
        return ok;
    }
};

// --- The library's streams -----------------------------------------------------

struct MemoryStream {
    // The bytes are borrowed: the buffer must stay in place and unchanged while the library reads.
    const unsigned char* data;
    size_t size;
    size_t at;
};

// Running short shows in the count memoryRead returns, so there is no error state to report.
Lib3dsBool memoryError(void*) { return LIB3DS_FALSE; }

long memorySeek(void* self, long offset, Lib3dsIoSeek origin)
{
    MemoryStream& s = *static_cast<MemoryStream*>(self);
    const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? long(s.at) : long(s.size);
    // Positions from 0 to size are allowed, and a refused seek leaves the position alone.
    // Comparing with the room left avoids adding a large offset to base: at 10 of 100, +90 is
    // accepted and +91 refused.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > long(s.size) - base))
        return -1;
    s.at = size_t(base + offset);
    return 0;
}

long memoryTell(void* self) { return long(static_cast<MemoryStream*>(self)->at); }

size_t memoryRead(void* self, void* buffer, size_t count)
{
    MemoryStream& s = *static_cast<MemoryStream*>(self);
    // A request for more than is left gets what is there, and at the end of the data 0, as fread
    // does.
    const size_t left = s.at < s.size ? s.size - s.at : 0;
    const size_t n = count < left ? count : left;
    if (n > 0)
        std::memcpy(buffer, s.data + s.at, n);
    s.at += n;
    return n;
}

// The import stream is only read from; 0 says that nothing was written.
size_t memoryWrite(void*, const void*, size_t) { return 0; }

Lib3dsBool fileError(void* self) { return std::ferror(static_cast<std::FILE*>(self)) ? LIB3DS_TRUE : LIB3DS_FALSE; }

long fileSeek(void* self, long offset, Lib3dsIoSeek origin)
{
    // The library's origins are translated one by one, so nothing rests on their having the same
    // values as the C constants.
    const int whence = origin == LIB3DS_SEEK_SET ? SEEK_SET : origin == LIB3DS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return std::fseek(static_cast<std::FILE*>(self), offset, whence);
}

long fileTell(void* self) { return std::ftell(static_cast<std::FILE*>(self)); }

size_t fileRead(void* self, void* buffer, size_t count)
{
    // With an element size of 1 the result is a count of bytes, as memoryRead's is.
    return std::fread(buffer, 1, count, static_cast<std::FILE*>(self));
}

size_t fileWrite(void* self, const void* buffer, size_t count)
{
    return std::fwrite(buffer, 1, count, static_cast<std::FILE*>(self));
}

// --- Import --------------------------------------------------------------------

std::string fieldText(const char* field, size_t size = 64) { return std::string(field, strnlen(field, size)); }

// Tries the texture as named, then in the file's folder, then under another
// case of its name.
void loadTexture(Material& material, const String& name, const String& folder)
{
    if (material.setTexture(name))
        return;
    // The two are joined as they stand, so folder must already end in its separator.
    if (!folder.isEmpty() && material.setTexture(folder + name))
        return;
    // When this search finds nothing either, the function just returns: a missing texture does not
    // fail the import.
    const String found = locateTexture(name, folder);
    if (!found.isEmpty())
        material.setTexture(found);
}

Material* newMaterial(const Lib3dsMaterial& from, const String& folder)
{
    Material* material = new Material();
    for (int k = 0; k < 4; ++k) {
        // Floats from a file can be NaN or infinite, so they pass through finiteOrZero before they
        // reach the scene.
        material->diffuse[k] = finiteOrZero(from.diffuse[k]);
        material->ambient[k] = finiteOrZero(from.ambient[k]);
        material->specular[k] = 0.0f;
        material->emission[k] = 0.0f;
    }
    material->shininess = finiteOrZero(from.shininess);
    material->name = String(fieldText(from.name).c_str());
    const std::string texture = fieldText(from.texture1_map.name);
    if (!texture.empty())
        loadTexture(*material, String(texture.c_str()), folder);
    return material;
}

struct ImportOptions {
    // These are starting values; read3dsBytes replaces all three from the scene's options.
    float scale = 1.0f;
    bool yUp = true;
    bool detriangulate = true;
};

// What an import left out or kept, for the notice. Files park the points no
// face uses far away; they are left out.
struct Repairs {
    // The counts are summed over the meshes of a file. trianglesLeftOut starts with the faces the
    // chunk walk dropped, and newShape adds its own to it.
    int64_t unusedPoints = 0;
    int32_t trianglesLeftOut = 0;
    int32_t hiddenEdgesKept = 0;
};

// Triangle corner k's edge runs to corner k + 1; true when face runs from a
// to b.
bool runsFrom(const Face& face, const Vertex* a, const Vertex* b)
{
    const int32_t n = face.corners.count;
    // The modulo closes the outline: in a triangle, corner 2 runs to corner 0. Vertices are
    // compared by address.
    for (int32_t k = 0; k < n; ++k)
        if (face.corners[k].vertex == a && face.corners[(k + 1) % n].vertex == b)
            return true;
    return false;
}

// The hidden edges of the triangles of shape that can be dissolved: each
// between two triangles that run along it in opposite directions, and each
// set of triangles they join a tree whose outline visits every point once,
// so that the joined face is a simple polygon. Faces joined around a ring,
// or touching themselves at a point, would make a shape no mesh can hold;
// their edges stay, and kept counts the hidden edges left standing.
std::vector<std::pair<Vertex*, Vertex*>>
dissolvableEdges(Shape& shape, const std::vector<std::pair<Vertex*, Vertex*>>& hidden, int32_t& kept)
{
    // Edges are filed under their start vertex alone, so edgeOf looks under both ends to find an
    // edge stored either way round. Without this table each hidden pair would have to search the
    // whole edge array.
    std::unordered_map<const Vertex*, std::vector<Edge*>> edgesAt;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        edgesAt[shape.edges[i]->start].push_back(shape.edges[i]);
    auto edgeOf = [&](const Vertex* a, const Vertex* b) -> Edge* {
        for (const Vertex* from : {a, b}) {
            const auto found = edgesAt.find(from);
            if (found == edgesAt.end())
                continue;
            for (Edge* edge : found->second)
                if ((edge->start == a && edge->end == b) || (edge->start == b && edge->end == a))
                    return edge;
        }
        return nullptr;
    };

    // the triangles joined across each candidate edge, as sets
    const int32_t faceCount = shape.faces.count;
    std::unordered_map<const Face*, int32_t> position;
    for (int32_t f = 0; f < faceCount; ++f)
        position.emplace(shape.faces[f], f);
    // A union-find forest: setOf[f] is the parent of triangle f, and a root is its own parent. At
    // first every triangle is a set by itself.
    std::vector<int32_t> setOf(static_cast<size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f)
        setOf[size_t(f)] = f;
    auto root = [&](int32_t f) {
        // Each step hangs f on its grandparent, which shortens the path for later lookups.
        while (setOf[size_t(f)] != f)
            f = setOf[size_t(f)] = setOf[size_t(setOf[size_t(f)])];
        return f;
    };
    std::vector<std::pair<Edge*, std::pair<Vertex*, Vertex*>>> candidates;
    std::unordered_map<const Edge*, bool> seen;
    // Read and written at a set's root: true once the edges in that set close a ring.
    std::vector<bool> ringed(size_t(faceCount), false);
    int32_t uniqueHidden = 0;
    for (const auto& pair : hidden) {
        Edge* edge = edgeOf(pair.first, pair.second);
        // Both triangles on an edge may list it, once as a-b and once as b-a. The second must be
        // dropped: it would find its triangles already joined and wrongly mark the set as ringed.
        // A pair that matches no edge is passed over as well.
        if (!edge || !seen.emplace(edge, true).second)
            continue;
        ++uniqueHidden;
        // A border edge, an edge with three or more faces and an edge with the same face on both
        // sides cannot be dissolved. They were counted in uniqueHidden before this test, so they
        // end up in kept.
        if (edge->faces.count != 2 || edge->faces[0] == edge->faces[1])
            continue;
        const Face& one = *edge->faces[0];
        const Face& two = *edge->faces[1];
        // Neighbours wound the same way run along their common edge in opposite directions, so one
        // answer is true and the other false. Equal answers mean that one face is turned over
        // against the other.
        if (runsFrom(one, edge->start, edge->end) == runsFrom(two, edge->start, edge->end))
            continue;
        const int32_t a = root(position[&one]);
        const int32_t b = root(position[&two]);
        // The two triangles already hang together through other candidates, so this edge closes a
        // ring. Of four triangles around one point, three edges join them all and the fourth
        // arrives here with a == b.
        if (a == b) {
            ringed[size_t(a)] = true;
        } else {
            setOf[size_t(b)] = a;
            // b stops being a root here, so its mark has to pass to a, whose entry is the one read
            // at the end.
            ringed[size_t(a)] = ringed[size_t(a)] || ringed[size_t(b)];
        }
        // Ring edges are listed too; the set they belong to is judged as a whole below, once all
        // joins are known.
        candidates.push_back({edge, pair});
    }

    // a tree of t triangles has an outline of t + 2 points, all different
    std::vector<int32_t> triangles(size_t(faceCount), 0);
    std::vector<std::pair<int32_t, const Vertex*>> pointsOfSet;
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t r = root(f);
        // Counted under the final roots, which is why this loop has to wait until the last join.
        ++triangles[size_t(r)];
        for (int32_t k = 0; k < shape.faces[f]->corners.count; ++k)
            pointsOfSet.emplace_back(r, shape.faces[f]->corners[k].vertex);
    }
    // Sorting brings equal pairs of set and vertex together for unique, so a point shared by
    // several triangles of a set counts once.
    std::sort(pointsOfSet.begin(), pointsOfSet.end());
    pointsOfSet.erase(std::unique(pointsOfSet.begin(), pointsOfSet.end()), pointsOfSet.end());
    std::vector<int32_t> points(size_t(faceCount), 0);
    for (const auto& entry : pointsOfSet)
        ++points[size_t(entry.first)];
    std::vector<std::pair<Vertex*, Vertex*>> dissolvable;
    for (const auto& candidate : candidates) {
        const int32_t r = root(position[candidate.first->faces[0]]);
        // Two triangles sharing an edge have 4 different points, which is 2 + 2, so the edge may
        // go. An outline that visits a point twice has fewer points than that, and all the edges
        // of its set stay.
        if (!ringed[size_t(r)] && points[size_t(r)] == triangles[size_t(r)] + 2)
            dissolvable.push_back(candidate.second);
    }
    // With 5 distinct hidden edges found and 3 dissolvable, 2 are added. The count is added to and
    // not set, as it runs over all the meshes of the file.
    kept += uniqueHidden - int32_t(dissolvable.size());
    return dissolvable;
}

// Builds a shape in a fixed order: vertices, then faces with their hidden edges noted, then the
// removal of unused points, then the topology, and only after that the dissolving, which works on
// finished edges. What it leaves out is added to repairs, and the caller takes over the shape.
Shape* newShape(const Lib3dsMesh& mesh, const ImportOptions& options,
                const std::unordered_map<std::string, Material*>& materials, Repairs& repairs)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    const int32_t pointCount = int32_t(mesh.points);
    for (int32_t i = 0; i < pointCount; ++i) {
        const float* p = mesh.pointL[i].pos;
        Point3D position(options.scale * finiteOrZero(p[0]), options.scale * finiteOrZero(p[1]),
                         options.scale * finiteOrZero(p[2]));
        if (options.yUp)
            position = fromYUp(position);
        Vertex* vertex = new (ObjectPool<Vertex>::allocate()) Vertex(position.x, position.y, position.z);
        vertex->mark = i;
        // Point i must stay vertex i until the faces are built, because the triangles below index
        // this array with the file's numbers.
        shape->vertices.append(vertex);
    }

    std::vector<std::pair<Vertex*, Vertex*>> hidden;
    for (uint32_t f = 0; f < mesh.faces; ++f) {
        const Lib3dsFace& triangle = mesh.faceL[f];
        const uint16_t* index = triangle.points;
        // a point beyond the list, or a point named twice, makes no face
        if (index[0] >= pointCount || index[1] >= pointCount || index[2] >= pointCount || index[0] == index[1] ||
            index[1] == index[2] || index[2] == index[0]) {
            ++repairs.trianglesLeftOut;
            continue;
        }
        Face* face = new (ObjectPool<Face>::allocate()) Face();
        const auto material = materials.find(fieldText(triangle.material));
        // A face whose material name is not among the file's materials gets defaultMaterial.
        face->material = material != materials.end() ? material->second : defaultMaterial;
        for (int c = 0; c < 3; ++c) {
            FaceCorner corner;
            corner.vertex = shape->vertices[index[c]];
            // Texels belong to points and share their index. The list may be missing or shorter
            // than the points, in which case the corner keeps the coordinates it was constructed
            // with.
            if (index[c] < mesh.texels) {
                corner.u = finiteOrZero(mesh.texelL[index[c]][0]);
                corner.v = finiteOrZero(mesh.texelL[index[c]][1]);
            }
            face->corners.append(corner);
        }
        shape->faces.append(face);
        if (!options.detriangulate)
            continue;
        Vertex* a = face->corners[0].vertex;
        Vertex* b = face->corners[1].vertex;
        Vertex* c = face->corners[2].vertex;
        // A cleared visibility bit marks a hidden edge. One of the two triangles listing it is
        // enough to make the edge a candidate.
        if (!(triangle.flags & LIB3DS_FACE_FLAG_VIS_AC))
            hidden.emplace_back(c, a);
        if (!(triangle.flags & LIB3DS_FACE_FLAG_VIS_BC))
            hidden.emplace_back(b, c);
        if (!(triangle.flags & LIB3DS_FACE_FLAG_VIS_AB))
            hidden.emplace_back(a, b);
    }

    // From here mark is a flag: 0 for a point no face uses, 1 for a point some corner names.
    for (int32_t i = 0; i < shape->vertices.count; ++i)
        shape->vertices[i]->mark = 0;
    for (int32_t f = 0; f < shape->faces.count; ++f)
        for (int32_t c = 0; c < shape->faces[f]->corners.count; ++c)
            shape->faces[f]->corners[c].vertex->mark = 1;
    int32_t kept = 0;
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        Vertex* vertex = shape->vertices[i];
        if (vertex->mark == 1) {
            // Packs the array in place; kept never runs ahead of i, so no slot is overwritten
            // before it was read. Of points 0 to 4 with 1 and 3 unused, points 0, 2 and 4 end up
            // in slots 0 to 2.
            shape->vertices[kept++] = vertex;
        } else {
            vertex->release();
            ++repairs.unusedPoints;
        }
    }
    // The faces need no change after the packing, since their corners hold vertex pointers and not
    // indices.
    shape->vertices.count = kept;

    // dissolvableEdges reads the shape's edges and their faces, so the topology has to stand
    // before it is called. Numbering and recomputing come after the dissolving, which changes
    // faces and edges.
    shape->rebuildTopology(true);
    if (!hidden.empty())
        dissolveEdges(*shape, dissolvableEdges(*shape, hidden, repairs.hiddenEdgesKept));
    shape->numberElements();
    shape->recompute(true, true, -1);
    shape->resetAxis();
    return shape;
}

// --- Export --------------------------------------------------------------------

void setName(char* field, const std::string& name)
{
    const std::string cut = cut3dsName(name);
    // Zeroes the whole field, so the bytes after a short name are defined in the file too. The cut
    // has to leave at most 63 bytes for the ending zero to remain.
    std::memset(field, 0, 64);
    std::memcpy(field, cut.data(), cut.size());
}

struct ExportOptions {
    float scale = 1.0f;
    bool yUp = true;
};

// One 3DS mesh of the triangles [first, last) of copy, holding the points
// those triangles use (all of copy's points, in order, when whole).
struct MeshPart {
    // Both count copy's faces, last excluded; in the mesh, triangle f becomes face f - first.
    int32_t first = 0;
    int32_t last = 0;
    std::vector<int32_t> points; // copy's vertex index of each point
};

// The triangles in face order, cut into parts of at most 65,535 points and
// faces; one part holding every point when the whole mesh fits.
std::vector<MeshPart> splitIntoParts(const Shape& copy)
{
    // The copy must have been numbered beforehand, because vertex->index is used as an array index
    // here.
    std::vector<MeshPart> parts;
    const int32_t vertexCount = copy.vertices.count;
    const int32_t faceCount = copy.faces.count;
    if (vertexCount <= kMax3dsMeshElements && faceCount <= kMax3dsMeshElements) {
        MeshPart whole;
        whole.last = faceCount;
        for (int32_t i = 0; i < vertexCount; ++i)
            whole.points.push_back(i);
        parts.push_back(std::move(whole));
        return parts;
    }
    // The number of the last part that took each vertex, -1 for none. parts.size() is the number
    // of the part being filled, so nothing needs resetting between parts, and a vertex on a seam
    // goes into both.
    std::vector<int32_t> partOf(size_t(vertexCount), -1);
    MeshPart part;
    for (int32_t f = 0; f < faceCount; ++f) {
        const Face* face = copy.faces[f];
        const int32_t corners = face->corners.count < 3 ? face->corners.count : 3;
        int32_t added = 0;
        for (int32_t c = 0; c < corners; ++c)
            if (partOf[size_t(face->corners[c].vertex->index)] != int32_t(parts.size()))
                ++added;
        // Tested before the triangle is added, so a triangle is never divided. A part with 65,534
        // points still takes a triangle that brings one new point, but not one that brings two.
        if (part.last - part.first == kMax3dsMeshElements ||
            int32_t(part.points.size()) + added > kMax3dsMeshElements) {
            // Closing the part raises parts.size(), so every vertex counts as new again and
            // triangle f opens the next part.
            parts.push_back(std::move(part));
            part = MeshPart();
            part.first = part.last = f;
        }
        for (int32_t c = 0; c < corners; ++c) {
            const int32_t v = face->corners[c].vertex->index;
            // Tested anew, since the part may have changed after added was counted.
            if (partOf[size_t(v)] != int32_t(parts.size())) {
                partOf[size_t(v)] = int32_t(parts.size());
                part.points.push_back(v);
            }
        }
        part.last = f + 1;
    }
    // The part being filled when the loop ends has not been stored yet.
    if (part.last > part.first)
        parts.push_back(std::move(part));
    return parts;
}

// Inserts a shape into document as one mesh or several. Texture coordinates are gathered from the
// shape as it is, while points and triangles come from a triangulated copy, so the scene's shape
// keeps its faces.
void exportShape(Lib3dsFile& document, const ExportShape& shape, const ExportOptions& options)
{
    InnerShape& mesh = *shape.mesh;
    // The texel table below is indexed by vertex->index, so the numbers must be current.
    mesh.numberElements();

    // one texel per vertex, the last face whose corners differ writing it
    std::vector<std::pair<float, float>> texels(size_t(mesh.vertices.count), {0.0f, 0.0f});
    bool hasTexels = false;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        if (face->corners.count < 2)
            continue;
        // A face whose corners all hold the same coordinates counts as unmapped and must not
        // overwrite the texels its neighbours wrote. If no face differs, the mesh gets no texel
        // list at all.
        const FaceCorner& first = face->corners[0];
        bool differs = false;
        for (int32_t c = 1; c < face->corners.count && !differs; ++c) {
            const FaceCorner& corner = face->corners[c];
            differs = !(corner.u == first.u) || !(corner.v == first.v);
        }
        if (!differs)
            continue;
        hasTexels = true;
        // the corners of holes too: their triangles use them
        forEachCorner(*face, [&](const FaceCorner& corner) {
            texels[size_t(corner.vertex->index)] = {finiteOrZero(corner.u), finiteOrZero(corner.v)};
        });
    }

    Shape* copy = new (ObjectPool<Shape>::allocate()) Shape(mesh);
    copy->triangulate();
    // Numbered after triangulating, because splitIntoParts and pointOf rely on the copy's own
    // indices.
    copy->numberElements();
    const std::string name = mesh.name.text();
    const std::vector<MeshPart> parts = splitIntoParts(*copy);
    // The point number a vertex has in the part at hand, rewritten for each part. Entries of other
    // vertices may be left over from an earlier part, but a part's triangles name only its own
    // points.
    std::vector<int32_t> pointOf(size_t(copy->vertices.count), 0);
    for (size_t p = 0; p < parts.size(); ++p) {
        const MeshPart& part = parts[p];
        std::string partName = name;
        if (parts.size() > 1) {
            // Room for the number is taken from the name before joining them. The tenth part's
            // "_10" leaves 60 bytes for the name, and 60 + 3 is 63, so setName does not cut the
            // number off.
            const std::string suffix = "_" + std::to_string(p + 1);
            partName = cut3dsName(name, 63 - suffix.size()) + suffix;
        }
        Lib3dsMesh* out = lib3ds_mesh_new("");
        setName(out->name, partName);

        lib3ds_mesh_new_point_list(out, uint32_t(part.points.size()));
        for (size_t i = 0; i < part.points.size(); ++i) {
            const int32_t v = part.points[i];
            pointOf[size_t(v)] = int32_t(i);
            Point3D position = exportPosition(shape, *copy->vertices[v]) * options.scale;
            if (options.yUp)
                position = toYUp(position);
            // The value is checked after the cast to float, in the form the file stores.
            out->pointL[i].pos[0] = finiteOrZero(float(position.x));
            out->pointL[i].pos[1] = finiteOrZero(float(position.y));
            out->pointL[i].pos[2] = finiteOrZero(float(position.z));
        }
        if (hasTexels) {
            // One texel for each point, in the same order, as the import pairs them by index.
            lib3ds_mesh_new_texel_list(out, uint32_t(part.points.size()));
            for (size_t i = 0; i < part.points.size(); ++i) {
                const int32_t v = part.points[i];
                // The table was sized by the shape before triangulating, so an index of the copy
                // that lies past it gets 0, 0.
                const auto& texel = v < int32_t(texels.size()) ? texels[size_t(v)] : std::pair<float, float>();
                out->texelL[i][0] = texel.first;
                out->texelL[i][1] = texel.second;
            }
        }

        lib3ds_mesh_new_face_list(out, uint32_t(part.last - part.first));
        for (int32_t f = part.first; f < part.last; ++f) {
            const Face* face = copy->faces[f];
            if (face->corners.count <= 2)
                continue;
            Lib3dsFace& triangle = out->faceL[f - part.first];
            setName(triangle.material, face->material ? face->material->name.text() : "");
            // Entry c is the bit of the edge from corner c to the next one: AB, BC and, from
            // corner 2 back to corner 0, AC.
            static const uint16_t visible[3] = {LIB3DS_FACE_FLAG_VIS_AB, LIB3DS_FACE_FLAG_VIS_BC,
                                                LIB3DS_FACE_FLAG_VIS_AC};
            // Starts with all three edges visible; the loop clears the bits of edges that
            // triangulating added. A quad's two triangles both lose the bit of the diagonal, which
            // lets the import join them again.
            triangle.flags = 0x7;
            for (int c = 0; c < 3; ++c) {
                const FaceCorner& corner = face->corners[c];
                triangle.points[c] = uint16_t(pointOf[size_t(corner.vertex->index)]);
                if (corner.edge && (corner.edge->flags & ElementFlags::TriangulationEdge))
                    triangle.flags = uint16_t(triangle.flags & ~visible[c]);
            }
        }
        // The document owns the mesh from here on, and lib3ds_file_free releases it.
        lib3ds_file_insert_mesh(&document, out);
    }
    copy->release();
}

// "<file name>: ..." naming what the import left out or kept; "" for nothing.
String repairNotice(const String& path, const Repairs& repairs)
{
    // Each count above 0 adds a clause, with "; " before it unless it is the first. Two points and
    // one triangle give "2 points that no face uses were left out; 1 triangle left out, ...".
    std::string parts;
    if (repairs.unusedPoints > 0)
        parts += std::to_string(repairs.unusedPoints) +
                 (repairs.unusedPoints == 1 ? " point that no face uses was" : " points that no face uses were") +
                 " left out";
    if (repairs.trianglesLeftOut > 0)
        parts += std::string(parts.empty() ? "" : "; ") + std::to_string(repairs.trianglesLeftOut) +
                 (repairs.trianglesLeftOut == 1 ? " triangle" : " triangles") +
                 " left out, naming a point the mesh does not have or one point twice";
    if (repairs.hiddenEdgesKept > 0)
        parts += std::string(parts.empty() ? "" : "; ") + std::to_string(repairs.hiddenEdgesKept) +
                 (repairs.hiddenEdgesKept == 1 ? " hidden edge" : " hidden edges") +
                 " kept, as the faces on them do not join into one sound face";
    if (parts.empty())
        return String();
    return path.fileName() + ": " + String(parts.c_str()) + ".";
}

} // namespace

std::string cut3dsName(const std::string& name, size_t limit)
{
    if (name.size() <= limit)
        return name;
    size_t length = limit;
    // name[length] is the first byte to be dropped. While it is a UTF-8 continuation byte, the cut
    // would fall inside a character, so it moves back to that character's start. With a limit of
    // 63 and a two-byte character at bytes 62 and 63, 62 bytes remain.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

bool check3dsChunks(const unsigned char* data, size_t size, std::string& clean, String& reason, int32_t* facesLeftOut)
{
    // Emptied first, so the rewrite never follows older content. It is complete only when true is
    // returned.
    clean.clear();
    ChunkWalk walk(data, size, clean);
    const bool ok = walk.run(reason);
    // Handed out after a failure too; it then counts the faces up to the broken chunk.
    if (facesLeftOut)
        *facesLeftOut = walk.facesLeftOut;
    return ok;
}

bool read3dsBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason)
{
    std::string clean;
    Repairs repairs;
    if (!check3dsChunks(data, size, clean, reason, &repairs.trianglesLeftOut))
        return false;

    // The stream points into clean, which therefore must not change until the library has read it.
    MemoryStream stream{reinterpret_cast<const unsigned char*>(clean.data()), clean.size(), 0};
    Lib3dsIo* io = lib3ds_io_new(&stream, memoryError, memorySeek, memoryTell, memoryRead, memoryWrite);
    Lib3dsFile* document = lib3ds_file_new();
    // Either allocation may fail, so both pointers are tested before use, and below each is freed
    // on its own.
    const bool read = io && document && lib3ds_file_read(document, io);
    if (io)
        lib3ds_io_free(io);
    if (!read) {
        if (document)
            lib3ds_file_free(document);
        reason = "The 3DS file could not be read";
        return false;
    }

    // The failing returns all lie above this point, so a refused file leaves contents as it was.
    SceneApplicationManager& settings = *scene.applicationManager;
    ImportOptions options;
    options.scale = settings.getFloatOption(k3dsOptions, "Import Scale Factor");
    options.yUp = settings.getBoolOption(k3dsOptions, "Convert To Y Up");
    options.detriangulate = settings.getBoolOption(k3dsOptions, "De-Triangulate On Import");
    const String folder = path.folderPath();

    // materials: a face takes the first of its name
    std::unordered_map<std::string, Material*> byName;
    for (Lib3dsMaterial* from = document->materials; from; from = from->next) {
        Material* material = newMaterial(*from, folder);
        contents.materials.append(material);
        // emplace keeps an entry that is already there. A second material of the same name still
        // goes into contents, but no face refers to it.
        byName.emplace(material->name.text(), material);
    }

    int32_t meshCount = 0;
    for (Lib3dsMesh* mesh = document->meshes; mesh; mesh = mesh->next)
        ++meshCount;
    ProgressReport progress(String("Importing ") + path.fileName(), meshCount);
    Array<Shape*> shapes;
    int32_t done = 0;
    for (Lib3dsMesh* mesh = document->meshes; mesh; mesh = mesh->next) {
        Shape* shape = newShape(*mesh, options, byName, repairs);
        contents.shapes.append(shape);
        // A list of this file's meshes alone, so the proxy loop can append to contents.shapes
        // without running over its own proxies.
        shapes.append(shape);
        progress.update(++done);
    }
    // Shapes and materials hold their own data by now, and nothing below reads the document.
    lib3ds_file_free(document);

    // each shape's UV proxy from the coordinates its corners hold
    for (int32_t i = 0; i < shapes.count; ++i) {
        TextureProxy* proxy =
            new (ObjectPool<TextureProxy>::allocate()) TextureProxy(shapes[i], UVCreationMethod::KeepExisting, nullptr);
        if (proxy->faces.count > 0)
            contents.shapes.append(proxy);
        else
            proxy->release();
    }
    contents.notice = repairNotice(path, repairs);
    return true;
}

bool import3ds(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes, reason))
        return false;
    return read3dsBytes(bytes.data(), bytes.size(), path, scene, contents, reason);
}

// Builds the whole library document in memory before the first byte goes to file. It neither opens
// nor closes file, and path serves only the progress text.
bool write3ds(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    SceneApplicationManager& settings = *scene.applicationManager;
    ExportOptions options;
    options.scale = settings.getFloatOption(k3dsOptions, "Export Scale Factor");
    options.yUp = settings.getBoolOption(k3dsOptions, "Convert To Y Up");
    const bool subdivisionMesh = settings.getBoolOption(k3dsOptions, "Export Subdivision Mesh");

    Lib3dsFile* document = lib3ds_file_new();
    if (!document) {
        reason = "The file could not be written";
        return false;
    }

    // materials, numbered by their place in the file
    const Array<Material*> materials = exportMaterials(scene, selectedOnly);
    int32_t number = 0;
    for (int32_t i = 0; i < materials.count; ++i) {
        Material* material = materials[i];
        // The default material is not written. Faces that carry it still write its name, which the
        // import maps back to defaultMaterial unless a written material has the same name.
        if (!material || material == defaultMaterial)
            continue;
        // Counts only the materials that are written, so the numbers have no gaps where one was
        // skipped.
        material->index = number++;
        Lib3dsMaterial* out = lib3ds_material_new();
        for (int k = 0; k < 3; ++k) {
            out->ambient[k] = material->ambient[k];
            out->diffuse[k] = material->diffuse[k];
            out->specular[k] = material->specular[k];
        }
        if (material->textureId != 0) {
            // a path too long for the field keeps its file name, which the
            // import looks for in the file's folder
            std::string texture = material->texturePath.text();
            // 63 bytes are what the 64-byte field holds beside its ending zero. A bare file name
            // that is still too long is cut by setName.
            if (texture.size() > 63)
                texture = material->texturePath.fileName().text();
            setName(out->texture1_map.name, texture);
        }
        setName(out->name, material->name.text());
        lib3ds_file_insert_material(document, out);
    }

    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    for (int32_t s = 0; s < shapes.count; ++s) {
        exportShape(*document, shapes[s], options);
        progress.update(s + 1);
    }

    Lib3dsIo* io = lib3ds_io_new(file, fileError, fileSeek, fileTell, fileRead, fileWrite);
    // The order matters: fflush pushes out the buffered bytes, so an error such as a full disk
    // shows here and not after true has been returned.
    const bool written = io && lib3ds_file_write(document, io) && std::fflush(file) == 0 && !std::ferror(file);
    if (io)
        lib3ds_io_free(io);
    lib3ds_file_free(document);
    if (!written)
        reason = "The file could not be written";
    return written;
}

bool export3ds(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    // write3ds does the actual writing, so its parameter list has to stay the one
    // exportThroughWriter expects.
    return exportThroughWriter(path, scene, selectedOnly, reason, write3ds);
}
