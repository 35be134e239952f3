/*
 * Turns DXF text into shapes and shapes into DXF text. Reading is one loop over group codes and
 * values: points, indices and the layer gather in shared state, and the next group 0 turns them
 * into an edge, a face or a vertex table entry. Edges are built and hidden ones dissolved after
 * the last token, and until that hand-over the build owns its shapes. Writing makes two passes,
 * the faces of all shapes and then the loose edges, each relying on vertex marks set shortly
 * before. The two axis changes are opposite, so a mesh comes back as it stood.
 */
#include "io/DxfFile.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/Interchange.h"
#include "io/TextNumbers.h"
#include "io/TextWords.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "shapes/Shape.h"
#include "shapes/ShapeInstance.h"

namespace {

constexpr int32_t kDxfOptions = 100002;
constexpr size_t kLongestToken = 2047;

// These texts are also compared by address: badIsLong is found by testing badReason == kLongToken,
// so a reason has to be one of these constants.
const char* const kUnreadableNumber = "a number that could not be read";
const char* const kLongToken = "a token longer than 2047 characters";
const char* const kLostVertex = "a face names a vertex that could not be read";
const char* const kRepeatedVertex = "a face uses a vertex twice";

// --- Reading -----------------------------------------------------------------

enum class Pending { None, Line, Face, VertexRecord, FaceRecord, PolylineHeader };

// Decides whether a fault is told. One in a polyline header or an unknown entity costs no geometry
// and passes in silence, unless a token was too long.
bool makesSomething(Pending pending)
{
    return pending == Pending::Line || pending == Pending::Face || pending == Pending::VertexRecord ||
           pending == Pending::FaceRecord;
}

// A group code as C's atoi reads it: optional sign and leading digits, 0
// when the token does not start with a number; clamped to int32.
int32_t groupCode(std::string_view token)
{
    size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-'))
        negative = token[at++] == '-';
    // Digits past 2^40 are read but not added, so a token of any length stays inside int64;
    // 99999999999999 still ends above int32 and clamps to 2147483647.
    int64_t value = 0;
    for (; at < token.size() && token[at] >= '0' && token[at] <= '9'; ++at)
        if (value < int64_t(1) << 40)
            value = value * 10 + (token[at] - '0');
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// A face index: the whole token a decimal integer in int32.
bool parseIndex(std::string_view token, int32_t& value)
{
    size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-'))
        negative = token[at++] == '-';
    if (at == token.size())
        return false;
    int64_t magnitude = 0;
    for (; at < token.size(); ++at) {
        if (token[at] < '0' || token[at] > '9')
            return false;
        magnitude = magnitude * 10 + (token[at] - '0');
        // The bound is 2^31 so that -2147483648 passes; +2147483648 gets through here and is
        // turned away once the sign is applied. Testing at each digit also keeps the product from
        // overflowing.
        if (magnitude > int64_t(1) << 31)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(signedValue);
    return true;
}

std::string_view firstWord(std::string_view line)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    size_t start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    return line.substr(start, end - start);
}

struct Token {
    std::string_view text;
    bool end = false;
    bool tooLong = false;
};

// A vertex record of the current polyface mesh; null vertex for a record
// that could not be read, which still takes its number.
struct TableEntry {
    Vertex* vertex = nullptr;
};

// An invisible polyface edge: its two ends, in the shape of its face.
struct HiddenEdge {
    Vertex* a;
    Vertex* b;
    Shape* shape;
};

class DxfBuild
{
public:
    DxfBuild(TextWords& words, double scale, SkippedRecords& skipped) : words(words), scale(scale), skipped(skipped)
    {
        current = newShape();
    }

    // Releases what still belongs to the build. After handOver the list of shapes is empty, so
    // nothing that contents holds is released here.
    ~DxfBuild()
    {
        emptyPoints();
        for (Shape* shape : shapes)
            shape->release();
    }

    // Group 0 closes one entity and starts the next, codes of no use are passed over with their
    // value, and the others feed the state that complete() will use. The end of the text leaves
    // the loop without complete(), so an entity cut off there makes no geometry.
    void read(ProgressReport& progress)
    {
        for (;;) {
            progress.update(int64_t(words.position()));
            const Token code = next();
            if (code.end)
                break;
            const int32_t c = code.tooLong ? -1 : groupCode(code.text);
            if (c == 0) {
                // This has to run before the name is read: next() may mark the name as too long,
                // and that fault belongs to the entity that starts, not to the one that ends.
                complete();
                const Token name = next();
                if (name.end)
                    break;
                startEntity(name);
                continue;
            }
            const bool used = c == 70 || c == 8 || (c >= 10 && c <= 18) || (c >= 20 && c <= 28) ||
                              (c >= 30 && c <= 37) || (pending == Pending::FaceRecord && c >= 71 && c <= 74);
            if (!used) {
                // a value read over: its whole line when the code stands
                // alone on its own, so that values of several words or none
                // keep the groups in step
                if (words.atLineEnd())
                    words.nextLine();
                else if (next().end)
                    break;
                continue;
            }
            if (c == 8 && words.atLineEnd()) {
                // a layer of several words is its first; the rest of its
                // line goes with it
                const std::string_view layer = firstWord(words.nextLine());
                if (layer.size() > kLongestToken) {
                    markUnreadable(kLongToken);
                    // markUnreadable keeps an earlier reason, so this becomes true when the long
                    // token is the entity's first fault and stays false after, say, a bad number.
                    badIsLong = badReason == kLongToken;
                } else {
                    selectLayer(layer);
                }
                continue;
            }
            const Token value = next();
            if (value.end)
                break; // the pending entity is lost with the file's end
            if (c == 70) {
                if (!value.tooLong) {
                    // A VERTEX starts out as a position record, and 192 keeps it one; 128 alone
                    // turns it into a face record. Groups 71 to 74 are taken in a face record
                    // alone, so this group has to come before the indices.
                    const int32_t flags = groupCode(value.text);
                    if (flags == 192)
                        pending = Pending::VertexRecord;
                    else if (flags == 128)
                        pending = Pending::FaceRecord;
                }
            } else if (c == 8) {
                if (!value.tooLong)
                    selectLayer(value.text);
            } else if (pending == Pending::FaceRecord && c >= 71 && c <= 74) {
                int32_t index = 0;
                if (value.tooLong || !parseIndex(value.text, index))
                    markUnreadable(kUnreadableNumber);
                else
                    indices.push_back(index);
            } else if (c >= 10 && c <= 18) {
                readCoordinate(value, x);
            } else if (c >= 20 && c <= 28) {
                readCoordinate(value, y);
            } else if (c >= 30 && c <= 37) {
                // The z group completes a point with the latest x and y, so it has to come last of
                // the three. The axes turn here: (1, 2, 3) in the file becomes the vertex (1, 3,
                // -2).
                if (readCoordinate(value, z))
                    points.push_back(new (ObjectPool<Vertex>::allocate()) Vertex(float(x), float(z), float(-y)));
            }
        }
        // an entity the file stopped inside is lost; one that could not be
        // read is still told
        if (bad && (makesSomething(pending) || badIsLong))
            skipped.skip(badLine, badReason);
        emptyPoints();
    }

    // Edges, dissolved invisible edges, normals and axes; every shape goes
    // to contents, the empty ones too.
    void handOver(SceneContents& contents)
    {
        std::unordered_map<Shape*, std::vector<std::pair<Vertex*, Vertex*>>> hiddenByShape;
        for (const HiddenEdge& edge : hidden)
            hiddenByShape[edge.shape].emplace_back(edge.a, edge.b);
        for (Shape* shape : shapes) {
            // The order matters: face edges must exist before some can be dissolved, the numbering
            // must follow the dissolving, and normals and axes are worked out from the mesh that
            // remains.
            shape->buildEdgesFromFaces();
            const auto found = hiddenByShape.find(shape);
            if (found != hiddenByShape.end())
                dissolveEdges(*shape, found->second);
            shape->numberElements();
            shape->recompute(true, true, -1);
            shape->resetAxis();
            contents.shapes.append(shape);
        }
        // contents holds the shapes now; an entry left here would be released again by the
        // destructor.
        shapes.clear();
    }

private:
    TextWords& words;
    const double scale;
    SkippedRecords& skipped;

    std::vector<Shape*> shapes;
    std::unordered_map<std::string, Shape*> byName; // the last shape made of each name
    Shape* current = nullptr;
    Pending pending = Pending::None;
    std::vector<Vertex*> points; // null where a shape took the point
    std::vector<TableEntry> table;
    // As read: counted from 1, and negative where the edge that starts at this corner is
    // invisible.
    std::vector<int32_t> indices;
    std::vector<HiddenEdge> hidden;
    double x = 0.0, y = 0.0, z = 0.0;
    int32_t entityLine = 0; // of the pending entity's name

    // the first fault of the pending entity
    bool bad = false;
    bool badIsLong = false;
    int32_t badLine = 0;
    const char* badReason = nullptr;

    // The next token; one too long is read past whole and spoils its entity.
    Token next()
    {
        Token token;
        token.text = words.next();
        token.end = token.text.empty();
        if (token.text.size() > kLongestToken) {
            token.tooLong = true;
            markUnreadable(kLongToken);
            badIsLong = badReason == kLongToken;
        }
        return token;
    }

    // The first fault wins: a later one in the same entity changes neither line nor reason, so the
    // entity is told once. complete() clears the state.
    void markUnreadable(const char* reason)
    {
        if (bad)
            return;
        bad = true;
        badLine = words.line();
        badReason = reason;
    }

    // The number is scaled as a double, narrowed to float and passed through finiteOrZero, so a
    // product too large for float does not reach a vertex. On failure the former value stays in
    // place.
    bool readCoordinate(const Token& token, double& into)
    {
        double value = 0.0;
        if (token.tooLong || !parseNumber(token.text, value)) {
            markUnreadable(kUnreadableNumber);
            return false;
        }
        into = double(finiteOrZero(float(value * scale)));
        return true;
    }

    Shape* newShape()
    {
        Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
        shapes.push_back(shape);
        byName[std::string(shape->name.text())] = shape;
        return shape;
    }

    // Moves current to the layer's shape, made on first sight, so entities of one layer meet in
    // one shape even when others lie between them. Names are compared exactly, with upper and
    // lower case apart.
    void selectLayer(std::string_view layer)
    {
        const std::string name(layer);
        const auto found = byName.find(name);
        if (found != byName.end()) {
            current = found->second;
            return;
        }
        current = newShape();
        current->name = String(name.c_str());
        byName[name] = current;
    }

    void emptyPoints()
    {
        for (Vertex* point : points)
            if (point)
                point->release();
        points.clear();
    }

    // Taken points stay in the list as nulls until an entity empties it, which an unknown one does
    // not do. After a VERTEX, an unknown entity with a group 70 of 192 would otherwise enter that
    // null in the table as a vertex.
    bool pointsFree() const
    {
        for (const Vertex* point : points)
            if (!point)
                return false;
        return true;
    }

    void startEntity(const Token& name)
    {
        entityLine = words.line();
        if (name.tooLong) {
            pending = Pending::None;
            return;
        }
        if (name.text == "3DFACE") {
            emptyPoints();
            pending = Pending::Face;
        } else if (name.text == "3DLINE" || name.text == "LINE") {
            emptyPoints();
            pending = Pending::Line;
        } else if (name.text == "POLYLINE") {
            // Without a layer group the polyline fills this shape of its own. A group 8 that
            // follows moves current to the layer's shape, and this one then stays empty.
            current = newShape();
            // Face records count from the first vertex of their own polyline, so the numbers start
            // again at 1.
            table.clear();
            emptyPoints();
            pending = Pending::PolylineHeader;
        } else if (name.text == "VERTEX") {
            emptyPoints();
            indices.clear();
            pending = Pending::VertexRecord;
        } else {
            pending = Pending::None;
        }
    }

    // The pending entity at its closing group 0; a fault read so far
    // belongs to it and ends here.
    void complete()
    {
        if (bad) {
            if (makesSomething(pending) || badIsLong)
                skipped.skip(badLine, badReason);
            // The lost vertex still takes its number. When the second of four cannot be read,
            // index 3 still finds table[2], the third vertex, and a face naming 2 is refused in
            // addFaceRecord.
            if (pending == Pending::VertexRecord)
                table.push_back(TableEntry());
            bad = false;
            badIsLong = false;
            return;
        }
        if (!pointsFree())
            return; // points a shape took already cannot be used twice
        const size_t n = points.size();
        switch (pending) {
        case Pending::Line:
            // With any other number of points nothing is made. The edge gets two vertices of its
            // own, shared with no other line, and has no face, which is what writeLines looks for.
            if (n == 2) {
                Edge* edge = new (ObjectPool<Edge>::allocate()) Edge(points[0], points[1]);
                edge->flags |= ElementFlags::Border;
                current->edges.append(edge);
                takePoints(n);
            }
            break;
        case Pending::Face:
            if (n >= 3) {
                size_t corners = n;
                // A triangle arrives with its third corner repeated as the fourth, as writeFaces
                // puts it. The copy is released and taken off the list before takePoints, so it
                // enters neither the face nor the shape.
                if (n == 4 && points[2]->x == points[3]->x && points[2]->y == points[3]->y &&
                    points[2]->z == points[3]->z) {
                    points[3]->release();
                    points.pop_back();
                    corners = 3;
                }
                Array<Vertex*> list;
                for (size_t i = 0; i < corners; ++i)
                    list.append(points[i]);
                current->faces.append(new (ObjectPool<Face>::allocate()) Face(list));
                takePoints(corners);
            }
            break;
        case Pending::VertexRecord:
            if (n == 1) {
                table.push_back(TableEntry{points[0]});
                takePoints(1);
            }
            break;
        case Pending::FaceRecord:
            // The point of a face record is a placeholder, zeros when written here. It has to be
            // present but is not taken, so a later emptyPoints() releases it.
            if (n == 1 && indices.size() >= 3)
                addFaceRecord();
            break;
        default: break;
        }
    }

    // Ownership moves to the current shape, and the nulls tell emptyPoints() and pointsFree() so.
    // Whatever needs points[i] has to read it before this call.
    void takePoints(size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            current->vertices.append(points[i]);
            points[i] = nullptr;
        }
    }

    void addFaceRecord()
    {
        std::vector<std::pair<Vertex*, bool>> corners; // vertex, invisible edge after it
        for (int32_t v : indices) {
            // Widened before the sign is dropped, as 2147483648 does not fit int32. An index of 0
            // or past the table is left out, and the face goes on with its other corners.
            const int64_t a = v < 0 ? -int64_t(v) : int64_t(v);
            if (a < 1 || a > int64_t(table.size()))
                continue;
            Vertex* vertex = table[size_t(a - 1)].vertex;
            if (!vertex) {
                skipped.skip(entityLine, kLostVertex);
                return;
            }
            // a vertex twice in a row counts once
            if (!corners.empty() && corners.back().first == vertex)
                continue;
            corners.emplace_back(vertex, v < 0);
        }
        // The same rule where the contour closes: 1 2 3 1 becomes 1 2 3, and the first corner
        // keeps its own visibility mark.
        while (corners.size() > 1 && corners.back().first == corners.front().first)
            corners.pop_back();
        if (corners.size() < 3)
            return;
        // What is left are repeats that are not neighbours: 1 2 1 3 passes the tests above and is
        // refused here, with its hidden edges not yet recorded.
        for (size_t i = 0; i < corners.size(); ++i)
            for (size_t j = i + 1; j < corners.size(); ++j)
                if (corners[i].first == corners[j].first) {
                    skipped.skip(entityLine, kRepeatedVertex);
                    return;
                }
        Array<Vertex*> list;
        for (size_t i = 0; i < corners.size(); ++i) {
            list.append(corners[i].first);
            // The edge runs to the next corner that was kept, and % leads from the last back to
            // the first: indices 1 2 -3 hide the edge from 3 to 1.
            if (corners[i].second)
                hidden.push_back(HiddenEdge{corners[i].first, corners[(i + 1) % corners.size()].first, current});
        }
        current->faces.append(new (ObjectPool<Face>::allocate()) Face(list));
    }
};

// --- Writing -----------------------------------------------------------------

struct DxfOutput {
    std::FILE* file;
    std::string buffer;
    bool failed = false;

