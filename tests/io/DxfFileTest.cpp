// DXF files: the entities the reader takes, layers, dissolved invisible
// edges, what it skips and reports, the writer's two face forms and its
// numbers, round trips through Zarn, and files read and written by two
// other programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "io/DxfFile.h"
#include "io/FileFormats.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/ShapeInstance.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/peer/PeerModel.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

// A full path, because runProgram starts the program without a search through PATH.
const char* const kPython = "/usr/bin/python3";
const std::string kEzdxfPeer = std::string(ZARN_IO_TEST_DATA) + "/../../support/peer/ezdxf_peer.py";
const char* const kSamples = "/usr/share/openscad/testdata/dxf/";

// The start of a file as Zarn writes it, and its end.
const std::string kHead = "0\nSECTION\n2\nHEADER\n999\nDXF File Generated With Zarn\n0\nENDSEC\n"
                          "0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n"
                          "0\nSECTION\n2\nENTITIES\n";
// It starts a new group, so whatever is put between head and tail has to end with a line break.
// The file itself ends without one after EOF.
const std::string kTail = "0\nENDSEC\n0\nEOF";

// Writes the corners under the group codes 10 * (axis + 1) + corner, so the z of the second corner
// is code 31. The values are text, so a test can pass something that is not a number. A face takes
// 4 lines and 6 more per corner, 22 for a triangle; the line numbers expected in HostileInput rest
// on this.
std::string face3d(const std::vector<std::array<const char*, 3>>& corners, const char* layer = "L")
{
    std::string text = std::string("0\n3DFACE\n8\n") + layer + "\n";
    for (size_t k = 0; k < corners.size(); ++k)
        for (int a = 0; a < 3; ++a)
            text += std::to_string(10 * (a + 1) + int(k)) + "\n" + corners[k][size_t(a)] + "\n";
    return text;
}

// A corner position of a polyface, told from a face record by its flags: 192 here, 128 there. It
// takes 12 lines.
std::string vertexRecord(const char* x, const char* y, const char* z)
{
    return std::string("0\nVERTEX\n8\nM\n10\n") + x + "\n20\n" + y + "\n30\n" + z + "\n70\n192\n";
}

// A face of a polyface: the coordinates are zeros and codes 71 onwards name its corners, counted
// from 1. A minus sign makes the edge from that corner to the next invisible. The indices are text
// so that broken ones can be written too.
std::string faceRecord(const std::vector<std::string>& indices)
{
    std::string text = "0\nVERTEX\n8\nM\n10\n0\n20\n0\n30\n0\n70\n128\n";
    for (size_t k = 0; k < indices.size(); ++k)
        text += std::to_string(71 + k) + "\n" + indices[k] + "\n";
    return text;
}

// Five points of a convex pentagon and the polyface that cuts it in three.
std::string pentagonPolyface(const std::vector<std::vector<std::string>>& faces)
{
    // Code 66 announces the records that follow and 64 in code 70 makes this a polyface. The
    // positions come before the faces that refer to them.
    std::string text = "0\nPOLYLINE\n8\nM\n66\n1\n70\n64\n";
    text += vertexRecord("0", "0", "0") + vertexRecord("2", "0", "0") + vertexRecord("3", "1", "0") +
            vertexRecord("1", "2", "0") + vertexRecord("-1", "1", "0");
    for (const auto& face : faces)
        text += faceRecord(face);
    return text + "0\nSEQEND\n";
}

// The cuts run from 1 to 3 and from 1 to 4, and each is marked by both triangles beside it: -3
// hides the edge 3-1 in the first, -1 the edge 1-3 in the second. With both dissolved the five
// outer edges are left, one pentagon.
const std::vector<std::vector<std::string>> kCutPentagon = {{"1", "2", "-3"}, {"-1", "3", "-4"}, {"-1", "4", "5"}};

// Number of the given corner count among a shape's faces.
int facesWith(const Shape& shape, int corners)
{
    int n = 0;
    for (int32_t f = 0; f < shape.faces.count; ++f)
        n += shape.faces[f]->corners.count == corners ? 1 : 0;
    return n;
}

// Counts the edges that belong to no face, the form in which the LINE entities arrive.
int wireEdges(const Shape& shape)
{
    int n = 0;
    for (int32_t e = 0; e < shape.edges.count; ++e)
        n += shape.edges[e]->faces.count == 0 ? 1 : 0;
    return n;
}

int faceCount(const SceneContents& contents)
{
    int n = 0;
    for (int32_t s = 0; s < contents.shapes.count; ++s)
        n += contents.shapes[s]->faces.count;
    return n;
}

// Searches from the end, so of several shapes with one name the last is found. Null if there is
// none.
const Shape* shapeNamed(const SceneContents& contents, const char* name)
{
    for (int32_t s = contents.shapes.count - 1; s >= 0; --s)
        if (contents.shapes[s]->name == String(name))
            return contents.shapes[s];
    return nullptr;
}

