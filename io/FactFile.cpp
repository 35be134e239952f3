/*
 * Converts between shapes and a binary file of nested chunks, each a tag, a size and data with the
 * high byte first. Writing builds the whole file in memory, because sizes, counts and bounds are
 * known late and are patched into places reserved earlier; each shape goes through a texture proxy
 * whose vertices become the file's vertices. Reading walks the chunks in order: a group starts a
 * shape, positions fill it, texture coordinates wait in a side list, and elements join both into
 * faces, so they have to follow the other two. Shapes stay with the reader until the whole file is
 * read.
 */
#include "io/FactFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"

namespace {

constexpr int32_t kFactOptions = 100003;
constexpr uint32_t kFlatFlags = 1;
constexpr uint32_t kSmoothFlags = 0x400001;

// Bytes per vertex index for a group of n vertices.
int indexWidth(uint64_t n)
{
    // Indices count from 1, so the largest one is n itself: 255 vertices fit one byte and 256 need
    // two. The file does not state the width; reader and writer both derive it here from the
    // vertex count and have to agree.
    if (n < 256)
        return 1;
    if (n < 65536)
        return 2;
    if (n < 16777216)
        return 3;
    return 4;
}

// --- Writing -----------------------------------------------------------------

// The file in memory: chunks open with a zero size that close fills in.
class FactBuffer
{
public:
    std::string bytes;

    size_t position() const { return bytes.size(); }
    // Takes exactly four characters, so text must have at least that many.
    void tag(const char* text) { bytes.append(text, 4); }
    void u8(uint8_t v) { bytes.push_back(char(v)); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v >> 8));
        u8(uint8_t(v));
    }
    void u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            u8(uint8_t(v >> shift));
    }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(uint32_t(bits >> 32));
        u32(uint32_t(bits));
    }
    void zeros(size_t n) { bytes.append(n, '\0'); }
    // Writes the low width bytes of v, the high one first: 300 at width 2 gives the bytes 1 and
    // 44.
    void index(uint32_t v, int width)
    {
        for (int b = width - 1; b >= 0; --b)
            u8(uint8_t(v >> (8 * b)));
    }

    // Writes the tag and a zero size; returns where the size sits.
    size_t open(const char* chunkTag)
    {
        tag(chunkTag);
        const size_t at = position();
        u32(0);
        return at;
    }
    size_t openForm(const char* formType)
    {
        const size_t at = open("FORM");
        tag(formType);
        return at;
    }
    // The size leaves out the tag and the size field: for MAMA with one u32, the end lies 8 bytes
    // after sizeAt, and 8 - 4 gives 4. It counts up to the present end, so inner chunks are closed
    // before the ones around them.
    void close(size_t sizeAt) { patch32(sizeAt, uint32_t(position() - sizeAt - 4)); }
    void patch32(size_t at, uint32_t v)
    {
        for (int b = 0; b < 4; ++b)
            bytes[at + size_t(b)] = char(uint8_t(v >> (24 - 8 * b)));
    }
    void patchF32(size_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        patch32(at, bits);
    }
};

struct Bounds {
    Point3D min;
    Point3D max;

