/*
 * Turns a scene into RIB text. exportRib passes writeRib to exportThroughWriter; writeRib builds a
 * RibWriter, whose constructor reads the options and whose write emits header, image settings,
 * camera, lights, shapes and footer. All text goes through one DescriptionOutput, so the order of
 * calls is the order in the file, and a write error surfaces only in the result of the last flush.
 * Vertex marks are scratch data: writeShape sets them to list positions and uses them as indices
 * into the position list.
 */
#include "io/RibFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "io/Interchange.h"
#include "io/SceneDescription.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/ZarnWindow.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"

namespace {

constexpr int32_t kRibOptions = 100005;
// Degrees per radian, 180 / pi.
constexpr double kDegrees = 57.29577951308232;

// A name inside a RIB string: a double quote or a backslash becomes "_".
std::string nameInString(const String& name)
{
    std::string text = nameForText(name).text();
    // An unescaped quote would end the RIB string early and a backslash would start an escape, so
    // neither may reach the output.
    for (char& c : text)
        if (c == '"' || c == '\\')
            c = '_';
    return text;
}

// v / |v| with the length in double precision from the single-precision
// sum of squares; (0, 0, 0) for a zero length.
Point3D unitOf(float x, float y, float z)
{
    // For (3, 0, 4) the sum is 25, the length 5 and the result (0.6, 0, 0.8). A vector whose
    // squares underflow to 0 in single precision counts as having no length.
    const float sum = x * x + y * y + z * z;
    const double length = std::sqrt(double(sum));
    if (length == 0.0)
        return Point3D(0.0f, 0.0f, 0.0f);
    return Point3D(float(double(x) / length), float(double(y) / length), float(double(z) / length));
}

// acos in double precision, stored in single precision; 0 for no number.
float arcCosine(float value)
{
    // Rounding can leave the dot product of two unit vectors slightly above 1, where acos gives
    // NaN; 0 is then the right angle.
    const float angle = float(std::acos(double(value)));
    return std::isnan(angle) ? 0.0f : angle;
}

// One instance serves one export: the options are copied into members once, and write replaces
// width and height when they cannot be used.
class RibWriter
{
public:
    RibWriter(std::FILE* file, Scene& scene, bool selectedOnly) : out(file), scene(scene), selectedOnly(selectedOnly)
    {
        SceneApplicationManager& options = *scene.applicationManager;
        // A positive finite factor, shared by shape positions, the eye and the light points;
        // normals are written without it.
        scale = exportScaleFactor(scene, kRibOptions);
        headerFile = options.getStringOption(kRibOptions, "Header File");
        footerFile = options.getStringOption(kRibOptions, "Footer File");
        width = options.getIntOption(kRibOptions, "Render Width");
        height = options.getIntOption(kRibOptions, "Render Height");
        includeCamera = options.getBoolOption(kRibOptions, "Include Camera");
        includeLights = options.getBoolOption(kRibOptions, "Include Lights");
        subdivisionMesh = options.getBoolOption(kRibOptions, "Export Subdivision Mesh");
    }

    bool write(const String& path);

private:
    DescriptionOutput out;
    Scene& scene;
    bool selectedOnly;
    float scale = 1.0f;
    String headerFile;
    String footerFile;
    int32_t width = 0;
    int32_t height = 0;
    bool includeCamera = true;
    bool includeLights = true;
    bool subdivisionMesh = false;
    // Scratch list of vertex marks, three to a triangle, refilled for each material group.
    Array<int32_t> triangles;

