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
    for (int32_t i = 0; i < snapshots.count; ++i)
        if (!snapshots[i].equals(*snapshotFaces[i]))
            faces.append(snapshotFaces[i]);
    snapshots.clear();
    snapshotFaces.clear();
    return true;
}

bool URchangeFaceNormals::undo()
{
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (wholeShapes) {
            ++shape->revision;
            const Array<Face*> all = shape->faces;
            shape->reverseFaces(all);
        } else {
            shape->reverseFaces(faces);
        }
    }
    return true;
}

bool URchangeFaceNormals::redo() { return undo(); }