    void grow(const Point3D& p)
    {
        min = Point3D(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Point3D(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    void grow(const Bounds& other)
    {
        grow(other.min);
        grow(other.max);
    }
};

// Writes the same 844 bytes of data for each group, since nothing here depends on the shape. The
// order and width of the calls are the layout, so a changed call moves all fields after it.
void writeTmap(FactBuffer& out)
{
    const size_t at = out.open("TMAP");
    out.u32(0);
    out.u16(0);
    out.u16(0);
    out.zeros(32);
    out.u16(0);
    out.zeros(32);
    out.zeros(16 * 12);
    out.zeros(32);
    for (int i = 0; i < 4; ++i)
        out.u16(0);
    for (int i = 0; i < 6; ++i)
        out.f64(0.0);
    out.u32(0);
    out.zeros(32);
    out.f64(1.0);
    out.zeros(16 * 12);
    out.u32(0);
    out.u32(0);
    out.f32(1.0f);
    out.u16(0);
    for (int i = 0; i < 5 * 6; ++i)
        out.f64(0.0);
    out.close(at);
}

struct FileTotals {
    uint32_t vertices = 0;
    uint32_t elements = 0;
    uint32_t groups = 0;
    Bounds bounds; // grows from the origin
};

// One short element: the bytes 0, 0, four 0xFF, then four indices.
void writeElement(FactBuffer& out, const uint32_t (&indices)[4], int width)
{
    // readElements passes over the first byte and takes the second as the form, 0 for this short
    // one. An element has 6 + 4 * width bytes, so ELEM stays even and needs no pad byte.
    out.u8(0);
    out.u8(0);
    out.u32(0xFFFFFFFFu);
    for (uint32_t index : indices)
        out.index(index, width);
}

// Compares the numbers of corners and holes alone, which is what copyMarks needs to run through
// both faces corner by corner.
bool sameContours(const Face& a, const Face& b)
{
    if (a.corners.count != b.corners.count || a.holes.count != b.holes.count)
        return false;
    for (int32_t h = 0; h < a.holes.count; ++h)
        if (a.holes[h].corners.count != b.holes[h].corners.count)
            return false;
    return true;
}

// Needs at least as many corners in the second list. A source vertex shared by several faces has
// its mark overwritten by each of them, so a face's marks are copied right before it is
// triangulated.
void copyMarks(const Array<FaceCorner>& from, const Array<FaceCorner>& to)
{
    for (int32_t c = 0; c < from.count; ++c)
        to[c].vertex->mark = from[c].vertex->mark;
}

// The triangles of a proxy face as file indices (the proxy vertices' marks).
// The tessellation follows the source face's positions, where the texture
// image of the face may be degenerate (all corners at one coordinate).
void triangulateInFileIndices(TextureProxy& proxy, Face& face, Array<int32_t>& marks)
{
    Face* source = proxy.linkedSourceFace(&face);
    if (!source || !sameContours(face, *source)) {
        face.triangulate(marks);
        return;
    }
    copyMarks(face.corners, source->corners);
    for (int32_t h = 0; h < face.holes.count; ++h)
        copyMarks(face.holes[h].corners, source->holes[h].corners);
    source->triangulate(marks);
}

// One group for the exported shape; nothing when its proxy has no vertex.
void writeGroup(FactBuffer& out, const ExportShape& shape, float scale, FileTotals& totals)
{
    if (shape.mesh->vertices.count == 0)
        return;
    // Normals for the export; the call with -1 at the end sets them back to the shape's own. A
    // return added between the two would leave the shape with the export's normals.
    shape.source->recompute(true, true, 1);

    Shape* temporary = nullptr;
    Shape* proxySource = nullptr;
    // The proxy is built on a Shape. A mesh of kind 0 is therefore copied into a temporary one,
    // which is released at the end; any other mesh is used as it is, and temporary stays null.
    if (shape.mesh->shapeKind() != 0)
        proxySource = static_cast<Shape*>(shape.mesh);
    else
        proxySource = temporary = new (ObjectPool<Shape>::allocate()) Shape(*shape.mesh);
    TextureProxy* proxy =
        new (ObjectPool<TextureProxy>::allocate()) TextureProxy(proxySource, UVCreationMethod::KeepExisting, nullptr);

    const int32_t n = proxy->vertices.count;
    const bool smooth = proxySource->shadeMode() != 0;
    if (n > 0) {
        totals.vertices += uint32_t(n);
        totals.groups += 1;

        const size_t grup = out.openForm("GRUP");
        const size_t ghdr = out.openForm("GHDR");
        const size_t mama = out.open("MAMA");
        out.u32(0);
        out.close(mama);
        const size_t ginf = out.open("GINF");
        out.u32(uint32_t(n));
        // The face count written next is provisional: a triangulated face makes several elements,
        // so the true number is patched in after ELEM is done.
        const size_t elementCountAt = out.position();
        out.u32(uint32_t(proxy->faces.count));
        out.u32(0);
        // Room for six floats, patched once the positions below are known.
        const size_t boundsAt = out.position();
        out.zeros(24);
        out.u32(smooth ? kSmoothFlags : kFlatFlags);
        out.u8(5);
        // The length byte 5, these five characters and 26 zeros fill 32 bytes; another name has to
        // keep that sum.
        out.bytes.append("Shape", 5);
        out.zeros(26);
        out.u32(0);
        out.u16(1);
        out.zeros(768);
        out.zeros(12);
        out.close(ginf);
        out.close(ghdr);

        // positions, each proxy vertex's mark its 1-based file index
        const size_t cord = out.open("CORD");
        Bounds group;
        for (int32_t i = 0; i < n; ++i) {
            Vertex* proxyVertex = proxy->vertices[i];
            // The position comes from the source vertex, because the proxy vertex's own x, y and z
            // are the texture coordinates that go into TVRT below.
            const Vertex* source = static_cast<ProxyVertex*>(proxyVertex)->source;
            const Point3D p = exportPosition(shape, *source);
            const Point3D written(finiteOrZero(float(p.x * scale)), finiteOrZero(float(p.y * scale)),
                                  finiteOrZero(-float(p.z * scale)));
            out.f32(float(written.x));
            out.f32(float(written.y));
            out.f32(float(written.z));
            // The group's box starts at its first vertex, so it need not contain the origin, while
            // the box of the whole file starts there and does.
            if (i == 0)
                group = Bounds{written, written};
            else
                group.grow(written);
            // Elements name vertices by these marks; they start at 1 because 0 stands for an
            // unused place.
            proxyVertex->mark = i + 1;
        }
        out.close(cord);
        totals.bounds.grow(group);
        const float bounds[6] = {float(group.min.x), float(group.min.y), float(group.min.z),
                                 float(group.max.x), float(group.max.y), float(group.max.z)};
        for (int k = 0; k < 6; ++k)
            out.patchF32(boundsAt + 4 * size_t(k), bounds[k]);

        const size_t tvrt = out.open("TVRT");
        for (int32_t i = 0; i < n; ++i) {
            const Vertex* v = proxy->vertices[i];
            out.f32(finiteOrZero(float(v->x)));
            out.f32(finiteOrZero(float(v->y)));
            out.f32(finiteOrZero(float(v->z)));
        }
        out.close(tvrt);

        if (smooth) {
            const size_t nvrt = out.open("NVRT");
            for (int32_t i = 0; i < n; ++i) {
                const Vertex* source = static_cast<ProxyVertex*>(proxy->vertices[i])->source;
                const Point3D d = exportDirection(shape, source->normal);
                out.f32(finiteOrZero(float(d.x)));
                out.f32(finiteOrZero(float(d.y)));
                out.f32(finiteOrZero(-float(d.z)));
            }
            out.close(nvrt);
        }

        writeTmap(out);

        const int width = indexWidth(uint64_t(n));
        // Small faces go out whole when the mesh is the object itself. An instance, or a mesh that
        // is not the object, such as the temporary copy, is written as triangles throughout.
        const bool direct = !shape.instance && proxySource == shape.object;
        const size_t elem = out.open("ELEM");
        uint32_t elements = 0;
        for (int32_t f = 0; f < proxy->faces.count; ++f) {
            Face* face = proxy->faces[f];
            const int32_t corners = face->corners.count;
            if (direct && corners <= 4 && face->holes.count == 0) {
                uint32_t indices[4] = {0, 0, 0, 0};
                // Corners go out backwards because the negated z mirrors the mesh and would turn
                // its faces over. A triangle 1 2 3 is written as 3 2 1 0; the reader stops at the
                // 0 and reverses the rest to 1 2 3 again.
                for (int32_t c = 0; c < corners; ++c)
                    indices[c] = uint32_t(face->corners[corners - 1 - c].vertex->mark);
                writeElement(out, indices, width);
                ++elements;
                continue;
            }
            Array<int32_t> marks;
            triangulateInFileIndices(*proxy, *face, marks);
            for (int32_t t = 0; t + 2 < marks.count; t += 3) {
                const uint32_t indices[4] = {uint32_t(marks[t + 2]), uint32_t(marks[t + 1]), uint32_t(marks[t]), 0};
                writeElement(out, indices, width);
                ++elements;
            }
        }
        out.close(elem);
        out.patch32(elementCountAt, elements);
        totals.elements += elements;
        out.close(grup);
    }

    // The proxy was built on the temporary shape, so it is released first.
    proxy->release();
    if (temporary)
        temporary->release();
    // the shape's own normals again, for its shade mode
    shape.source->recompute(true, true, -1);
}

// --- Reading -----------------------------------------------------------------

class FactReading
{
public:
    // The bytes are not copied, so data has to outlive the reading.
    FactReading(const unsigned char* data, size_t size, float scale) : data(data), size(size), scale(scale) {}

    ~FactReading()
    {
        for (int32_t i = 0; i < shapes.count; ++i)
            shapes[i]->release();
    }

    // False with reason when the file ends inside a chunk.
    bool read(String& reason, ProgressReport& progress)
    {
        while (at < size) {
            progress.update(int64_t(at));
            const size_t start = at;
            if (size - at < 8)
                return truncated(start, reason);
            char tag[5] = {};
            std::memcpy(tag, data + at, 4);
            at += 4;
            const uint32_t chunkSize = u32();
            // The size is compared with what is left and not added to at first, so no sum can
            // overflow; at is not past size here.
            if (chunkSize > size - at)
                return truncated(start, reason);
            // A form is entered and not passed over: at moves past its type, and the loop reads
            // the inner chunks as if they stood side by side. Nesting is not followed, so a group
            // lasts until the next GRUP, and the form's size is checked against the file's end
            // alone.
            if (std::strcmp(tag, "FORM") == 0) {
                // the chunks inside are read in turn
                if (size - at < 4)
                    return truncated(start, reason);
                if (std::memcmp(data + at, "GRUP", 4) == 0)
                    startShape();
                at += 4;
                continue;
            }
            const size_t end = at + chunkSize;
            if (std::strcmp(tag, "CORD") == 0)
                readPositions(chunkSize, false);
            else if (std::strcmp(tag, "DCOR") == 0)
                readPositions(chunkSize, true);
            else if (std::strcmp(tag, "TVRT") == 0)
                readTexture(chunkSize);
            else if (std::strcmp(tag, "ELEM") == 0 && current)
                readElements(end);
            else
                skip(end, chunkSize);
        }
        return true;
    }

    // A face of more than maxFaceCorners corners was left out.
    bool tooManyCorners = false;

    // Hands every shape with vertices to contents, its topology built.
    void finish(SceneContents& contents)
    {
        // A group without vertices is released here, while one with vertices and no faces is kept.
        // Setting the count to 0 afterwards gives up ownership, so the destructor does not release
        // the shapes again.
        for (int32_t i = 0; i < shapes.count; ++i) {
            Shape* shape = shapes[i];
            if (shape->vertices.count == 0) {
                shape->release();
                continue;
            }
            shape->rebuildTopology(false);
            shape->recompute(true, false, -1);
            shape->resetAxis();
            contents.shapes.append(shape);
        }
        shapes.count = 0;
    }

private:
    const unsigned char* data;
    size_t size;
    float scale;
    size_t at = 0;
    Array<Shape*> shapes;
    Shape* current = nullptr;
    // Belongs to the current group, in the order of its vertices; startShape empties it.
    std::vector<Point3D> texture;

    bool truncated(size_t start, String& reason)
    {
        reason = String(("The FACT file ends inside the chunk at offset " + std::to_string(start)).c_str());
        return false;
    }

    // Callers make sure the bytes are there.
    uint32_t u32()
    {
        const unsigned char* p = data + at;
        at += 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return finiteOrZero(v);
    }
    double f64()
    {
        // The high half is read in a statement of its own, because the order in which two calls
        // within one expression run is not fixed and each one moves at.
        const uint64_t high = u32();
        const uint64_t bits = high << 32 | u32();
        double v;
        std::memcpy(&v, &bits, 8);
        return std::isfinite(v) ? v : 0.0;
    }

    // A chunk not read: its data and the pad byte after an odd size.
    void skip(size_t end, uint32_t chunkSize)
    {
        at = end;
        if ((chunkSize & 1) && at < size)
            ++at;
    }

    void startShape()
    {
        current = new (ObjectPool<Shape>::allocate()) Shape();
        shapes.append(current);
        texture.clear();
    }

    void readPositions(uint32_t chunkSize, bool doubles)
    {
        if (!current)
            startShape();
        const uint32_t entry = doubles ? 24 : 12;
        const uint32_t n = chunkSize / entry;
        for (uint32_t i = 0; i < n; ++i) {
            Point3D p;
            if (doubles) {
                // Named values keep the file's order x, y, z; as arguments of one constructor call
                // they could be read in another.
                const double x = f64();
                const double y = f64();
                const double z = f64();
                p = Point3D(finiteOrZero(float(x * scale)), finiteOrZero(float(y * scale)),
                            finiteOrZero(float(-(z * scale))));
            } else {
                const float x = f32();
                const float y = f32();
                const float z = f32();
                p = Point3D(finiteOrZero(x * scale), finiteOrZero(y * scale), finiteOrZero(-(z * scale)));
            }
            current->vertices.append(new (ObjectPool<Vertex>::allocate()) Vertex(float(p.x), float(p.y), float(p.z)));
        }
    }

    void readTexture(uint32_t chunkSize)
    {
        if (!current)
            startShape();
        const uint32_t n = chunkSize / 12;
        for (uint32_t i = 0; i < n; ++i) {
            const float u = f32();
            const float v = f32();
            const float w = f32();
            texture.emplace_back(u, v, w);
        }
    }

    // The index of w bytes at the read position.
    uint32_t index(int width)
    {
        uint32_t k = 0;
        for (int b = 0; b < width; ++b)
            k = k << 8 | data[at++];
        return k;
    }

    // Up to count indices into a new face, in reverse order; the first index
    // naming no vertex ends the list. Returns the indices read.
    uint32_t readCorners(Face& face, uint32_t count, int width, bool textured)
    {
        const int32_t v = current->vertices.count;
        // Texture coordinates are matched by index, so the list is used when it has one entry for
        // each vertex; otherwise the vertex's own position serves as its texture coordinate.
        const bool ownTexture = texture.size() == size_t(v);
        uint32_t read = 0;
        while (read < count) {
            const uint32_t k = index(width);
            ++read;
            // Index 0 marks an unused place: a triangle stored as 3 2 1 0 stops here with three
            // corners. The k - 1 below relies on this test as well.
            if (k < 1 || k > uint32_t(v))
                break;
            FaceCorner corner;
            corner.vertex = current->vertices[int32_t(k - 1)];
            if (textured) {
                const Point3D& t = ownTexture ? texture[k - 1] : Point3D(*corner.vertex);
                corner.u = float(t.x);
                corner.v = float(t.y);
                corner.w = float(t.z);
            }
            face.corners.append(corner);
        }
        // Reversed to go with the negated z of readPositions, which mirrors the mesh.
        std::reverse(face.corners.data, face.corners.data + face.corners.count);
        return read;
    }

    // Keeps a face of three or more distinct corners; releases any other.
    void keep(Face* face)
    {
        const Array<FaceCorner>& corners = face->corners;
        bool sound = corners.count >= 3;
        // Up to 16 corners this takes at most 120 comparisons and no extra list. The other branch
        // may overwrite sound, since more than 16 corners are also at least three.
        if (corners.count <= 16) {
            for (int32_t i = 0; sound && i < corners.count; ++i)
                for (int32_t j = i + 1; sound && j < corners.count; ++j)
                    sound = corners[i].vertex != corners[j].vertex;
        } else {
            // sorted, so that a large face costs no more than its sorting
            std::vector<const Vertex*> vertices;
            for (int32_t i = 0; i < corners.count; ++i)
                vertices.push_back(corners[i].vertex);
            std::sort(vertices.begin(), vertices.end());
            sound = std::adjacent_find(vertices.begin(), vertices.end()) == vertices.end();
        }
        if (sound)
            current->faces.append(face);
        else
            face->release();
    }

    void readElements(size_t end)
    {
        // The width follows from the vertices read so far, so the group's positions have to come
        // before its elements; with fewer of them the indices could be cut wrongly.
        const int width = indexWidth(uint64_t(current->vertices.count));
        // Six bytes cover the two leading ones and a four-byte length, so u32() below stays inside
        // the chunk. No step moves at past end, which keeps this unsigned difference from
        // wrapping.
        while (end - at >= 6) {
            ++at;
            const uint8_t form = data[at++];
            // The short form stores no length: it is four bytes and four indices, 8 bytes at width
            // 1 and 20 at width 4.
            const uint32_t length = form == 0 ? uint32_t(4 + 4 * width) : u32();
            if (length > end - at)
                break;
            if (form >= 2) {
                at += length;
                continue;
            }
            if (form == 1) {
                if (length < 8)
                    break;
                at += 4;
                // length counts two four-byte fields and the indices, extra the bytes after them.
                // With two-byte indices a length of 18 leaves 10 bytes, five corners. The earlier
                // test on length keeps indexBytes within end - at, so the subtraction below does
                // not wrap.
                const uint32_t extra = u32();
                const size_t indexBytes = length - 8;
                if (extra > end - at - indexBytes)
                    break;
                if (indexBytes / size_t(width) > size_t(maxFaceCorners)) {
                    tooManyCorners = true;
                    at += indexBytes + extra;
                    continue;
                }
                Face* face = new (ObjectPool<Face>::allocate()) Face();
                // The next element is found from here and not from at, because readCorners stops
                // early at an index that names no vertex.
                const size_t indicesEnd = at + indexBytes;
                readCorners(*face, uint32_t(indexBytes / size_t(width)), width, false);
                keep(face);
                at = indicesEnd + extra;
                continue;
            }
            at += 4;
            Face* face = new (ObjectPool<Face>::allocate()) Face();
            const size_t indicesEnd = at + 4 * size_t(width);
            readCorners(*face, 4, width, true);
            keep(face);
            at = indicesEnd;
        }
        // An element that does not fit ends the loop and costs the rest of its chunk; reading goes
        // on behind it.
        at = end;
    }
};

} // namespace

bool readFactBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                   String& reason)
{
    const float scale = scene.applicationManager->getFloatOption(kFactOptions, "Import Scale Factor");
    ProgressReport progress(String("Importing ") + path.fileName(), int64_t(size));
    FactReading reading(data, size, scale);
    // On failure the destructor of reading releases the shapes made so far and contents is left
    // untouched, so a file cut off inside a chunk gives no partial scene.
    const bool read = reading.read(reason, progress);
    std::fflush(stdout);
    if (!read)
        return false;
    reading.finish(contents);
    if (reading.tooManyCorners)
        contents.notice = tooManyCornersNotice(path);
    return true;
}

bool importFact(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes, reason))
        return false;
    return readFactBytes(bytes.data(), bytes.size(), path, scene, contents, reason);
}