    // close is what follows the third number, so the same helper ends an array, continues a list
    // or ends a line.
    void values(double x, double y, double z, const char* close = "]")
    {
        out.real(x) << " ";
        out.real(y) << " ";
        out.real(z) << close;
    }
    void writeCamera(const ViewCamera& camera);
    void writeLights();
    void writeShape(const ExportShape& shape);
};

// RIB applies the transformation written last to the points first: the eye moves to the origin,
// the turn about y and then the one about x bring the view direction onto -z, and the scale flips
// z. A camera looking along (0, 0, -1) therefore gets two zero angles.
void RibWriter::writeCamera(const ViewCamera& camera)
{
    const Point3D d = camera.viewDirection();
    const Point3D n = unitOf(d.x, d.y, d.z);
    // h is the view direction flattened onto the ground plane. Looking straight up or down leaves
    // nothing to flatten; both arc cosines are then of 0, and a view along (0, -1, 0) gives 90
    // about x and -90 about y.
    const Point3D h = n.x == 0.0f && n.z == 0.0f ? Point3D(0.0f, 0.0f, 0.0f) : unitOf(n.x, 0.0f, n.z);
    const float a = arcCosine(n.x * h.x + n.y * h.y + n.z * h.z);
    const float b = arcCosine(h.z);
    const float aDegrees = float(double(a) * kDegrees);
    // The turn is measured from -z: h = (1, 0, 0) has b = 90 degrees and gives 90, h = (0, 0, -1)
    // has b = 180 and gives 0.
    const float bDegrees = float(180.0 - double(b) * kDegrees);
    out << "Scale 1 1 -1\nRotate ";
    // acos yields only the size of an angle, so the sign comes from the side the camera looks to.
    // For n = (0, -0.6, -0.8) a is about 36.87 degrees, written positive because the view points
    // down.
    out.real(n.y < 0.0f ? aDegrees : -aDegrees) << " 1 0 0\nRotate ";
    out.real(h.x > 0.0f ? bDegrees : -bDegrees) << " 0 1 0\nTranslate ";
    values(-(camera.eye.x * scale), -(camera.eye.y * scale), -(camera.eye.z * scale), "\n");
}

// Light handles must differ within the file: 0 is the ambient light, 1 is kept for the fallback
// light at the end, and a scene light gets its index plus 2. Leaving out unselected lights makes
// gaps in the numbers but no duplicates.
void RibWriter::writeLights()
{
    out << "LightSource \"ambientlight\" 0 \"lightcolor\" [1 1 1] \"intensity\" [.1]\n";
    bool anyUsed = false;
    const Array<DescribedLight> lights = describedLights(scene, selectedOnly, anyUsed);
    for (int32_t i = 0; i < lights.count; ++i) {
        const Light& light = *lights[i].light;
        const int32_t type = light.lightType;
        // Indexed by light type without a range check, which holds because describedLights passes
        // on types 0 to 2 only.
        static const char* const openings[] = {"LightSource \"pointlight\" ", "LightSource \"spotlight\" ",
                                               "LightSource \"distantlight\" "};
        out << openings[type];
        out.integer(int64_t(lights[i].index) + 2) << " \"from\" [";
        values(light.axisOrigin.x * scale, light.axisOrigin.y * scale, light.axisOrigin.z * scale, "] ");
        // A point light shines in all directions and so takes no "to".
        if (type != 0) {
            // scaled like "from", so that the direction stays
            out << "\"to\" [";
            values(light.target.x * scale, light.target.y * scale, light.target.z * scale, "] ");
        }
        out << "\"lightcolor\" [";
        values(light.diffuse[0], light.diffuse[1], light.diffuse[2], "] ");
        // Distant lights get a fixed intensity and skip the attenuation, so this branch has to end
        // the line itself.
        if (type == 2) {
            out << "\"intensity\" [2]\n";
            continue;
        }
        // no attenuation would give no finite intensity: 0.001 gives 5000
        float attenuation = light.linearAttenuation;
        if (attenuation == 0.0f || !std::isfinite(attenuation))
            attenuation = 0.001f;
        out << "\"intensity\" [";
        // Intensity is inverse to the linear attenuation: 0.5 gives 10, 0.01 gives 500.
        out.real(5.0 / double(attenuation)) << "] ";
        if (type == 1) {
            out << "\"coneangle\" [";
            // "coneangle" is in radians, so a cutoff of 45 degrees becomes about 0.785.
            out.real(double(light.spotCutoff) * 0.017453292519943295) << "] ";
        }
        out << "\n";
    }
    // anyUsed also counts chosen lights of a type that was left out, so a scene with only such
    // lights gets no fallback light.
    if (!anyUsed)
        out << "LightSource \"distantlight\" 1 \"from\" [10 10 10] \"to\" [0 2 4] \"intensity\" [1]\n";
}

// Writes one primitive for each material group. The positions are parameters of the primitive, so
// each group repeats the vertex list, up to the highest index it uses.
void RibWriter::writeShape(const ExportShape& shape)
{
    InnerShape& mesh = *shape.mesh;
    const int mode = shape.source->shadeMode();
    const bool normals = mode == ShadeMode::Smooth || mode == ShadeMode::Fast || mode == ShadeMode::Ghosted;
    const int32_t level = shape.source->subdivision.currentLevel;
    // Level 0, or the option for the subdivided mesh, leads to plain triangles; otherwise the
    // faces go out as a Catmull-Clark cage for the renderer to subdivide.
    const bool asTriangles = level == 0 || subdivisionMesh;

    // the material groups, in order of first use
    Array<Material*> groups;
    // The default material is stored in the face itself and stays there after the export. The
    // grouping below compares and dereferences these pointers, so none may be null.
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        if (!face->material)
            face->material = defaultMaterial;
        groups.appendUnique(face->material);
    }
    // Collected once for the shape; each group below lists the same creases.
    Array<Edge*> creases;
    if (!asTriangles)
        for (int32_t e = 0; e < mesh.edges.count; ++e)
            if (mesh.edges[e]->flags & ElementFlags::Crease)
                creases.append(mesh.edges[e]);

