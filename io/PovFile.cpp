/*
 * Writes the scene as a POV-Ray scene text: header file, global settings, background, camera,
 * lights, texture declarations, one mesh2 per shape, then footer file. writePov and exportPovRay
 * both lead to PovWriter, whose write picks the shapes, numbers the materials once for the whole
 * file, and then emits the sections in order. The meshes refer to materials by that shared number
 * and by the identifier povIdentifier makes, so declarations and references agree only while both
 * use the same list and the same function. Lengths are multiplied by the export scale as they are
 * written; normals and colours are not.
 */
#include "io/PovFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <unordered_map>

#include "io/Interchange.h"
#include "io/SceneDescription.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"

namespace {

// Options page used for each lookup in the constructor and for the export scale, so both read the
// same settings.
constexpr int32_t kPovOptions = 100006;

// The image_map keyword of a texture path's extension, compared without
// regard to case; null outside the table.
const char* imageKeyword(const String& path)
{
    // The left column is matched exactly, so new rows need a lower-case extension. The right
    // column is POV-Ray's own keyword, which can differ: "Wood.JPG" gives jpeg, "wall.tif" gives
    // tiff and "wall.bmp" gives sys.
    static const char* const table[][2] = {
        {"jpg", "jpeg"}, {"jpeg", "jpeg"}, {"tga", "tga"},  {"iff", "iff"},   {"gif", "gif"}, {"ppm", "ppm"},
        {"pgm", "pgm"},  {"png", "png"},   {"tif", "tiff"}, {"tiff", "tiff"}, {"bmp", "sys"},
    };
    std::string extension = path.extension().text();
    // The cast matters for non-ASCII bytes: std::tolower is undefined for a negative char.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& row : table)
        if (extension == row[0])
            return row[1];
    return nullptr;
}

// A path inside a POV-Ray string: a double quote becomes "_" and a
// backslash "/", so that the path cannot end the string.
std::string pathInString(const String& path)
{
    std::string text = nameForText(path).text();
    for (char& c : text)
        if (c == '"')
            c = '_';
        else if (c == '\\')
            c = '/';
    return text;
}

// Tells whether a shape's mesh2 carries vertex normals. In the other shade modes they are left
// out, and POV-Ray then renders the triangles flat.
bool writesNormals(const Shape* source)
{
    const int mode = source->shadeMode();
    return mode == ShadeMode::Smooth || mode == ShadeMode::Fast || mode == ShadeMode::Ghosted;
}

// Holds the state of one export. The material list and its numbers are built at the start of write
// and not cleared, so an object is meant for a single write.
class PovWriter
{
public:
    PovWriter(std::FILE* file, Scene& scene, bool selectedOnly) : out(file), scene(scene), selectedOnly(selectedOnly)
    {
        SceneApplicationManager& options = *scene.applicationManager;
        headerFile = options.getStringOption(kPovOptions, "Header File");
        footerFile = options.getStringOption(kPovOptions, "Footer File");
        includeCamera = options.getBoolOption(kPovOptions, "Include Camera");
        includeLights = options.getBoolOption(kPovOptions, "Include Lights");
        includeMaterials = options.getBoolOption(kPovOptions, "Include Materials");
        subdivisionMesh = options.getBoolOption(kPovOptions, "Export Subdivision Mesh");
        scale = exportScaleFactor(scene, kPovOptions);
    }

    bool write(const String& path);

private:
    DescriptionOutput out;
    Scene& scene;
    bool selectedOnly;
    String headerFile;
    String footerFile;
    bool includeCamera = true;
    bool includeLights = true;
    bool includeMaterials = true;
    bool subdivisionMesh = true;
    // Applied to positions and to lengths derived from them. Normals must stay unscaled.
    float scale = 1.0f;
    Array<Material*> materials;
    // Inverse of materials: materialNumbers[materials[i]] == i. A material is added to both
    // together, and the number is what face_indices writes after each triangle.
    std::unordered_map<const Material*, int32_t> materialNumbers;
    // Vertex numbers, three per triangle, for the mesh being written. Kept as a member for reuse,
    // so writeMesh clears it before each fill.
    Array<int32_t> triangles;

