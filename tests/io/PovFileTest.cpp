// POV-Ray scene export: the whole file of a small scene line by line, its
// edge cases, names and paths that must stay inside their strings, and
// POV-Ray rendering what Zarn writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ElementFlags.h"
#include "io/PovFile.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "shapes/ShapeInstance.h"
#include "tests/io/SceneDescriptionFixture.h"
#include "tests/io/SceneRenderer.h"

using namespace zarn::test;

namespace {

class Pov : public SceneDescriptionTest
{
protected:
    void SetUp() override
    {
        SceneDescriptionTest::SetUp();
        // Assigned after the base set-up has run, so this value stands whatever the base class put
        // into options.
        options = 100006;
    }

    // The ±0.5 cube with "Red Metal" (a texture) on its first three faces,
    // a point light and a spot light, seen from (0, 0, 10).
    Shape* goldenScene()
    {
        Shape* cube = addCube(0.5f);
        Material* red = addMaterial("Red Metal", 0.8f, 0.1f, 0.1f);
        red->texturePath = "/tmp/wood.tif";
        red->textureId = 7;
        // Only half of the six faces get the texture. The others keep the default material, so the
        // scene uses two materials in one mesh.
        for (int32_t f = 0; f < 3; ++f)
            cube->faces[f]->material = red;
        // One light has an attenuation and the other has zero, so the reference file covers both
        // cases.
        addLight(LightType::Point, Point3D(1, 2, 3))->linearAttenuation = 0.05f;
        Light* spot = addLight(LightType::Spot, Point3D(0, 3, 0), Point3D(0, 0, 0));
        spot->spotCutoff = 45;
        spot->spotExponent = 0.5f;
        spot->linearAttenuation = 0;
        placeCamera(Point3D(0, 0, 10), Point3D(0, 0, 0), 22.5);
        cube->setShadeMode(ShadeMode::Smooth);
        return cube;
    }

