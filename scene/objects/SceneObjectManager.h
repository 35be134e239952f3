#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class Material;
class SelectionGroup;
class Shape;

// What the scene is made of: its shapes in four lists by role, its
// materials, its stored selection groups, the current space (0 model, 1 UV)
// and the bounding boxes of the model and of the UV layout. Shapes enter and
// leave the scene only through this manager, which owns every shape in its
// lists and every selection group.
//
//   kind           allShapes  modelShapes  lights  uvShapes
//   Shape, Instance    yes        yes
//   Light              yes        yes        yes
//   TextureProxy       yes                            yes
//
// A shape is hidden when its flags hold 0x2, locked when its display word
// holds DisplayFlags::Locked.
class SceneObjectManager : public SceneManager
{
public:
    Scene* sceneRecord;
    int32_t space = 0;
    Array<Shape*> allShapes; // order of addition
    Array<Shape*> modelShapes;
    Array<Shape*> lights;
    Array<Shape*> uvShapes;
    Array<Material*> materials;
    Array<SelectionGroup*> selectionGroups; // owned
    Point3D uvBoundsMin{-10.0f, -10.0f, -10.0f};
    Point3D uvBoundsMax{10.0f, 10.0f, 10.0f};
    Point3D boundsMin{-10.0f, -10.0f, -10.0f};
    Point3D boundsMax{10.0f, 10.0f, 10.0f};

    explicit SceneObjectManager(Scene* scene);
    // Deletes the selection groups; the shapes and materials are not its to
    // free.
    ~SceneObjectManager() override;

    // --- Adding and removing shapes
    // Appends the shape to its lists unless present, switches the selection
    // to object mode and deselects everything, asks for a redraw, marks the
    // shape windows dirty and updates the bounds.
    void addShape(Shape* shape);
    // The list updates of addShape for each shape, without touching the
    // selection; then once the redraw, the dirty flag and the bounds.
    void addShapes(const Array<Shape*>& shapes);
    // Takes each listed shape out of every list (releasing it to its pool
    // when release is true) and takes the UV proxies of it out of uvShapes
    // (they stay in allShapes); then the selection is rebuilt, the shape
    // windows marked dirty and the bounds updated.
    void removeShapes(const Array<Shape*>& shapes, bool release);

    // --- Queries: new lists in the order of the source list
    // allShapes without hidden shapes unless includeHidden and without
    // locked shapes unless includeLocked.
    Array<Shape*> collectShapes(bool includeHidden, bool includeLocked) const;
    // The shapes of allShapes of the ShapeKind; hidden ones only with
    // includeHidden.
    Array<Shape*> shapesOfKind(int shapeKind, bool includeHidden) const;
    // uvShapes in UV space, else modelShapes, filtered as collectShapes.
    Array<Shape*> shapesInSpace(bool includeHidden, bool includeLocked) const;

    // --- Bounds
    // The model box from modelShapes and the UV box from uvShapes (axis
    // origins and every vertex); an empty list keeps its box. Then the
    // display manager fits its cameras' clip planes.
    void updateBounds();
    // The eight corners of the UV box (space 1) or the model box, as
    // (x,y,z) with 0 the minimum and 1 the maximum: 000, 001, 011, 010,
    // 100, 101, 111, 110.
    void appendBoundsCorners(int32_t inSpace, Array<Point3D>& corners) const;

    // --- Spaces
    // Stores the selection (five lists, mode, manipulator frame) of the
    // current space, switches, and restores the selection of the new space
    // when it was visited before; an unvisited space keeps the lists.
    void setSpace(int32_t newSpace);

    // Appends the group; the manager owns it from then on.
    void addSelectionGroup(SelectionGroup* group);

    // --- Materials (SceneMaterials.cpp). The list does not own them; a face
    // without a material of its own uses defaultMaterial, which stays out of
    // the list.
    // Appends each material, duplicates included (readers name their own).
    void appendMaterials(const Array<Material*>& list);
    // Appends the material; with assignName it takes the first name
    // "Material<n>" (n from 1 to 999) that no listed material has, itself
    // included, or "Material999" when all are taken.
    void addMaterial(Material* material, bool assignName);
    // Takes the material out of the list; every face of every shape that
    // uses it gets the default material (on every level) and the material
    // loses its texture. Nothing happens to the default material.
    void removeMaterial(Material* material);
    // Makes the material the default one: the old default joins the list
    // unless listed, and the new one leaves it.
    void setDefaultMaterial(Material* material);

    // --- Creation (SceneObjectCreation.cpp)
    // Builds a Sphere from the "Sphere" options (166), adds it and makes it
    // the selection. No undo record: the Sphere command wraps it.
    void createSphere();
    // The Recreate UVs command of comID (248 XYZ coordinates, 276 per face,
    // 277 planar regions, 278 conformal unwrapping, 279 from neighbours):
    // new texture coordinates for the selected model shapes, or only their
    // selected faces, as one undo step. Refusals go to the status popup.
    void recreateUVs(int comID);

    // Starts an empty scene: every shape released once, materials and
    // selection groups dropped, the clipboard kept on copies
    // (SceneCommandManager::holdClipboard), object mode, both undo stacks
    // cleared and their counters at 0, reference images dropped, redraw and
    // update asked, the title updated. space, the bounds and the stored
    // space selections stay.
    void clearScene();
};
