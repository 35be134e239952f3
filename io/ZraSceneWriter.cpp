// The ASCII scene writer: the scene's reference images, materials, objects,
// displacements and groups as "zra" keyword records.
#include "io/ZraSceneWriter.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/AtomicFile.h"
#include "core/ElementFlags.h"
#include "io/SceneFileNumbering.h"
#include "io/ZraFormat.h"
#include "io/ZrbLevelOrder.h"
#include "mesh/Material.h"
#include "mesh/SelectionGroup.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/ViewCamera.h"
#include "shapes/Light.h"
#include "shapes/ShapeInstance.h"
#include "shapes/TextureProxy.h"

namespace {

// Records gathered in a buffer that goes to the file in large pieces. Every
// field is preceded by one space; numbers are "%g" with a "." whatever the
// process locale.
class ZraOutput
{
public:
    // Flushing happens between records, so the buffer can pass kFlushSize by the length of the
    // last one; the spare 4096 bytes hold a usual record without reallocation.
    explicit ZraOutput(std::FILE* f) : file(f) { text.reserve(kFlushSize + 4096); }

    ZraOutput& key(const char* keyword)
    {
        text += keyword;
        return *this;
    }
    ZraOutput& real(double value)
    {
        char digits[40];
        // Six significant digits in the general format match "%g" in the C locale: 0.1f, held as
        // 0.100000001..., comes out as 0.1, and 1234567 as 1.23457e+06.
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
        text += ' ';
        text.append(digits, result.ptr);
        return *this;
    }
    ZraOutput& integer(long long value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text += ' ';
        text.append(digits, result.ptr);
        return *this;
    }
    // The format has no escape: a double quote inside is written as a
    // single quote so that it cannot end the text early.
    ZraOutput& quoted(const String& value)
    {
        text += " \"";
        for (int32_t i = 0; i < value.length(); ++i)
            text += value[i] == '"' ? '\'' : value[i];
        text += '"';
        return *this;
    }
    ZraOutput& word(const char* value)
    {
        text += ' ';
        text += value;
        return *this;
    }
    ZraOutput& trailingSpace()
    {
        text += ' ';
        return *this;
    }
    void end()
    {
        text += '\n';
        if (text.size() >= kFlushSize)
            flush();
    }
    // Has to be the last call: it sends what is still buffered, and one failed write anywhere
    // makes the result false.
    bool finish()
    {
        flush();
        return !failed && std::fflush(file) == 0;
    }

private:
    static constexpr size_t kFlushSize = 1 << 16;
    std::FILE* file;
    std::string text;
    bool failed = false;

