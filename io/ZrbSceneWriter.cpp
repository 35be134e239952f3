// The binary scene writer: the scene's materials, objects, groups and
// reference images as "zrb" chunks.
#include "io/ZrbSceneWriter.h"

#include "core/AtomicFile.h"
#include "core/ElementFlags.h"
#include "io/SceneFileNumbering.h"
#include "io/ZraSceneReader.h"
#include "io/ZraSceneWriter.h"
#include "io/ZrbLevelOrder.h"
#include "io/ZrbSceneReader.h"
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

// Stored as the one value of the "HEAD" chunk, which comes first in the file because the reader
// refuses a file that begins with anything else.
constexpr int32_t kFormatVersion = 2;

// The reader looks texture paths up against the scene file's folder, so the path is stored
// relative to that folder. A scene and its textures can then be moved together.
String relativeToScene(const String& texturePath, const String& scenePath)
{
    return texturePath.relativeTo(scenePath.folderPath().text());
}

// The fields carry no tags of their own. Their order here is the format, so a field added or moved
// must change in the reader too.
void writeMaterial(ZrbOutput& out, const Material* m, const String& scenePath)
{
    // The length isn't known until the payload is out, so openChunk hands back a position that
    // patchZrbChunkLength uses once the last field is written. Each open needs its patch, inner
    // chunks before the outer one.
    const int64_t at = out.openChunk("MATR");
    out.writeColour(m->diffuse);
    out.writeColour(m->ambient);
    out.writeColour(m->specular);
    out.writeColour(m->emission);
    out.writeInt(int32_t(m->shininess));
    out.writeCountedString(m->name);
    // An empty path is written as it is, so a material without a texture is not given a path made
    // from the scene folder.
    out.writeCountedString(m->texturePath.isEmpty() ? m->texturePath : relativeToScene(m->texturePath, scenePath));
    patchZrbChunkLength(out, at);
}

// No count is stored, so the number of values follows from the chunk's length. An empty array
// still gives a chunk, with nothing in it.
void writeIntChunk(ZrbOutput& out, const char tag[4], const Array<int32_t>& values)
{
    const int64_t at = out.openChunk(tag);
    for (int32_t i = 0; i < values.count; ++i)
        out.writeInt(values.data[i]);
    patchZrbChunkLength(out, at);
}

// Stores displacements by place rather than by vertex identity: each "DISL" holds its level
// number, then a place and a vector for each displaced vertex. The places mean something only if
// the reader rebuilds each level's vertices in the same order as levelVerticesInBuildOrder. Level
// 0 is not written.
void writeDisplacements(ZrbOutput& out, Shape* shape)
{
    Array<Array<Vertex*>> order;
    levelVerticesInBuildOrder(shape, order);
    const int64_t disp = out.openChunk("DISP");
    for (int32_t level = 1; level < order.count; ++level) {
        const int64_t disl = out.openChunk("DISL");
        out.writeInt(level);
        const Array<Vertex*>& vertices = order.data[level];
        for (int32_t i = 0; i < vertices.count; ++i) {
            const Vertex* v = vertices.data[i];
            // A skipped vertex still counts in i. In a level of five vertices with displacements
            // on the second and last, the places written are 1 and 4.
            if (!v->displacement)
                continue;
            out.writeInt(i);
            out.writePoint(v->displacement->x, v->displacement->y, v->displacement->z);
        }
        patchZrbChunkLength(out, disl);
    }
    patchZrbChunkLength(out, disp);
}

