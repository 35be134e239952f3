/*
 * Connects the model layer's drawing interfaces to the painters that implement them, handing one
 * long-lived painter object to each install function.
 */
#include "draw/Drawing.h"

#include "draw/ManipulatorPainter.h"
#include "draw/MeshPainter.h"
#include "draw/SceneDrawingGL.h"
#include "draw/SculptPainter.h"
#include "draw/ShapePainter.h"
#include "draw/ToolPainter.h"

void installDrawing()
{
    // Function statics keep the painters alive after the return, since the install functions
    // receive their addresses.
    static MeshPainter meshPainter;
    static ShapePainter shapePainter;
    static SceneDrawingGL sceneDrawing;
    static ToolPainter toolPainter;
    static ManipulatorPainter manipulatorPainter;
    static SculptPainter sculptPainter;
    installMeshDrawing(&meshPainter);
    installShapeDrawing(&shapePainter);
    installSceneDrawing(&sceneDrawing);
    installToolDrawing(&toolPainter);
    installManipulatorDrawing(&manipulatorPainter);
    installSculptDrawing(&sculptPainter);
}