    // The buffer is cleared even after a short write, which keeps memory bounded; failed stays
    // set, so finish() still reports the loss.
    void flush()
    {
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
            failed = true;
        text.clear();
    }
};

double finiteOrZero(float value) { return std::isnan(value) ? 0.0 : double(value); }

bool isEmpty(const Shape* shape)
{
    return shape->vertices.count == 0 && shape->edges.count == 0 && shape->faces.count == 0;
}

bool isChosen(const Shape* shape, bool selectedOnly)
{
    return !selectedOnly || (shape->flags & ElementFlags::Selected);
}

void writeReferenceImage(ZraOutput& out, const ViewCamera* camera, const String& folder)
{
    const Shape* plane = camera->imagePlane;
    if (!camera->imageMaterial || !plane)
        return;
    // The record holds exactly four positions and then four texture coordinate pairs, both in the
    // corner order of the face. A plane that is not a single quad is left out.
    if (plane->vertices.count != 4 || plane->faces.count != 1 || plane->faces.data[0]->corners.count != 4)
        return;
    const Face* face = plane->faces.data[0];
    out.key("-camimg").word(zra::viewWord(camera->viewKind));
    out.quoted(camera->imageMaterial->texturePath.relativeTo(folder.text()));
    for (int c = 0; c < 4; ++c) {
        const Vertex* v = face->corners.data[c].vertex;
        out.real(v->x).real(v->y).real(v->z);
    }
    for (int c = 0; c < 4; ++c)
        out.real(face->corners.data[c].u).real(face->corners.data[c].v);
    out.trailingSpace().end();
}

void writeColour(ZraOutput& out, const char* keyword, const float rgba[4])
{
    out.key(keyword).real(rgba[0]).real(rgba[1]).real(rgba[2]).real(rgba[3]).end();
}

// The block carries no number of its own: its place among the material blocks is what -setmat
// refers to, so materials must be written in the order of the list from numberWrittenMaterials().
void writeMaterial(ZraOutput& out, const Material* m, const String& folder)
{
    out.key("-Mat ").end();
    writeColour(out, "-dif", m->diffuse);
    writeColour(out, "-amb", m->ambient);
    writeColour(out, "-spec", m->specular);
    writeColour(out, "-emis", m->emission);
    out.key("-shin").real(m->shininess).end();
    out.key("-name").quoted(m->name).end();
    if (m->textureId != 0) {
        const String relative = m->texturePath.relativeTo(folder.text());
        std::printf("home directory %s", folder.text());
        std::printf("relative path %s", relative.text());
        std::fflush(stdout);
        out.key("-tex").quoted(relative).end();
    }
    out.key("-endMat").end();
}

// Writes the corner count, then vertex number, edge number, u and v for each corner, so a triangle
// has 3 followed by 12 fields. writeShape() must have set mark on the vertices and edges first; -1
// stands for a missing vertex or edge.
void writeCorners(ZraOutput& out, const char* keyword, const Array<FaceCorner>& corners)
{
    out.key(keyword).integer(corners.count);
    for (int32_t c = 0; c < corners.count; ++c) {
        const FaceCorner& corner = corners.data[c];
        out.integer(corner.vertex ? corner.vertex->mark : -1).integer(corner.edge ? corner.edge->mark : -1);
        out.real(finiteOrZero(corner.u)).real(finiteOrZero(corner.v));
    }
    out.trailingSpace().end();
}

void writeNumberList(ZraOutput& out, const char* keyword, const Array<int32_t>& numbers)
{
    out.key(keyword).integer(numbers.count);
    for (int32_t i = 0; i < numbers.count; ++i)
        out.integer(numbers.data[i]);
    out.end();
}

void writeAxis(ZraOutput& out, const Shape* object)
{
    out.key("-axis");
    for (const Vertex* v : {&object->axisOrigin, &object->axisX, &object->axisY, &object->axisZ})
        out.real(v->x).real(v->y).real(v->z);
    out.end();
}

// Vertices and edges take their list position as number, while faces can be skipped and so go by
// the index that numberWrittenElements() gives. Records that refer to elements by number come
// after those elements: mirrors after vertices, crease and seam lists after edges, face links
// after faces.
void writeShape(ZraOutput& out, Shape* shape, const Array<Shape*>& written)
{
    const bool proxy = shape->shapeKind() == ShapeKind::TextureProxy;
    numberWrittenElements(shape);
    const Array<Vertex*>& vertices = shape->vertices;
    const Array<Edge*>& edges = shape->edges;
    const Array<Face*>& faces = shape->faces;

    out.key(proxy ? "-Texshape" : "-Shape").end();
    out.key("-snam").quoted(shape->name).end();
    out.key("-shad").integer(shape->shadeMode()).end();
    out.key("-shadw").integer((shape->display & DisplayFlags::Wireframe) ? 1 : 0).end();

    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        v->mark = i;
        // NaN is cleared in the vertex itself and not just in the output, so the scene and the
        // file agree afterwards.
        for (float* c : {&v->x, &v->y, &v->z})
            if (std::isnan(*c))
                *c = 0.0f;
        if (proxy) {
            double mapped[3];
            zra::proxyToFile(v->x, v->y, v->z, mapped);
            out.key("-vert").real(mapped[0]).real(mapped[1]).real(mapped[2]).end();
        } else {
            out.key("-vert").real(v->x).real(v->y).real(v->z).end();
        }
    }
    // A separate pass, since a mirror may lie later in the list than the vertex that names it. Two
    // vertices that mirror each other give two records.
    for (int32_t i = 0; i < vertices.count; ++i)
        if (isElementAt(vertices, vertices.data[i]->mirror))
            out.key("-mvrt").integer(i).integer(vertices.data[i]->mirror->index).end();