    // Writes one vector. open must bring the "<" and may carry a keyword or indentation before it;
    // the closing ">" is added here, but no line end, which is left to the caller.
    void point(const char* open, double x, double y, double z, const char* separator = ", ")
    {
        out << open;
        out.real(x) << separator;
        out.real(y) << separator;
        out.real(z) << ">";
    }
    void chooseMaterials(const Array<ExportShape>& shapes);
    int32_t materialNumber(const Face* face) const;
    void writeCamera();
    void writeLights();
    void writeAreaLights();
    void writeTexture(Material* material);
    void writeMesh(const ExportShape& shape);
};

// Gives each distinct material its number. A null entry stands for the default material, and
// repeats keep their first number: A, null, A, B becomes A = 0, default = 1, B = 2.
void PovWriter::chooseMaterials(const Array<ExportShape>& shapes)
{
    const Array<Material*> listed = exportMaterials(scene, selectedOnly);
    for (int32_t i = 0; i < listed.count; ++i) {
        Material* material = listed[i] ? listed[i] : defaultMaterial;
        // The count before the append is the index the material is about to get. emplace refuses a
        // material already known, so nothing is appended twice.
        if (materialNumbers.emplace(material, materials.count).second)
            materials.append(material);
    }
    // a face whose material is not listed (the default material) is written
    // with the default material, which joins the list
    bool needsDefault = materials.count == 0;
    // Stops at the first face with an unlisted material, since one is enough. A face with a null
    // material counts as unlisted too.
    for (int32_t s = 0; s < shapes.count && !needsDefault; ++s) {
        const InnerShape& mesh = *shapes[s].mesh;
        for (int32_t f = 0; f < mesh.faces.count && !needsDefault; ++f)
            needsDefault = !materialNumbers.count(mesh.faces[f]->material);
    }
    if (needsDefault && materialNumbers.emplace(defaultMaterial, materials.count).second)
        materials.append(defaultMaterial);
}

// Follows the fallback prepared by chooseMaterials, which must have run first: an unlisted
// material takes the default material's number.
int32_t PovWriter::materialNumber(const Face* face) const
{
    auto found = materialNumbers.find(face->material);
    if (found == materialNumbers.end())
        found = materialNumbers.find(defaultMaterial);
    return found == materialNumbers.end() ? 0 : found->second;
}

// Writes nothing when there is no active camera. The negative x in "right" mirrors the image
// plane, because POV-Ray's own coordinates are left-handed and the vertices are written without
// flipping an axis.
void PovWriter::writeCamera()
{
    const ViewCamera* camera = activeViewCamera(scene);
    if (!camera)
        return;
    const Point3D direction = camera->viewDirection();
    const Vertex& eye = camera->eye;
    out << "camera {\n";
    point("\tlocation <", eye.x * scale, eye.y * scale, eye.z * scale, ",");
    out << "\n\tsky <0.00000, 1.00000, 0.00000>\n";
    out << "\tup <0.0, 1.0, 0.0>\n";
    out << "\tright <-1.34197, 0.0, 0.0>\n";
    out << "\tangle ";
    // fieldOfView is doubled to the full angle POV-Ray expects: 22.5 is written as 45.
    out.real(2.0 * camera->fieldOfView) << "\n";
    // The target is one step along the view direction from the eye. Eye and step are scaled
    // together, so the direction survives any scale. look_at stays last because POV-Ray turns the
    // vectors set before it.
    point("\tlook_at <", (eye.x + direction.x) * scale, (eye.y + direction.y) * scale, (eye.z + direction.z) * scale,
          ",");
    out << "\n\t}\n\n";
}

void PovWriter::writeLights()
{
    bool anyUsed = false;
    const Array<DescribedLight> lights = describedLights(scene, selectedOnly, anyUsed);
    for (int32_t i = 0; i < lights.count; ++i) {
        const Light& light = *lights[i].light;
        const int32_t type = light.lightType;
        const Vertex& p = light.axisOrigin;
        const Vertex& t = light.target;
        // fade_distance is the reciprocal of the linear attenuation: 0.01 gives 100. An
        // attenuation of 0 would divide by zero, so a long distance of 1000 is used instead.
        const float fade = light.linearAttenuation == 0.0f ? 1000.0f : 1.0f / light.linearAttenuation;
        out << "light_source {\n";
        point("\t<", p.x * scale, p.y * scale, p.z * scale);
        point("\n\tcolor rgb <", light.diffuse[0], light.diffuse[1], light.diffuse[2]);
        out << "\n";
        // A parallel light ends here, without the fade lines, so its brightness does not fall with
        // distance.
        if (type == 2) {
            out << "\tparallel\n";
            point("\tpoint_at <", t.x * scale, t.y * scale, t.z * scale);
            out << "\n\t}\n";
            continue;
        }
        if (type == 1) {
            out << "\tspotlight\n";
            point("\tpoint_at <", t.x * scale, t.y * scale, t.z * scale);
            out << "\n\tfalloff ";
            out.real(light.spotCutoff) << "\n\tradius ";
            // radius is the fully lit inner cone and falloff the outer edge. A higher exponent
            // narrows the inner cone: cutoff 30 with exponent 2 gives radius 10, while exponent 0
            // makes both 30.
            out.real(light.spotCutoff * (1.0f / (light.spotExponent + 1.0f))) << "\n";
        }
        out << "\tfade_distance ";
        out.real(fade) << "\n\tfade_power 1\n\t}\n";
    }
    // Decided by the flag describedLights sets, not by the length of its list.
    if (!anyUsed)
        writeAreaLights();
}

void PovWriter::writeAreaLights()
{
    float xm = 0.0f, ym = 0.0f, zm = 0.0f;
    const Array<Shape*>& shapes = scene.objectManager->modelShapes;
    for (int32_t s = 0; s < shapes.count; ++s) {
        if (shapes[s]->shapeKind() != ShapeKind::Shape)
            continue;
        const Array<Vertex*>& vertices = shapes[s]->vertices;
        for (int32_t v = 0; v < vertices.count; ++v) {
            // An infinite coordinate would otherwise win the maximum and push the lights out to
            // infinity.
            xm = std::max(xm, std::fabs(finiteOrZero(vertices[v]->x * scale)));
            ym = std::max(ym, std::fabs(finiteOrZero(vertices[v]->y * scale)));
            zm = std::max(zm, std::fabs(finiteOrZero(vertices[v]->z * scale)));
        }
    }
    const double size = 0.5 * double(std::max(zm, xm));
    for (int k = 0; k < 3; ++k) {
        out << "light_source {\n";
        if (k == 0) {
            out << "\t<0, ";
            out.real(2.0f * ym) << ", ";
            out.real(0.1 * double(zm)) << ">\n";
        } else if (k == 1) {
            out << "\t<";
            out.real(-2.0f * xm) << ", ";
            out.real(2.0f * ym) << ",";
            out.real(1.5 * double(zm)) << ">\n";
        } else {
            out << "\t<";
            out.real(2.0f * xm) << ", ";
            out.real(ym) << ",";
            out.real(-1.5 * double(zm)) << ">\n";
        }
        out << "\tcolor rgb .3\n\tarea_light\n\t<1, 0, 0>*";
        out.real(size) << " <0, 0, 1>*";
        out.real(size) << ", 5, 5\n";
        if (k == 0)
            out << "\tshadowless\n";
        out << "\tadaptive 1          // 0,1,2,3...\n"
               "\tjitter              // adds random softening of light\n"
               "\tcircular            // make the shape of the light circular\n"
               "\torient              // orient light\n"
               "\t}\n";
    }
}

// Declares a material under the identifier that writeMesh's texture_list refers to. The image is
// used only when the material has a texture and its extension has a keyword; otherwise the diffuse
// colour is written, so an unsupported image still leaves a valid texture.
void PovWriter::writeTexture(Material* material)
{
    out << "#declare " << povIdentifier(material->name).text() << " =\ntexture{\n";
    const char* keyword = material->textureId != 0 ? imageKeyword(material->texturePath) : nullptr;
    if (keyword) {
        out << "\tuv_mapping pigment{\n\t\timage_map{\n\t\t\t" << keyword << " \""
            << pathInString(material->texturePath) << "\"\n\t\t\tmap_type 0\n\t\t\tinterpolate 2\n\t\t\t}\n\t\t}\n";
    } else {
        out << "\tpigment {\n";
        point("\t\tcolor rgb <", material->diffuse[0], material->diffuse[1], material->diffuse[2]);
        out << "\n\t\t}\n";
    }
    out << "\t}\n\n";
}

// Writes one shape as a mesh2. Vertices and normals are shared between triangles, while UVs are
// listed per triangle corner, because one vertex can have different UVs in neighbouring faces.
// Each list starts with its length, so counts must be known before the entries are written.
void PovWriter::writeMesh(const ExportShape& shape)
{
    InnerShape& mesh = *shape.mesh;
    // Returns before any output, so a shape without faces leaves no empty mesh2 behind.
    if (mesh.faces.count == 0)
        return;
    const int32_t n = mesh.vertices.count;
    const bool normals = writesNormals(shape.source);
    // ",\n" between entries, "\n" after the last
    auto separator = [&](int32_t i, int32_t count) { out << (i + 1 < count ? ",\n" : "\n"); };

    out << "mesh2 {\n\tvertex_vectors {\n\t\t";
    out.integer(n) << ",\n";
    for (int32_t v = 0; v < n; ++v) {
        Vertex* vertex = mesh.vertices[v];
        // The mark is the vertex's place in vertex_vectors. The UV step below finds a corner's
        // slot through it, so it must be set before the faces are walked. Earlier marks on these
        // vertices are lost.
        vertex->mark = v;
        const Point3D p = exportPosition(shape, *vertex);
        point("\t\t<", p.x * scale, p.y * scale, p.z * scale);
        separator(v, n);
        out.flushIfFull();
    }
    out << "\t\t}\n";
    if (normals) {
        out << "\tnormal_vectors {\n\t\t";
        out.integer(n) << ",\n";
        for (int32_t v = 0; v < n; ++v) {
            const Point3D d = exportDirection(shape, mesh.vertices[v]->normal);
            point("\t\t<", d.x, d.y, d.z);
            separator(v, n);
            out.flushIfFull();
        }
        out << "\t\t}\n";
    }

    // This first pass only yields the triangle count that heads uv_vectors. The array is cleared
    // and filled again below, face by face, so that each triangle can be tied to its face.
    triangles.clear();
    for (int32_t f = 0; f < mesh.faces.count; ++f)
        mesh.faces[f]->triangulate(triangles);
    const int32_t triangleCount = triangles.count / 3;
    for (int32_t m = 0; m < materials.count; ++m)
        materials[m]->index = m;

    // one UV entry per triangle corner, from the corner's own face
    Array<float> uvs;
    // Scratch space with u and v at 2 * vertex and 2 * vertex + 1. Each face overwrites the slots
    // of its own corners just before its triangles are written, so a vertex on a seam can give u =
    // 1 for one face and u = 0 for the next.
    for (int32_t i = 0; i < 2 * n; ++i)
        uvs.append(0.0f);
    Array<int32_t> textureNumbers;
    out << "\tuv_vectors {\n\t\t";
    out.integer(3 * int64_t(triangleCount)) << ",\n";
    triangles.clear();
    int32_t written = 0;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        auto take = [&](const Array<FaceCorner>& corners) {
            for (int32_t c = 0; c < corners.count; ++c) {
                const int32_t at = corners[c].vertex->mark;
                if (at >= 0 && at < n) {
                    uvs[2 * at] = corners[c].u;
                    uvs[2 * at + 1] = corners[c].v;
                }
            }
        };
        take(face->corners);
        // Triangles of a face with holes can use the hole's vertices as well, so their UVs must be
        // loaded before the entries are written.
        for (int32_t h = 0; h < face->holes.count; ++h)
            take(face->holes[h].corners);
        // Marks where this face's triangles begin, since triangulate appends to those of the
        // earlier faces.
        const int32_t start = triangles.count;
        face->triangulate(triangles);
        const int32_t number = materialNumber(face);
        // Adds one material number per whole triangle, keeping textureNumbers parallel to
        // triangles: with start 6 and 12 entries afterwards, k takes 6 and 9, giving two numbers.
        for (int32_t k = start; k + 2 < triangles.count; k += 3)
            textureNumbers.append(number);
        for (int32_t k = start; k < triangles.count; ++k) {
            const int32_t at = triangles[k];
            // A number outside the vertex list still writes an entry, <0, 0>. Leaving it out would
            // shift every later UV against uv_indices.
            const bool inside = at >= 0 && at < n;
            // The comma goes before each entry but the first, counted across faces, because a face
            // may add no triangles and the last entry is not known in advance.
            if (written++ > 0)
                out << ",\n";
            out << "\t\t<";
            out.real(inside ? uvs[2 * at] : 0.0f) << ", ";
            out.real(inside ? uvs[2 * at + 1] : 0.0f) << ">";
        }
        out.flushIfFull();
    }
    if (written > 0)
        out << "\n";
    out << "\t\t}\n";

