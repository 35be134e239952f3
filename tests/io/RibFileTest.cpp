// RIB scene export: the whole file of a small scene line by line, the image
// settings, the camera table, lights, material groups as triangles or as a
// subdivision cage, hostile names, and a check of every file's structure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "core/ElementFlags.h"
#include "io/RibFile.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "tests/io/SceneDescriptionFixture.h"

using namespace zarn::test;

namespace {

// One request of a RIB file: its name and its arguments, each a single
// word or string, or an array.
struct RibArgument {
    // Chooses which member holds the value: items for an array, word for a single one. An empty
    // array therefore differs from an empty word.
    bool isArray = false;
    // A string keeps its quotes here, so a parameter name is compared as "\"P\"" and can't be
    // mistaken for a bare number.
    std::string word;
    std::vector<std::string> items;
};
struct RibRequest {
    std::string name;
    std::vector<RibArgument> arguments;
};

// Splits the file into requests; false with the reason when brackets do not
// balance, a string is not closed, a request is not one Zarn writes, or a
// number is not finite.
bool parseRib(const std::string& text, std::vector<RibRequest>& requests, std::string& why)
{
    // A request missing from this set fails the parse, so a new request in the export needs its
    // name added here.
    static const std::set<std::string> known = {"version",
                                                "Display",
                                                "Format",
                                                "Declare",
                                                "Imager",
                                                "PixelSamples",
                                                "Projection",
                                                "Orientation",
                                                "Scale",
                                                "Rotate",
                                                "Translate",
                                                "WorldBegin",
                                                "WorldEnd",
                                                "LightSource",
                                                "AttributeBegin",
                                                "AttributeEnd",
                                                "Color",
                                                "Surface",
                                                "ShadingInterpolation",
                                                "PointsPolygons",
                                                "SubdivisionMesh"};
    // Points into the argument list of the last request while a bracket is open. That is sound
    // because nothing is pushed to requests or to that argument list until the bracket closes: a
    // word or a second [ inside an array ends the parse, and values go to array->items.
    RibArgument* array = nullptr;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        std::string token;
        bool quoted = false;
        if (c == '"') {
            const size_t end = text.find('"', at + 1);
            // Without a line feed in the rest of the text, find gives npos, which is not less than
            // end, so a string on the last line still passes. A backslash has no special meaning:
            // the next quote ends the string.
            if (end == std::string::npos || text.find('\n', at) < end)
                return why = "a string is not closed on its line", false;
            // Both quotes stay in the token, so a string such as "[" does not compare equal to the
            // bracket tested below.
            token = text.substr(at, end + 1 - at);
            quoted = true;
            at = end + 1;
        } else if (c == '[' || c == ']') {
            token = c;
            ++at;
        } else {
            size_t end = at;
            // Brackets and quotes end a bare word as blanks do, so "[.1]" splits into "[", ".1"
            // and "]". The first character is none of these, so the loop moves at least one step
            // and the outer loop can't stall.
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '[' &&
                   text[end] != ']' && text[end] != '"')
                ++end;
            token = text.substr(at, end - at);
            at = end;
        }
        if (token == "[") {
            // The comma operator stores the reason first and then returns false; the other
            // failures do the same.
            if (array || requests.empty())
                return why = "a nested or stray [", false;
            requests.back().arguments.push_back(RibArgument{true, "", {}});
            array = &requests.back().arguments.back();
        } else if (token == "]") {
            if (!array)
                return why = "a ] without [", false;
            array = nullptr;
        } else if (!quoted && std::isalpha(static_cast<unsigned char>(token[0]))) {
            // A bare "inf" or "nan" begins with a letter and lands here, so it is refused as a
            // word inside an array, or as an unknown request outside one.
            if (array)
                return why = "a word inside an array: " + token, false;
            if (!known.count(token))
                return why = "an unknown request: " + token, false;
            requests.push_back(RibRequest{token, {}});
        } else {
            if (!quoted) {
                char* end = nullptr;
                const double value = std::strtod(token.c_str(), &end);
                // *end is not zero when something is left after the number, as in "1.5x", or when
                // nothing could be read, as with "#". The second test catches "-inf" and an
                // overflowing value such as 1e400.
                if (*end || !std::isfinite(value))
                    return why = "not a finite number: " + token, false;
            }
            if (requests.empty())
                return why = "a value before the first request", false;
            if (array)
                array->items.push_back(token);
            else
                requests.back().arguments.push_back(RibArgument{false, token, {}});
        }
    }
    if (array)
        return why = "an array is not closed", false;
    return true;
}