    // The numbers are gathered while the edges go out, because their lists follow the last -edge
    // record. markedEdges decides later whether a -psube list is needed.
    Array<int32_t> creases;
    Array<int32_t> seams;
    int32_t markedEdges = 0;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        e->mark = i;
        out.key("-edge").integer(e->start ? e->start->index : -1).integer(e->end ? e->end->index : -1).end();
        if (e->flags & ElementFlags::Crease)
            creases.append(i);
        if (e->flags & ElementFlags::Seam)
            seams.append(i);
        if (e->flags & ElementFlags::Subdivided)
            ++markedEdges;
    }
    if (creases.count > 0)
        writeNumberList(out, "-creas", creases);
    if (seams.count > 0)
        writeNumberList(out, "-tseam", seams);

    // a face without a material shows the default one and is written so
    const Material* current = nullptr;
    Array<int32_t> markedFaces;
    int32_t writtenFaces = 0;
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        if (!isWrittenFace(f))
            continue;
        ++writtenFaces;
        const Material* material = f->material ? f->material : defaultMaterial;
        // A -setmat record holds for the faces after it until the next one, so it is written when
        // the material changes: faces using A, A, B, A give three records, A, B and A. The default
        // material has number -1.
        if (material && material != current) {
            out.key("-setmat").integer(material == defaultMaterial ? -1 : material->index).end();
            current = material;
        }
        writeCorners(out, "-face", f->corners);
        // -fhid carries no face number and belongs to the face just written, so it has to stay
        // ahead of the next -face record.
        if (f->flags & ElementFlags::Hidden)
            out.key("-fhid").end();
        for (int32_t h = 0; h < f->holes.count; ++h)
            if (f->holes.data[h].corners.count > 0)
                writeCorners(out, "-hole", f->holes.data[h].corners);
        if (f->flags & ElementFlags::Subdivided)
            markedFaces.append(f->index);
    }
    // Mirrored faces wait until the last face is out, since a partner may come later. Both faces
    // must be written ones, or a number would point at no -face record.
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        if (isWrittenFace(f) && isWrittenFaceOf(shape, f->mirror))
            out.key("-mfac").integer(f->index).integer(f->mirror->index).end();
    }
    // Subdivision marks are stored when they cover a part of the mesh. With 6 written faces, 2
    // marked give a -psubf list of two numbers; 0 or 6 marked give no face list, and the edges are
    // tested in the same manner. At most one of the two lists is written.
    if (markedFaces.count > 0 && markedFaces.count < writtenFaces) {
        writeNumberList(out, "-psubf", markedFaces);
    } else if (markedEdges > 0 && markedEdges < edges.count) {
        Array<int32_t> marked;
        for (int32_t i = 0; i < edges.count; ++i)
            if (edges.data[i]->flags & ElementFlags::Subdivided)
                marked.append(i);
        writeNumberList(out, "-psube", marked);
    }

    if (proxy) {
        const TextureProxy* texture = static_cast<const TextureProxy*>(shape);
        const Shape* source = texture->sourceShape;
        // Sources come earlier in the written list than their proxies, so their faces already have
        // their file numbers here. A link with an unwritten face at either end is dropped.
        if (isWrittenObject(written, source)) {
            out.key("-texp").integer(source->key).end();
            for (int32_t i = 0; i < texture->faceLinks.count; ++i) {
                const FaceLink& link = texture->faceLinks.data[i];
                if (isWrittenFaceOf(shape, link.proxyFace) && isWrittenFaceOf(source, link.sourceFace))
                    out.key("-texf").integer(link.proxyFace->index).integer(link.sourceFace->index).end();
            }
        }
    }

    writeAxis(out, shape);
    shape->mirrorPlane.updateMatrix();
    const MirrorPlane& plane = shape->mirrorPlane;
    out.key("-mirp").real(plane.point.x).real(plane.point.y).real(plane.point.z);
    out.real(plane.normal.x).real(plane.normal.y).real(plane.normal.z).trailingSpace().end();

    if (shape->flags & ElementFlags::Hidden)
        out.key("-shid").end();
    if (shape->display & DisplayFlags::Locked)
        out.key("-shlok").end();
    // The test is inverted: the record marks textures switched off, so a shape with textures shown
    // has no record.
    if (!(shape->display & DisplayFlags::Textured))
        out.key("-shidtex").end();
    if (shape->display & DisplayFlags::FaceNormals)
        out.key("-snorm").end();
    if (shape->display & DisplayFlags::Seams)
        out.key("-stexsm").end();
    if (shape->currentLevelMesh() != shape)
        out.key("-subl").integer(shape->subdivision.currentLevel).end();
    if (shape->display & DisplayFlags::Symmetry)
        out.key("-smir").end();
    if (shape->mirroredInstance)
        out.key("-simir").integer(shape->mirrorType).end();
    out.key("-endShape").end();
}