    void text(const char* value) { buffer += value; }
    void text(const std::string& value) { buffer += value; }
    void group(int code, const std::string& value)
    {
        buffer += std::to_string(code);
        buffer += '\n';
        buffer += value;
        buffer += '\n';
    }
    void integer(int code, int64_t value) { group(code, std::to_string(value)); }
    void coordinate(int code, float value)
    {
        buffer += std::to_string(code);
        buffer += '\n';
        appendNumber(buffer, double(value));
        buffer += '\n';
    }
    void point(int offset, const Point3D& p)
    {
        coordinate(10 + offset, p.x);
        coordinate(20 + offset, p.y);
        coordinate(30 + offset, p.z);
    }
    void flushIfFull()
    {
        if (buffer.size() >= 65536)
            flush();
    }
    void flush()
    {
        // A short write is remembered and writing goes on; the text is dropped either way, and
        // writeDxf looks at failed after its last flush.
        if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            failed = true;
        buffer.clear();
    }
};

// One exported shape as the writer sees it: layer and DXF positions.
struct DxfShape {
    const ExportShape* shape;
    std::string layer;
    std::vector<Point3D> positions; // by vertex array position
    Point3D origin;

    // The position of a vertex mark; the origin for one outside the array.
    const Point3D& at(int32_t mark) const
    {
        return mark >= 0 && size_t(mark) < positions.size() ? positions[size_t(mark)] : origin;
    }
};

// Besides the positions, this leaves each vertex's mark at its array position, on which at(),
// onContour and the triangles depend. It has to run shortly before the shape is written, before
// other work on the mesh sets the marks anew.
DxfShape dxfShapeOf(const ExportShape& shape, float scale)
{
    DxfShape out;
    out.shape = &shape;
    out.layer = nameForText(shape.object->name).text();
    const InnerShape& mesh = *shape.mesh;
    out.positions.resize(size_t(mesh.vertices.count));
    for (int32_t v = 0; v < mesh.vertices.count; ++v) {
        Vertex* vertex = mesh.vertices[v];
        vertex->mark = v;
        const Point3D p = exportPosition(shape, *vertex);
        // Undoes the reader's axis change: the vertex (1, 3, -2) at scale 1 goes out as (1, 2, 3).
        const float px = finiteOrZero(p.x) * scale;
        const float py = finiteOrZero(p.y) * scale;
        const float pz = finiteOrZero(p.z) * scale;
        out.positions[size_t(v)] = Point3D(px, -pz, py);
    }
    return out;
}

// Whether the edge from vertex a to vertex b (array positions) lies on the
// outer contour: the first corner at a has b before or after it.
bool onContour(const Face& face, int32_t a, int32_t b)
{
    // In the quad 0 1 2 3, vertex 0 has the neighbours 1 and 3, so 0 to 1 is on the contour and
    // the diagonal 0 to 2 is not. Adding n before the % keeps the index from going below 0 at the
    // first corner.
    const int32_t n = face.corners.count;
    for (int32_t i = 0; i < n; ++i) {
        if (face.corners[i].vertex->mark != a)
            continue;
        return face.corners[(i + 1) % n].vertex->mark == b || face.corners[(i + n - 1) % n].vertex->mark == b;
    }
    return false;
}

// The face's triangles as vertex array positions; triples naming a vertex
// outside the array are dropped.
std::vector<std::array<int32_t, 3>> trianglesOf(Face& face, int32_t vertexCount)
{
    Array<int32_t> marks;
    face.triangulate(marks);
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t t = 0; t + 2 < marks.count; t += 3) {
        const std::array<int32_t, 3> triangle = {marks[t], marks[t + 1], marks[t + 2]};
        bool inside = true;
        for (int32_t mark : triangle)
            inside = inside && mark >= 0 && mark < vertexCount;
        if (inside)
            triangles.push_back(triangle);
    }
    return triangles;
}