    out << "\ttexture_list {\n\t\t";
    // Every mesh lists all the materials, in the order of their numbers, so a number from
    // materialNumber is valid in each mesh even if that mesh uses only one material.
    out.integer(materials.count) << ",\n";
    // without the declarations a texture is used only when the header
    // declares it, so that the file still parses
    for (int32_t m = 0; m < materials.count; ++m) {
        const std::string name = povIdentifier(materials[m]->name).text();
        if (includeMaterials)
            out << "\t\ttexture { " << name << " }\n";
        else
            out << "\t\ttexture { #ifdef (" << name << ") " << name << " #end }\n";
    }
    out << "\t\t}\n\n";

    // Bounds the loops below, which index both arrays by triangle.
    const int32_t count = std::min(triangleCount, textureNumbers.count);
    auto corner = [&](int32_t k) { return int64_t(triangles[k]); };
    out << "\tface_indices {\n\t\t";
    out.integer(count) << ",\n";
    // Each line is the three vertex numbers followed by the texture number, such as "<0, 1, 2>,
    // 1".
    for (int32_t t = 0; t < count; ++t) {
        out << "\t\t<";
        out.integer(corner(3 * t)) << ", ";
        out.integer(corner(3 * t + 1)) << ", ";
        out.integer(corner(3 * t + 2)) << ">, ";
        out.integer(textureNumbers[t]);
        separator(t, count);
        out.flushIfFull();
    }
    out << "\t\t}\n\tuv_indices {\n\t\t";
    out.integer(count) << ", \n";
    // UV entries were written three per triangle in this same order, so the indices simply count
    // up: triangle 2 uses 6, 7 and 8.
    for (int32_t t = 0; t < count; ++t) {
        out << "\t\t<";
        out.integer(3 * int64_t(t)) << ", ";
        out.integer(3 * int64_t(t) + 1) << ", ";
        out.integer(3 * int64_t(t) + 2) << ">";
        separator(t, count);
        out.flushIfFull();
    }
    out << "\t\t}\n";
    // Normals were written in vertex order, one per vertex, so the vertex numbers of face_indices
    // serve here too.
    if (normals) {
        out << "\tnormal_indices {\n\t\t";
        out.integer(count) << ",\n";
        for (int32_t t = 0; t < count; ++t) {
            out << "\t\t<";
            out.integer(corner(3 * t)) << ", ";
            out.integer(corner(3 * t + 1)) << ", ";
            out.integer(corner(3 * t + 2)) << ">";
            separator(t, count);
            out.flushIfFull();
        }
        out << "\t\t}\n";
    }
    out << "\t}\n\n";
}

