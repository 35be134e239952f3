// Hostile files through the program's window, by the entries that Open and
// Load Into Scene use: special files in place of a scene or of the files
// it names, a face of too many corners, and a scene of 200k empty shapes.
// Each gives a message or a notice naming the file, hangs nothing and
// leaves the scene as it was or adds what could be read.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "InterfaceQt/QTZ_StatusPopup.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/undo/UndoStack.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

struct HostileFiles {
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ScratchFolder folder;
    Scene& scene = *program.scene();
    SceneObjectManager& objects = *scene.objectManager;

    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string popup() const { return program.window->statusPopup->label->text().toStdString(); }
    bool open(const std::string& file) { return program.application()->openScene(String(file.c_str()), true); }
    bool load(const std::string& file) { return program.application()->loadIntoScene(String(file.c_str())); }
    std::string write(const std::string& name, const std::string& text)
    {
        writeWholeFile(folder / name, text);
        return path(name);
    }
    // A pipe no one writes to: opening it for reading would wait for ever.
    std::string pipe(const std::string& name)
    {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
        return path(name);
    }
    std::string link(const std::string& name, const std::string& target)
    {
        fs::create_symlink(target, folder / name);
        return path(name);
    }
    // A file of size bytes that takes no room on the disk.
    std::string sparse(const std::string& name, uintmax_t size)
    {
        writeWholeFile(folder / name, "");
        fs::resize_file(folder / name, size);
        return path(name);
    }
};

// The binary scene of n shapes without a chunk inside them.
std::string emptyShapesScene(int n)
{
    std::string bytes("HEAD\x04\0\0\0\x02\0\0\0", 12);
    for (int i = 0; i < n; ++i)
        bytes.append("SHAP\0\0\0\0", 8);
    return bytes;
}

const char* const triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

void appendUInt(std::string& bytes, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes += char(value >> (8 * k) & 0xff);
}

// A binary scene of one material whose texture is stored as texture.
std::string texturedScene(const std::string& texture)
{
    std::string material(16 * 4 + 4, '\0');
    appendUInt(material, 2);
    material += std::string("m\0", 2);
    appendUInt(material, uint32_t(2 * texture.size()));
    for (char c : texture)
        material += std::string(1, c) + '\0';
    std::string bytes("HEAD\x04\0\0\0\x02\0\0\0MATR", 16);
    appendUInt(bytes, uint32_t(material.size()));
    return bytes + material;
}

} // namespace

// A pipe, a device, a folder or a link in a loop in place of a scene: a
// message naming it, and the scene as it was, for Open and Load Into Scene.
TEST(HostileFileWindow, SpecialFilesInPlaceOfAScene)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    fs::create_directory(f.folder / "folder.zrb");
    f.link("loop.fac", f.path("loop2.fac"));
    f.link("loop2.fac", f.path("loop.fac"));
    const struct {
        std::string file;
        const char* message;
    } rows[] = {
        {f.pipe("pipe.obj"), "pipe.obj could not be loaded: The file is a device or a pipe, not a regular file."},
        {f.pipe("pipe.zrb"), "pipe.zrb could not be loaded: The file is a device or a pipe, not a regular file."},
        {f.link("zero.stl", "/dev/zero"),
         "zero.stl could not be loaded: The file is a device or a pipe, not a regular file."},
        {f.path("folder.zrb"), "folder.zrb could not be loaded: The file is a folder."},
        {f.path("loop.fac"), "loop.fac could not be loaded: The file could not be opened."},
    };
    f.objects.createSphere();
    Shape* live = f.objects.allShapes[0];
    f.program.application()->currentPath = "kept.zrb";
    for (const auto& row : rows) {
        for (const bool replace : {true, false}) {
            SCOPED_TRACE(row.file + (replace ? " opened" : " loaded"));
            EXPECT_FALSE(replace ? f.open(row.file) : f.load(row.file));
            EXPECT_EQ(f.popup(), row.message);
            ASSERT_EQ(f.objects.allShapes.count, 1);
            EXPECT_EQ(f.objects.allShapes[0], live);
            EXPECT_EQ(f.program.application()->currentPath, String("kept.zrb"));
        }
    }
}

