// The binary scene reader: the "zrb" chunks back into materials, shapes, UV
// proxies, instances, lights and selection groups, held apart from the scene.
#include "io/ZrbSceneReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "io/ZrbLevelOrder.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/display/ViewCamera.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"

namespace {

// A file with a higher version still loads; the number only decides whether readHead shows its
// warning.
constexpr int32_t kFormatVersion = 2;
// Shade modes 0 to 4 are accepted from the file; readDisplayInfo turns a number outside that range
// into 0.
constexpr int32_t kShadeModes = 5;

// Bounded little-endian reads over the file's bytes. Every read is checked
// against an end (the file's or a chunk's); one past it marks the file
// damaged and every later read gives 0.
struct Input {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Once set, this is not cleared during the read. Loops over records test it so that a cut-off
    // file ends them, and readZrbSceneBytes turns it into the failure result.
    bool damaged = false;

    bool has(size_t bytes, size_t end)
    {
        // The order of the tests matters: pos > end must be ruled out before end - pos, which is
        // unsigned and would wrap to a huge number. Comparing the difference with bytes also
        // avoids a sum that could overflow.
        if (damaged || pos > end || end - pos < bytes) {
            damaged = true;
            return false;
        }
        return true;
    }
    uint32_t readUInt(size_t end)
    {
        if (!has(4, end))
            return 0;
        const unsigned char* b = data + pos;
        pos += 4;
        // The bytes are joined by shifts, so the result does not depend on the byte order of the
        // machine. The bytes 2C 01 00 00 give 0x2C + 0x01 * 256 = 300.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    // The same four bytes taken as signed: FF FF FF FF is -1, which the lookups by number treat as
    // naming nothing.
    int32_t readInt(size_t end) { return int32_t(readUInt(end)); }
    bool readFlag(size_t end) { return readUInt(end) != 0; }
    // Not finite reads as 0.
    float readFloat(size_t end)
    {
        const uint32_t bits = readUInt(end);
        float f;
        // The bits are copied rather than the pointer cast, which would break the aliasing rules.
        // After a failed read the bits are 0, so the result is 0.0.
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    Point3D readPoint(size_t end)
    {
        // Three separate statements fix the reading order. As arguments of one constructor call
        // the reads could be evaluated in any order and swap the coordinates.
        const float x = readFloat(end);
        const float y = readFloat(end);
        const float z = readFloat(end);
        return Point3D(x, y, z);
    }
    void readColour(float rgba[4], size_t end)
    {
        for (int i = 0; i < 4; ++i)
            rgba[i] = readFloat(end);
    }
    // units 16-bit units; the low byte of each is kept (a NUL adds nothing).
    String readUnits(size_t units, size_t end)
    {
        String text;
        // The room is halved instead of doubling units, so a huge count cannot overflow, and min
        // keeps the subtraction from wrapping when pos is beyond end. With 7 bytes left, 3 units
        // fit and 4 mark the file damaged.
        if (units > (end - std::min(pos, end)) / 2) {
            damaged = true;
            return text;
        }
        for (size_t i = 0; i < units; ++i)
            text += char(data[pos + 2 * i]);
        pos += 2 * units;
        return text;
    }
    // The stored count is in bytes, two per unit, so a count of 10 reads 5 units. When the count
    // itself cannot be read it is 0 and the text is empty.
    String readCountedString(size_t end) { return readUnits(readUInt(end) / 2, end); }
    // A chunk header inside [pos, end); the chunk must lie inside end.
    bool readHeader(size_t end, char tag[5], size_t& chunkEnd)
    {
        // Asking for all 8 bytes first means that the tag and the length are either both there or
        // neither is consumed. The length is then held against what is left of the enclosing
        // chunk, so a sub-chunk cannot reach beyond its parent.
        if (!has(8, end))
            return false;
        std::memcpy(tag, data + pos, 4);
        tag[4] = 0;
        pos += 4;
        const uint32_t length = readUInt(end);
        if (length > end - pos) {
            damaged = true;
            return false;
        }
        chunkEnd = pos + length;
        return true;
    }
    // Asks how much is left without marking damage, unlike has(). Readers use it for trailing
    // fields that may be absent, where a short chunk is legal and keeps the defaults.
    size_t left(size_t end) const { return pos < end ? end - pos : 0; }
};

bool isTag(const char tag[5], const char* name) { return std::strcmp(tag, name) == 0; }

template <class T>
T* at(const Array<T*>& list, int32_t i)
{
    // Gives null both for a number out of range and for an entry that was dropped while reading,
    // so callers need one test for the two cases.
    return i >= 0 && i < list.count ? list.data[i] : nullptr;
}

// One object slot: the object (null for a chunk that built none) and its
// edges and faces by file number (null where the file's entry was dropped).
struct Slot {
    Shape* object = nullptr;
    Array<Edge*> edges;
    Array<Face*> faces;
};

// Everything the chunk readers share during one load. Chunks refer to each other by number, and
// the lists here turn those numbers into objects; a reader therefore finds only what earlier
// chunks have added, and the order of chunks in the file matters.
struct ReadState {
    Input in;
    Scene* scene = nullptr;
    SceneContents* contents = nullptr;
    String path;
    String folder;
    Array<Material*> materials; // by material number
    // Shape numbers and slot numbers differ. For the chunks SHAP, LGHT, SHAP the slots are 0, 1
    // and 2, while this list holds 0 and 2, so shape number 1 is slot 2. Instances and proxies
    // name their source by shape number, groups name objects by slot number.
    Array<int32_t> shapeSlots;  // the slot of every "SHAP", by shape number
    std::vector<Slot> slots;
    bool warned = false;
};

Vertex* vertexAt(Shape* shape, int32_t i) { return at(shape->vertices, i); }

void noteTooManyCorners(ReadState& s)
{
    // There is one notice per load and the first one wins, whether it concerns corners or an image
    // file.
    if (s.contents->notice.isEmpty())
        s.contents->notice = tooManyCornersNotice(s.path);
}

// Tells the user of the first image file the scene names that is there but
// is no file an image may be read from.
void noteImageFile(ReadState& s, const char* what, const String& located)
{
    const String fault = imageFileFault(what, located);
    if (!fault.isEmpty() && s.contents->notice.isEmpty())
        s.contents->notice = s.path.fileName() + ": " + fault + ".";
}

// Appends the vertex as a corner unless it repeats the previous corner.
void appendCorner(Face& contour, Vertex* v)
{
    // Vertex numbers 5, 5, 6, 7 give the corners 5, 6, 7; a repeated corner would make an edge
    // from a vertex to itself.
    if (contour.corners.count > 0 && contour.corners.data[contour.corners.count - 1].vertex == v)
        return;
    FaceCorner corner;
    corner.vertex = v;
    contour.corners.append(corner);
}

// A contour is kept with at least three corners once a last corner that
// repeats the first is dropped.
bool soundContour(Face& contour)
{
    Array<FaceCorner>& c = contour.corners;
    // The corners 4, 5, 6, 4 become 4, 5, 6, while 4, 5, 4 shrinks to two corners and is refused.
    // Dropping one corner is enough: appendCorner has already merged neighbours that repeat, so
    // the new last corner differs from the first.
    if (c.count > 1 && c.data[c.count - 1].vertex == c.data[0].vertex) {
        Array<FaceCorner> kept;
        for (int32_t i = 0; i + 1 < c.count; ++i)
            kept.append(c.data[i]);
        c = kept;
    }
    return c.count >= 3;
}

// n vertex numbers into contour; false when the file ran out.
void readContour(ReadState& s, Shape* shape, Face& contour, int32_t n, size_t end)
{
    // A number that names no vertex is left out and the contour closes over the gap. A negative n
    // leaves the contour empty, which soundContour refuses. When the bytes run out, the failed
    // read gives 0 and may add vertex 0, so callers must test damaged before they use the contour.
    for (int32_t k = 0; k < n && !s.in.damaged; ++k)
        if (Vertex* v = vertexAt(shape, s.in.readInt(end)))
            appendCorner(contour, v);
}

void readDisplayInfo(Input& in, size_t end, Shape* object)
{
    // These defaults stand for values the chunk is too short to hold: shade mode 0, wireframe on,
    // textures shown, face normals off, not hidden.
    int32_t values[5] = {0, 1, 1, 0, 0};
    for (int i = 0; i < 5 && in.left(end) >= 4; ++i)
        values[i] = in.readInt(end);
    const int32_t mode = values[0] >= 0 && values[0] < kShadeModes ? values[0] : 0;
    object->setShadeMode(mode);
    object->display =
        uint16_t(values[1] ? object->display | DisplayFlags::Wireframe : object->display & ~DisplayFlags::Wireframe);
    object->setTextureDisplay(values[2] != 0);
    object->display = uint16_t(values[3] ? object->display | DisplayFlags::FaceNormals
                                         : object->display & ~DisplayFlags::FaceNormals);
    // Hidden is kept in the element flags, not in the display bits like wireframe and face
    // normals.
    object->flags = uint16_t(values[4] ? object->flags | ElementFlags::Hidden : object->flags & ~ElementFlags::Hidden);
    // Moving to the end passes over further values in a longer chunk.
    in.pos = end;
}

void readPropertyInfo(Input& in, size_t end, Shape* object)
{
    const uint16_t bits[2] = {DisplayFlags::Locked, DisplayFlags::Seams};
    // Each value switches one bit on or off. When the chunk ends early, the remaining bit keeps
    // the state the object already had, unlike readDisplayInfo, which falls back to fixed
    // defaults.
    for (int i = 0; i < 2 && in.left(end) >= 4; ++i)
        object->display = uint16_t(in.readFlag(end) ? object->display | bits[i] : object->display & ~bits[i]);
    in.pos = end;
}

void readAxis(Input& in, size_t end, Shape* object)
{
    // Four points of three 4-byte floats make 48 bytes. A shorter chunk leaves the object's axis
    // frame as it was.
    if (in.left(end) >= 48) {
        const Point3D origin = in.readPoint(end);
        in.readPoint(end); // the X direction follows from the other two
        const Point3D y = in.readPoint(end);
        const Point3D z = in.readPoint(end);
        object->setAxisFrame(origin, y, z);
    }
    in.pos = end;
}

// Drops partners that are not mutual.
template <class T>
void keepMutualPartners(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i) {
        T* e = list.data[i];
        // Must run after the whole list of partners is read, since the second half of a pair may
        // come later. An element that is its own partner passes the test. A mutual pair is never
        // cut, so the order of the list does not change the result.
        if (e && e->mirror && e->mirror->mirror != e)
            e->mirror = nullptr;
    }
}

void readMaterialRuns(ReadState& s, Slot& slot, size_t end)
{
    // Faces before the first run get the default material, and a chunk without runs gives it to
    // all the numbered faces.
    Material* current = defaultMaterial;
    int32_t runStart = 0;
    // A run has no stored end: it is filled when the next one starts, or at the end of the list.
    // With 10 faces, the pairs (0, 1) and (4, 2) give material 1 to faces 0 to 3 and material 2 to
    // faces 4 to 9. Run starts count dropped faces too, hence the null test.
    auto fill = [&](int32_t to) {
        for (int32_t i = runStart; i < to; ++i)
            if (Face* f = slot.faces.data[i])
                f->material = current;
    };
    while (s.in.pos < end && !s.in.damaged) {
        const int32_t f = s.in.readInt(end);
        const int32_t m = s.in.readInt(end);
        if (s.in.damaged || !at(slot.faces, f))
            continue;
        if (f > runStart)
            fill(f);
        current = m >= 0 && m < s.materials.count ? s.materials.data[m] : defaultMaterial;
        runStart = f;
    }
    fill(slot.faces.count);
}

void readDisplacements(ReadState& s, Shape* shape, size_t end)
{
    char tag[5];
    size_t recordEnd = 0;
    // Levels rise by at most one per record. A record holding no more than
    // its level number moves nothing, yet names its level, as a writer's
    // record of a level without displacements does.
    int32_t named = shape->subdivision.levelCount() - 1;
    while (s.in.pos < end && s.in.readHeader(end, tag, recordEnd)) {
        if (!isTag(tag, "DISL") || s.in.left(recordEnd) < 4) {
            s.in.pos = recordEnd;
            continue;
        }
        const int32_t level = s.in.readInt(recordEnd);
        named = std::max(named, shape->subdivision.levelCount() - 1);
        // If levelCount() is 1, named starts at 0 and a first record for level 3 is passed over,
        // while the levels 1, 2, 3 in turn are accepted. The bound matters because a level has
        // four times the faces of the one below it, so a single bad number could demand an
        // enormous mesh.
        if (level < 1 || level > named + 1 || level > maxSubdivisionLevel) {
            s.in.pos = recordEnd;
            continue;
        }
        named = std::max(named, level);
        // An empty record has raised named by now, so the next level may follow, but it does not
        // build a level by itself.
        if (s.in.pos == recordEnd)
            continue;
        // The order of these steps is fixed. The level must exist before its vertices can be
        // listed, and levelVerticesInBuildOrder recognises elements by their index, so they must
        // be numbered first.
        shape->setSubdivisionLevel(level);
        shape->numberElements();
        Array<Array<Vertex*>> order;
        levelVerticesInBuildOrder(shape, order);
        // Vertex numbers in the file count in the order of a fresh build, which may differ from
        // the live order of the level. If the level is not in the list, the records are still read
        // but move nothing.
        const Array<Vertex*>* vertices = level < order.count ? &order.data[level] : nullptr;
        while (s.in.pos < recordEnd && !s.in.damaged) {
            const int32_t v = s.in.readInt(recordEnd);
            const Point3D d = s.in.readPoint(recordEnd);
            // A record cut off in the middle reads as zeros, so damaged is tested before the
            // displacement reaches a vertex.
            if (!s.in.damaged && vertices)
                if (Vertex* target = at(*vertices, v))
                    target->setDisplacement(d);
        }
    }
}

// "VRTS": vertices appended to shape; whether any was.
bool readVertexRecords(Input& in, size_t subEnd, Shape* shape)
{
    bool added = false;
    while (in.pos < subEnd && !in.damaged) {
        const Point3D p = in.readPoint(subEnd);
        if (in.damaged)
            break;
        // No complete record is dropped here, so a vertex's place in shape->vertices is also its
        // number in the file. That is why vertices need no list in Slot, while edges and faces do.
        Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(p.x, p.y, p.z);
        v->weight = 1.0f;
        shape->vertices.append(v);
        added = true;
    }
    return added;
}

// "VMIR": vertex partners, of which the mutual ones stay.
void readVertexMirrors(Input& in, size_t subEnd, Shape* shape)
{
    while (in.pos < subEnd && !in.damaged) {
        Vertex* a = vertexAt(shape, in.readInt(subEnd));
        Vertex* b = vertexAt(shape, in.readInt(subEnd));
        if (in.damaged || !a || !b)
            continue;
        // Only one direction is set per record. The pairs (2, 7) and (7, 2) together keep the
        // partnership; (2, 7) alone is cleared after the loop. A vertex paired with itself lies on
        // the mirror plane.
        a->mirror = b;
        if (a == b)
            a->flags = uint16_t(a->flags | ElementFlags::OnMirrorPlane);
    }
    keepMutualPartners(shape->vertices);
}

// "EDGS": edges appended to shape, each numbered in slot (null where it
// names no two vertices); whether any was appended.
bool readEdgeRecords(Input& in, size_t subEnd, Shape* shape, Slot& slot)
{
    bool added = false;
    while (in.pos < subEnd && !in.damaged) {
        Vertex* a = vertexAt(shape, in.readInt(subEnd));
        Vertex* b = vertexAt(shape, in.readInt(subEnd));
        Edge* e = nullptr;
        if (!in.damaged && a && b && a != b) {
            e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
            shape->edges.append(e);
            added = true;
        }
        // The null is appended as well, to keep later numbers right. The records 0-1, 3-3, 1-2
        // give the shape two edges, and edge number 2 is still the one from 1 to 2.
        slot.edges.append(e);
    }
    return added;
}

// "FACS": faces appended to shape, each numbered in slot (null where the
// contour is not sound or too long); the topology is rebuilt.
void readFaceRecords(ReadState& s, size_t subEnd, Shape* shape, Slot& slot)
{
    Input& in = s.in;
    while (in.pos < subEnd && !in.damaged) {
        const int32_t n = in.readInt(subEnd);
        // Comparing with a quarter of the remaining bytes checks the count before it is multiplied
        // by 4, so the skip below cannot overflow or leave the chunk. A count of zero or less
        // passes here, gives an empty contour and ends as a null entry.
        if (n > 0 && size_t(n) > in.left(subEnd) / 4) {
            in.damaged = true;
            break;
        }
        if (n > maxFaceCorners) {
            // passed over unread; its number names nothing
            noteTooManyCorners(s);
            in.pos += 4 * size_t(n);
            slot.faces.append(nullptr);
            continue;
        }
        Face* f = new (ObjectPool<Face>::allocate()) Face();
        readContour(s, shape, *f, n, subEnd);
        if (!in.damaged && soundContour(*f)) {
            shape->faces.append(f);
            slot.faces.append(f);
        } else {
            // The refused face was never added to the shape, so it has to be released here; its
            // number stays taken by a null.
            f->release();
            slot.faces.append(nullptr);
        }
    }
    shape->rebuildTopology(false);
}

// "FAHS": holes of the numbered faces; the topology is rebuilt when any
// was added.
void readHoleRecords(ReadState& s, size_t subEnd, Shape* shape, Slot& slot)
{
    Input& in = s.in;
    bool added = false;
    while (in.pos < subEnd && !in.damaged) {
        // The face number counts the entries of "FACS", so that chunk must come first. A hole of a
        // dropped face is still read in full to reach the next record, then discarded.
        Face* f = at(slot.faces, in.readInt(subEnd));
        const int32_t n = in.readInt(subEnd);
        if (n > 0 && size_t(n) > in.left(subEnd) / 4) {
            in.damaged = true;
            break;
        }
        if (n > maxFaceCorners) {
            noteTooManyCorners(s); // the hole is passed over unread
            in.pos += 4 * size_t(n);
            continue;
        }
        Face hole;
        readContour(s, shape, hole, n, subEnd);
        if (!in.damaged && f && soundContour(hole)) {
            f->holes.append(hole);
            added = true;
        }
    }
    if (added)
        shape->rebuildTopology(false);
}

// "FTVS": texture coordinates of the numbered faces, outer contour first,
// then the holes; coordinates beyond the corners are passed over.
void readFaceTexCoords(Input& in, size_t subEnd, Slot& slot)
{
    while (in.pos < subEnd && !in.damaged) {
        Face* f = at(slot.faces, in.readInt(subEnd));
        const uint32_t n = in.readUInt(subEnd);
        // Each coordinate pair takes 8 bytes, so the count is checked by division before the loop
        // trusts it.
        if (n > in.left(subEnd) / 8) {
            in.damaged = true;
            break;
        }
        int32_t contour = -1; // -1 the outer contour, then the holes
        int32_t corner = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const float u = in.readFloat(subEnd);
            const float v = in.readFloat(subEnd);
            if (!f)
                continue;
            Array<FaceCorner>* corners = contour < 0 ? &f->corners : nullptr;
            // Steps to the next contour once the current one is full. For a face of 4 corners with
            // a hole of 3, pairs 1 to 4 go to the outer contour and 5 to 7 to the hole; at pair 8
            // contour becomes 1, equal to holes.count, and the pair is ignored. Holes must have
            // been read before this chunk to receive coordinates.
            while (contour < f->holes.count &&
                   corner >= (contour < 0 ? f->corners.count : f->holes.data[contour].corners.count)) {
                ++contour;
                corner = 0;
            }
            if (contour >= f->holes.count)
                continue;
            corners = contour < 0 ? &f->corners : &f->holes.data[contour].corners;
            corners->data[corner].u = u;
            corners->data[corner].v = v;
            ++corner;
        }
    }
}

// "FMIR": face partners with as many corners, of which the mutual ones stay.
void readFaceMirrors(Input& in, size_t subEnd, Shape* shape, Slot& slot)
{
    while (in.pos < subEnd && !in.damaged) {
        Face* a = at(slot.faces, in.readInt(subEnd));
        Face* b = at(slot.faces, in.readInt(subEnd));
        // Both numbers have been consumed before this test, so a refused pair does not shift the
        // ones after it.
        if (!in.damaged && a && b && a->corners.count == b->corners.count)
            a->mirror = b;
    }
    keepMutualPartners(shape->faces);
}

// "ECRS" and "TXSM": the numbered edges become creases, or seams (and then
// the shape has seams).
void readEdgeFlags(Input& in, size_t subEnd, Shape* shape, Slot& slot, bool seam)
{
    while (in.pos < subEnd && !in.damaged) {
        // Edge numbers go through the slot, not shape->edges, because the file also counts edges
        // that were dropped.
        Edge* e = at(slot.edges, in.readInt(subEnd));
        if (!e)
            continue;
        e->flags = uint16_t(e->flags | (seam ? ElementFlags::Seam : ElementFlags::Crease));
        if (seam)
            shape->flags = uint16_t(shape->flags | ElementFlags::Seam);
    }
}

// "MIRP": the mirror plane, and whether symmetry is on.
void readMirrorPlane(Input& in, size_t subEnd, Shape* shape)
{
    MirrorPlane plane;
    plane.point = in.readPoint(subEnd);
    plane.normal = in.readPoint(subEnd);
    // The matrix is derived from the point and normal, so it is updated after both are set.
    plane.updateMatrix();
    if (in.readFlag(subEnd)) {
        shape->display = uint16_t(shape->display | DisplayFlags::Symmetry);
        shape->syncSymmetryToLevels();
    }
    shape->mirrorPlane = plane;
}

// "TEXF": a proxy's source shape, by its number, and the face links.
void readProxyLinks(ReadState& s, size_t subEnd, Shape* shape, Slot& slot)
{
    Input& in = s.in;
    // The cast relies on the caller, which passes "TEXF" on only when the shape was created as a
    // TextureProxy.
    TextureProxy* texture = static_cast<TextureProxy*>(shape);
    const int32_t source = in.readInt(subEnd);
    if (source >= 0 && source < s.shapeSlots.count) {
        // The reference into s.slots stays valid during the loop because the proxy's own slot is a
        // local of readShape and is added to the vector only after the chunk is done. The source
        // must come earlier in the file, as a shape gets its number once it is fully read.
        const Slot& sourceSlot = s.slots[size_t(s.shapeSlots.data[source])];
        texture->sourceShape = sourceSlot.object;
        while (in.pos < subEnd && !in.damaged) {
            Face* a = at(slot.faces, in.readInt(subEnd));
            Face* b = at(sourceSlot.faces, in.readInt(subEnd));
            if (!in.damaged && a && b)
                texture->addFaceLink(a, b);
        }
    }
}

// The sub-chunks of a "SHAP" or "TEXP" chunk into shape.
void readShapeChunk(ReadState& s, size_t end, Shape* shape, Slot& slot, bool proxy)
{
    Input& in = s.in;
    bool mirroredInstance = false;
    int32_t mirrorType = 0;
    bool stale = false; // elements added since the last topology rebuild
    // Vertices and edges usually arrive in separate sub-chunks, so the rebuild is put off until
    // something needs it: displacements, or the end of the chunk. "FACS" clears the mark because
    // readFaceRecords rebuilds by itself.
    auto rebuildIfStale = [&] {
        if (stale)
            shape->rebuildTopology(false);
        stale = false;
    };
    char tag[5];
    size_t subEnd = 0;
    while (in.pos < end && in.readHeader(end, tag, subEnd)) {
        if (isTag(tag, "VRTS")) {
            if (readVertexRecords(in, subEnd, shape))
                stale = true;
        } else if (isTag(tag, "SNAM")) {
            // The name has no count of its own; its length is that of the sub-chunk, two bytes per
            // unit.
            shape->name = in.readUnits((subEnd - in.pos) / 2, subEnd);
        } else if (isTag(tag, "VMIR")) {
            readVertexMirrors(in, subEnd, shape);
        } else if (isTag(tag, "EDGS")) {
            if (readEdgeRecords(in, subEnd, shape, slot))
                stale = true;
        } else if (isTag(tag, "FACS")) {
            stale = false;
            readFaceRecords(s, subEnd, shape, slot);
        } else if (isTag(tag, "FAHS")) {
            readHoleRecords(s, subEnd, shape, slot);
        } else if (isTag(tag, "FTVS")) {
            readFaceTexCoords(in, subEnd, slot);
        } else if (isTag(tag, "FMIR")) {
            readFaceMirrors(in, subEnd, shape, slot);
        } else if (isTag(tag, "FAMA")) {
            readMaterialRuns(s, slot, subEnd);
        } else if (isTag(tag, "ECRS") || isTag(tag, "TXSM")) {
            readEdgeFlags(in, subEnd, shape, slot, isTag(tag, "TXSM"));
        } else if (isTag(tag, "AXIS")) {
            readAxis(in, subEnd, shape);
        } else if (isTag(tag, "MIRP")) {
            readMirrorPlane(in, subEnd, shape);
        } else if (isTag(tag, "IMRP")) {
            mirrorType = in.readInt(subEnd);
            // Only the mirror types 0 to 5 are accepted. The result is held in locals and applied
            // at the end of the chunk, after the shape is recomputed, and not to proxies.
            mirroredInstance = in.readFlag(subEnd) && mirrorType >= 0 && mirrorType <= 5;
        } else if (isTag(tag, "DINF")) {
            readDisplayInfo(in, subEnd, shape);
        } else if (isTag(tag, "PINF")) {
            readPropertyInfo(in, subEnd, shape);
        } else if (proxy && isTag(tag, "TEXF")) {
            readProxyLinks(s, subEnd, shape, slot);
        } else if (proxy && isTag(tag, "PINV")) {
            while (in.pos < subEnd && !in.damaged)
                if (Vertex* v = vertexAt(shape, in.readInt(subEnd)))
                    v->flags = uint16_t(v->flags | ElementFlags::Pinned);
        } else if (isTag(tag, "DISP")) {
            // Levels are built on the base mesh, so its topology must be current before
            // displacements create them.
            rebuildIfStale();
            readDisplacements(s, shape, subEnd);
        }
        if (in.damaged)
            return;
        // Continues at the stated end whatever the reader consumed, which passes over unknown tags
        // and extra data in known ones.
        in.pos = subEnd;
    }
    if (in.damaged)
        return;
    rebuildIfStale();
    shape->recompute(true, true, -1);
    for (int i = 0; i < shape->faces.count; ++i)
        HoleCells::keepDivision(*shape->faces.data[i]);
    if (mirroredInstance && !proxy)
        shape->setMirroredInstance(true, mirrorType);
}

void readMaterial(ReadState& s, size_t end)
{
    Input& in = s.in;
    Material* m = new Material();
    // Listed before its values are read, so a short chunk still takes its material number and the
    // runs in "FAMA" keep pointing at the right entries.
    s.contents->materials.append(m);
    s.materials.append(m);
    float* colours[4] = {m->diffuse, m->ambient, m->specular, m->emission};
    // Values missing from a short chunk keep what the Material constructor set.
    for (float* c : colours)
        for (int i = 0; i < 4 && in.left(end) >= 4; ++i)
            c[i] = in.readFloat(end);
    if (in.left(end) >= 4)
        m->shininess = float(in.readInt(end));
    if (in.left(end) >= 4)
        m->name = in.readCountedString(end);
    if (in.left(end) >= 4) {
        const String path = in.readCountedString(end);
        if (!path.isEmpty()) {
            // The stored path is looked up with the scene file's folder. A texture that cannot be
            // found is left out without a notice; one that is found but cannot be set may raise
            // one.
            const String found = locateFile(path, s.folder);
            if (!found.isEmpty() && !m->setTexture(found))
                noteImageFile(s, "the texture", found);
        }
    }
}

void readShape(ReadState& s, size_t end, bool proxy)
{
    Shape* shape =
        proxy ? new (ObjectPool<TextureProxy>::allocate()) TextureProxy() : new (ObjectPool<Shape>::allocate()) Shape();
    // Added to the contents before its data is read, so the early return for a damaged file leaves
    // the partly read shape there.
    s.contents->shapes.append(shape);
    Slot slot;
    slot.object = shape;
    readShapeChunk(s, end, shape, slot, proxy);
    if (s.in.damaged)
        return;
    if (proxy) {
        for (int32_t i = 0; i < shape->vertices.count; ++i) {
            Vertex* v = shape->vertices.data[i];
            // Copies are needed because y is overwritten before it is used for the new z. The
            // point (2, 1, -3) becomes (0.7, 0.8, 0.1): a sheet from -5 to 5 in x and z maps to 0
            // to 1, with z reversed, and the height is divided by 10.
            const float x = v->x, y = v->y, z = v->z;
            v->x = float(double(x) / 10.0 + 0.5);
            v->y = float(0.5 - double(z) / 10.0);
            v->z = y / 10.0f;
        }
        TextureProxy* texture = static_cast<TextureProxy*>(shape);
        if (texture->sourceShape) {
            // Runs after the conversion above, so the coordinates it writes come from the 0 to 1
            // positions.
            texture->writeTexCoords();
        } else {
            // the writer numbered it all the same: its slot stays, empty
            s.contents->shapes.removeValue(shape);
            shape->release();
            // The slot must forget the released shape, since groups and later lookups follow its
            // pointers.
            slot = Slot();
        }
    } else {
        // The size before the push is the number this shape's slot is about to get. Proxies are
        // left out, so shape numbers count "SHAP" chunks only.
        s.shapeSlots.append(int32_t(s.slots.size()));
    }
    s.slots.push_back(std::move(slot));
}

void readInstance(ReadState& s, size_t end)
{
    Input& in = s.in;
    if (s.shapeSlots.count == 0) {
        in.pos = end;
        // An instance without a shape to refer to is not built, but its empty slot keeps the
        // object numbers of later chunks right for the groups.
        s.slots.push_back(Slot());
        return;
    }
    // The first shape serves as master until an "INSI" sub-chunk names another; an invalid number
    // there leaves it in place.
    Shape* first = s.slots[size_t(s.shapeSlots.data[0])].object;
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(first, false);
    s.contents->shapes.append(instance);
    char tag[5];
    size_t subEnd = 0;
    while (in.pos < end && in.readHeader(end, tag, subEnd)) {
        if (isTag(tag, "AXIS")) {
            readAxis(in, subEnd, instance);
        } else if (isTag(tag, "DINF")) {
            readDisplayInfo(in, subEnd, instance);
        } else if (isTag(tag, "PINF")) {
            readPropertyInfo(in, subEnd, instance);
        } else if (isTag(tag, "SNAM")) {
            instance->name = in.readUnits((subEnd - in.pos) / 2, subEnd);
        } else if (isTag(tag, "INSI") && in.left(subEnd) >= 4) {
            const int32_t m = in.readInt(subEnd);
            if (m >= 0 && m < s.shapeSlots.count) {
                instance->master = s.slots[size_t(s.shapeSlots.data[m])].object;
                // Replaces a shade mode read earlier in this chunk; a "DINF" that comes after
                // "INSI" sets it again.
                instance->setShadeMode(instance->master->shadeMode());
            }
        } else if (isTag(tag, "SMTX") && in.left(subEnd) >= 64) {
            for (int i = 0; i < 16; ++i)
                instance->scaleMatrix[i] = in.readFloat(subEnd);
            // Only the diagonal entries 0, 5 and 10 decide: a diagonal of 2, 1, 1 marks the
            // instance as scaled.
            instance->scaled = instance->scaleMatrix[0] != 1.0f || instance->scaleMatrix[5] != 1.0f ||
                               instance->scaleMatrix[10] != 1.0f;
        }
        if (in.damaged)
            return;
        in.pos = subEnd;
    }
    Slot slot;
    slot.object = instance;
    s.slots.push_back(std::move(slot));
}

void readLight(ReadState& s, size_t end)
{
    Input& in = s.in;
    // Stays null until an "LNFO" of full size appears. The name is kept aside because "SNAM" may
    // come before or after it.
    Light* light = nullptr;
    String name;
    char tag[5];
    size_t subEnd = 0;
    while (in.pos < end && in.readHeader(end, tag, subEnd)) {
        if (isTag(tag, "SNAM")) {
            name = in.readUnits((subEnd - in.pos) / 2, subEnd);
            if (light)
                light->name = name;
        } else if (isTag(tag, "LNFO") && in.left(subEnd) >= 96) {
            int32_t type = in.readInt(subEnd);
            if (type < 0 || type > 2)
                type = 0;
            const Point3D position = in.readPoint(subEnd);
            const Point3D target = in.readPoint(subEnd);
            if (light) {
                // A second "LNFO" replaces the light of the first, which must leave the list
                // before it is released.
                s.contents->shapes.removeValue(light);
                light->release();
            }
            light = new (ObjectPool<Light>::allocate()) Light(type, position, nullptr);
            s.contents->shapes.append(light);
            in.readColour(light->diffuse, subEnd);
            in.readColour(light->ambient, subEnd);
            in.readColour(light->specular, subEnd);
            light->spotExponent = in.readFloat(subEnd);
            light->spotCutoff = in.readFloat(subEnd);
            light->constantAttenuation = in.readFloat(subEnd);
            light->linearAttenuation = in.readFloat(subEnd);
            light->quadraticAttenuation = in.readFloat(subEnd);
            light->axisOrigin.x = position.x;
            light->axisOrigin.y = position.y;
            light->axisOrigin.z = position.z;
            light->target.x = target.x;
            light->target.y = target.y;
            light->target.z = target.z;
            if (!name.isEmpty())
                light->name = name;
        }
        if (in.damaged)
            return;
        in.pos = subEnd;
    }
    Slot slot;
    slot.object = light;
    // Added even when no light was built, so the object numbers after it stay right.
    s.slots.push_back(std::move(slot));
}

void readGroups(ReadState& s, size_t end)
{
    Input& in = s.in;
    char tag[5];
    size_t subEnd = 0;
    while (in.pos < end && in.readHeader(end, tag, subEnd)) {
        int32_t kind = -1;
        if (isTag(tag, "VGRP"))
            kind = SelectionGroup::VertexGroup;
        else if (isTag(tag, "EGRP"))
            kind = SelectionGroup::EdgeGroup;
        else if (isTag(tag, "FGRP"))
            kind = SelectionGroup::FaceGroup;
        else if (isTag(tag, "SGRP"))
            kind = SelectionGroup::ObjectGroup;
        if (kind < 0) {
            in.pos = subEnd;
            continue;
        }
        Array<Geometry*> members;
        Array<Shape*> shapes;
        while (in.pos < subEnd && !in.damaged) {
            const int32_t o = in.readInt(subEnd);
            // Object groups store one number per member, the others two: 3, 8 in a "VGRP" is
            // vertex 8 of the object in slot 3. Both are read before the tests below, so a skipped
            // member does not shift the next.
            const int32_t e = kind == SelectionGroup::ObjectGroup ? 0 : in.readInt(subEnd);
            if (in.damaged || o < 0 || size_t(o) >= s.slots.size() || !s.slots[size_t(o)].object)
                continue;
            // Vertices are looked up in the object itself, edges and faces through the slot's file
            // numbering. The slot of an instance or a light has empty lists, so edge or face
            // members in it are dropped.
            const Slot& slot = s.slots[size_t(o)];
            Geometry* member = nullptr;
            if (kind == SelectionGroup::VertexGroup)
                member = at(slot.object->vertices, e);
            else if (kind == SelectionGroup::EdgeGroup)
                member = at(slot.edges, e);
            else if (kind == SelectionGroup::FaceGroup)
                member = at(slot.faces, e);
            else
                member = slot.object;
            if (!member)
                continue;
            members.append(member);
            shapes.appendUnique(slot.object);
        }
        if (in.damaged)
            return;
        in.pos = subEnd;
        // The name follows the member chunk instead of lying inside it, so it is bounded by the
        // end of "GRPS". It is read even if no member was found, because the next header starts
        // after it.
        const String name = in.readCountedString(end);
        if (in.damaged)
            return;
        if (members.count > 0) {
            SelectionGroup* group = new SelectionGroup(kind, members, shapes);
            group->name = name;
            s.contents->selectionGroups.append(group);
        }
    }
}

// A view's reference image, staged for the cameras of its kind; values past
// the chunk's end stay 0. A path that cannot be found stages nothing.
void readReferenceImage(ReadState& s, size_t end)
{
    Input& in = s.in;
    if (in.left(end) < 4)
        return;
    ReferenceImageRequest image;
    image.viewKind = in.readInt(end);
    const String stored = in.left(end) >= 4 ? in.readCountedString(end) : String();
    for (float& c : image.corners)
        if (in.left(end) >= 4)
            c = in.readFloat(end);
    for (float& t : image.textureCoordinates)
        if (in.left(end) >= 4)
            t = in.readFloat(end);
    if (in.damaged || stored.isEmpty())
        return;
    image.withPlane = image.viewKind != ViewKind::Perspective;
    image.path = locateFile(stored, s.folder);
    noteImageFile(s, "the reference image", image.path);
    if (!image.path.isEmpty())
        s.contents->referenceImages.push_back(image);
}

void readHead(ReadState& s, size_t end)
{
    if (s.in.left(end) < 4)
        return;
    const uint32_t version = s.in.readUInt(end);
    // The comparison is unsigned, so a number with the top bit set also counts as newer. Reading
    // goes on after the warning, and a scene without a window gets none.
    if (version > uint32_t(kFormatVersion) && !s.warned) {
        s.warned = true;
        if (s.scene->window)
            s.scene->window->messageBox(
                String("This file was created in a newer version of Zarn and may not load properly."), true);
    }
}

} // namespace