int sumOf(const std::vector<std::string>& items)
{
    // An empty list sums to 0. std::stoi throws on an item that doesn't start with a number, a
    // quoted string for instance, and that fails the running test.
    int sum = 0;
    for (const std::string& item : items)
        sum += std::stoi(item);
    return sum;
}

int largestOf(const std::vector<std::string>& items)
{
    // Starting from 0 means an empty list gives 0, which leaves the larger value standing when two
    // lists are combined with std::max.
    int largest = 0;
    for (const std::string& item : items)
        largest = std::max(largest, std::stoi(item));
    return largest;
}

// The structure every file Zarn writes keeps: counts that agree with their
// index lists, and "P" and "N" lists that cover the largest index.
void checkRibFile(const std::string& text)
{
    std::vector<RibRequest> requests;
    std::string why;
    // A failed ASSERT leaves this function but not its caller, so checked() still returns the text
    // and the test goes on, marked as failed.
    ASSERT_TRUE(parseRib(text, requests, why)) << why;
    for (const RibRequest& request : requests) {
        const std::vector<RibArgument>& a = request.arguments;
        // Index of the first name and value pair, after the fixed arguments: 2 behind counts and
        // indices, 7 behind the scheme, counts, indices and the four tag arrays.
        size_t list = 0;
        int largest = 0;
        if (request.name == "PointsPolygons") {
            ASSERT_GE(a.size(), 2u);
            ASSERT_TRUE(a[0].isArray && a[1].isArray);
            EXPECT_EQ(sumOf(a[0].items), int(a[1].items.size()));
            largest = largestOf(a[1].items);
            list = 2;
        } else if (request.name == "SubdivisionMesh") {
            ASSERT_GE(a.size(), 7u);
            EXPECT_EQ(a[0].word, "\"catmull-clark\"");
            EXPECT_EQ(sumOf(a[1].items), int(a[2].items.size()));
            const size_t tags = a[3].items.size();
            // Two counts belong to a tag, its integers and its floats. For three tags with [0 0 2
            // 1 2 1] the sums are 0 + 2 + 2 = 4 integers and 0 + 1 + 1 = 2 floats, the lengths the
            // next two arrays must have.
            ASSERT_EQ(a[4].items.size(), 2 * tags);
            int ints = 0, floats = 0;
            for (size_t t = 0; t < tags; ++t)
                ints += std::stoi(a[4].items[2 * t]), floats += std::stoi(a[4].items[2 * t + 1]);
            EXPECT_EQ(int(a[5].items.size()), ints);
            EXPECT_EQ(int(a[6].items.size()), floats);
            // The integers of the tags are taken as point indices too, so a crease end beyond the
            // faces' indices also raises the number of points required.
            largest = std::max(largestOf(a[2].items), largestOf(a[5].items));
            list = 7;
        } else {
            // Other requests have no index lists to compare.
            continue;
        }
        for (size_t p = list; p + 1 < a.size(); p += 2) {
            EXPECT_TRUE(a[p + 1].isArray) << a[p].word;
            if (a[p].word == "\"P\"" || a[p].word == "\"N\"") {
                // Three numbers a point, counted from index 0: a largest index of 7 asks for 24.
                // The match is exact, so surplus points behind the largest index fail as well as
                // missing ones.
                EXPECT_EQ(a[p + 1].items.size(), size_t(3 * (largest + 1))) << a[p].word;
            }
        }
    }
}

class Rib : public SceneDescriptionTest
{
protected:
    void SetUp() override
    {
        SceneDescriptionTest::SetUp();
        options = 100005;
    }

    // Exports the scene and checks the text before handing it back. The searches for "inf" and
    // "nan" cover the whole text, names included, so a material called "banana" would fail here.
    std::string checked(const std::string& name, bool selectedOnly = false)
    {
        const std::string text = exported(name, selectedOnly);
        EXPECT_EQ(text.find("inf"), std::string::npos);
        EXPECT_EQ(text.find("nan"), std::string::npos);
        checkRibFile(text);
        return text;
    }
    static int countOf(const std::vector<std::string>& lines, const std::string& line)
    {
        // Whole lines are compared, blanks at the end included, which is why several expected
        // light lines close with a space.
        return int(std::count(lines.begin(), lines.end(), line));
    }
};