// "LNFO" is closed before the name is written, so the name chunk is its sibling inside "LGHT". The
// light's object number is not stored; it follows from the order of the object chunks.
void writeLight(ZrbOutput& out, Light* light)
{
    const int64_t at = out.openChunk("LGHT");
    const int64_t info = out.openChunk("LNFO");
    out.writeInt(light->lightType);
    out.writePoint(light->axisOrigin.x, light->axisOrigin.y, light->axisOrigin.z);
    out.writePoint(light->target.x, light->target.y, light->target.z);
    out.writeColour(light->diffuse);
    out.writeColour(light->ambient);
    out.writeColour(light->specular);
    out.writeFloat(light->spotExponent);
    out.writeFloat(light->spotCutoff);
    out.writeFloat(light->constantAttenuation);
    out.writeFloat(light->linearAttenuation);
    out.writeFloat(light->quadraticAttenuation);
    patchZrbChunkLength(out, info);
    out.writeNameChunk(light->name);
    patchZrbChunkLength(out, at);
}

// One group record; members that name no written element are left out.
void writeGroup(ZrbOutput& out, const SelectionGroup* group, const Array<Shape*>& written)
{
    static const char* const kTags[] = {"VGRP", "EGRP", "FGRP", "SGRP"};
    // kind indexes kTags directly, so the range is tested first and the tags must stay in the
    // order of the enum. A group of another kind leaves no record at all.
    if (group->kind < SelectionGroup::VertexGroup || group->kind > SelectionGroup::ObjectGroup)
        return;
    const int64_t at = out.openChunk(kTags[group->kind]);
    for (int32_t i = 0; i < group->members.count; ++i) {
        Geometry* member = group->members.data[i];
        // key is taken as a place in written, so it must be within the list before the owner is
        // fetched.
        if (!member || !(member->flags & ElementFlags::InUse) || member->key < 0 || member->key >= written.count)
            continue;
        Shape* owner = written.data[member->key];
        // A key in range is not proof enough: a member of an object left out of this file may
        // still hold a number from earlier. The member counts only if the object at that number
        // really holds it, or, for an object group, is the member itself.
        bool named = false;
        switch (group->kind) {
        case SelectionGroup::VertexGroup:
            named = member->kind() == GeometryKind::VertexKind &&
                    isElementAt(owner->vertices, static_cast<Vertex*>(member));
            break;
        case SelectionGroup::EdgeGroup:
            named = member->kind() == GeometryKind::EdgeKind && isElementAt(owner->edges, static_cast<Edge*>(member));
            break;
        case SelectionGroup::FaceGroup:
            named = member->kind() == GeometryKind::FaceKind && isWrittenFaceOf(owner, static_cast<Face*>(member));
            break;
        default: named = member == static_cast<Geometry*>(owner); break;
        }
        if (!named)
            continue;
        // An element takes two numbers, its object and its index there; an object group stores the
        // object number alone.
        out.writeInt(member->key);
        if (group->kind != SelectionGroup::ObjectGroup)
            out.writeInt(member->index);
    }
    patchZrbChunkLength(out, at);
    // The name follows the closed chunk, so the group's length does not cover it, though that of
    // "GRPS" does. A reader that skips a group by its length still has to read the name.
    out.writeCountedString(group->name);
}

// Writes a record only for an orthographic axis view that has both an image material and a plane;
// other cameras leave nothing in the file.
void writeReferenceImage(ZrbOutput& out, const ViewCamera* camera, const String& scenePath)
{
    const Shape* plane = camera->imagePlane;
    if (camera->projection != ProjectionKind::Orthographic || !camera->axisView || !camera->imageMaterial || !plane)
        return;
    // The record has room for exactly four corners and stores no count, so a plane that is not a
    // single quad is left out.
    if (plane->vertices.count != 4 || plane->faces.count != 1 || plane->faces.data[0]->corners.count != 4)
        return;
    const Face* face = plane->faces.data[0];
    const int64_t at = out.openChunk("CIMG");
    out.writeInt(camera->viewKind);
    out.writeCountedString(relativeToScene(camera->imageMaterial->texturePath, scenePath));
    // Points are taken through the face's corners, not from the vertex array, so that the n-th
    // point belongs with the n-th u, v pair of the next loop.
    for (int c = 0; c < 4; ++c) {
        const Vertex* v = face->corners.data[c].vertex;
        out.writePoint(v->x, v->y, v->z);
    }
    for (int c = 0; c < 4; ++c) {
        out.writeFloat(face->corners.data[c].u);
        out.writeFloat(face->corners.data[c].v);
    }
    patchZrbChunkLength(out, at);
}

