/*
 * Reads and writes STL in its binary and text forms. On import, readStlBytes picks the form, the
 * reader sends each corner through StlBuild::vertexFor, where MergeGrid joins close points, and
 * handOver turns the result into one shape once reading has succeeded. On export, writeStl first
 * collects all triangles in world space, because their minimum corner and number must be known
 * before the first one is written. Both directions replace numbers that are not finite by 0.
 */
#include "io/StlFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "io/TextNumbers.h"
#include "io/TextWords.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

const char* const stlEndOfFileMessage = "encountered unexpected end-of-file during import from stl";
const char* const stlManifoldMessage =
    "Every edge in your objects must have exactly two adjacent faces to export to stl";
const char* const stlTriangulateMessage = "Error triangulating mesh for stl export - aborting";

namespace {

constexpr int32_t kStlOptions = 100004;
constexpr size_t kHeaderSize = 80;
// 12 bytes of normal, 36 of corners and 2 of attribute word. A file of 2 triangles thus has 80 + 4
// + 100 = 184 bytes.
constexpr size_t kRecordSize = 50;
const char kHeader[] = "Zarn 2 exported STL";

// --- Reading -----------------------------------------------------------------

// Joins corners into vertices: a corner takes the first vertex made whose
// three coordinates each lie within the tolerance of its own (equal ones
// with tolerance 0). Points are kept in cells twice the tolerance wide, so a
// match lies in at most two cells along each axis: the eight (at most)
// that the box of the tolerance about the corner meets. A vertex equal to the
// corner is the only one near it (any other lies farther than the tolerance
// from it), so an equal one in the corner's own cell ends the search.
class MergeGrid
{
public:
    // A negative or NaN tolerance becomes 0, which switches the grid to exact matching.
    explicit MergeGrid(float tolerance) : tolerance(tolerance > 0.0f ? double(tolerance) : 0.0) {}

    // The number of the vertex for the point; -1 when none is near, in which
    // case the caller makes vertex `count` and calls add.
    int32_t find(const float p[3]) const
    {
        int64_t cell[3];
        cellOf(p, cell);
        // Different cells may share a hash and so a chain, which is why the coordinates are
        // compared.
        for (int32_t v = headOf(hashOf(cell)); v >= 0; v = next[size_t(v)]) {
            const float* q = &points[size_t(v) * 3];
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2])
                return v;
        }
        // With exact matching an equal point can only be in the corner's own cell, so there is
        // nothing more to search.
        if (tolerance == 0.0)
            return -1;
        int64_t low[3], high[3];
        for (int k = 0; k < 3; ++k) {
            // the cells that [p - t, p + t] meets, with room for rounding
            const double at = double(p[k]) / (2.0 * tolerance);
            low[k] = clampCell(std::floor(at - 0.5 - 1e-9));
            high[k] = clampCell(std::floor(at + 0.5 + 1e-9));
        }
        int32_t best = -1;
        int64_t key[3];
        for (key[0] = low[0]; key[0] <= high[0]; ++key[0])
            for (key[1] = low[1]; key[1] <= high[1]; ++key[1])
                for (key[2] = low[2]; key[2] <= high[2]; ++key[2])
                    for (int32_t v = headOf(hashOf(key)); v >= 0; v = next[size_t(v)]) {
                        // The lowest number wins, which makes the result the first vertex made
                        // whatever the order of the cells. Chains run downward, so a lower number
                        // may still follow and the walk goes on.
                        if (best >= 0 && v > best)
                            continue;
                        const float* q = &points[size_t(v) * 3];
                        if (near(p, q))
                            best = v;
                    }
        return best;
    }

    // To be called only after find gave -1 for the same point; otherwise later copies of the point
    // would be stored for nothing.
    void add(const float p[3])
    {
        int64_t cell[3];
        cellOf(p, cell);
        const int32_t number = int32_t(next.size());
        points.insert(points.end(), p, p + 3);
        // each chain runs from the newest number down
        if (2 * (used + 1) > slots.size())
            grow();
        // Taken only after grow, which replaces the slots and would leave an earlier reference
        // dangling.
        Slot& slot = slotFor(hashOf(cell));
        if (slot.key == 0) {
            slot.key = hashOf(cell);
            slot.head = -1;
            ++used;
        }
        // The new vertex becomes the head and points to the previous one, or to -1 in a new cell.
        next.push_back(slot.head);
        slot.head = number;
    }