// Positions of the vertices of every face and hole, sorted: the shape's
// geometry whatever the order of its elements.
std::vector<std::array<float, 3>> cornerPositions(const SceneContents& contents)
{
    std::vector<std::array<float, 3>> list;
    for (int32_t s = 0; s < contents.shapes.count; ++s)
        for (int32_t f = 0; f < contents.shapes[s]->faces.count; ++f)
            forEachCorner(*contents.shapes[s]->faces[f], [&](const FaceCorner& corner) {
                list.push_back({corner.vertex->x, corner.vertex->y, corner.vertex->z});
            });
    // unique removes equal neighbours only, so the list has to be sorted first. Corners shared by
    // faces are then left once, which lets a quad and the triangles it was cut into compare equal.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The groups of a written file as (code, value) pairs.
std::vector<std::pair<int, std::string>> groupsOf(const std::string& text)
{
    std::vector<std::pair<int, std::string>> groups;
    size_t at = 0;
    std::vector<std::string> lines;
    // The limit includes text.size(), so a last line without a line break is still taken. After
    // it, at is one past the size and the loop ends.
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The lines are taken in twos, code and then value, and an odd line at the end is dropped. A
    // code that is not a number makes stoi throw and fails the test.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        groups.emplace_back(std::stoi(lines[i]), lines[i + 1]);
    return groups;
}

// The values of the given codes in each entity of the given name, in order.
std::vector<std::vector<std::string>> entityValues(const std::string& text, const char* name,
                                                   const std::vector<int>& codes)
{
    std::vector<std::vector<std::string>> found;
    bool inside = false;
    for (const auto& group : groupsOf(text)) {
        // A group 0 ends the entity before it and starts the next. An entity of the right name
        // gets its list at once, so one without any of the codes still counts, and the size of the
        // result is the number of entities. The values follow the order in the file, not the order
        // of codes.
        if (group.first == 0) {
            inside = group.second == name;
            if (inside)
                found.emplace_back();
            continue;
        }
        if (inside && std::find(codes.begin(), codes.end(), group.first) != codes.end())
            found.back().push_back(group.second);
    }
    return found;
}

// Runs a program without a shell; its standard output, or "failed".
std::string runProgram(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output. The error output is not
    // redirected.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // posix_spawn wants writable char pointers, so argv points into copies that live until the
    // call is over, with a null pointer as its end.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own copy of the write end, or the read below would wait for an end
    // of data that does not come.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    // The output is read to its end before the child is waited for; a child with more output than
    // the pipe holds would otherwise block while this side waits for it to exit.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    // When the spawn failed there is no child, and the first condition keeps waitpid from being
    // called. A child killed by a signal or with a status other than 0 counts as failed, whatever
    // it wrote.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "failed";
    return output;
}

// One face for addShape, as indices from 0 into the points given with it. An empty hole list means
// no hole.
struct FaceCorners {
    std::vector<int> outer;
    std::vector<int> hole;
};

class Dxf : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        installSceneFormats();
    }

    // A missing option is reported with its name at this point, where it is easiest to trace.
    PrefItem* item(const char* name)
    {
        PrefItem* found = app->prefGroup(ComID::DxfOptions)->findItem(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    // True selects one 3DFACE per piece, false the polyface form with its vertex table.
    void useFaceForm(bool faces) { item("Face Export")->setIntValue(faces ? 1 : 0); }

    // Reads from memory, so no file has to exist. The name still matters: the notice in contents
    // starts with it.
    bool read(const std::string& text, SceneContents& contents, const char* name = "m.dxf")
    {
        String reason;
        return readDxfBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                            String(path(name).c_str()), *scene, contents, reason);
    }

    std::string exported(const char* name, bool selectedOnly = false)
    {
        String reason;
        const std::string target = path(name);
        EXPECT_TRUE(exportFile(String(target.c_str()), *scene, selectedOnly, &reason)) << reason.text();
        // Binary mode, so the text is compared with exactly the line ends that were written.
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Builds a shape by hand and adds it to the scene. Vertices come first, because faces and
    // wires look them up by index; the wires are in the edge list before the edges of the faces
    // are built; numbering and recomputing follow when the elements are complete. The objects are
    // placed in memory from their pools.
    Shape* addShape(const char* name, const std::vector<Point3D>& points, const std::vector<FaceCorners>& faces,
                    const std::vector<std::pair<int, int>>& wires = {})
    {
        Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
        shape->name = name;
        for (const Point3D& p : points)
            shape->vertices.append(new (ObjectPool<Vertex>::allocate()) Vertex(p.x, p.y, p.z));
        // Turns indices into pointers to the shape's own vertices, so faces with a common index
        // share the vertex.
        auto listOf = [&](const std::vector<int>& indices) {
            Array<Vertex*> list;
            for (int i : indices)
                list.append(shape->vertices[i]);
            return list;
        };
        for (const FaceCorners& corners : faces) {
            Face* face = new (ObjectPool<Face>::allocate()) Face(listOf(corners.outer));
            if (!corners.hole.empty())
                face->holes.append(Face(listOf(corners.hole)));
            shape->faces.append(face);
        }
        // A wire is an edge put in directly, without a face beside it.
        for (const auto& wire : wires)
            shape->edges.append(new (ObjectPool<Edge>::allocate())
                                    Edge(shape->vertices[wire.first], shape->vertices[wire.second]));
        shape->buildEdgesFromFaces();
        shape->numberElements();
        shape->recompute(true, true, -1);
        shape->resetAxis();
        scene->objectManager->addShape(shape);
        return shape;
    }

    // A triangle, a quad, a pentagon and a quad with a square hole, in the
    // XZ plane at heights 0 to 3.
    void addTestShapes()
    {
        // One shape per height. RoundTripsAndPeers depends on this: it tells the shapes in a
        // peer's output apart by their height.
        addShape("tri", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{{0, 1, 2}, {}}});
        addShape("quad", {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}, {{{0, 1, 2, 3}, {}}});
        addShape("pent", {{0, 2, 0}, {2, 2, 0}, {3, 2, 1}, {1, 2, 2}, {-1, 2, 1}}, {{{0, 1, 2, 3, 4}, {}}});
        addHoledQuad("holed", 3.0f);
    }
    // The first four points are the outline and the last four the hole, which runs the opposite
    // way round. The area is 16 - 4 = 12.
    Shape* addHoledQuad(const char* name, float height)
    {
        return addShape(name,
                        {{0, height, 0},
                         {4, height, 0},
                         {4, height, 4},
                         {0, height, 4},
                         {1, height, 1},
                         {1, height, 3},
                         {3, height, 3},
                         {3, height, 1}},
                        {{{0, 3, 2, 1}, {4, 7, 6, 5}}});
    }
};