// The ±0.5 cube, half "Red Metal" and half the default material, with a
// point, a spot and a directional light, seen from (5, 5, 5).
TEST_F(Rib, TheWholeFileOfACubeWithTwoMaterialsAndThreeLights)
{
    Shape* cube = addCube(0.5f);
    Material* red = addMaterial("Red Metal", 0.8f, 0.1f, 0.1f);
    for (int32_t f = 0; f < 3; ++f)
        cube->faces[f]->material = red;
    cube->setShadeMode(ShadeMode::Smooth);
    addLight(LightType::Point, Point3D(1, 2, 3))->linearAttenuation = 0.05f;
    Light* spot = addLight(LightType::Spot, Point3D(0, 3, 0), Point3D(0, 0, 0));
    spot->spotCutoff = 45;
    spot->linearAttenuation = 0;
    addLight(LightType::Directional, Point3D(0, 5, 5), Point3D(0, 0, 0));
    placeCamera(Point3D(5, 5, 5), Point3D(0, 0, 0), 22.5);
    const std::vector<std::string> expected = linesOf(fileText(ZARN_IO_TEST_DATA "/scenes/cube.rib"));
    const std::vector<std::string> written = linesOf(checked("cube.rib"));
    ASSERT_FALSE(expected.empty());
    // Stops at the first line that differs, so the message names the place where the files part.
    // Since the loop covers the shorter length, the size check after it is what catches a missing
    // or additional tail.
    for (size_t i = 0; i < std::min(expected.size(), written.size()); ++i)
        ASSERT_EQ(written[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(written.size(), expected.size());
}

TEST_F(Rib, ImageSettingsHeaderAndFooter)
{
    addCube(0.5f);
    std::string text = checked("plain.rib");
    // rfind with position 0 looks at the start of the text and nowhere else, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("version 3.2\nDisplay \"scene.tif\" \"framebuffer\" \"rgb\"\nFormat 800 600 1\n", 0), 0u);

    // a width of 0: the main window's size
    window.windowWidth = 1024;
    window.windowHeight = 700;
    // The width alone is set to 0, and both numbers of the expected line come from the window.
    item("Render Width")->setIntValue(0);
    EXPECT_NE(checked("window.rib").find("\nFormat 1024 700 1\n"), std::string::npos);

    // a header without a final line feed runs straight into "version 3.2"
    const std::string header = path("head.rib");
    const std::string footer = path("foot.rib");
    // The temporary stream is closed at the end of the statement, so the header is complete on
    // disk before the export reads it. The footer is written the same way.
    std::ofstream(header, std::ios::binary) << "# made for the farm";
    std::ofstream(footer, std::ios::binary) << "# end";
    *item("Header File")->text() = String(header.c_str());
    *item("Footer File")->text() = String(footer.c_str());
    setBool("Include Camera", false);
    setBool("Include Lights", false);
    // Uses exported() rather than checked(), because parseRib has no notion of comment lines and
    // would refuse the "#" of the header.
    text = exported("framed.rib");
    // The header was stored without a line feed, yet the expected text has one before "version
    // 3.2". Otherwise that request would become part of the "#" line.
    EXPECT_EQ(text.rfind("# made for the farm\nversion 3.2\n", 0), 0u);
    // With the camera off, no Scale, Rotate or Translate stands between Orientation and
    // WorldBegin; with the lights off, the first AttributeBegin follows WorldBegin directly.
    EXPECT_NE(text.find("Orientation \"lh\"\n\nWorldBegin\n\nAttributeBegin\n"), std::string::npos);
    const std::string ending = "AttributeEnd\nWorldEnd\n# end\n";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

TEST_F(Rib, CameraTransformation)
{
    struct Case {
        Point3D eye;
        const char* lines;
    };
    // The translation is the negated eye and the rotations come from the view direction: from (5,
    // 5, 5) the pitch is atan(5 / sqrt(50)) = 35.2644 degrees. The second case looks straight
    // down, where the horizontal direction vanishes, and in the last the eye is the target; both
    // must still give finite angles. The match is textual, so "-0" and the tiny 5.00896e-06, about
    // 8.74e-08 radians, must appear as they stand.
    const Case cases[] = {
        {Point3D(0, 0, 10), "Scale 1 1 -1\nRotate -0 1 0 0\nRotate 5.00896e-06 0 1 0\nTranslate -0 -0 -10\n"},
        {Point3D(0, 10, 0), "Scale 1 1 -1\nRotate 90 1 0 0\nRotate -90 0 1 0\nTranslate -0 -10 -0\n"},
        {Point3D(5, 5, 5), "Scale 1 1 -1\nRotate 35.2644 1 0 0\nRotate -45 0 1 0\nTranslate -5 -5 -5\n"},
        {Point3D(0, 0, 0), "Scale 1 1 -1\nRotate -90 1 0 0\nRotate -90 0 1 0\nTranslate -0 -0 -0\n"},
    };
    for (const Case& c : cases) {
        placeCamera(c.eye, Point3D(0, 0, 0), 30.0);
        const std::string text = checked("camera.rib");
        EXPECT_NE(text.find(std::string("Orientation \"lh\"\n\n") + c.lines + "\nWorldBegin\n"), std::string::npos)
            << text.substr(0, 400);
        // placeCamera got 30, and the field of view goes out as twice that.
        EXPECT_NE(text.find("Projection \"perspective\" \"fov\" [60]\n"), std::string::npos);
    }
}

TEST_F(Rib, Lights)
{
    addCube(0.5f);
    std::string text = checked("none.rib");
    // A scene without lights gets a distant light under number 1 beside the ambient light 0. Once
    // the scene has lights of its own, that line must be gone, which the last check of this test
    // covers.
    EXPECT_NE(text.find("WorldBegin\nLightSource \"ambientlight\" 0 \"lightcolor\" [1 1 1] \"intensity\" [.1]\n"
                        "LightSource \"distantlight\" 1 \"from\" [10 10 10] \"to\" [0 2 4] \"intensity\" [1]\n\n\n"
                        "AttributeBegin\n"),
              std::string::npos);

    // the numbers follow the list, unselected lights taking theirs
    Light* first = addLight(LightType::Point, Point3D(0, 1, 0));
    addLight(LightType::Point, Point3D(0, 2, 0));
    Light* third = addLight(LightType::Spot, Point3D(1, 2, 3), Point3D(4, 5, 6));
    first->flags |= ElementFlags::Selected;
    third->flags |= ElementFlags::Selected;
    first->linearAttenuation = 0.05f;
    third->linearAttenuation = 0;
    third->spotCutoff = 45;
    // A factor of 2 doubles positions and targets: (1, 2, 3) becomes [2 4 6] and (4, 5, 6) becomes
    // [8 10 12]. The cone angle is not scaled but turned into radians, 45 degrees giving 0.785398.
    item("Export Scale Factor")->setFloatValue(2.0f);
    const std::vector<std::string> lines = linesOf(checked("selected.rib", true));
    EXPECT_EQ(countOf(lines, "LightSource \"pointlight\" 2 \"from\" [0 2 0] \"lightcolor\" [1 0.5 0.25] "
                             "\"intensity\" [100] "),
              1);
    // Number 4, not 3: the unselected second light has used up 3 although the export covers the
    // selection.
    EXPECT_EQ(countOf(lines, "LightSource \"spotlight\" 4 \"from\" [2 4 6] \"to\" [8 10 12] \"lightcolor\" "
                             "[1 0.5 0.25] \"intensity\" [5000] \"coneangle\" [0.785398] "),
              1);
    EXPECT_EQ(countOf(lines, "LightSource \"distantlight\" 1 \"from\" [10 10 10] \"to\" [0 2 4] \"intensity\" [1]"), 0);
}

TEST_F(Rib, MaterialGroups)
{
    Shape* cube = addCube(0.5f);
    // A face without a material is given the default one by the export, in the scene's own cube
    // and not just in the file. It then shares the group of the other faces, so a single Surface
    // line is expected.
    cube->faces[5]->material = nullptr;
    std::vector<std::string> lines = linesOf(checked("one.rib"));
    EXPECT_EQ(cube->faces[5]->material, defaultMaterial);
    EXPECT_EQ(countOf(lines, "Surface \"Default\""), 1);
    EXPECT_EQ(countOf(lines, "ShadingInterpolation \"constant\""), 1);
    auto points =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\"P\"", 0) == 0; });
    ASSERT_NE(points, lines.end());
    // One blank follows the name "P" and one follows each of the 24 numbers, so the eight corners
    // are shared between faces and not repeated.
    EXPECT_EQ(std::count(points->begin(), points->end(), ' '), 1 + 24);
    // Quads are split from their first corner: the face 0 2 3 1 gives the triangles 0 2 3 and 0 3
    // 1. Six faces make the twelve counts of 3.
    EXPECT_EQ(countOf(lines, "PointsPolygons [3 3 3 3 3 3 3 3 3 3 3 3 ] [0 2 3 0 3 1 4 5 7 4 7 6 0 4 6 0 6 2 1 3 7 "
                             "1 7 5 0 1 5 0 5 4 2 6 7 2 7 3 ]"),
              1);
    // Flat shading goes without normals, so no "N" line may appear.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("\"N\"", 0) == 0; }),
              0);

    // a hostile name stays inside its string
    Material* hostile = addMaterial("a\" } #write\\", 1, 1, 1);
    cube->faces[0]->material = hostile;
    lines = linesOf(checked("hostile.rib"));
    EXPECT_EQ(countOf(lines, "Surface \"a_ } #write_\""), 1);
}