// The non-zero displacements of every level, numbered as a fresh build from
// the base lists the level vertices (the order the reader rebuilds).
void writeDisplacements(ZraOutput& out, Shape* shape)
{
    // The level vertices are ordered under the full numbering, so the numbering used for the file
    // is set aside here and put back at the end.
    shape->numberElements();
    Array<Array<Vertex*>> order;
    levelVerticesInBuildOrder(shape, order);
    out.key("-Disp").integer(shape->key);
    // Level 0 is the base mesh, so the records start at 1. The end() at the top of the loop closes
    // the line before it, and the one after the loop closes the last. With order.count 3 the lines
    // are -Disp, -disl 1, -disl 2 and -endDisp.
    for (int32_t level = 1; level < order.count; ++level) {
        out.end();
        const Array<Vertex*>& list = order.data[level];
        // The count precedes the entries, so the list is walked twice, and both walks must use the
        // same test. A level without displacements still gets its record, with count 0.
        int32_t count = 0;
        for (int32_t i = 0; i < list.count; ++i) {
            const Displacement* d = list.data[i]->displacement;
            if (d && !(d->x == 0.0f && d->y == 0.0f && d->z == 0.0f))
                ++count;
        }
        out.key("-disl").integer(level).integer(count);
        for (int32_t i = 0; i < list.count; ++i) {
            const Displacement* d = list.data[i]->displacement;
            if (d && !(d->x == 0.0f && d->y == 0.0f && d->z == 0.0f))
                out.integer(i).real(d->x).real(d->y).real(d->z);
        }
        out.trailingSpace();
    }
    out.end();
    out.key("-endDisp").end();
    // Group records written later use the face index, so the numbering with skipped faces left out
    // has to be restored.
    numberWrittenElements(shape);
}

void writeInstance(ZraOutput& out, const ShapeInstance* instance)
{
    out.key("-Inst").end();
    out.key("-snam").quoted(instance->name).end();
    if (instance->flags & ElementFlags::Hidden)
        out.key("-ihid").end();
    if (!(instance->display & DisplayFlags::Textured))
        out.key("-ihidtex").end();
    if (instance->display & DisplayFlags::FaceNormals)
        out.key("-inorm").end();
    if (instance->display & DisplayFlags::Seams)
        out.key("-itexsm").end();
    out.key("-snum").integer(instance->master->key).end();
    out.key(" -mtx");
    for (float value : instance->scaleMatrix)
        out.real(value);
    out.end();
    writeAxis(out, instance);
    const float* m = instance->scaleMatrix;
    // Entries 0, 5 and 10 of the matrix are the scale factors. -rev is 1 for an even number of
    // negative ones: (-1, 1, 1) gives -sca 1 and -rev 0, while (-1, -1, 1) gives 1 and 1, as two
    // reflections cancel out.
    const bool scaled = m[0] != 1.0f || m[5] != 1.0f || m[10] != 1.0f;
    const int negative = int(m[0] < 0.0f) + int(m[5] < 0.0f) + int(m[10] < 0.0f);
    out.key("-sca").integer(scaled ? 1 : 0).end();
    out.key("-rev").integer(negative % 2 == 0 ? 1 : 0).end();
    out.key("-endInst").end();
}