// An OBJ whose material library or texture is a pipe, a device, a folder,
// a link in a loop or a library of more than 64 MB: its faces are read, and
// the notice names the file that was passed over.
TEST(HostileFileWindow, SpecialFilesNamedByAnObj)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    fs::create_directory(f.folder / "folder.mtl");
    f.link("loop.mtl", f.path("loop2.mtl"));
    f.link("loop2.mtl", f.path("loop.mtl"));
    f.pipe("pipe.mtl");
    f.pipe("pipe.png");
    f.sparse("big.mtl", (uint64_t(64) << 20) + 1);
    f.write("textured.mtl", "newmtl skin\nmap_Kd pipe.png\n");
    const std::string climb = "../../../../../../../../../../../../../../../../dev/zero";
    const struct {
        std::string library;
        int line; // of the OBJ, or of the library for a texture
        const char* notice;
    } rows[] = {
        {climb, 1, "the material library \"zero\" is a device or a pipe, not a regular file"},
        {"pipe.mtl", 1, "the material library \"pipe.mtl\" is a device or a pipe, not a regular file"},
        {"folder.mtl", 1, "the material library \"folder.mtl\" is a folder"},
        {"loop.mtl", 1, "the material library \"loop.mtl\" could not be opened"},
        {"big.mtl", 1, "the material library \"big.mtl\" is larger than 64 MB"},
        {"textured.mtl", 2, "the texture \"pipe.png\" is a device or a pipe, not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        const std::string file = f.write("scene.obj", "mtllib " + row.library + "\nusemtl skin\n" + triangle);
        const int32_t before = f.objects.modelShapes.count;
        ASSERT_TRUE(f.load(file));
        EXPECT_EQ(f.popup(), "scene.obj: 1 record skipped, the first at line " + std::to_string(row.line) + ": " +
                                 row.notice + ".");
        ASSERT_EQ(f.objects.modelShapes.count, before + 1);
        EXPECT_EQ(f.objects.modelShapes[before]->faces.count, 1);
    }
}

// The scene files' textures and reference images that are there but are
// no files: the scene is read, and the notice names the first of them.
TEST(HostileFileWindow, SpecialFilesNamedByAScene)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    f.pipe("pipe.png");
    fs::create_directory(f.folder / "folder.png");
    std::string reference = "-camimg top \"folder.png\"";
    for (int i = 0; i < 20; ++i)
        reference += " 0";
    const struct {
        std::string file;
        const char* notice;
    } rows[] = {
        {f.write("textured.zra", "-Version 1.0\n-Mat\n-name \"m\"\n-tex \"pipe.png\"\n-endMat\n"),
         "textured.zra: the texture \"pipe.png\" is a device or a pipe, not a regular file."},
        {f.write("referenced.zra", "-Version 1.0\n" + reference + "\n"),
         "referenced.zra: the reference image \"folder.png\" is a folder."},
        {f.write("textured.zrb", texturedScene("pipe.png")),
         "textured.zrb: the texture \"pipe.png\" is a device or a pipe, not a regular file."},
    };
    Array<Material*>& materials = f.objects.materials;
    const int32_t before = materials.count;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const int32_t held = materials.count;
        ASSERT_TRUE(f.load(row.file));
        EXPECT_EQ(f.popup(), row.notice);
        EXPECT_EQ(materials.count - held, row.file.find("referenced") == std::string::npos ? 1 : 0);
    }
    // no face holds these
    freeSceneMaterials(materials, before);
}