// The reader needs all of this before the indices: a point, without which the record makes no
// face, and the flags 128, which open groups 71 to 74.
void writeFaceRecordHead(DxfOutput& out, const std::string& layer)
{
    out.text("0\nVERTEX\n");
    out.group(8, layer);
    out.text("10\n0\n20\n0\n30\n0\n70\n128\n");
}

// Each position is written, used by a face or not, because face records name a vertex by its array
// position plus one; leaving one out would shift the numbers after it.
void writePolyface(DxfOutput& out, const DxfShape& dxf)
{
    InnerShape& mesh = *dxf.shape->mesh;
    out.text("0\nPOLYLINE\n");
    out.group(8, dxf.layer);
    out.text("66\n1\n70\n64\n62\n256\n");
    for (size_t v = 0; v < dxf.positions.size(); ++v) {
        out.text("0\nVERTEX\n");
        out.group(8, dxf.layer);
        out.point(0, dxf.positions[v]);
        out.text("70\n192\n");
        out.flushIfFull();
    }
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face& face = *mesh.faces[f];
        const int32_t n = face.corners.count;
        if (n < 3)
            continue;
        if (n <= 4 && face.holes.count == 0) {
            writeFaceRecordHead(out, dxf.layer);
            for (int32_t c = 0; c < n; ++c)
                out.integer(71 + c, int64_t(face.corners[c].vertex->mark) + 1);
        } else {
            // A triangle side that is not on the contour gets a negative index, and the reader
            // dissolves that edge again. In the pentagon 0 1 2 3 4 the triangle 0 1 2 is written
            // as 1 2 -3, since the side from 2 back to 0 is a diagonal.
            for (const auto& triangle : trianglesOf(face, mesh.vertices.count)) {
                writeFaceRecordHead(out, dxf.layer);
                for (int k = 0; k < 3; ++k) {
                    const int32_t from = triangle[size_t(k)];
                    const int32_t to = triangle[size_t((k + 1) % 3)];
                    const int64_t index = int64_t(from) + 1;
                    out.integer(71 + k, onContour(face, from, to) ? index : -index);
                }
            }
        }
        out.flushIfFull();
    }
    // To the reader this is an unknown entity: its group 0 closes the last record, and nothing is
    // pending after it.
    out.text("0\nSEQEND\n");
}