void writeLight(ZraOutput& out, const Light* light)
{
    out.key("-Light").end();
    out.key("-snam").quoted(light->name).end();
    out.key("-ltyp").integer(light->lightType).end();
    out.key("-lpos").real(light->axisOrigin.x).real(light->axisOrigin.y).real(light->axisOrigin.z).end();
    out.key("-ldir").real(light->target.x).real(light->target.y).real(light->target.z).end();
    writeColour(out, "-ldif", light->diffuse);
    writeColour(out, "-lamb", light->ambient);
    writeColour(out, "-lspec", light->specular);
    out.key("-sptex").real(light->spotExponent).end();
    out.key("-sptcut").real(light->spotCutoff).end();
    out.key("-catt").real(light->constantAttenuation).end();
    out.key("-latt").real(light->linearAttenuation).end();
    out.key("-qatt").real(light->quadraticAttenuation).end();
    out.key("-endLight").end();
}

// The members of a vertex, edge or face group, object by object in file
// order and element by element in list order; keys mark the members.
void writeElementMembers(ZraOutput& out, const SelectionGroup* group, const Array<Shape*>& written)
{
    // Indexed by the group kind, so the order must follow the group kinds. Object groups have no
    // entry; writeGroup() handles them itself.
    const int kinds[] = {GeometryKind::VertexKind, GeometryKind::EdgeKind, GeometryKind::FaceKind};
    const int memberKind = kinds[group->kind];
    // Keys are cleared on the written objects first, since a -1 left from an earlier group would
    // add elements that do not belong to this one.
    for (int32_t i = 0; i < written.count; ++i) {
        Shape* object = written.data[i];
        if (group->kind == SelectionGroup::VertexGroup)
            object->setVertexKeys(0);
        else if (group->kind == SelectionGroup::EdgeGroup)
            object->setEdgeKeys(0);
        else
            object->setFaceKeys(0);
    }
    for (int32_t i = 0; i < group->members.count; ++i) {
        Geometry* member = group->members.data[i];
        // Marking makes a member listed twice come out once; a member of an unwritten object is
        // marked too, but the loop below does not reach it.
        if (member && (member->flags & ElementFlags::InUse) && member->kind() == memberKind)
            member->key = -1;
    }
    // o is the object's number in the file. Vertices and edges go by list position, faces by
    // index, where a negative one means no record.
    for (int32_t o = 0; o < written.count; ++o) {
        const Shape* object = written.data[o];
        if (group->kind == SelectionGroup::VertexGroup) {
            for (int32_t i = 0; i < object->vertices.count; ++i)
                if (object->vertices.data[i]->key < 0)
                    out.key("-mem").integer(o).integer(i).end();
        } else if (group->kind == SelectionGroup::EdgeGroup) {
            for (int32_t i = 0; i < object->edges.count; ++i)
                if (object->edges.data[i]->key < 0)
                    out.key("-mem").integer(o).integer(i).end();
        } else {
            for (int32_t i = 0; i < object->faces.count; ++i) {
                const Face* f = object->faces.data[i];
                if (f->key < 0 && f->index >= 0)
                    out.key("-mem").integer(o).integer(f->index).end();
            }
        }
    }
}

void writeGroup(ZraOutput& out, const SelectionGroup* group, const Array<Shape*>& written)
{
    static const char* const kOpenings[] = {"-Vgrp", "-Egrp", "-Fgrp", "-Sgrp"};
    if (group->kind >= SelectionGroup::VertexGroup && group->kind <= SelectionGroup::ObjectGroup) {
        out.key(kOpenings[group->kind]).end();
        out.key("-name").quoted(group->name).end();
        if (group->kind == SelectionGroup::ObjectGroup) {
            for (int32_t i = 0; i < group->members.count; ++i) {
                const Geometry* member = group->members.data[i];
                // The kind test must stay ahead of the cast, which is valid for shapes alone.
                // Members left out of the file are skipped, as their key would name no written
                // object.
                if (member && (member->flags & ElementFlags::InUse) && member->kind() == GeometryKind::ShapeKind &&
                    isWrittenObject(written, static_cast<const Shape*>(member)))
                    out.key("-mem").integer(member->key).end();
            }
        } else {
            writeElementMembers(out, group, written);
        }
    }
    out.key("-endGrp").end();
}

} // namespace