// The order of sections matters, as POV-Ray needs an identifier declared before its use: the
// header file and the textures come before the meshes. chooseMaterials must run before both the
// textures and the meshes. The result is that of the final flush.
bool PovWriter::write(const String& path)
{
    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    chooseMaterials(shapes);

    if (!headerFile.isEmpty())
        out.copyFile(headerFile);
    out << "\nglobal_settings {\n\tcharset ascii\n\t}\n\n";
    // Placed before the textures because POV-Ray completes later ones from it. An empty "texture {
    // }", which writeMesh's #ifdef leaves when the name is undeclared, therefore shows this light
    // grey.
    out << "default {\n\ttexture {\n\t\tpigment { rgb <.9,.9,.9> }\n\t\t}\n\t}\n\n";
    point("background { color <", colorSettings.viewportBackground[0], colorSettings.viewportBackground[1],
          colorSettings.viewportBackground[2], ",");
    out << " }\n\n";
    if (includeCamera)
        writeCamera();
    if (includeLights)
        writeLights();
    out << "\n";
    if (includeMaterials)
        for (int32_t m = 0; m < materials.count; ++m)
            writeTexture(materials[m]);

    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    for (int32_t s = 0; s < shapes.count; ++s) {
        writeMesh(shapes[s]);
        progress.update(s + 1);
    }
    if (!footerFile.isEmpty())
        out.copyFile(footerFile);
    return out.flush();
}

} // namespace

// Makes a name that POV-Ray can parse as an identifier. Spaces become "_", other characters
// outside ASCII letters, digits and "_" are dropped, and a leading digit gets "_" in front: "Red
// Wood" gives Red_Wood, "2-tone" gives _2tone.
String povIdentifier(const String& name)
{
    String identifier;
    for (int32_t i = 0; i < name.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The range test comes first so that the locale cannot let bytes from 0x80 up through
        // isalnum.
        if (c == ' ')
            identifier += '_';
        else if (c < 0x80 && (std::isalnum(c) || c == '_'))
            identifier += char(c);
    }
    // The empty test guards the access to the first character. A name with nothing usable ends up
    // as "_".
    if (identifier.isEmpty() || std::isdigit(static_cast<unsigned char>(identifier[0])))
        identifier = String("_") + identifier;
    return identifier;
}

bool writePov(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    return writeDescription<PovWriter>(file, path, scene, selectedOnly, reason);
}

// Hands writePov over as the callback, so an export by path and one onto an open file share the
// same writer.
bool exportPovRay(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writePov);
}