void write3dFace(DxfOutput& out, const std::string& layer, const Point3D* const corners[4])
{
    out.text("0\n3DFACE\n");
    out.group(8, layer);
    for (int k = 0; k < 4; ++k)
        out.point(k, *corners[k]);
}

void writeFaces(DxfOutput& out, const DxfShape& dxf)
{
    InnerShape& mesh = *dxf.shape->mesh;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face& face = *mesh.faces[f];
        const int32_t n = face.corners.count;
        if (n < 3)
            continue;
        // a face with holes goes out as triangles with the holes open, as a
        // larger one does
        if (n <= 4 && face.holes.count == 0) {
            // The fourth place of a triangle takes its third corner again, which the reader folds
            // back into three corners.
            const Point3D* corners[4];
            for (int32_t k = 0; k < 4; ++k)
                corners[k] = &dxf.at(face.corners[k < n ? k : 2].vertex->mark);
            write3dFace(out, dxf.layer, corners);
        } else {
            for (const auto& triangle : trianglesOf(face, mesh.vertices.count)) {
                const Point3D* corners[4];
                for (int k = 0; k < 4; ++k)
                    corners[k] = &dxf.at(triangle[size_t(k < 3 ? k : 2)]);
                write3dFace(out, dxf.layer, corners);
            }
        }
        out.flushIfFull();
    }
}

