#pragma once

#include "InterfaceQt/QTZ_Window.h"

class QTZ_TextField;
class Scene;

// "Scene Info": counts of the scene's model shapes (objects, base faces,
// faces at the displayed level, triangles) and of the selection (objects,
// faces, edges, vertices, triangles, faces by their number of sides), in
// three collapsible sections. It edits nothing and recounts on every
// refresh; faces count the corners of their outer contour only.
class QTZ_SceneInfoWindow : public QTZ_Window
{
public:
    Scene* scene;
    bool built = false;
    QTZ_TextField* sceneObjectsField = nullptr;
    QTZ_TextField* sceneIsoFacesField = nullptr;
    QTZ_TextField* sceneFacesField = nullptr;
    QTZ_TextField* sceneTrisField = nullptr;
    QTZ_TextField* selectionFacesField = nullptr;
    QTZ_TextField* selectionEdgesField = nullptr;
    QTZ_TextField* selectionVerticesField = nullptr;
    QTZ_TextField* selectionObjectsField = nullptr;
    QTZ_TextField* selectionTrisField = nullptr;
    QTZ_TextField* threeSidedField = nullptr;
    QTZ_TextField* fourSidedField = nullptr;
    QTZ_TextField* moreSidedField = nullptr;

    QTZ_SceneInfoWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the rows on the first open, then refreshes.
    void onOpen() override;
    // Recounts every field; only once the rows exist.
    void refresh() override;

private:
    void buildContents();
};