    // The lines of the section that opens with first, up to its "\t\t}".
    static std::vector<std::string> section(const std::string& text, const std::string& first)
    {
        // Both the opening line and the closing line are part of the result, so a size check
        // counts two lines more than the content. The first match in the text wins, and a text
        // without the opening line gives an empty list.
        std::vector<std::string> lines = linesOf(text);
        auto start = std::find(lines.begin(), lines.end(), first);
        if (start == lines.end())
            return {};
        auto end = std::find(start, lines.end(), "\t\t}");
        // The closing line is included by stepping one past it. When there is none, end already is
        // lines.end() and must not be advanced further.
        return std::vector<std::string>(start, end == lines.end() ? end : end + 1);
    }
};

TEST_F(Pov, TheWholeFileOfACubeWithTwoLightsAndATexture)
{
    goldenScene();
    const std::vector<std::string> expected = linesOf(fileText(ZARN_IO_TEST_DATA "/scenes/cube.pov"));
    const std::vector<std::string> written = linesOf(exported("cube.pov"));
    // With an empty reference the loop below would compare nothing, so this stops the test first
    // with a clear cause.
    ASSERT_FALSE(expected.empty());
    // Stops at the first line that differs, because one inserted or dropped line would make all
    // later ones differ too. The shorter length bounds the loop, and the size check after it
    // catches lines missing or added at the end.
    for (size_t i = 0; i < std::min(expected.size(), written.size()); ++i)
        ASSERT_EQ(written[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(written.size(), expected.size());
}

TEST_F(Pov, HeaderCameraAndLights)
{
    addCube(0.5f);
    // no header: a blank first line
    std::vector<std::string> lines = linesOf(exported("plain.pov"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "global_settings {");

    // a header without a final line feed, and a footer
    const std::string header = path("head.inc");
    const std::string footer = path("foot.inc");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the export reads it.
    std::ofstream(header, std::ios::binary) << "#version 3.7;\n// top";
    std::ofstream(footer, std::ios::binary) << "// end\n";
    *item("Header File")->text() = String(header.c_str());
    *item("Footer File")->text() = String(footer.c_str());
    std::string text = exported("framed.pov");
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // header gets the line feed it lacks, and the blank line that opens a file without a header
    // follows it.
    EXPECT_EQ(text.rfind("#version 3.7;\n// top\n\nglobal_settings {\n", 0), 0u);
    // The expected ending is 9 characters long: a line feed, the six of "// end", the footer's own
    // line feed and one more added by the export.
    EXPECT_EQ(text.substr(text.size() - 9), "\n// end\n\n");

    // camera and lights off: the background, two blank lines, the first
    // declaration
    setBool("Include Camera", false);
    setBool("Include Lights", false);
    text = exported("bare.pov");
    EXPECT_NE(text.find("background { color <0.1,0.1,0.1> }\n\n\n#declare Default =\n"), std::string::npos);
    EXPECT_EQ(text.find("camera {"), std::string::npos);
    EXPECT_EQ(text.find("light_source"), std::string::npos);
    setBool("Include Materials", false);
    text = exported("bare.pov");
    EXPECT_NE(text.find("background { color <0.1,0.1,0.1> }\n\n\nmesh2 {\n"), std::string::npos);
    // With the declarations left out, the mesh still refers to Default, but inside #ifdef, so a
    // file that nowhere declares the name can still be parsed.
    EXPECT_NE(text.find("\t\ttexture { #ifdef (Default) Default #end }\n"), std::string::npos);
    setBool("Include Materials", true);

    // no light: three area lights placed from the cube's size
    setBool("Include Lights", true);
    lines = linesOf(exported("area.pov"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "light_source {"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\tshadowless"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t<1, 0, 0>*0.25 <0, 0, 1>*0.25, 5, 5"), 3);
    // Whole lines are compared, so the uneven spacing after the commas is part of the expected
    // output.
    for (const char* position : {"\t<0, 1, 0.05>", "\t<-1, 1,0.75>", "\t<1, 0.5,-0.75>"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), position), 1) << position;

    // a point light without attenuation fades at 1000; the scale factor
    // multiplies every position
    addLight(LightType::Point, Point3D(1, 2, 3))->linearAttenuation = 0;
    item("Export Scale Factor")->setFloatValue(2.0f);
    setBool("Include Camera", true);
    placeCamera(Point3D(0, 0, 10), Point3D(0, 0, 0), 22.5);
    // With factor 2 the light at (1, 2, 3) moves to (2, 4, 6), the camera from z 10 to 20 and the
    // cube corner from 0.5 to 1. The angle is twice the 22.5 given to placeCamera and is not
    // scaled. The corner line has no trailing comma, so it matches only as the last entry of its
    // list.
    lines = linesOf(exported("scaled.pov"));
    for (const char* line :
         {"\t<2, 4, 6>", "\tfade_distance 1000", "\tlocation <0,0,20>", "\tangle 45", "\t\t<1, 1, 1>"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
}

TEST_F(Pov, MaterialsAndTheirNames)
{
    Shape* cube = addCube(0.5f);
    struct Case {
        const char* path;
        const char* keyword; // null: the plain pigment
    };
    // The keyword follows the extension without regard to case. An unknown extension, or none at
    // all, falls back to the plain colour even though a texture path is set.
    const Case cases[] = {{"a.tif", "tiff"}, {"a.bmp", "sys"},   {"a.JPG", "jpeg"},  {"b.jpeg", "jpeg"},
                          {"c.Png", "png"},  {"d.tiff", "tiff"}, {"e.xyz", nullptr}, {"noext", nullptr}};
    for (const Case& c : cases) {
        // A leading digit gets an underscore in front and the space becomes one, which gives
        // _3d_look.
        Material* material = addMaterial("3d look", 0.5f, 0.25f, 1.0f);
        material->texturePath = String("/maps/") + c.path;
        material->textureId = 3;
        cube->faces[0]->material = material;
        const std::string text = exported("m.pov");
        const std::string block = text.substr(text.find("#declare _3d_look =\ntexture{\n"));
        // Offsets count from the start of the declaration: its first line takes 20 characters and
        // "texture{" with its line feed 9, so the pigment opens at 29. The image keyword's line
        // starts 34 characters later, at 63. Both numbers depend on the length of _3d_look.
        if (c.keyword)
            EXPECT_EQ(block.find(std::string("\t\t\t") + c.keyword + " \"/maps/" + c.path + "\"\n"), 63u) << c.path;
        else
            EXPECT_EQ(block.find("\tpigment {\n\t\tcolor rgb <0.5, 0.25, 1>\n"), 29u) << c.path;
        EXPECT_NE(text.find("\t\ttexture { _3d_look }\n"), std::string::npos);
        // The list is emptied before the material is deleted, and the face returns to the default
        // material, so neither keeps a pointer to freed memory when the next case exports.
        scene->objectManager->materials.clear();
        delete material;
        cube->faces[0]->material = defaultMaterial;
    }

    // a name and a path that try to end their strings
    Material* hostile = addMaterial("a\" } #write", 1, 1, 1);
    hostile->texturePath = "/maps/x\" } #write(\"y\\z.png";
    hostile->textureId = 3;
    cube->faces[0]->material = hostile;
    const std::string text = exported("hostile.pov");
    // In a name the spaces turn into underscores, while the quote, brace and hash are dropped; the
    // two underscores are the two spaces.
    EXPECT_NE(text.find("#declare a__write =\n"), std::string::npos);
    // In a path only the characters that matter inside a string change: quotes become underscores
    // and the backslash a slash. The brace and hash stay, as they have no effect between quotes.
    EXPECT_NE(text.find("\t\t\tpng \"/maps/x_ } #write(_y/z.png\"\n"), std::string::npos);
    EXPECT_EQ(text.find('\\'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 2);
    // One of the three is the hash kept inside the quoted path, which leaves two outside the
    // string.
    EXPECT_EQ(std::count(text.begin(), text.end(), '#'), 3); // the declarations only
}

TEST_F(Pov, MeshBlocks)
{
    // one quad: two triangles, six UV entries from the quad's corners
    Shape* quad = shapetest::makeGrid(1, 1).release();
    scene->objectManager->addShape(quad);
    // The corners run (0,0), (0,1), (1,1), (1,0), all different, so the order of the written
    // entries shows how the quad was split.
    const float us[] = {0.0f, 0.0f, 1.0f, 1.0f}, vs[] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int32_t c = 0; c < 4; ++c)
        quad->faces[0]->corners[c].u = us[c], quad->faces[0]->corners[c].v = vs[c];
    quad->setShadeMode(ShadeMode::Flat);
    std::string text = exported("quad.pov");
    // The quad is split from its first corner into corners 0, 1, 2 and 0, 2, 3. Each triangle
    // writes its own three UVs, so (0,0) and (1,1) appear twice and the indices simply count up.
    EXPECT_EQ(section(text, "\tuv_vectors {"),
              (std::vector<std::string>{"\tuv_vectors {", "\t\t6,", "\t\t<0, 0>,", "\t\t<0, 1>,", "\t\t<1, 1>,",
                                        "\t\t<0, 0>,", "\t\t<1, 1>,", "\t\t<1, 0>", "\t\t}"}));
    EXPECT_EQ(section(text, "\tuv_indices {"),
              (std::vector<std::string>{"\tuv_indices {", "\t\t2, ", "\t\t<0, 1, 2>,", "\t\t<3, 4, 5>", "\t\t}"}));
    EXPECT_EQ(section(text, "\tface_indices {").size(), 5u);
    EXPECT_EQ(text.find("normal_"), std::string::npos);
    quad->setShadeMode(ShadeMode::Wireframe);
    EXPECT_EQ(exported("quad.pov").find("normal_"), std::string::npos);
    quad->setShadeMode(ShadeMode::Smooth);
    text = exported("quad.pov");
    // Seven lines are the opening, the count, four normals and the closing: one normal per vertex,
    // not one per triangle corner as with the UVs.
    EXPECT_EQ(section(text, "\tnormal_vectors {").size(), 7u);
    // The same split as for the UVs, but in vertex numbers: the grid numbers its vertices row by
    // row, so corners 0, 1, 2, 3 are vertices 0, 1, 3, 2.
    EXPECT_EQ(section(text, "\tnormal_indices {"),
              (std::vector<std::string>{"\tnormal_indices {", "\t\t2,", "\t\t<0, 1, 3>,", "\t\t<0, 3, 2>", "\t\t}"}));
    removeShape(quad);

    // an instance: its master's mesh where the instance shows it, the master
    // written too
    Shape* cube = addCube(0.5f);
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    scene->objectManager->addShape(instance);
    instance->scaleAlongAxis(Point3D(1, 0, 0), 2.0f);
    std::vector<std::string> lines = linesOf(exported("instance.pov"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "mesh2 {"), 2);
    // The instance's corner is at 0.5 * 2 = 1 along x, while the master keeps 0.5. Each line
    // appears once, as the last vertex of its mesh.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t\t<1, 0.5, 0.5>"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\t\t<0.5, 0.5, 0.5>"), 1);

    // selected only, nothing selected: the preamble, the area lights and the
    // default material, no mesh
    lines = linesOf(exported("none.pov", true));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "mesh2 {"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "light_source {"), 3);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "#declare Default ="), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "camera {"), 1);