void writeLines(DxfOutput& out, const DxfShape& dxf)
{
    InnerShape& mesh = *dxf.shape->mesh;
    for (int32_t e = 0; e < mesh.edges.count; ++e) {
        const Edge& edge = *mesh.edges[e];
        // A face already gives its own edges; the ones without a face would be lost if they were
        // not written here.
        if (edge.faces.count > 0)
            continue;
        out.text("0\nLINE\n");
        out.group(8, dxf.layer);
        out.point(0, dxf.at(edge.start->mark));
        out.point(1, dxf.at(edge.end->mark));
        out.flushIfFull();
    }
}

} // namespace

// Entities that cannot be read end up in the notice and do not fail the call. Text without any
// entity succeeds too and hands over one empty shape.
bool readDxfBytes(const unsigned char* data, size_t size, const String& path, Scene& scene, SceneContents& contents,
                  String&)
{
    SceneApplicationManager& options = *scene.applicationManager;
    float scale = options.getFloatOption(kDxfOptions, "Import Scale Factor");
    // Put as !(scale > 0) so that NaN falls back to 1 along with zero and negative factors;
    // infinity needs the second test.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    ProgressReport progress(String("Importing ") + path.fileName(), int64_t(size));
    TextWords words(data, size);
    SkippedRecords skipped;
    DxfBuild build(words, double(scale), skipped);
    build.read(progress);
    build.handOver(contents);
    contents.notice = skipped.message(path);
    return true;
}