private:
    double tolerance;
    // Three floats for each vertex, unscaled as in the file.
    std::vector<float> points;
    // For each vertex the next older one in its chain, -1 at the end.
    std::vector<int32_t> next;
    // open addressing over the cell hashes (0 marks a free slot)
    struct Slot {
        // Holds the cell's hash, not the cell; hashOf avoids 0, so 0 can mean free.
        uint64_t key = 0;
        int32_t head = -1;
    };
    std::vector<Slot> slots;
    size_t used = 0;

    Slot& slotFor(uint64_t key)
    {
        // The mask replaces a modulo and needs a power of two as size, which 1024 and its
        // doublings keep. The table must not be empty here.
        size_t at = size_t(key) & (slots.size() - 1);
        while (slots[at].key != 0 && slots[at].key != key)
            at = (at + 1) & (slots.size() - 1);
        return slots[at];
    }
    int32_t headOf(uint64_t key) const
    {
        // Before the first add there is no table, and the mask below would be computed from size
        // 0.
        if (slots.empty())
            return -1;
        size_t at = size_t(key) & (slots.size() - 1);
        while (slots[at].key != 0) {
            if (slots[at].key == key)
                return slots[at].head;
            at = (at + 1) & (slots.size() - 1);
        }
        return -1;
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        slots.resize(old.empty() ? 1024 : old.size() * 2);
        // Only the slots move. Chains are linked by vertex number, so next stays valid.
        for (const Slot& slot : old)
            if (slot.key != 0)
                slotFor(slot.key) = slot;
    }

    bool near(const float* p, const float* q) const
    {
        for (int k = 0; k < 3; ++k) {
            const double d = double(p[k]) - double(q[k]);
            // Written as a negated range test, so that a NaN difference counts as not near. A
            // distance equal to the tolerance still matches.
            if (!(d <= tolerance && d >= -tolerance))
                return false;
        }
        return true;
    }

    static int64_t clampCell(double q)
    {
        // Converting a double beyond the range of int64_t is undefined, so far cells are drawn in
        // to 1e15; NaN goes to -1e15. Points drawn into the same cell are still told apart by
        // their coordinates.
        if (!(q > -1e15 && q < 1e15))
            q = q > 0 ? 1e15 : -1e15;
        return int64_t(q);
    }

    void cellOf(const float p[3], int64_t cell[3]) const
    {
        if (tolerance > 0.0) {
            for (int k = 0; k < 3; ++k)
                cell[k] = clampCell(std::floor(double(p[k]) / (2.0 * tolerance)));
            return;
        }
        // exact matching: the cell is the point itself (-0 as 0)
        for (int k = 0; k < 3; ++k) {
            // 0 and -0 compare equal but differ in their bits; adding 0 makes both 0, so they land
            // in the same cell.
            const float value = p[k] + 0.0f;
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            cell[k] = int64_t(bits);
        }
    }

    static uint64_t hashOf(const int64_t cell[3])
    {
        uint64_t h = 1469598103934665603ull;
        for (int k = 0; k < 3; ++k) {
            h ^= uint64_t(cell[k]) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 1099511628211ull;
        }
        h ^= h >> 29;
        // 0 marks a free slot, so a hash of 0 is moved to 1.
        return h ? h : 1;
    }
};

// The shape being read, released whole unless handed over.
struct StlBuild {
    float scale = 1.0f;
    MergeGrid grid;
    Array<Vertex*> vertices;
    Array<Face*> faces;
    String name;

    StlBuild(float scale, float tolerance) : scale(scale), grid(tolerance) {}
    // After handOver both lists are empty and nothing is released here; after a failed read this
    // frees all that was made.
    ~StlBuild()
    {
        for (int32_t i = 0; i < faces.count; ++i)
            faces[i]->release();
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->release();
    }

