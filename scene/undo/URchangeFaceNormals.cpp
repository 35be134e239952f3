#include "scene/undo/URchangeFaceNormals.h"

#include "shapes/Shape.h"

URchangeFaceNormals::URchangeFaceNormals(const Array<Face*>& list, const Array<Shape*>& shapeList) : shapes(shapeList)
{
    for (int32_t i = 0; i < list.count; ++i) {
        snapshots.append(Face(*list[i]));
        snapshotFaces.append(list[i]);
    }
}

URchangeFaceNormals::URchangeFaceNormals(const Array<Shape*>& shapeList, bool perFace)
    : shapes(shapeList), wholeShapes(!perFace)
{
    if (!perFace)
        return;
    for (int32_t s = 0; s < shapes.count; ++s) {
        const Array<Face*>& shapeFaces = shapes[s]->faces;
        for (int32_t i = 0; i < shapeFaces.count; ++i) {
            snapshots.append(Face(*shapeFaces[i]));
            snapshotFaces.append(shapeFaces[i]);
        }
    }
}

URchangeFaceNormals::~URchangeFaceNormals() = default;

bool URchangeFaceNormals::commit()
{
    if (wholeShapes)
        return true;
    faces.clear();
    saved.clear();
    for (int32_t i = 0; i < snapshots.count; ++i)
        if (!snapshots[i].equals(*snapshotFaces[i])) {
            faces.append(snapshotFaces[i]);
            saved.append(snapshots[i]);
        }
    snapshots.clear();
    snapshotFaces.clear();
    return true;
}

namespace {

// Exchanges the corners and holes of the recorded faces that are the
// shape's with their saved state (found through the marks: place + 1).
void exchangeOwnFaces(Shape& shape, const Array<Face*>& faces, Array<Face>& saved)
{
    ++shape.revision;
    shape.setFaceMarks(0);
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = i + 1;
    for (int32_t i = 0; i < shape.faces.count; ++i) {
        Face* face = shape.faces[i];
        if (face->mark <= 0 || face->mark > faces.count || faces[face->mark - 1] != face)
            continue;
        Face& other = saved[face->mark - 1];
        const Face live(*face);
        face->copyFrom(other);
        other.copyFrom(live);
        face->computeNormal();
        for (int32_t h = 0; h < face->holes.count; ++h)
            face->holes[h].computeNormal();
    }
}

} // namespace

bool URchangeFaceNormals::undo()
{
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (wholeShapes) {
            ++shape->revision;
            const Array<Face*> all = shape->faces;
            shape->reverseFaces(all);
        } else if (faces.count == saved.count) {
            shape->reorientFaces([&] { exchangeOwnFaces(*shape, faces, saved); }, faces.count > shape->faces.count / 2);
        }
    }
    return true;
}

bool URchangeFaceNormals::redo() { return undo(); }