TEST_F(Dxf, EntitiesTheReaderTakes)
{
    struct Row {
        const char* name;
        std::string body;
        // Sums over the shapes of a file, not per shape.
        int triangles, quads, pentagons, wires, vertices;
    };
    // An edge from (0, 0, 0) to (1, 2, 3).
    const std::string line = "0\nLINE\n8\nL\n10\n0\n20\n0\n30\n0\n11\n1\n21\n2\n31\n3\n";
    const Row rows[] = {
        {"own header comment", "", 0, 0, 0, 0, 0},
        {"triangle: fourth corner repeated",
         face3d({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"1", "1", "0"}}), 1, 0, 0, 0, 3},
        {"quad", face3d({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}}), 0, 1, 0, 0, 4},
        {"three corner groups", face3d({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}}), 1, 0, 0, 0, 3},
        {"LINE and 3DLINE", line + "0\n3DLINE\n8\nL\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n", 0, 0, 0, 2, 4},
        {"polyface pentagon", pentagonPolyface(kCutPentagon), 0, 0, 1, 0, 5},
        {"visible cuts stay", pentagonPolyface({{"1", "2", "3"}, {"1", "3", "4"}, {"1", "4", "5"}}), 3, 0, 0, 0, 5},
        {"a LINE with one point", "0\nLINE\n8\nL\n10\n0\n20\n0\n30\n0\n", 0, 0, 0, 0, 0},
        {"a VERTEX without coordinates, a face record of two",
         "0\nPOLYLINE\n8\nM\n0\nVERTEX\n8\nM\n70\n192\n" + vertexRecord("0", "0", "0") + vertexRecord("1", "0", "0") +
             faceRecord({"1", "2"}) + "0\nSEQEND\n",
         0, 0, 0, 0, 2},
        {"a polyface triangle",
         "0\nPOLYLINE\n8\nM\n" + vertexRecord("0", "0", "0") + vertexRecord("1", "0", "0") +
             vertexRecord("1", "1", "0") + faceRecord({"1", "2", "3"}) + "0\nSEQEND\n",
         1, 0, 0, 0, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        ASSERT_TRUE(read(kHead + r.body + kTail, contents));
        // The reader puts an empty shape first, and layers and polylines can add more, so the
        // counts are collected over the whole result.
        int triangles = 0, quads = 0, pentagons = 0, wires = 0, vertices = 0;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            const Shape& shape = *contents.shapes[s];
            triangles += facesWith(shape, 3);
            quads += facesWith(shape, 4);
            pentagons += facesWith(shape, 5);
            wires += wireEdges(shape);
            vertices += shape.vertices.count;
            EXPECT_TRUE(checkTopology(shape));
        }
        EXPECT_EQ(triangles, r.triangles);
        EXPECT_EQ(quads, r.quads);
        EXPECT_EQ(pentagons, r.pentagons);
        EXPECT_EQ(wires, r.wires);
        EXPECT_EQ(vertices, r.vertices);
        // Nothing in these rows may be reported, not even the LINE with a single point, the VERTEX
        // without coordinates or the face record with two indices, which are passed over in
        // silence.
        EXPECT_TRUE(contents.notice.isEmpty()) << contents.notice.text();
    }
}

TEST_F(Dxf, TokensLayersAndScale)
{
    const std::string body = face3d({{"1", "2", "3"}, {"2", "2", "3"}, {"2", "3", "3"}, {"2", "3", "3"}}, "0") +
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n2\n31\n3\n";
    // The same file with Windows line ends, and with spaces for line breaks. In the second the
    // header comment of several words is no longer a line of its own, and the entities after it
    // still have to be found.
    std::string crlf, oneLine;
    for (char c : kHead + body + kTail) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        oneLine += c == '\n' ? ' ' : c;
    }
    for (const std::string& text : {kHead + body + kTail, crlf, oneLine}) {
        SceneContents contents;
        ASSERT_TRUE(read(text, contents));
        // the empty first shape, then layer "0" with everything
        ASSERT_EQ(contents.shapes.count, 2);
        EXPECT_EQ(contents.shapes[0]->vertices.count, 0);
        const Shape& zero = *contents.shapes[1];
        EXPECT_EQ(zero.name, String("0"));
        EXPECT_EQ(zero.faces.count, 1);
        EXPECT_EQ(wireEdges(zero), 1);
        // DXF (1, 2, 3) is (1, 3, -2)
        const Vertex& first = *zero.faces[0]->corners[0].vertex;
        EXPECT_EQ((std::array<float, 3>{first.x, first.y, first.z}), (std::array<float, 3>{1, 3, -2}));
    }

    // a header group 8 makes its shape; a layer of two words is its first
    // (the groups after it stay in step);
    // every POLYLINE leaves an empty shape
    SceneContents contents;
    // Five shapes are expected: the empty first one, "Walls" from the header's layer variable, the
    // empty one of the POLYLINE, "M" with the pentagon, and "two" with the triangle. The
    // pentagon's records name layer M, so they do not go into the POLYLINE's own shape.
    ASSERT_TRUE(read("0\nSECTION\n2\nHEADER\n9\n$CLAYER\n8\nWalls\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" +
                         pentagonPolyface(kCutPentagon) +
                         face3d({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}}, "two words") + kTail,
                     contents));
    ASSERT_EQ(contents.shapes.count, 5);
    EXPECT_EQ(contents.shapes[1]->name, String("Walls"));
    EXPECT_EQ(contents.shapes[1]->vertices.count, 0);
    EXPECT_EQ(contents.shapes[2]->vertices.count, 0);
    EXPECT_EQ(contents.shapes[3]->name, String("M"));
    EXPECT_EQ(facesWith(*contents.shapes[3], 5), 1);
    EXPECT_EQ(contents.shapes[4]->name, String("two"));
    EXPECT_EQ(contents.shapes[4]->faces.count, 1);

    // scale 2: DXF (1, 2, 3) is (2, 6, -4)
    item("Import Scale Factor")->setFloatValue(2);
    SceneContents scaled;
    ASSERT_TRUE(read(kHead + face3d({{"1", "2", "3"}, {"2", "2", "3"}, {"2", "3", "3"}}) + kTail, scaled));
    // The shape is looked up by its layer, "L" being what face3d writes when none is given.
    const Vertex& corner = *shapeNamed(scaled, "L")->faces[0]->corners[0].vertex;
    EXPECT_EQ((std::array<float, 3>{corner.x, corner.y, corner.z}), (std::array<float, 3>{2, 6, -4}));
}