    // Matching uses the file's units, before scaling: with scale 10 and tolerance 0.01, corners up
    // to 0.1 apart along an axis in the scene are joined. A joined corner keeps the position and
    // normal of the facet that made the vertex. The point is changed in place where it is not
    // finite.
    Vertex* vertexFor(float point[3], const Point3D& normal)
    {
        for (int k = 0; k < 3; ++k)
            point[k] = finiteOrZero(point[k]);
        const int32_t found = grid.find(point);
        if (found >= 0)
            return vertices[found];
        // The add and the append below must stay paired, or the numbers from find would point at
        // other vertices.
        grid.add(point);
        Vertex* vertex =
            new (ObjectPool<Vertex>::allocate()) Vertex(scale * point[0], scale * point[1], scale * point[2]);
        vertex->normal = normal;
        vertices.append(vertex);
        return vertex;
    }

    // A triangle of three corners; one whose corners fell onto fewer than
    // three vertices would hold an edge from a vertex to itself and is left out.
    void addTriangle(Vertex* const corners[3])
    {
        if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0])
            return;
        Face* face = new (ObjectPool<Face>::allocate()) Face();
        face->material = defaultMaterial;
        for (int c = 0; c < 3; ++c) {
            FaceCorner corner;
            corner.vertex = corners[c];
            face->corners.append(corner);
        }
        faces.append(face);
    }

    // The whole shape, handed to contents.
    void handOver(SceneContents& contents)
    {
        Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
        if (!name.isEmpty())
            shape->name = name;
        // a vertex only left-out triangles used goes back to its pool
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->mark = 0;
        // A vertex counts as used when a kept face has it as a corner; the marks were cleared just
        // above because they are shared scratch data.
        for (int32_t i = 0; i < faces.count; ++i)
            for (int32_t c = 0; c < faces[i]->corners.count; ++c)
                faces[i]->corners[c].vertex->mark = 1;
        for (int32_t i = 0; i < vertices.count; ++i) {
            if (vertices[i]->mark)
                shape->vertices.append(vertices[i]);
            else
                vertices[i]->release();
        }
        for (int32_t i = 0; i < faces.count; ++i)
            shape->faces.append(faces[i]);
        // The shape owns them now; without this the destructor would release them a second time.
        vertices.clear();
        faces.clear();
        shape->buildEdgesFromFaces();
        shape->numberElements();
        shape->recompute(true, true, -1);
        shape->resetAxis();
        contents.shapes.append(shape);
    }
};