TEST_F(Rib, SubdivisionCageWithCreases)
{
    Shape* cube = addCube(0.5f);
    cube->edges[0]->flags |= ElementFlags::Crease;
    cube->edges[3]->flags |= ElementFlags::Crease;
    cube->setSubdivisionLevel(1);
    // The rest of the test means something only if the level was really set, so it stops here
    // otherwise.
    ASSERT_EQ(cube->subdivision.currentLevel, 1);
    std::vector<std::string> lines = linesOf(checked("cage.rib"));
    EXPECT_EQ(countOf(lines, "ShadingInterpolation \"smooth\""), 1);
    auto mesh = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("SubdivisionMesh", 0) == 0; });
    ASSERT_NE(mesh, lines.end());
    // Six counts of 4 are the faces of the cube itself: the unrefined cage is written although the
    // shape stands at level 1.
    EXPECT_EQ(mesh->rfind("SubdivisionMesh \"catmull-clark\" [4 4 4 4 4 4 ] [0 2 3 1 ", 0), 0u) << *mesh;
    // Reads the numbers the export left in the marks of the vertices. It therefore has to run
    // before anything renumbers them, such as the second export below.
    const auto end = [](const Edge* e) { return std::to_string(e->start->mark) + " " + std::to_string(e->end->mark); };
    // The tags stand on the line after the faces. The boundary tag takes no arguments, and each of
    // the two creases takes two point indices and one sharpness, here 10.
    EXPECT_EQ(*(mesh + 1), "[\"interpolateboundary\" \"crease\" \"crease\" ] [0 0 2 1 2 1 ] [" + end(cube->edges[0]) +
                               " " + end(cube->edges[3]) + " ] [10 10 ]");

    setBool("Export Subdivision Mesh", true);
    lines = linesOf(checked("level.rib"));
    auto triangles = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("PointsPolygons", 0) == 0; });
    ASSERT_NE(triangles, lines.end());
    // Counts the digit 3 up to the first closing bracket, so the indices, which contain it too,
    // stay out. One level turns 6 quads into 24, and these into 48 triangles.
    EXPECT_EQ(std::count(triangles->begin(), triangles->begin() + triangles->find(']'), '3'), 48);
    EXPECT_EQ(countOf(lines, "ShadingInterpolation \"smooth\""), 1);
}