// A face of more corners than a face may have, in each format that counts
// them, is left out as soon as its count is known, unheld; the notice says
// so, and the triangle after it is read.
TEST(HostileFileWindow, AFaceOfTooManyCorners)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    const uint32_t many = uint32_t(maxFaceCorners) + 1;

    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (uint32_t i = 0; i < many; ++i)
        obj += i % 2 ? " 2" : " 1";
    obj += " 3\nf 1 2 3\n";

    std::string zra = "-Version 1.0\n-Shape\n-vert 0 0 0\n-vert 1 0 0\n-vert 0 1 0\n-edge 0 1\n-edge 1 2\n-edge 2 0\n";
    zra += "-face " + std::to_string(many);
    for (uint32_t i = 0; i < many; ++i)
        zra += " 0 0 0 0";
    zra += "\n-face 3 0 0 0 0 1 1 0 0 2 2 0 0\n-endShape\n";

    // little-endian chunks
    std::string points(36, '\0');
    const float one = 1.0f;
    std::memcpy(&points[12], &one, 4);
    std::memcpy(&points[28], &one, 4);
    std::string faces;
    appendUInt(faces, many);
    faces += std::string(4 * size_t(many), '\0');
    appendUInt(faces, 3);
    for (uint32_t i = 0; i < 3; ++i)
        appendUInt(faces, i);
    std::string shape = "VRTS";
    appendUInt(shape, uint32_t(points.size()));
    shape += points + "FACS";
    appendUInt(shape, uint32_t(faces.size()));
    shape += faces;
    std::string zrb("HEAD\x04\0\0\0\x02\0\0\0SHAP", 16);
    appendUInt(zrb, uint32_t(shape.size()));
    zrb += shape;

    // big-endian chunks and forms; the long face is an element of form 1
    const auto u32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)};
    };
    const auto chunk = [&](const char* tag, const std::string& data) {
        return std::string(tag, 4) + u32(uint32_t(data.size())) + data;
    };
    const std::string corners =
        u32(0) + u32(0) + u32(0) + u32(0x3f800000) + u32(0) + u32(0) + u32(0) + u32(0x3f800000) + u32(0);
    std::string elements = std::string{0, 1} + u32(8 + many) + u32(0) + u32(0);
    for (uint32_t i = 0; i < many; ++i)
        elements += char(1 + i % 2);
    elements += std::string{0, 0} + u32(0xFFFFFFFF) + std::string{1, 2, 3, 0};
    const std::string fact =
        chunk("FORM", "3DFL" + chunk("FORM", "GRUP" + chunk("CORD", corners) + chunk("ELEM", elements)));

    const struct {
        const char* name;
        const std::string& bytes;
        std::string notice;
    } rows[] = {
        {"huge.obj", obj, "huge.obj: 1 record skipped, the first at line 4: a face has more than 100000 corners."},
        {"huge.zra", zra, "huge.zra: a face of more than 100000 corners was left out."},
        {"huge.zrb", zrb, "huge.zrb: a face of more than 100000 corners was left out."},
        {"huge.fac", fact, "huge.fac: a face of more than 100000 corners was left out."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t before = f.objects.modelShapes.count;
        ASSERT_TRUE(f.load(f.write(row.name, row.bytes)));
        EXPECT_EQ(f.popup(), row.notice);
        ASSERT_EQ(f.objects.modelShapes.count, before + 1);
        const Shape& read = *f.objects.modelShapes[before];
        ASSERT_EQ(read.faces.count, 1);
        EXPECT_EQ(read.faces[0]->corners.count, 3);
    }
}

// The scene of 200k empty shapes opens, the scene it replaces is cleared,
// and 20k more join by Load Into Scene and leave and come back by Undo and
// Redo: every step in time linear in the shapes.
TEST(HostileFileWindow, ManyEmptyShapes)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    HostileFiles f;
    ASSERT_TRUE(f.program.exposed);
    const std::string many = f.write("many-empty-shapes.zrb", emptyShapesScene(200000));
    const std::string more = f.write("more.zrb", emptyShapesScene(20000));
    f.objects.createSphere();

    ASSERT_TRUE(f.open(many));
    ASSERT_EQ(f.objects.modelShapes.count, 200000);
    EXPECT_EQ(f.objects.modelShapes[0]->vertices.count, 0);

    ASSERT_TRUE(f.load(more));
    EXPECT_EQ(f.objects.modelShapes.count, 220000);
    UndoStack& undo = f.scene.commandManager->modelUndoStack;
    undo.undo();
    EXPECT_EQ(f.objects.modelShapes.count, 200000);
    undo.redo();
    EXPECT_EQ(f.objects.modelShapes.count, 220000);

    f.objects.clearScene();
    EXPECT_EQ(f.objects.allShapes.count, 0);
}
