#include "draw/Drawing.h"

#include "draw/MeshPainter.h"
#include "draw/ShapePainter.h"

void installDrawing()
{
    static MeshPainter meshPainter;
    static ShapePainter shapePainter;
    installMeshDrawing(&meshPainter);
    installShapeDrawing(&shapePainter);
}