    for (int32_t g = 0; g < groups.count; ++g) {
        const Material& material = *groups[g];
        out << "Color [";
        values(material.diffuse[0], material.diffuse[1], material.diffuse[2], "]\n");
        out << "Surface \"" << nameInString(material.name) << "\"\n";
        out << (level != 0 || normals ? "ShadingInterpolation \"smooth\"\n" : "ShadingInterpolation \"constant\"\n");
        // Marks must equal list positions before any index is written, because the triangulation
        // and the corner lookups below give indices as marks.
        for (int32_t v = 0; v < mesh.vertices.count; ++v)
            mesh.vertices[v]->mark = v;

        int32_t largest = 0;
        // Indices are written through this helper alone, so that largest ends as the highest one
        // in the primitive.
        auto use = [&](int32_t number) {
            largest = std::max(largest, number);
            out.integer(number) << " ";
        };
        if (asTriangles) {
            triangles.clear();
            for (int32_t f = 0; f < mesh.faces.count; ++f)
                if (mesh.faces[f]->material == groups[g])
                    mesh.faces[f]->triangulate(triangles);
            // The division drops an incomplete triple: 7 marks count as 2 triangles, and the index
            // loop then stops after 6.
            const int32_t count = triangles.count / 3;
            out << "PointsPolygons [";
            for (int32_t t = 0; t < count; ++t)
                out << "3 ";
            out << "] [";
            for (int32_t k = 0; k < 3 * count; ++k)
                use(triangles[k]);
            out << "]\n";
        } else {
            // a face with holes as the cells its subdivision divides it into,
            // so that the surface keeps its holes open
            std::vector<int32_t> pieces;
            out << "SubdivisionMesh \"catmull-clark\" [";
            for (int32_t f = 0; f < mesh.faces.count; ++f)
                if (mesh.faces[f]->material == groups[g]) {
                    holeFreePieces(*mesh.faces[f], pieces);
                    // A piece is stored as its corner count followed by that many corner numbers.
                    // With 4 0 1 2 3 3 0 2 4, k goes from 0 to 5 and then to 9, the end.
                    for (size_t k = 0; k < pieces.size(); k += size_t(pieces[k]) + 1)
                        out.integer(pieces[k]) << " ";
                }
            out << "] [";
            for (int32_t f = 0; f < mesh.faces.count; ++f) {
                const Face& face = *mesh.faces[f];
                if (face.material != groups[g])
                    continue;
                // The pieces are worked out a second time because RIB wants all counts before the
                // first index. Both passes must visit the faces in the same order, or counts and
                // indices would no longer match.
                holeFreePieces(face, pieces);
                for (size_t k = 0; k < pieces.size(); k += size_t(pieces[k]) + 1)
                    for (int32_t s = 1; s <= pieces[k]; ++s)
                        use(cornerAt(face, pieces[k + size_t(s)])->vertex->mark);
                out.flushIfFull();
            }
            // Tags come as four parallel arrays: names, argument counts, integers and floats.
            // "interpolateboundary" takes no arguments and a crease two vertices and one
            // sharpness, so two creases give counts 0 0 2 1 2 1, four vertex indices and 10 10.
            out << "]\n[\"interpolateboundary\" ";
            for (int32_t e = 0; e < creases.count; ++e)
                out << "\"crease\" ";
            out << "] [0 0 ";
            for (int32_t e = 0; e < creases.count; ++e)
                out << "2 1 ";
            out << "] [";
            // the crease ends count as used, so that "P" covers them
            for (int32_t e = 0; e < creases.count; ++e) {
                use(creases[e]->start->mark);
                use(creases[e]->end->mark);
            }
            out << "] [";
            for (int32_t e = 0; e < creases.count; ++e)
                out << "10 ";
            out << "]\n";
        }

        // A group using vertices 4, 7 and 9 writes positions 0 to 9, which keeps the indices valid
        // without renumbering. A mesh without vertices makes last -1, and the lists stay empty.
        const int32_t last = std::min(largest, mesh.vertices.count - 1);
        out << "\"P\" [";
        for (int32_t v = 0; v <= last; ++v) {
            const Point3D p = exportPosition(shape, *mesh.vertices[v]);
            values(p.x * scale, p.y * scale, p.z * scale, " ");
            out.flushIfFull();
        }
        out << "]\n";
        // "N" must have one entry for each entry of "P", in the same order, hence the same bound.
        if (normals) {
            out << "\"N\" [";
            for (int32_t v = 0; v <= last; ++v) {
                const Point3D d = exportDirection(shape, mesh.vertices[v]->normal);
                values(d.x, d.y, d.z, " ");
                out.flushIfFull();
            }
            out << "]\n";
        }
    }
}