// With selectedOnly false, the kind alone decides.
bool isChosen(const Shape* shape, int kind, bool selectedOnly)
{
    return shape->shapeKind() == kind && (!selectedOnly || (shape->flags & ElementFlags::Selected));
}

} // namespace

// Used for shapes, proxies and instances alike. Hidden is read from flags, while the wireframe,
// texture and normal settings come from display.
void writeZrbDisplayInfo(ZrbOutput& out, Shape* object)
{
    const int64_t at = out.openChunk("DINF");
    out.writeInt(object->shadeMode());
    out.writeFlag(object->display & DisplayFlags::Wireframe);
    out.writeFlag(object->display & DisplayFlags::Textured);
    out.writeFlag(object->display & DisplayFlags::FaceNormals);
    out.writeFlag(object->flags & ElementFlags::Hidden);
    patchZrbChunkLength(out, at);
}

// Two flags come from the object; the six zeros after them are constant and keep the record at
// eight values.
void writeZrbPropertyInfo(ZrbOutput& out, Shape* object)
{
    const int64_t at = out.openChunk("PINF");
    out.writeFlag(object->display & DisplayFlags::Locked);
    out.writeFlag(object->display & DisplayFlags::Seams);
    for (int i = 0; i < 6; ++i)
        out.writeInt(0);
    patchZrbChunkLength(out, at);
}

// Four points in fixed order: the origin, then the ends of the x, y and z axes.
void writeZrbAxis(ZrbOutput& out, Shape* object)
{
    const int64_t at = out.openChunk("AXIS");
    for (const Vertex* v : {&object->axisOrigin, &object->axisX, &object->axisY, &object->axisZ})
        out.writePoint(v->x, v->y, v->z);
    patchZrbChunkLength(out, at);
}