bool writeFact(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    SceneApplicationManager& settings = *scene.applicationManager;
    const float scale = settings.getFloatOption(kFactOptions, "Export Scale Factor");
    const bool subdivisionMesh = settings.getBoolOption(kFactOptions, "Export Subdivision Mesh");

    FactBuffer out;
    const size_t outer = out.openForm("3DFL");
    const size_t fhdr = out.openForm("FHDR");
    const size_t tver = out.open("TVER");
    out.u32(0xFFFFFFFFu);
    out.u32(0);
    out.close(tver);
    const size_t finf = out.open("FINF");
    // The 52 bytes are filled in after the groups: vertices at 0, elements at 4, groups at 8 and
    // the six bounds from 12 to 35; the last 16 stay zero.
    const size_t summaryAt = out.position();
    out.zeros(52);
    out.close(finf);
    out.close(fhdr);

    FileTotals totals;
    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    for (int32_t s = 0; s < shapes.count; ++s) {
        writeGroup(out, shapes[s], scale, totals);
        progress.update(s + 1);
    }

    out.patch32(summaryAt, totals.vertices);
    out.patch32(summaryAt + 4, totals.elements);
    out.patch32(summaryAt + 8, totals.groups);
    const Bounds& b = totals.bounds;
    const float bounds[6] = {float(b.min.x), float(b.min.y), float(b.min.z),
                             float(b.max.x), float(b.max.y), float(b.max.z)};
    for (int k = 0; k < 6; ++k)
        out.patchF32(summaryAt + 12 + 4 * size_t(k), bounds[k]);
    // Closed last, as its size takes in the header and all groups.
    out.close(outer);

    // fwrite may leave bytes in the stream's buffer, so the flush belongs to the test: a full disk
    // can show up there first.
    const bool written = std::fwrite(out.bytes.data(), 1, out.bytes.size(), file) == out.bytes.size() &&
                         std::fflush(file) == 0 && !std::ferror(file);
    if (!written)
        reason = "The file could not be written";
    return written;
}

bool exportFact(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writeFact);
}