// A face with a hole in the cage goes out as the cells its subdivision
// divides it into, so that the renderer's surface keeps the hole open.
TEST_F(Rib, AFaceWithAHoleInTheCageGoesOutAsItsCells)
{
    // release() gives up the unique_ptr's ownership, as the scene gets a plain pointer on the next
    // line.
    Shape* holed = shapetest::makeQuadWithHole().release();
    scene->objectManager->addShape(holed);
    holed->setSubdivisionLevel(1);
    const std::vector<std::string> lines = linesOf(checked("holed.rib"));
    auto mesh = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("SubdivisionMesh", 0) == 0; });
    ASSERT_NE(mesh, lines.end());
    // "SubdivisionMesh "catmull-clark" [sizes ] [indices ]"
    const size_t sizesAt = mesh->find('[') + 1;
    // Searching on from the sizes finds the second bracket, the one that opens the indices.
    const size_t indicesAt = mesh->find('[', sizesAt) + 1;
    std::istringstream sizes(mesh->substr(sizesAt, mesh->find(']', sizesAt) - sizesAt));
    std::istringstream indices(mesh->substr(indicesAt, mesh->find(']', indicesAt) - indicesAt));
    int cells = 0, corners = 0, size = 0, index = 0;
    // Reading ends by itself at the end of the cut-out text; the blank before the bracket does no
    // harm.
    while (sizes >> size) {
        ++cells;
        corners += size;
        EXPECT_TRUE(size == 3 || size == 4) << size;
    }
    std::set<int> used;
    int listed = 0;
    while (indices >> index) {
        used.insert(index);
        ++listed;
    }
    // One cell would mean the face went out whole, with its hole lost or bridged.
    EXPECT_GT(cells, 1);
    EXPECT_EQ(listed, corners);
    // Exactly the points 0 to 7: a missing number would be a point no cell reaches, and an 8 would
    // be a point added on the way.
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

} // namespace