bool importDxf(const String& path, Scene& scene, SceneContents& contents, String& reason)
{
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes, reason))
        return false;
    return readDxfBytes(bytes.data(), bytes.size(), path, scene, contents, reason);
}

bool writeDxf(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    SceneApplicationManager& options = *scene.applicationManager;
    float scale = options.getFloatOption(kDxfOptions, "Export Scale Factor");
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    const bool subdivisionMesh = options.getBoolOption(kDxfOptions, "Export Subdivision Mesh");
    const bool faceForm = options.getChoiceText(kDxfOptions, "Face Export") == String("Face");

    DxfOutput out{file, std::string()};
    out.text("0\nSECTION\n2\nHEADER\n999\nDXF File Generated With Zarn\n0\nENDSEC\n");
    out.text("0\nSECTION\n2\nTABLES\n0\nENDSEC\n");
    out.text("0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n");
    out.text("0\nSECTION\n2\nENTITIES\n");

    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    ProgressReport progress(String("Exporting ") + path.fileName(), int64_t(shapes.count) * 2);
    for (int32_t s = 0; s < shapes.count; ++s) {
        const DxfShape dxf = dxfShapeOf(shapes[s], scale);
        if (faceForm)
            writeFaces(out, dxf);
        else
            writePolyface(out, dxf);
        progress.update(s + 1);
    }
    // Positions and marks are made again for this pass, because the marks live in the meshes and
    // may have changed since the first one.
    for (int32_t s = 0; s < shapes.count; ++s) {
        writeLines(out, dxfShapeOf(shapes[s], scale));
        progress.update(shapes.count + s + 1);
    }
    out.text("0\nENDSEC\n0\nEOF");
    // The last of the text is still in the buffer, so failed is not final before this call.
    out.flush();
    if (out.failed) {
        reason = "The file could not be written";
        return false;
    }
    return true;
}

bool exportDxf(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writeDxf);
}
