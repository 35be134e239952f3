#include "draw/Drawing.h"

#include "draw/SceneDrawingGL.h"

void installDrawing()
{
    static SceneDrawingGL scene;
    installSceneDrawing(&scene);
}
