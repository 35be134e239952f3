#include "draw/Drawing.h"

#include "draw/MeshPainter.h"

void installDrawing()
{
    static MeshPainter meshPainter;
    installMeshDrawing(&meshPainter);
}