float readFloat(const unsigned char* at)
{
    // Putting the value together byte by byte reads little-endian data on any machine and at any
    // alignment: 00 00 80 3F gives 1.0.
    uint32_t bits = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t readUint32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool readBinary(const unsigned char* data, size_t size, StlBuild& build, ProgressReport& progress, String& reason)
{
    // The header and the count must be there before the count is read.
    if (size < kHeaderSize + 4) {
        reason = stlEndOfFileMessage;
        return false;
    }
    const uint32_t count = readUint32(data + kHeaderSize);
    size_t at = kHeaderSize + 4;
    for (uint32_t record = 0; record < count; ++record) {
        // The subtraction cannot wrap: at starts at 84, no more than size, and moves on only past
        // a record that was found to fit. With a count of 2 and 150 bytes, the second record at
        // 134 has 16 bytes left and the import fails.
        if (size - at < kRecordSize || at > size) {
            reason = stlEndOfFileMessage;
            return false;
        }
        const unsigned char* bytes = data + at;
        const Point3D normal(finiteOrZero(readFloat(bytes)), finiteOrZero(readFloat(bytes + 4)),
                             finiteOrZero(readFloat(bytes + 8)));
        Vertex* corners[3];
        for (int c = 0; c < 3; ++c) {
            float point[3];
            // Corner c starts after the normal at 12 + 12 * c; the y of the third corner is at 12
            // + 24 + 4 = 40.
            for (int k = 0; k < 3; ++k)
                point[k] = readFloat(bytes + 12 + 12 * c + 4 * k);
            corners[c] = build.vertexFor(point, normal);
        }
        build.addTriangle(corners);
        // the attribute word (bytes 48-49) is no length: colour files fill it
        at += kRecordSize;
        // Reports on every 1024th record, beginning with the first.
        if ((record & 1023) == 0)
            progress.update(int64_t(at < size ? at : size));
    }
    return true;
}

// One facet from its "facet" word on; false with the reason at the first
// word that does not fit, which stays in last.
bool readFacet(TextWords& words, StlBuild& build, const char*& reason, std::string_view& last)
{
    // On a mismatch the word stays in last and the chained tests below stop, so last is the word
    // at which the reading broke off.
    auto keyword = [&](const char* expected, const char* missing) {
        last = words.next();
        if (last == expected)
            return true;
        reason = missing;
        return false;
    };
    auto number = [&](float& value) {
        last = words.next();
        if (parseNumber(last, value))
            return true;
        reason = "unreadable number during import from stl";
        return false;
    };
    float n[3];
    if (!keyword("normal", "missing normal keyword during import from stl") || !number(n[0]) || !number(n[1]) ||
        !number(n[2]))
        return false;
    if (!keyword("outer", "missing outer keyword during import from stl") ||
        !keyword("loop", "missing loop keyword during import from stl"))
        return false;
    float points[3][3];
    for (auto& point : points)
        if (!keyword("vertex", "missing vertex keyword during import from stl") || !number(point[0]) ||
            !number(point[1]) || !number(point[2]))
            return false;
    if (!keyword("endloop", "missing endloop keyword during import from stl") ||
        !keyword("endfacet", "missing endfacet keyword during import from stl"))
        return false;

    // Vertices are made only now that the whole facet has been read, so a broken facet leaves
    // nothing behind in build.
    const Point3D normal(finiteOrZero(n[0]), finiteOrZero(n[1]), finiteOrZero(n[2]));
    Vertex* corners[3];
    for (int c = 0; c < 3; ++c)
        corners[c] = build.vertexFor(points[c], normal);
    build.addTriangle(corners);
    return true;
}

// The facets after "solid", up to "endsolid" or the end of the text. A
// facet that cannot be read is skipped up to its "endfacet" (or the next
// "facet"), a stray word up to the next "facet". False when records were
// skipped and no facet was read.
bool readAscii(TextWords& words, StlBuild& build, ProgressReport& progress, SkippedRecords& skipped)
{
    std::string_view word = words.next();
    // A word here that opens no facet and does not end the solid is its name. The caller has made
    // sure that a facet or the end follows.
    if (word != "facet" && word != "endsolid") {
        build.name = String(std::string(word).c_str());
        word = words.next();
    }
    int32_t facets = 0;
    while (!word.empty() && word != "endsolid") {
        // Taken before the facet is read, so that a skipped facet is reported where it begins.
        const int32_t line = words.line();
        if (word != "facet") {
            skipped.skip(line, "missing facet keyword during import from stl");
            // The current word is already known not to fit, so at least one more is read; that
            // also guarantees progress.
            do
                word = words.next();
            while (!word.empty() && word != "facet" && word != "endsolid");
            continue;
        }
        const char* reason = nullptr;
        std::string_view last;
        if (readFacet(words, build, reason, last)) {
            ++facets;
            word = words.next();
        } else {
            skipped.skip(line, reason);
            // Goes on from the word that did not fit, since it may itself open the next facet: in
            // "outer loop facet normal" the second "facet" ends the skipping at once and is read
            // as a new one.
            word = last;
            while (!word.empty() && word != "endfacet" && word != "endsolid" && word != "facet")
                word = words.next();
            if (word == "endfacet")
                word = words.next();
        }
        progress.update(int64_t(words.position()));
    }
    // A solid without facets is accepted as empty; one in which everything had to be skipped is
    // not.
    return facets > 0 || skipped.count == 0;
}

// --- Writing -----------------------------------------------------------------

// Output that remembers whether any write failed.
struct StlOutput {
    std::FILE* file;
    std::string buffer;
    bool failed = false;

    void flush()
    {
        // failed is never reset, so the flush at the end also answers for the earlier ones.
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            failed = true;
        buffer.clear();
    }
    // Flushes by itself from 64 KiB on; text and number only append, so the text branch has to
    // check the size.
    void put(const void* bytes, size_t n)
    {
        buffer.append(static_cast<const char*>(bytes), n);
        if (buffer.size() >= 65536)
            flush();
    }
    void text(const char* words) { buffer.append(words); }
    void number(float value) { appendNumber(buffer, double(value)); }
    void float32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Lowest byte first, the reverse of readFloat.
        const unsigned char bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
        put(bytes, 4);
    }
};