// Later sub-chunks refer to vertices, edges and faces by number, so they depend on the numbering
// done first and on "VRTS", "EDGS" and "FACS" keeping that same order. Materials must already be
// numbered, and for a proxy the source shape must already be written.
void writeZrbShapeChunk(ZrbOutput& out, Shape* shape)
{
    const int kind = shape->shapeKind();
    if (kind != ShapeKind::Shape && kind != ShapeKind::TextureProxy)
        return;
    const bool proxy = kind == ShapeKind::TextureProxy;
    // Sets the indexes used below. Faces that are not written take no number: with corner counts
    // 4, 2 and 3, the first face is 0 and the third is 1. So use f->index for a face in the file,
    // never the loop's i.
    numberWrittenElements(shape);
    const Array<Vertex*>& vertices = shape->vertices;
    const Array<Edge*>& edges = shape->edges;
    const Array<Face*>& faces = shape->faces;

    const int64_t at = out.openChunk(proxy ? "TEXP" : "SHAP");
    writeZrbDisplayInfo(out, shape);
    writeZrbPropertyInfo(out, shape);
    writeZrbAxis(out, shape);
    out.writeNameChunk(shape->name);

    int64_t sub = out.openChunk("MIRP");
    shape->mirrorPlane.updateMatrix();
    const MirrorPlane& plane = shape->mirrorPlane;
    out.writePoint(plane.point.x, plane.point.y, plane.point.z);
    out.writePoint(plane.normal.x, plane.normal.y, plane.normal.z);
    out.writeFlag(shape->display & DisplayFlags::Symmetry);
    patchZrbChunkLength(out, sub);

    sub = out.openChunk("IMRP");
    out.writeInt(shape->mirrorType);
    out.writeFlag(shape->mirroredInstance != nullptr);
    patchZrbChunkLength(out, sub);

    sub = out.openChunk("VRTS");
    for (int32_t i = 0; i < vertices.count; ++i) {
        const Vertex* v = vertices.data[i];
        // A proxy's unit square becomes a square ten units wide, centred on the origin and lying
        // in x and z, with the second axis reversed. The vertex (0.75, 0.25, 0) is written as
        // (2.5, 0, 2.5).
        if (proxy)
            out.writePoint(float((double(v->x) - 0.5) * 10.0), v->z * 10.0f, float((double(v->y) - 0.5) * -10.0));
        else
            out.writePoint(v->x, v->y, v->z);
    }
    patchZrbChunkLength(out, sub);

    sub = out.openChunk("VMIR");
    for (int32_t i = 0; i < vertices.count; ++i) {
        const Vertex* partner = vertices.data[i]->mirror;
        // A partner that is not in this shape's own list is passed over, since its index would
        // name some other vertex. Two vertices that point at each other give two pairs, such as 3,
        // 7 and 7, 3.
        if (isElementAt(vertices, partner)) {
            out.writeInt(i);
            out.writeInt(partner->index);
        }
    }
    patchZrbChunkLength(out, sub);

    sub = out.openChunk("EDGS");
    for (int32_t i = 0; i < edges.count; ++i) {
        // A missing end is written as -1 rather than dropping the edge, because the crease and
        // seam lists below name edges by their place in this chunk.
        out.writeInt(edges.data[i]->start ? edges.data[i]->start->index : -1);
        out.writeInt(edges.data[i]->end ? edges.data[i]->end->index : -1);
    }
    patchZrbChunkLength(out, sub);

    Array<int32_t> creases;
    Array<int32_t> seams;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges.data[i]->flags & ElementFlags::Crease)
            creases.append(i);
        if (edges.data[i]->flags & ElementFlags::Seam)
            seams.append(i);
    }
    writeIntChunk(out, "ECRS", creases);
    writeIntChunk(out, "TXSM", seams);

    sub = out.openChunk("FACS");
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        if (!isWrittenFace(f))
            continue;
        out.writeInt(f->corners.count);
        for (int32_t c = 0; c < f->corners.count; ++c)
            out.writeInt(f->corners.data[c].vertex->index);
    }
    patchZrbChunkLength(out, sub);

    sub = out.openChunk("FAHS");
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        if (!isWrittenFace(f))
            continue;
        for (int32_t h = 0; h < f->holes.count; ++h) {
            const Array<FaceCorner>& corners = f->holes.data[h].corners;
            if (corners.count < 3)
                continue;
            // Each hole names its face, so a face with two holes gives two records.
            out.writeInt(f->index);
            out.writeInt(corners.count);
            for (int32_t c = 0; c < corners.count; ++c)
                out.writeInt(corners.data[c].vertex->index);
        }
    }
    patchZrbChunkLength(out, sub);

    if (!proxy) {
        sub = out.openChunk("FTVS");
        for (int32_t i = 0; i < faces.count; ++i) {
            const Face* f = faces.data[i];
            if (!isWrittenFace(f))
                continue;
            // The total covers the outline and the holes, and the pairs follow in that order. A
            // quad with one triangular hole gives 7, then 14 floats.
            int32_t total = f->corners.count;
            for (int32_t h = 0; h < f->holes.count; ++h)
                total += f->holes.data[h].corners.count;
            out.writeInt(f->index);
            out.writeInt(total);
            for (int32_t c = 0; c < f->corners.count; ++c) {
                out.writeFloat(f->corners.data[c].u);
                out.writeFloat(f->corners.data[c].v);
            }
            for (int32_t h = 0; h < f->holes.count; ++h)
                for (int32_t c = 0; c < f->holes.data[h].corners.count; ++c) {
                    out.writeFloat(f->holes.data[h].corners.data[c].u);
                    out.writeFloat(f->holes.data[h].corners.data[c].v);
                }
        }
        patchZrbChunkLength(out, sub);
    }

    sub = out.openChunk("FMIR");
    for (int32_t i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        // Both faces must be among those written, or the pair would hold a number that names no
        // face in "FACS".
        if (isWrittenFace(f) && f->mirror && isWrittenFaceOf(shape, f->mirror)) {
            out.writeInt(f->index);
            out.writeInt(f->mirror->index);
        }
    }
    patchZrbChunkLength(out, sub);

    // "FAMA" is left out altogether when the shape has no written face.
    bool anyFace = false;
    for (int32_t i = 0; i < faces.count && !anyFace; ++i)
        anyFace = isWrittenFace(faces.data[i]);
    if (anyFace) {
        sub = out.openChunk("FAMA");
        // -2 is neither a material number nor the default -1, so the first written face always
        // starts a run.
        int32_t last = -2;
        for (int32_t i = 0; i < faces.count; ++i) {
            const Face* f = faces.data[i];
            if (!isWrittenFace(f))
                continue;
            const int32_t number = f->material ? f->material->index : -1;
            // Only changes are stored, and a face without an entry takes the material of the one
            // before. Materials 3, 3, -1, 3 on faces 0 to 3 give the pairs (0, 3), (2, -1), (3,
            // 3).
            if (number != last) {
                out.writeInt(f->index);
                out.writeInt(number);
                last = number;
            }
        }
        patchZrbChunkLength(out, sub);
    }

    if (proxy) {
        const TextureProxy* texture = static_cast<const TextureProxy*>(shape);
        // A proxy without a source gets neither the face links nor the pinned vertices.
        if (const Shape* source = texture->sourceShape) {
            sub = out.openChunk("TEXF");
            // The source's object number and face numbers stand from its own chunk, because shapes
            // are written before proxies.
            out.writeInt(source->key);
            for (int32_t i = 0; i < texture->faceLinks.count; ++i) {
                const FaceLink& link = texture->faceLinks.data[i];
                if (isWrittenFaceOf(shape, link.proxyFace) && isWrittenFaceOf(source, link.sourceFace)) {
                    out.writeInt(link.proxyFace->index);
                    out.writeInt(link.sourceFace->index);
                }
            }
            patchZrbChunkLength(out, sub);
            Array<int32_t> pinned;
            for (int32_t i = 0; i < vertices.count; ++i)
                if (vertices.data[i]->flags & ElementFlags::Pinned)
                    pinned.append(i);
            writeIntChunk(out, "PINV", pinned);
        }
    }

    if (shape->hasDisplacements())
        writeDisplacements(out, shape);
    patchZrbChunkLength(out, at);
}