bool RibWriter::write(const String& path)
{
    // One unusable size discards both: 1024 by 0 takes the window's size, or 800 by 600 without a
    // window.
    if (width <= 0 || height <= 0) {
        width = 800;
        height = 600;
        if (ZarnApplicationWindow* window = scene.applicationManager->appWindow)
            window->getWindowSize(width, height);
    }
    const ViewCamera* camera = activeViewCamera(scene);

    if (!headerFile.isEmpty())
        out.copyFile(headerFile);
    out << "version 3.2\nDisplay \"scene.tif\" \"framebuffer\" \"rgb\"\nFormat ";
    out.integer(width) << " ";
    out.integer(height) << " 1\nDeclare \"bgcolor\" \"uniform color\"\nImager \"background\" \"bgcolor\" [";
    values(colorSettings.viewportBackground[0], colorSettings.viewportBackground[1],
           colorSettings.viewportBackground[2], "]\n");
    out << "PixelSamples 3 3\nProjection \"perspective\" \"fov\" [";
    // The camera's angle is doubled, so 22.5 gives the same 45 that is used without a camera.
    out.real(camera ? 2.0 * camera->fieldOfView : 45.0) << "]\nOrientation \"lh\"\n\n";
    // The transformation has to stand before WorldBegin, where RIB takes the current one as the
    // step from world to camera.
    if (includeCamera && camera) {
        writeCamera(*camera);
        out << "\n";
    }
    out << "WorldBegin\n";
    if (includeLights) {
        writeLights();
        out << "\n\n";
    } else {
        out << "\n";
    }
    out << "AttributeBegin\n";
    const Array<ExportShape> shapes = chooseExportShapes(scene, selectedOnly, subdivisionMesh);
    ProgressReport progress(String("Exporting ") + path.fileName(), shapes.count);
    for (int32_t s = 0; s < shapes.count; ++s) {
        writeShape(shapes[s]);
        out.flushIfFull();
        progress.update(s + 1);
    }
    out << "AttributeEnd\nWorldEnd\n";
    if (!footerFile.isEmpty())
        out.copyFile(footerFile);
    // Covers the earlier flushes too, since a failure is remembered.
    return out.flush();
}

} // namespace

bool writeRib(std::FILE* file, const String& path, Scene& scene, bool selectedOnly, String& reason)
{
    return writeDescription<RibWriter>(file, path, scene, selectedOnly, reason);
}

bool exportRib(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    return exportThroughWriter(path, scene, selectedOnly, reason, writeRib);
}