void showStatus(Scene& scene, const char* text)
{
    if (scene.applicationManager && scene.applicationManager->appWindow)
        scene.applicationManager->appWindow->showStatusMessage(String(text));
}

// Whether an edge of the mesh has three or more faces.
bool hasCrowdedEdge(const Shape& mesh)
{
    // Edges with one face pass, so open meshes can be exported.
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->faces.count >= 3)
            return true;
    return false;
}

// Kept in world space, neither shifted nor scaled, because the minimum is known only after the
// last shape.
struct Triangle {
    Point3D normal;
    Point3D corners[3];
};

} // namespace

bool readStlBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String& reason)
{
    SceneApplicationManager& options = *scene.applicationManager;
    float scale = options.getFloatOption(kStlOptions, "Import Scale Factor");
    // The negated comparison also catches NaN, which any plain "<= 0" would let through.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    float tolerance = options.getFloatOption(kStlOptions, "Import Vertex Merge Tolerance");
    // 0 is allowed here and means that only equal points are joined.
    if (!(tolerance >= 0.0f) || !std::isfinite(tolerance))
        tolerance = 0.0f;
    StlBuild build(scale, tolerance);
    ProgressReport progress(String("Importing ") + path.fileName(), int64_t(size));

    // ASCII when "solid" is followed by "facet" or "endsolid", directly or
    // after a one-word name
    TextWords words(data, size);
    bool ascii = false;
    // "solid" alone does not decide, since a binary header may begin with it too: "solid part
    // facet" is text, while "solid exported by" is read as binary. The look-ahead runs on a copy,
    // so words still stands right after "solid", where readAscii expects it.
    if (words.next() == "solid") {
        TextWords ahead = words;
        const std::string_view second = ahead.next();
        const std::string_view third = ahead.next();
        ascii =
            second == "facet" || second == "endsolid" || ((third == "facet" || third == "endsolid") && !second.empty());
    }

    if (ascii) {
        SkippedRecords skipped;
        if (!readAscii(words, build, progress, skipped)) {
            reason = String(skipped.firstReason) + " (line " + std::to_string(skipped.firstLine).c_str() + ")";
            return false;
        }
        // Skipped facets do not fail the import as long as one was read; they are told in the
        // notice.
        contents.notice = skipped.message(path);
    } else if (!readBinary(data, size, build, progress, reason)) {
        return false;
    }
    // Reached only after a successful read; the earlier returns leave the release to build's
    // destructor.
    build.handOver(contents);
    return true;
}

bool importStl(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes, reason))
        return false;
    return readStlBytes(bytes.data(), bytes.size(), path, scene, contents, reason);
}