// Records refer to materials and objects by number, so both are chosen and numbered before the
// first mesh goes out. The version record comes first, and the file is left open for the caller.
bool writeZraSceneToFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly)
{
    SceneObjectManager& objects = *scene.objectManager;
    const String folder = path.folderPath();
    ZraOutput out(file);
    out.key(zra::kVersionRecord).end();

    const Array<ViewCamera*>& cameras = scene.displayManager->cameras;
    for (int32_t i = 0; i < cameras.count; ++i)
        writeReferenceImage(out, cameras.data[i], folder);

    // materials: every number names a written "-Mat" block or the default (-1)
    const Array<Shape*> shapes = objects.collectShapes(true, true);
    const Array<Material*> materials = numberWrittenMaterials(objects, shapes, selectedOnly);
    for (int32_t i = 0; i < materials.count; ++i)
        writeMaterial(out, materials.data[i], folder);

    // object numbers in file order: shapes, then the proxies (whose source
    // must come earlier), instances and lights
    WrittenObjects objectsWritten(objects);
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes.data[i]->shapeKind() == ShapeKind::Shape && isChosen(shapes.data[i], selectedOnly) &&
            !isEmpty(shapes.data[i]))
            objectsWritten.take(shapes.data[i]);
    const Array<Shape*>& written = objectsWritten.list;
    // The counts taken between the passes split the list by kind. With 2 shapes, 1 proxy, 1
    // instance and 1 light, plainShapes is 2, meshes 3, instancesEnd 4 and the final count 5.
    // written refers to the growing list itself, so its count follows the later passes.
    const int32_t plainShapes = written.count;
    // A proxy follows its source: it is taken when the source is written, whether or not it is
    // selected itself.
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* object = shapes.data[i];
        if (object->shapeKind() == ShapeKind::TextureProxy && !isEmpty(object) &&
            objectsWritten.has(static_cast<TextureProxy*>(object)->sourceShape))
            objectsWritten.take(object);
    }
    const int32_t meshes = written.count;
    // An instance must be chosen and also have its master in the file; selecting an instance
    // without its master writes nothing for it.
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* object = shapes.data[i];
        if (object->shapeKind() == ShapeKind::Instance && isChosen(object, selectedOnly) &&
            objectsWritten.has(static_cast<ShapeInstance*>(object)->master))
            objectsWritten.take(object);
    }
    const int32_t instancesEnd = written.count;
    for (int32_t i = 0; i < shapes.count; ++i)
        if (shapes.data[i]->shapeKind() == ShapeKind::Light && isChosen(shapes.data[i], selectedOnly))
            objectsWritten.take(shapes.data[i]);

    for (int32_t i = 0; i < meshes; ++i)
        writeShape(out, written.data[i], written);
    for (int32_t i = 0; i < plainShapes; ++i)
        if (written.data[i]->hasDisplacements())
            writeDisplacements(out, written.data[i]);
    for (int32_t i = meshes; i < instancesEnd; ++i)
        writeInstance(out, static_cast<ShapeInstance*>(written.data[i]));
    for (int32_t i = instancesEnd; i < written.count; ++i)
        writeLight(out, static_cast<Light*>(written.data[i]));

    // Groups come last, because their members are given as numbers of objects and elements written
    // above.
    for (int32_t i = 0; i < objects.selectionGroups.count; ++i)
        writeGroup(out, objects.selectionGroups.data[i], written);
    return out.finish();
}

bool writeZraScene(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    // The final path also goes to the body, which takes the folder for relative image paths from
    // it and not from the open file.
    return writeFileAtomically(
        path, [&](std::FILE* file) { return writeZraSceneToFile(file, path, scene, selectedOnly); }, reason);
}