bool readZrbSceneBytes(const unsigned char* data, size_t size, const String& path, Scene& scene,
                       SceneContents& contents, String& reason)
{
    ReadState s;
    s.in.data = data;
    s.in.size = size;
    s.scene = &scene;
    s.contents = &contents;
    s.path = path;
    s.folder = path.folderPath();

    char tag[5];
    size_t end = 0;
    bool first = true;
    while (s.in.pos < size) {
        // Looks at the raw bytes before the header is parsed. A foreign file would often give a
        // nonsense length and be reported as damaged instead of as not a Zarn file.
        if (first && size >= 4 && std::memcmp(data, "HEAD", 4) != 0) {
            reason = "Not a Zarn file";
            return false;
        }
        if (!s.in.readHeader(size, tag, end))
            break;
        if (first && !isTag(tag, "HEAD")) {
            reason = "Not a Zarn file";
            return false;
        }
        first = false;
        if (isTag(tag, "HEAD"))
            readHead(s, end);
        else if (isTag(tag, "MATR"))
            readMaterial(s, end);
        else if (isTag(tag, "SHAP"))
            readShape(s, end, false);
        else if (isTag(tag, "TEXP"))
            readShape(s, end, true);
        else if (isTag(tag, "INST"))
            readInstance(s, end);
        else if (isTag(tag, "LGHT"))
            readLight(s, end);
        else if (isTag(tag, "GRPS"))
            readGroups(s, end);
        else if (isTag(tag, "CIMG"))
            readReferenceImage(s, end);
        if (s.in.damaged)
            break;
        // Each chunk starts where the previous one said it ends, so unknown chunks and unread
        // remainders are passed over.
        s.in.pos = end;
    }
    // Reached for empty input, where the loop never ran and nothing marked the file damaged.
    if (first && !s.in.damaged) {
        reason = "Not a Zarn file";
        return false;
    }
    // What was read before the damage is still in contents, so false does not mean that contents
    // is empty.
    if (s.in.damaged) {
        reason = "The file is damaged";
        return false;
    }
    return true;
}

bool readZrbScene(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes, reason))
        return false;
    // For an empty file data() may be null, but with size 0 the loop does not start and the
    // pointer is not read.
    return readZrbSceneBytes(bytes.data(), bytes.size(), path, scene, contents, reason);
}