// Checks and collects everything before the first byte goes out, so a refused mesh or a failed
// triangulation leaves the file untouched.
bool writeStl(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    SceneApplicationManager& options = *scene.applicationManager;
    const bool subdivisionMesh = options.getBoolOption(kStlOptions, "Export Subdivision Mesh");
    const bool binary = options.getBoolOption(kStlOptions, "Export Binary");
    float scale = options.getFloatOption(kStlOptions, "Export Scale Factor");
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;

    // every edge of every exported base mesh (an instance's master's) has
    // at most two faces
    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    // Goes over all shapes first, so one bad edge stops the whole export.
    for (int32_t i = 0; i < shapes.count; ++i)
        if (hasCrowdedEdge(*shapes[i].source)) {
            showStatus(scene, stlManifoldMessage);
            std::printf("%s\n", stlManifoldMessage);
            reason = stlManifoldMessage;
            return false;
        }

    // the triangles in the world, and their minimum corner
    std::vector<Triangle> triangles;
    Point3D minimum;
    bool anyVertex = false;
    Array<int32_t> marks;
    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    for (int32_t s = 0; s < shapes.count; ++s) {
        const ExportShape& shape = shapes[s];
        InnerShape& mesh = *shape.mesh;
        std::vector<Point3D> positions(size_t(mesh.vertices.count));
        for (int32_t v = 0; v < mesh.vertices.count; ++v) {
            Vertex* vertex = mesh.vertices[v];
            // triangulate answers in marks, so each mark must be the vertex's place in positions.
            vertex->mark = v;
            Point3D p = exportPosition(shape, *vertex);
            p = Point3D(finiteOrZero(p.x), finiteOrZero(p.y), finiteOrZero(p.z));
            positions[size_t(v)] = p;
            // The first vertex seeds the minimum; starting from a default point could give a
            // corner that no vertex has.
            if (!anyVertex) {
                minimum = p;
                anyVertex = true;
            }
            minimum = Point3D(std::fmin(minimum.x, p.x), std::fmin(minimum.y, p.y), std::fmin(minimum.z, p.z));
        }
        for (int32_t f = 0; f < mesh.faces.count; ++f) {
            Face* face = mesh.faces[f];
            if (face->corners.count < 3)
                continue;
            marks.clear();
            face->triangulate(marks);
            // Marks must come in threes; any rest means that the face was not fully divided, and
            // the whole export stops.
            if (marks.count % 3 != 0) {
                showStatus(scene, stlTriangulateMessage);
                reason = stlTriangulateMessage;
                return false;
            }
            // All triangles of a face share the face's normal, turned into world space.
            const Point3D normal = exportDirection(shape, face->normal);
            for (int32_t t = 0; t + 2 < marks.count; t += 3) {
                Triangle triangle;
                triangle.normal = Point3D(finiteOrZero(normal.x), finiteOrZero(normal.y), finiteOrZero(normal.z));
                for (int c = 0; c < 3; ++c) {
                    const int32_t mark = marks[t + c];
                    triangle.corners[c] = mark >= 0 && mark < mesh.vertices.count ? positions[size_t(mark)] : Point3D();
                }
                triangles.push_back(triangle);
            }
        }
        progress.update(s + 1);
    }

    StlOutput out{file, std::string()};
    // Moves the minimum corner to the origin and then scales, so no coordinate comes out negative:
    // with minimum (-2, 0, 1) and scale 10, (1, 4, 3) becomes (30, 40, 20).
    auto corner = [&](const Point3D& p) { return (p - minimum) * scale; };
    if (binary) {
        char header[kHeaderSize];
        std::memset(header, ' ', sizeof header);
        // Copied without the closing zero, over a field of blanks. The text does not begin with
        // the word "solid", so readStlBytes takes the file as binary.
        std::memcpy(header, kHeader, sizeof kHeader - 1);
        std::memcpy(header + kHeaderSize - 3, "end", 3);
        out.put(header, sizeof header);
        const uint32_t count = uint32_t(triangles.size());
        // Lowest byte first, as readUint32 expects.
        const unsigned char countBytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                                             uint8_t(count >> 24)};
        out.put(countBytes, 4);
        for (const Triangle& triangle : triangles) {
            out.float32(triangle.normal.x);
            out.float32(triangle.normal.y);
            out.float32(triangle.normal.z);
            for (const Point3D& c : triangle.corners) {
                const Point3D p = corner(c);
                out.float32(p.x);
                out.float32(p.y);
                out.float32(p.z);
            }
            // Fills the record up to 50 bytes: 12 of normal, 36 of corners and these 2.
            const unsigned char attribute[2] = {0, 0};
            out.put(attribute, 2);
        }
    } else {
        // The one-word name matters on reading back: the "facet" or "endsolid" after it shows
        // readStlBytes that this is text.
        out.text("solid zarnshape\n");
        for (const Triangle& triangle : triangles) {
            out.text("\tfacet normal ");
            out.number(triangle.normal.x);
            out.text(" ");
            out.number(triangle.normal.y);
            out.text(" ");
            out.number(triangle.normal.z);
            out.text("\n\t\touter loop\n");
            for (const Point3D& c : triangle.corners) {
                const Point3D p = corner(c);
                out.text("\t\t\tvertex ");
                out.number(p.x);
                out.text(" ");
                out.number(p.y);
                out.text(" ");
                out.number(p.z);
                out.text("\n");
            }
            out.text("\t\tendloop\n\tendfacet\n");
            // Checked after each triangle, which keeps the buffer small however many there are.
            if (out.buffer.size() >= 65536)
                out.flush();
        }
        out.text("endsolid");
    }
    out.flush();
    // Write errors are looked at only here, after the last flush, so a failing disk does not cut
    // the loops short.
    if (out.failed) {
        reason = "The file could not be written";
        return false;
    }
    return true;
}

bool exportStl(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writeStl);
}
