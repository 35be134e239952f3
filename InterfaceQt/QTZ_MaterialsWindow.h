#pragma once

#include <cstdint>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "core/Array.h"
#include "core/String.h"

class Material;
class QAction;
class QMenu;
class QTZ_ColorButton;
class QTZ_CurveEditor;
class QTZ_FileField;
class QTZ_FlexLayout;
class QTZ_ImageToolButton;
class QTZ_NumberField;
class QTZ_StringField;

// "Material Editor": the scene's materials as a flowing grid of picture
// buttons, the shared default material first, and the fields of the current
// one (name, colours, shininess, texture file). Colour, shininess and name
// edits go straight into the material; after every edit the default
// material is stored in the colour settings and read back. New, Duplicate,
// Remove, Set As Default, Apply and Select By work on the scene's material
// list, faces and selection. Nothing here is recorded for undo.
class QTZ_MaterialsWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QMenu* materialMenu = nullptr;
    QTZ_CurveEditor* thumbnailLabel = nullptr; // shows the current thumbnail
    QTZ_FlexLayout* materialLayout = nullptr;
    QTZ_NumberField* shininessField = nullptr;
    QTZ_ColorButton* diffuseButton = nullptr;
    QTZ_ColorButton* ambientButton = nullptr;
    QTZ_ColorButton* diffuseAmbientButton = nullptr;
    QTZ_ColorButton* specularButton = nullptr;
    QTZ_ColorButton* emissiveButton = nullptr;
    // Every button made, in grid order; those past the list's end are hidden
    // and out of the layout until the list grows again.
    Array<QTZ_ImageToolButton*> materialButtons;
    QTZ_ImageToolButton* currentButton = nullptr;
    QTZ_StringField* nameField = nullptr;
    QTZ_FileField* textureField = nullptr;
    Material* material = nullptr; // the scene's, or the default material
    String texturePath;
    String name;
    float diffuseAmbient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float ambient[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emission[4] = {0, 0, 0, 0};
    int32_t shininess = 0;

    QTZ_MaterialsWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the widgets on the first open; the buttons follow the list on
    // every open.
    void onOpen() override;
    void onClose() override;
    void refresh() override;

    // One shown button per material, the default first; the current
    // material falls back to the default one when it left the list.
    void updateMaterialButtons();
    // The fields, buttons and thumbnail from the current material.
    void updateFields();
    // Takes the current material out of the scene; its faces get the
    // default material. The default material is never removed.
    void removeMaterial();
    // Adds a copy of the current material (texture loaded again from its
    // path) under the next free "Material" name and makes it current.
    void duplicateMaterial();

public slots:
    void materialButtonPressed(QTZ_ImageToolButton* bp);
    void materialRightClicked(QTZ_ImageToolButton* bp);
    void onMaterialMenuAction(QAction* action);
    // The colours, the name and (when its field changed it) the shininess
    // into the material; then the default material's round trip through
    // the colour settings.
    void simpleValueChanged();
    void ambientDiffuseComboChanged();
    void textureFileChanged();
    void newMaterialButtonPressed();
    void setDefaultMaterial();
    void applyMaterialButtonPressed();
    void selectByMaterialButtonPressed();

protected:
    // Delete removes the current material; no key goes further.
    void keyPressEvent(QKeyEvent* event) override;
    // The right button pops the material menu up.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildContents();
    // Makes the view's OpenGL context current for texture work.
    void textureContext();
};
