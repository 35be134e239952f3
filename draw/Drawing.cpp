#include "draw/Drawing.h"

#include "draw/ManipulatorPainter.h"
#include "draw/MeshPainter.h"
#include "draw/SceneDrawingGL.h"
#include "draw/ShapePainter.h"

void installDrawing()
{
    static MeshPainter meshPainter;
    static ShapePainter shapePainter;
    static SceneDrawingGL sceneDrawing;
    static ManipulatorPainter manipulatorPainter;
    installMeshDrawing(&meshPainter);
    installShapeDrawing(&shapePainter);
    installSceneDrawing(&sceneDrawing);
    installManipulatorDrawing(&manipulatorPainter);
}