// What cannot be read is skipped and told with its line; what can is kept.
TEST_F(Dxf, HostileInput)
{
    const std::string good = face3d({{"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}});
    // The second corner's y cannot be read, which must cost this one face and leave the good ones
    // on both sides of it.
    const std::string badNumber = face3d({{"0", "0", "0"}, {"1", "x1", "0"}, {"1", "1", "0"}});
    // The temporary string of 5000 digits lives until face3d has returned, and face3d copies it,
    // so the pointer is good for as long as it is used.
    const std::string longToken =
        face3d({{"0", "0", "0"}, {"1", std::string(5000, '7').c_str(), "0"}, {"1", "1", "0"}});
    const std::string table =
        "0\nPOLYLINE\n8\nM\n" + vertexRecord("0", "0", "0") + vertexRecord("1", "0", "0") + vertexRecord("1", "1", "0");
    std::string binary;
    // Bytes made by a fixed rule, so the input is the same in each run. The factor is odd, so a
    // stretch of 256 steps gives each byte value once, zero bytes included; the text is passed on
    // with its size and is not cut at the first zero.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919 + 13) % 256);
    struct Row {
        const char* name;
        std::string text;
        // -1 marks input for which no count is expected: it has to be read without a failure and
        // with sound topology, no more.
        int faces;
        // An empty text means that nothing may be reported. Null goes with a face count of -1,
        // where it is not looked at.
        const char* notice; // after "m.dxf: "
    };
    // the bad token of a face after the head's 24 lines and a good face's
    // 22 stands on line 60
    const Row rows[] = {
        {"a coordinate that does not parse", kHead + good + badNumber + good + kTail, 2,
         "1 record skipped, the first at line 60: a number that could not be read."},
        {"a 5000-character token", kHead + good + longToken + good + kTail, 2,
         "1 record skipped, the first at line 60: a token longer than 2047 characters."},
        {"face indices 0, -70000 and beyond the table",
         kHead + table + faceRecord({"0", "1", "2", "3"}) + faceRecord({"-70000", "1", "2", "3"}) +
             faceRecord({"1", "2", "4"}) + "0\nSEQEND\n" + kTail,
         2, ""},
        {"an index that is not a number",
         kHead + table + faceRecord({"1", "2", "3x"}) + faceRecord({"1", "2", "3"}) + "0\nSEQEND\n" + kTail, 1,
         "1 record skipped, the first at line 82: a number that could not be read."},
        {"a lost vertex named by a face",
         kHead + table + vertexRecord("0", "nope", "1") + faceRecord({"1", "2", "4"}) + faceRecord({"1", "2", "3"}) +
             "0\nSEQEND\n" + kTail,
         1, "2 records skipped, the first at line 72: a number that could not be read."},
        {"a face that uses a vertex twice", kHead + table + faceRecord({"1", "2", "1", "3"}) + "0\nSEQEND\n" + kTail, 0,
         "1 record skipped, the first at line 66: a face uses a vertex twice."},
        {"70 flags other than 192 and 128",
         kHead +
             "0\nPOLYLINE\n8\nM\n0\nVERTEX\n8\nM\n10\n0\n20\n0\n30\n0\n70\n32\n0\nVERTEX\n70\n129\n71\n1\n72\n1\n73\n1"
             "\n" +
             good + kTail,
         1, ""},
        {"a file cut inside an entity", kHead + good + good.substr(0, 40), 1, ""},
        {"NaN coordinates read as 0",
         kHead + face3d({{"nan", "0", "0"}, {"1", "inf", "0"}, {"1", "1", "-nan"}}) + kTail, 1, ""},
        {"a binary file", binary, -1, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SceneContents contents;
        ASSERT_TRUE(read(r.text, contents));
        for (int32_t s = 0; s < contents.shapes.count; ++s)
            EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        // Has to come before the notice is compared, since the notice of such a row is null.
        if (r.faces < 0)
            continue;
        // In the row with indices outside the table, such an index is dropped from its face: 0 1 2
        // 3 and -70000 1 2 3 both leave the triangle 1 2 3, while 1 2 4 has two corners left and
        // gives no face. That makes 2. In the row with a lost vertex the face that names it is
        // skipped and counted as well, hence 2 records.
        EXPECT_EQ(faceCount(contents), r.faces);
        EXPECT_EQ(std::string(contents.notice.text()), *r.notice ? std::string("m.dxf: ") + r.notice : "");
        // Covers the row with nan and inf: they must not get into the mesh, where they would
        // spread through later calculations.
        for (const auto& p : cornerPositions(contents))
            for (float v : p)
                EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(Dxf, DissolvedFacesAndEdgesGoBackToTheirPools)
{
    const std::string text = kHead + pentagonPolyface(kCutPentagon) + kTail;
    // Reads the pentagon and drops the result at the end of the lambda, so what contents holds is
    // released before the pools are looked at.
    const auto readAndDrop = [&] {
        SceneContents contents;
        ASSERT_TRUE(read(text, contents));
        ASSERT_EQ(faceCount(contents), 1);
    };
    readAndDrop(); // the pools grow to what the file needs
    // The free lists are measured after the first round, when growth is over. The second round
    // must return as many objects as it takes, the faces and edges of the two dissolved cuts
    // included; one that is lost would make a list shorter.
    const int32_t faces = ObjectPool<Face>::shared.freeList.count;
    const int32_t edges = ObjectPool<Edge>::shared.freeList.count;
    const int32_t vertices = ObjectPool<Vertex>::shared.freeList.count;
    readAndDrop();
    EXPECT_EQ(ObjectPool<Face>::shared.freeList.count, faces);
    EXPECT_EQ(ObjectPool<Edge>::shared.freeList.count, edges);
    EXPECT_EQ(ObjectPool<Vertex>::shared.freeList.count, vertices);
}

TEST_F(Dxf, PolyfaceForm)
{
    addTestShapes();
    const std::string text = exported("p.dxf");
    EXPECT_EQ(text.substr(0, kHead.size()), kHead);
    EXPECT_EQ(text.substr(text.size() - kTail.size()), kTail);
    // The values come in file order: layer, 66, 70, 62. Colour 256 is DXF's value for "as the
    // layer".
    EXPECT_EQ(entityValues(text, "POLYLINE", {8, 66, 70, 62}),
              (std::vector<std::vector<std::string>>{{"tri", "1", "64", "256"},
                                                     {"quad", "1", "64", "256"},
                                                     {"pent", "1", "64", "256"},
                                                     {"holed", "1", "64", "256"}}));
    // Code 70 is written before the indices, so it is the first value of a record and separates
    // the face records, 128, from the positions.
    const auto records = entityValues(text, "VERTEX", {70, 71, 72, 73, 74});
    std::vector<std::vector<std::string>> faces;
    for (const auto& record : records)
        if (record[0] == "128")
            faces.emplace_back(record.begin() + 1, record.end());
    // The pentagon is cut into 5 - 2 = 3 triangles. A quad with a square hole has 8 corners and
    // needs 8 triangles, two more than a plain outline with 8 corners.
    ASSERT_EQ(faces.size(), 1u + 1u + 3u + 8u);
    EXPECT_EQ(faces[0], (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(faces[1], (std::vector<std::string>{"1", "2", "3", "4"}));
    // the pentagon: negative exactly on the two cut edges, each cut named
    // by the two triangles beside it
    int cuts = 0;
    for (size_t f = 2; f < 5; ++f) {
        ASSERT_EQ(faces[f].size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const int from = std::abs(std::stoi(faces[f][k]));
            const int to = std::abs(std::stoi(faces[f][(k + 1) % 3]));
            // Neighbours on the pentagon differ by 1 modulo 5 in one direction or the other. From
            // 5 to 1 is (1 - 5 + 5) % 5 = 1, a contour edge; from 1 to 3 gives 2 and 3, a cut.
            const bool contour = (to - from + 5) % 5 == 1 || (from - to + 5) % 5 == 1;
            EXPECT_EQ(faces[f][k][0] == '-', !contour) << faces[f][k] << " to " << to;
            cuts += contour ? 0 : 1;
        }
    }
    // Two cuts, each seen from the triangles on both sides.
    EXPECT_EQ(cuts, 4);
    // the holed quad: an edge is positive exactly on the outer contour
    // (vertices 1 to 4)
    int holeEdges = 0;
    for (size_t f = 5; f < faces.size(); ++f)
        for (size_t k = 0; k < 3; ++k) {
            const int from = std::abs(std::stoi(faces[f][k]));
            const int to = std::abs(std::stoi(faces[f][(k + 1) % 3]));
            // Indices 1 to 4 are the outline. Neighbours differ by 1, or by 3 where 4 closes back
            // to 1; a difference of 2 would be a diagonal. The hole's edges fail this test, so
            // they too are expected with a minus sign.
            const bool outer = from <= 4 && to <= 4 && (std::abs(from - to) == 1 || std::abs(from - to) == 3);
            EXPECT_EQ(faces[f][k][0] == '-', !outer);
            holeEdges += from > 4 && to > 4 && (std::abs(from - to) == 1 || std::abs(from - to) == 3) ? 1 : 0;
        }
    // Each side of the hole has a triangle on one side only, so the four sides are met once each.
    EXPECT_EQ(holeEdges, 4);
}

TEST_F(Dxf, FaceFormNumbersLayersAndLines)
{
    useFaceForm(true);
    // Chosen for the number format: 1234567 is written with six digits as 1.23457e+06 and 0.00001
    // as 1e-05. The file's Y is the negated z, so a z of 0 comes out as -0.
    addShape("tri", {{0, 0, 0}, {1234567, 0, 0}, {0.00001f, 0.5f, 1}}, {{{0, 1, 2}, {}}});
    addHoledQuad("holed", 3.0f);
    // The tab would break the layer name in two for a reader that splits at white space; it is
    // expected as an underscore.
    addShape("wire\tname", {{0, 0, 0}, {1, 2, 3}}, {}, {{0, 1}});
    Shape* pent =
        addShape("pent", {{0, 2, 0}, {2, 2, 0}, {3, 2, 1}, {1, 2, 2}, {-1, 2, 1}}, {{{0, 1, 2, 3, 4}, {}}}, {{0, 2}});
    // The instance has no geometry of its own. Its faces and its line are those of the pentagon,
    // to be written at the place the frame below gives it.
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(pent, false);
    instance->name = "copy";
    instance->setAxisFrame(Point3D(5, 0, 0), Point3D(0, 1, 0), Point3D(0, 0, 1));
    scene->objectManager->addShape(instance);

    const std::string text = exported("f.dxf");
    EXPECT_EQ(text.find("POLYLINE"), std::string::npos);
    // Thirteen values per face: the layer at 0 and corner k from 1 + 3 * k. The 3DFACE has four
    // corners, so a triangle names its third one again.
    const auto faces = entityValues(text, "3DFACE", {8, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33});
    // The triangle, the holed quad, the pentagon and its instance; the wire shape adds no face.
    ASSERT_EQ(faces.size(), 1u + 8u + 3u + 3u);
    EXPECT_EQ(faces[0], (std::vector<std::string>{"tri", "0", "-0", "0", "1.23457e+06", "-0", "0", "1e-05", "-1", "0.5",
                                                  "1e-05", "-1", "0.5"}));
    // the holed quad: triangles around its hole, through all 8 corners
    std::set<std::string> holedCorners;
    for (size_t f = 1; f < 9; ++f) {
        EXPECT_EQ(faces[f][0], "holed");
        EXPECT_EQ(std::vector<std::string>(faces[f].begin() + 7, faces[f].begin() + 10),
                  std::vector<std::string>(faces[f].begin() + 10, faces[f].end()));
        for (size_t k = 0; k < 3; ++k)
            holedCorners.insert(faces[f][1 + 3 * k] + " " + faces[f][2 + 3 * k]);
    }
    // X and negated z of the corners. The pairs of 0 and 4 are the outline and those of 1 and 3
    // the hole, so this shows that the cut uses the hole's corners.
    EXPECT_EQ(holedCorners, (std::set<std::string>{"0 -0", "0 -4", "1 -1", "1 -3", "3 -1", "3 -3", "4 -0", "4 -4"}));
    for (size_t f = 9; f < 12; ++f) {
        EXPECT_EQ(faces[f][0], "pent");
        EXPECT_EQ(std::vector<std::string>(faces[f].begin() + 7, faces[f].begin() + 10),
                  std::vector<std::string>(faces[f].begin() + 10, faces[f].end()));
    }
    // the instance: its own name and world positions
    for (size_t f = 12; f < 15; ++f) {
        EXPECT_EQ(faces[f][0], "copy");
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = 1 + 3 * k;
            // Turns the file's Z up back to Y up: x, the third value as y, and the second negated
            // as z.
            const Point3D world(std::stof(faces[f][at]), std::stof(faces[f][at + 2]), -std::stof(faces[f][at + 1]));
            bool onMaster = false;
            for (int32_t v = 0; v < pent->vertices.count; ++v) {
                // A corner may match any of the master's vertices, because the order in which the
                // pentagon is cut is left open here. The tolerance allows for the numbers being
                // written with six digits.
                const Point3D expected = instance->worldPosition(*pent->vertices[v]);
                onMaster =
                    onMaster || (std::fabs(expected.x - world.x) < 1e-4f && std::fabs(expected.y - world.y) < 1e-4f &&
                                 std::fabs(expected.z - world.z) < 1e-4f);
            }
            EXPECT_TRUE(onMaster);
        }
    }
    // The first corner's X differs from the master's, so the instance was not simply written at
    // the master's place.
    EXPECT_NE(faces[12][1], faces[9][1]);

    // LINEs after every face, for the wire shape, the pentagon and its instance
    const auto lines = entityValues(text, "LINE", {8, 10, 20, 30, 11, 21, 31});
    // The pentagon carries a wire from its first to its third corner, which its instance repeats;
    // with the wire shape that makes three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"wire_name", "0", "-0", "0", "1", "-3", "2"}));
    EXPECT_EQ(lines[1][0], "pent");
    EXPECT_EQ(lines[2][0], "copy");
    // The first LINE stands after the last 3DFACE, so no face follows a line.
    EXPECT_GT(text.find("0\nLINE\n"), text.rfind("0\n3DFACE\n"));

    // scale 2, both forms: (1, 2, 3) is X 2, Y -6, Z 4
    scene->objectManager->clearScene();
    item("Export Scale Factor")->setFloatValue(2);
    // The point (1, 2, 3) is the first vertex, the first corner of the face and the start of the
    // wire, so it leads in both entity kinds and index 0 below finds it.
    addShape("s", {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}}, {{{0, 1, 2}, {}}}, {{0, 1}});
    for (bool faceForm : {true, false}) {
        useFaceForm(faceForm);
        const std::string scaled = exported("s.dxf");
        EXPECT_EQ(entityValues(scaled, faceForm ? "3DFACE" : "VERTEX", {10, 20, 30})[0],
                  (std::vector<std::string>{"2", "-6", "4"}));
        EXPECT_EQ(entityValues(scaled, "LINE", {10, 20, 30})[0], (std::vector<std::string>{"2", "-6", "4"}));
    }
}

TEST_F(Dxf, AShapeWithoutFacesAndAnEmptyScene)
{
    EXPECT_EQ(exported("empty.dxf"), kHead + kTail);
    // The third point belongs to neither a face nor a wire.
    addShape("w", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {}, {{0, 1}});
    for (bool faceForm : {false, true}) {
        useFaceForm(faceForm);
        const std::string text = exported("w.dxf");
        EXPECT_EQ(entityValues(text, "POLYLINE", {8}).size(), faceForm ? 0u : 1u);
        // The polyface form writes the whole vertex table, the loose point included, even without
        // a face to use it. In the face form the line is what is left of this shape.
        EXPECT_EQ(entityValues(text, "VERTEX", {70}).size(), faceForm ? 0u : 3u);
        EXPECT_EQ(entityValues(text, "LINE", {8}).size(), 1u);
    }
}

// Zarn's files read back by Zarn, by the assimp peer and by ezdxf.
TEST_F(Dxf, RoundTripsAndPeers)
{
    addTestShapes();
    addShape("wire", {{0, 0, 0}, {1, 2, 3}}, {}, {{0, 1}});
    // Copies to compare with, held apart from the scene's own shapes.
    SceneContents original;
    for (int32_t s = 0; s < scene->objectManager->modelShapes.count; ++s)
        original.shapes.append(new (ObjectPool<Shape>::allocate()) Shape(*scene->objectManager->modelShapes[s]));
    for (bool faceForm : {false, true}) {
        SCOPED_TRACE(faceForm ? "3DFACE" : "polyface");
        useFaceForm(faceForm);
        const std::string file = path(faceForm ? "f.dxf" : "p.dxf");
        // Called for the file it leaves behind; the text is not needed here.
        exported(faceForm ? "f.dxf" : "p.dxf");
        SceneContents back;
        String reason;
        ASSERT_TRUE(importDxf(String(file.c_str()), *scene, back, reason)) << reason.text();
        // An exact comparison: the coordinates are small whole numbers, which survive being
        // written with six digits. The wire's points are not in either list, as they belong to no
        // face.
        EXPECT_EQ(cornerPositions(back), cornerPositions(original));
        EXPECT_EQ(wireEdges(*shapeNamed(back, "wire")), 1);
        struct Expect {
            const char* name;
            // Only the polyface form can mark cuts as invisible, so there the pentagon and the
            // holed quad come back whole. As 3DFACEs they stay the 3 and 8 triangles they were cut
            // into.
            std::map<int, int> polyface, faces; // corners -> count
        };
        const Expect expects[] = {
            {"tri", {{3, 1}}, {{3, 1}}},
            {"quad", {{4, 1}}, {{4, 1}}},
            {"pent", {{5, 1}}, {{3, 3}}},
            {"holed", {{4, 1}}, {{3, 8}}},
        };
        for (const Expect& e : expects) {
            const Shape* shape = shapeNamed(back, e.name);
            ASSERT_TRUE(shape) << e.name;
            std::map<int, int> sizes;
            for (int32_t f = 0; f < shape->faces.count; ++f)
                ++sizes[shape->faces[f]->corners.count];
            EXPECT_EQ(sizes, faceForm ? e.faces : e.polyface) << e.name;
            EXPECT_TRUE(checkTopology(*shape));
        }
        // the holed quad comes back with its hole in the polyface form
        EXPECT_EQ(shapeNamed(back, "holed")->faces[0]->holes.count, faceForm ? 0 : 1);

        // assimp: triangles and quads, at the same positions (it turns the
        // file's Z up back to Y up)
        const PeerModel peer = readWithPeer(file);
        ASSERT_TRUE(peer.loaded) << peer.error;
        // its polyface reader drops a mesh whose face records hold negative
        // (invisible-edge) indices: there only the triangle and the quad
        const int triangles = faceForm ? 1 + 3 + 8 : 1;
        EXPECT_EQ(peer.facesBySize.count(3) ? peer.facesBySize.at(3) : 0, triangles);
        EXPECT_EQ(peer.facesBySize.count(4) ? peer.facesBySize.at(4) : 0, 1);
        std::vector<std::array<float, 3>> seen;
        // Faces of two corners are lines, and the original list has no wire points, so they are
        // left out.
        for (const auto& face : peer.faces)
            for (const auto& p : face.size() > 2 ? face : std::vector<std::array<float, 3>>())
                seen.push_back({p[0], p[1], p[2]});
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        std::vector<std::array<float, 3>> expected = cornerPositions(original);
        // The limit of 1.5 lies between the heights that stay, 0 and 1, and those that go, 2 and
        // 3.
        if (!faceForm) // the triangle's and the quad's (heights 0 and 1)
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [](const std::array<float, 3>& p) { return p[1] > 1.5f; }),
                           expected.end());
        EXPECT_EQ(seen, expected);

        // ezdxf: read without audit errors; every shape, the pentagon and the
        // holed quad too, at its corners and with its area (the hole left
        // open), the file's Z up turned to Y up
        const std::string audit = runProgram({kPython, kEzdxfPeer, "audit", file});
        EXPECT_EQ(audit, "0\n");
        const PeerModel ezdxf = runPeer({kPython, kEzdxfPeer, "faces", file});
        ASSERT_TRUE(ezdxf.loaded) << ezdxf.error;
        // Keyed by height, which stands for the shape: 0 the triangle, 1 the quad, 2 the pentagon,
        // 3 the holed quad. The shapes are flat, so a face's first corner gives the height of the
        // whole face.
        std::map<int, std::set<std::array<float, 3>>> seenCorners, wantCorners;
        std::map<int, double> seenArea, wantArea;
        for (const auto& face : ezdxf.faces) {
            std::vector<std::array<float, 3>> corners;
            // The file's (3, -1, 2) becomes (3, 2, 1), a corner of the pentagon.
            for (const auto& p : face)
                corners.push_back({p[0], p[2], -p[1]});
            const int height = int(std::lround(corners[0][1]));
            seenCorners[height].insert(corners.begin(), corners.end());
            // A shape may arrive in several pieces, whose areas add up to that of the whole.
            seenArea[height] += polygonArea(corners);
        }
        for (int32_t s = 0; s < original.shapes.count; ++s)
            for (int32_t f = 0; f < original.shapes[s]->faces.count; ++f) {
                Face& face = *original.shapes[s]->faces[f];
                const int height = int(std::lround(face.corners[0].vertex->y));
                // Does two things: it adds the corners to those wanted at this height and returns
                // the contour's area, so the hole's corners are wanted too while its area is taken
                // off.
                auto contour = [&](const Array<FaceCorner>& corners) {
                    std::vector<std::array<float, 3>> points;
                    for (int32_t c = 0; c < corners.count; ++c)
                        points.push_back({corners[c].vertex->x, corners[c].vertex->y, corners[c].vertex->z});
                    wantCorners[height].insert(points.begin(), points.end());
                    return polygonArea(points);
                };
                wantArea[height] += contour(face.corners);
                for (int32_t h = 0; h < face.holes.count; ++h)
                    wantArea[height] -= contour(face.holes[h].corners);
            }
        ASSERT_EQ(wantArea.size(), 4u);
        EXPECT_EQ(seenCorners, wantCorners);
        // The sizes must agree before the loop, because looking up a missing height in seenArea
        // would add it with an area of 0.
        ASSERT_EQ(seenArea.size(), wantArea.size());
        for (const auto& [height, area] : wantArea)
            EXPECT_NEAR(seenArea[height], area, 1e-5 * area) << "the shape at height " << height;
    }
}

TEST_F(Dxf, FilesOfOtherPrograms)
{
    // ezdxf's R12 and R2000 files
    ASSERT_EQ(runProgram({kPython, kEzdxfPeer, "write", folder.path().string()}), "");
    // The peer has just written both files into the test's folder; they hold the same content in
    // two versions of the format, so one set of checks serves both.
    for (const char* name : {"r12.dxf", "r2000.dxf"}) {
        SCOPED_TRACE(name);
        SceneContents contents;
        String reason;
        ASSERT_TRUE(importDxf(String(path(name).c_str()), *scene, contents, reason));
        EXPECT_TRUE(contents.notice.isEmpty()) << contents.notice.text();
        const Shape* faces = shapeNamed(contents, "Faces");
        const Shape* mesh = shapeNamed(contents, "Mesh");
        const Shape* wires = shapeNamed(contents, "Wires");
        ASSERT_TRUE(faces && mesh && wires);
        EXPECT_EQ(facesWith(*faces, 4), 1);
        EXPECT_EQ(facesWith(*faces, 3), 1);
        // The mesh has a single face with five corners, so a mesh split by invisible edges would
        // be noticed here.
        EXPECT_EQ(mesh->faces.count, 1);
        EXPECT_EQ(facesWith(*mesh, 5), 1);
        EXPECT_EQ(wireEdges(*wires), 1);
        // Two in "Faces" and one in "Mesh", which leaves no face for the wires or for another
        // layer.
        EXPECT_EQ(faceCount(contents), 3);
    }

    // the 2-D drawings of another modeler's tests: one wire edge per LINE
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        if (entry.path().extension() != ".dxf")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int lines = 0;
        // Counts the lines that read LINE and nothing more. The character after the word must be a
        // line end or the end of the text, so LINETYPE or LINES do not count; '\r' is accepted for
        // files with Windows line ends.
        for (size_t at = text.find("\nLINE"); at != std::string::npos; at = text.find("\nLINE", at + 1)) {
            const size_t end = at + 5;
            if (end == text.size() || text[end] == '\n' || text[end] == '\r')
                ++lines;
        }
        SceneContents contents;
        String reason;
        ASSERT_TRUE(importDxf(String(entry.path().string().c_str()), *scene, contents, reason)) << reason.text();
        int wires = 0;
        for (int32_t s = 0; s < contents.shapes.count; ++s) {
            wires += wireEdges(*contents.shapes[s]);
            EXPECT_TRUE(checkTopology(*contents.shapes[s]));
        }
        // LINEs whose numbers do not read (decimal commas) are skipped and told
        const int skipped =
            contents.notice.isEmpty()
                ? 0
                : std::stoi(std::string(contents.notice.text()).substr(entry.path().filename().string().size() + 2));
        // The LINEs that became wires and those reported as skipped must add up to what the text
        // holds. The number of skipped records is the first thing in the notice after the file
        // name and ": ", so stoi stops at the blank behind it.
        EXPECT_EQ(wires + skipped, lines);
        EXPECT_EQ(faceCount(contents), 0);
    }
    // Without a lower bound a nearly empty directory would pass, as the loop would have little to
    // check.
    EXPECT_GT(files, 20) << "scripts/deps.sh installs openscad-testing-data";
}

} // namespace