    // levels: the displayed level with "Export Subdivision Mesh", else the base
    removeShape(instance);
    cube->setSubdivisionLevel(2);
    ASSERT_EQ(cube->subdivision.currentLevel, 2);
    // Entry 1 is the count after the opening line. Each level adds a vertex per edge and per face:
    // 8 + 12 + 6 = 26, then 26 + 48 + 24 = 98.
    EXPECT_EQ(section(exported("level2.pov"), "\tvertex_vectors {")[1], "\t\t98,");
    setBool("Export Subdivision Mesh", false);
    EXPECT_EQ(section(exported("level0.pov"), "\tvertex_vectors {")[1], "\t\t8,");
    cube->setSubdivisionLevel(0);
    setBool("Export Subdivision Mesh", true);
    EXPECT_EQ(section(exported("level0.pov"), "\tvertex_vectors {")[1], "\t\t8,");
}

// POV-Ray renders every kind of file Zarn writes, and the shapes show.
TEST_F(Pov, PovRayRendersTheFiles)
{
    if (!haveRenderer())
        GTEST_SKIP() << "povray is not installed";
    Shape* cube = goldenScene();
    const std::string image = path("wood.ppm");
    std::ofstream(image, std::ios::binary) << "P3\n2 2\n255\n200 0 0 0 200 0 0 0 200 200 200 0\n";
    // Entry 0 is "Red Metal", the first material added. Its path must now name a real image, since
    // POV-Ray opens it.
    scene->objectManager->materials[0]->texturePath = String(image.c_str());
    Material* hostile = addMaterial("9 a\" } #write", 0.2f, 0.9f, 0.2f);
    // The unknown extension makes the export write a plain colour, so POV-Ray is not asked for
    // this file.
    hostile->texturePath = "/no \"such\\ file.xyz";
    hostile->textureId = 4;
    cube->faces[4]->material = hostile;
    ShapeInstance* instance = new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(cube, false);
    scene->objectManager->addShape(instance);
    instance->scaleAlongAxis(Point3D(0, 1, 0), 1.5f);
    cube->setSubdivisionLevel(1);
    // closer, before a background the unlit cube cannot match
    placeCamera(Point3D(1, 1, 4), Point3D(0, 0, 0), 22.5);
    const ColorSettings savedColours = colorSettings;
    // Blue 0.6 * 255 is 153, and the other two channels at 0.1 round to 26, the colour the
    // rendered pixels are compared with below.
    colorSettings.viewportBackground[2] = 0.6f;

    struct Case {
        const char* name;
        bool lights, camera, materials, subdivision, selectedOnly;
    };
    const Case cases[] = {{"all.pov", true, true, true, true, false},
                          {"base.pov", true, true, true, false, false},
                          {"bare.pov", false, true, false, false, false},
                          {"area.pov", true, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBool("Include Lights", c.lights);
        setBool("Include Camera", c.camera);
        setBool("Include Materials", c.materials);
        setBool("Export Subdivision Mesh", c.subdivision);
        // The flag is not taken back, so the case that selects the cube has to stay last.
        if (c.selectedOnly)
            cube->flags |= ElementFlags::Selected;
        exported(c.name, c.selectedOnly);
        const RenderedImage rendered = renderPov(path(c.name), path("out.ppm"));
        // Without a picture the pixel count below would mean nothing, so the renderer's log is
        // shown and the test ends here.
        ASSERT_TRUE(rendered.ok) << rendered.log;
        // the shapes cover a good part of the picture
        EXPECT_GT(rendered.differingFrom(26, 26, 153), 64 * 48 / 20) << rendered.log;
    }
    colorSettings = savedColours;
}

} // namespace