// Stores the master's object number instead of geometry, so the master must have its key by now.
// The scale matrix goes out as 16 floats in the order it is held in memory.
void writeZrbInstanceChunk(ZrbOutput& out, ShapeInstance* instance)
{
    const int64_t at = out.openChunk("INST");
    out.writeNameChunk(instance->name);
    const int64_t sub = out.openChunk("INSI");
    out.writeInt(instance->master ? instance->master->key : -1);
    patchZrbChunkLength(out, sub);
    writeZrbDisplayInfo(out, instance);
    writeZrbPropertyInfo(out, instance);
    writeZrbAxis(out, instance);
    const int64_t matrix = out.openChunk("SMTX");
    for (int i = 0; i < 16; ++i)
        out.writeFloat(instance->scaleMatrix[i]);
    patchZrbChunkLength(out, matrix);
    patchZrbChunkLength(out, at);
}

// Writes materials, objects, groups and reference images in that order, since each part uses
// numbers set by an earlier one. Saving also changes the live scene: material indexes, object keys
// and element numbers are overwritten. path is not opened here; it serves only to make texture
// paths relative.
bool writeZrbSceneToFile(std::FILE* file, const String& path, Scene& scene, bool selectedOnly)
{
    SceneObjectManager& objects = *scene.objectManager;
    ZrbOutput out(file);

    int64_t at = out.openChunk("HEAD");
    out.writeInt(kFormatVersion);
    patchZrbChunkLength(out, at);

    // materials: every number names a written "MATR" or the default (-1)
    const Array<Shape*> shapes = objects.collectShapes(true, true);
    // Must come before any shape chunk, because "FAMA" reads the indexes set here.
    const Array<Material*> materials = numberWrittenMaterials(objects, shapes, selectedOnly);
    for (int32_t i = 0; i < materials.count; ++i)
        writeMaterial(out, materials.data[i], path);

    // objects: one numbering over shapes, instances, lights and proxies; a
    // shape's key is set before its chunk, which names it
    WrittenObjects written(objects);
    for (int32_t i = 0; i < shapes.count; ++i)
        if (isChosen(shapes.data[i], ShapeKind::Shape, selectedOnly)) {
            // The count before take is the place the shape is about to get. With two shapes, an
            // instance, a light and a proxy, the numbers run 0 and 1, then 2, 3 and 4.
            shapes.data[i]->key = written.list.count;
            writeZrbShapeChunk(out, shapes.data[i]);
            written.take(shapes.data[i]);
        }
    // A separate pass, so that a master has its number even when it stands after its instance in
    // the scene's list.
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (!isChosen(shapes.data[i], ShapeKind::Instance, selectedOnly))
            continue;
        ShapeInstance* instance = static_cast<ShapeInstance*>(shapes.data[i]);
        // When only the selection is saved, a selected instance whose master is not selected is
        // dropped here and uses up no number.
        if (!written.has(instance->master))
            continue; // its master is not in this file
        writeZrbInstanceChunk(out, instance);
        written.take(instance);
    }
    const Array<Shape*> lights = objects.shapesOfKind(ShapeKind::Light, true);
    for (int32_t i = 0; i < lights.count; ++i)
        if (isChosen(lights.data[i], ShapeKind::Light, selectedOnly)) {
            writeLight(out, static_cast<Light*>(lights.data[i]));
            written.take(lights.data[i]);
        }
    const Array<Shape*> proxies = objects.shapesOfKind(ShapeKind::TextureProxy, true);
    for (int32_t i = 0; i < proxies.count; ++i) {
        Shape* proxy = proxies.data[i];
        if (!isChosen(proxy, ShapeKind::TextureProxy, selectedOnly))
            continue;
        const Shape* source = static_cast<TextureProxy*>(proxy)->sourceShape;
        // A proxy with no source at all is still written; only one whose source was left out is
        // skipped.
        if (source && !written.has(source))
            continue; // its source is not in this file
        proxy->key = written.list.count;
        writeZrbShapeChunk(out, proxy);
        written.take(proxy);
    }

    if (objects.selectionGroups.count > 0) {
        // Stamps each written object's number on its vertices, edges and faces, which is how
        // writeGroup finds the owner of a member. It has to wait until all objects are numbered,
        // and is needed only when there are groups.
        for (int32_t i = 0; i < written.list.count; ++i) {
            Shape* object = written.list.data[i];
            object->setVertexKeys(object->key);
            object->setEdgeKeys(object->key);
            object->setFaceKeys(object->key);
        }
        at = out.openChunk("GRPS");
        for (int32_t i = 0; i < objects.selectionGroups.count; ++i) {
            SelectionGroup* group = objects.selectionGroups.data[i];
            group->index = i;
            writeGroup(out, group, written.list);
        }
        patchZrbChunkLength(out, at);
    }

    const Array<ViewCamera*>& cameras = scene.displayManager->cameras;
    // Reference images are written whatever the selection, as selectedOnly is not consulted here.
    for (int32_t i = 0; i < cameras.count; ++i)
        writeReferenceImage(out, cameras.data[i], path);

    // Write results are not tested along the way; a failure at any point shows up in this one
    // result.
    return out.finish();
}

bool writeZrbScene(const String& path, Scene& scene, bool selectedOnly, String* reason)
{
    // The lambda passes on the final path, so texture paths are relative to the folder where the
    // scene will end up, whichever file is being written. A false result from it keeps the
    // previous file in place.
    return writeFileAtomically(
        path, [&](std::FILE* file) { return writeZrbSceneToFile(file, path, scene, selectedOnly); }, reason);
}
