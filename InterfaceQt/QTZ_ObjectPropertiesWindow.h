#pragma once

#include <cstdint>

#include "InterfaceQt/QTZ_Window.h"
#include "core/Array.h"
#include "core/String.h"

class QLabel;
class QTZ_CheckField;
class QTZ_ColorButton;
class QTZ_ComboBox;
class QTZ_NumberField;
class QTZ_RowsLayout;
class QTZ_StringField;
class QTZ_TextField;
class Scene;

// "Object Properties": the name and settings of the one object holding the
// selection. A shape shows its shading, subdivision level, symmetry,
// mirrored instance and display switches, with the index of a single
// selected vertex, edge or face; an instance its shading and switches; a
// light its type, colours, falloff and spot values. Every field edits a copy
// held here, which the slots carry over to the object at once, with no undo
// record. The rows are rebuilt only when the kind of object changes.
class QTZ_ObjectPropertiesWindow : public QTZ_Window
{
    Q_OBJECT
public:
    // The rows now in the layout.
    enum LayoutKind : int32_t {
        NoRows = 0,
        ShapeRows = 1,
        InstanceRows = 2,
        LightRows = 3,
        VertexRows = 4,
        EdgeRows = 5,
        FaceRows = 6
    };

    Scene* scene;
    bool built = false;
    QTZ_RowsLayout* rowsLayout = nullptr;
    int32_t layoutKind = NoRows;
    Array<QWidget*> widgetList; // every widget made, in making order

    // light values
    int32_t lightType = 0;
    float diffuse[4] = {0, 0, 0, 1};
    float ambient[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float constantFalloff = 0.0f;
    float linearFalloff = 0.0f;
    float quadraticFalloff = 0.0f;
    float spotExponent = 0.0f;
    float spotCutoff = 0.0f;

    // shape values
    int32_t subdivisionLevel = 0;
    String name;
    int32_t shading = 0;
    bool showWire = false;
    bool instanceMirror = false;
    bool symmetry = false;
    bool showNormals = false;
    bool showTextures = false;
    bool showTextureSeams = false;
    bool hidden = false;
    bool locked = false;

    // the labels and fields, made on the first open
    QLabel* nameLabel = nullptr;
    QTZ_StringField* nameField = nullptr;
    QLabel* typeLabel = nullptr;
    QTZ_ComboBox* typeField = nullptr;
    QLabel* diffuseLabel = nullptr;
    QTZ_ColorButton* diffuseButton = nullptr;
    QLabel* ambientLabel = nullptr;
    QTZ_ColorButton* ambientButton = nullptr;
    QLabel* specularLabel = nullptr;
    QTZ_ColorButton* specularButton = nullptr;
    QLabel* constantLabel = nullptr;
    QTZ_NumberField* constantField = nullptr;
    QLabel* linearLabel = nullptr;
    QTZ_NumberField* linearField = nullptr;
    QLabel* quadraticLabel = nullptr;
    QTZ_NumberField* quadraticField = nullptr;
    QLabel* cutoffLabel = nullptr;
    QTZ_NumberField* cutoffField = nullptr;
    QLabel* exponentLabel = nullptr;
    QTZ_NumberField* exponentField = nullptr;
    QLabel* shadingLabel = nullptr;
    QTZ_ComboBox* shadingField = nullptr;
    QLabel* levelLabel = nullptr;
    QTZ_NumberField* levelField = nullptr;
    QLabel* symmetryLabel = nullptr;
    QTZ_CheckField* symmetryField = nullptr;
    QLabel* mirrorLabel = nullptr;
    QTZ_CheckField* mirrorField = nullptr;
    QLabel* wireLabel = nullptr;
    QTZ_CheckField* wireField = nullptr;
    QLabel* normalsLabel = nullptr;
    QTZ_CheckField* normalsField = nullptr;
    QLabel* texturesLabel = nullptr;
    QTZ_CheckField* texturesField = nullptr;
    QLabel* seamsLabel = nullptr;
    QTZ_CheckField* seamsField = nullptr;
    QLabel* hiddenLabel = nullptr;
    QTZ_CheckField* hiddenField = nullptr;
    QLabel* lockedLabel = nullptr;
    QTZ_CheckField* lockedField = nullptr;
    QLabel* indexLabel = nullptr;
    QTZ_TextField* indexField = nullptr;
    QLabel* sidesLabel = nullptr;
    QTZ_TextField* sidesField = nullptr;
    QLabel* adjacentLabel = nullptr;
    QTZ_TextField* adjacentField = nullptr;

    QTZ_ObjectPropertiesWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the widgets on the first open, then refreshes.
    void onOpen() override;
    void onClose() override;
    // Chooses the rows for the object holding the selection and reads its
    // values into them; a UV proxy refreshes only the name.
    void refresh() override;
    // The shape rows with the element rows of kind (ShapeRows, VertexRows,
    // EdgeRows or FaceRows); nothing when those rows are shown already.
    void showElementIndices(int32_t kind);

public slots:
    // Writes every light value but the type into the one selected light;
    // redraws the views in any case.
    void lightColorChosen();
    // Switches the one selected light to the chosen type; redraws the views.
    void lightTypeChosen();
    // Applies each shape value that differs from the target object's state.
    void shapeInput();

private:
    void buildContents();
    void relayout(int32_t kind);
    void hideAll();
};
