/*
 * Shows and edits the properties of the one held object, with rows that depend on whether it is a
 * light, an instance or a shape. All widgets are created once and kept; relayout picks those for a
 * kind and hides the rest. Data goes from the object through refresh into the window's members and
 * widgets, and comes back through three slots, lightColorChosen, lightTypeChosen and shapeInput.
 * The slots read the members, not the widgets, so refresh must have loaded them from the object
 * before an edit is applied.
 */
#include "InterfaceQt/QTZ_ObjectPropertiesWindow.h"

#include <QLabel>

#include "InterfaceQt/QTZ_Widgets.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"

namespace {

// Vertex, face and edge layouts extend the shape rows, and the test relies on their numbers
// starting at VertexRows; a new kind numbered from there on would get the shape rows too.
bool isShapeKind(int32_t kind)
{
    return kind == QTZ_ObjectPropertiesWindow::ShapeRows || kind >= QTZ_ObjectPropertiesWindow::VertexRows;
}

// Changes one bit and keeps the others. The cast is needed because the bit operators work on int.
void setDisplayBit(Shape* shape, uint16_t bit, bool on)
{
    shape->display = uint16_t(on ? shape->display | bit : shape->display & ~bit);
}

void showNumber(QTZ_TextField* field, int32_t n) { field->setText(QString::asprintf("%i", n)); }

// The one light of the selected-shapes list, else null.
Light* selectedLight(Scene* scene)
{
    const Array<Shape*>& shapes = scene->selectionManager->shapeList;
    // The kind test is what makes the static_cast below valid; an empty list, several shapes or a
    // null entry give no light.
    if (shapes.count != 1 || !shapes[0] || shapes[0]->shapeKind() != ShapeKind::Light)
        return nullptr;
    return static_cast<Light*>(shapes[0]);
}

} // namespace

QTZ_ObjectPropertiesWindow::QTZ_ObjectPropertiesWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Object Properties")), scene(owner)
{
}

QSize QTZ_ObjectPropertiesWindow::sizeHint() const { return QSize(188, 240); }

// The widgets must exist before refresh can fill them, and refresh returns early until built is
// set.
void QTZ_ObjectPropertiesWindow::onOpen()
{
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
    refresh();
}

void QTZ_ObjectPropertiesWindow::onClose() {}

// Makes the widgets for all layouts at once, so that changing the selection only moves and shows
// them. They are bound to members of the window by address and write their values there.
void QTZ_ObjectPropertiesWindow::buildContents()
{
    rowsLayout = createRowsLayout(this, true);
    QWidget* inner = rowsLayout->parentWidget();
    // Puts the widget into the scrolled area and into widgetList, which is how hideAll reaches it;
    // a widget made without keep would stay visible in every layout. The pointer comes back with
    // its own type, so it can be assigned directly.
    auto keep = [&](auto* widget) {
        widget->setParent(inner);
        widgetList.append(widget);
        return widget;
    };
    auto label = [&](const char* text) { return keep(new QLabel(QString::fromUtf8(text), inner)); };
    auto number = [&](float* value, double step) {
        QTZ_NumberField* field = keep(new QTZ_NumberField(inner));
        field->initNonNegativeFloat(value, step);
        return field;
    };
    auto check = [&](bool* value) { return keep(new QTZ_CheckField(QString(), value, inner)); };
    // The index of an item is the value stored in the member, so the items must stand in the order
    // of the numbers they represent.
    auto choice = [&](int32_t* value, std::initializer_list<const char*> items) {
        QTZ_ComboBox* field = keep(new QTZ_ComboBox(value));
        for (const char* item : items)
            field->addItem(QString::fromUtf8(item));
        return field;
    };

    nameLabel = label("Name");
    nameField = keep(new QTZ_StringField(&name, inner));
    typeLabel = label("Type");
    typeField = choice(&lightType, {"Point", "Spot", "Directional"});
    diffuseLabel = label("Diffuse");
    diffuseButton = keep(new QTZ_ColorButton(diffuse, inner));
    ambientLabel = label("Ambient");
    ambientButton = keep(new QTZ_ColorButton(ambient, inner));
    specularLabel = label("Specular");
    specularButton = keep(new QTZ_ColorButton(specular, inner));
    constantLabel = label("Constant Falloff");
    constantField = number(&constantFalloff, 0.01);
    linearLabel = label("Linear Falloff");
    linearField = number(&linearFalloff, 0.01);
    quadraticLabel = label("Quadratic Falloff");
    quadraticField = number(&quadraticFalloff, 0.01);
    cutoffLabel = label("Spot Cutoff");
    cutoffField = number(&spotCutoff, 0.5);
    exponentLabel = label("Spot Exponent");
    exponentField = number(&spotExponent, 0.5);
    shadingLabel = label("Shading");
    // refresh passes shadeMode() as the index into this list and shapeInput hands the index back
    // to setShadeMode, so reordering the items would change what a choice does.
    shadingField = choice(&shading, {"Flat", "Smooth", "Fast", "Ghosted", "Wireframe"});
    levelLabel = label("SubD Level");
    levelField = keep(new QTZ_NumberField(inner));
    // The limit of 10 is only a start; refresh replaces it with the highest level the object has.
    levelField->initIntUpTo(&subdivisionLevel, 10.0);
    symmetryLabel = label("Symmetry");
    symmetryField = check(&symmetry);
    mirrorLabel = label("Instance Mirror");
    mirrorField = check(&instanceMirror);
    wireLabel = label("Show Wire");
    wireField = check(&showWire);
    normalsLabel = label("Show Normals");
    normalsField = check(&showNormals);
    texturesLabel = label("Show Textures");
    texturesField = check(&showTextures);
    seamsLabel = label("Show Texture Seams");
    seamsField = check(&showTextureSeams);
    hiddenLabel = label("Hidden");
    hiddenField = check(&hidden);
    lockedLabel = label("Locked");
    lockedField = check(&locked);
    indexLabel = label("Index");
    // The index, side count and adjacent count are for display: none of their signals is
    // connected, and refresh overwrites the text.
    indexField = keep(new QTZ_TextField(inner));
    sidesLabel = label("Face Sides");
    sidesField = keep(new QTZ_TextField(inner));
    adjacentLabel = label("Adjacent Faces");
    adjacentField = keep(new QTZ_TextField(inner));

    // Colours and falloff numbers share one slot, because it writes all light values together.
    for (QTZ_ColorButton* button : {diffuseButton, ambientButton, specularButton})
        connect(button, SIGNAL(colorChosen()), this, SLOT(lightColorChosen()));
    for (QTZ_NumberField* field : {constantField, linearField, quadraticField, cutoffField, exponentField})
        connect(field, SIGNAL(valueWasChanged()), this, SLOT(lightColorChosen()));
    connect(typeField, SIGNAL(activated(int)), this, SLOT(lightTypeChosen()));
    connect(levelField, SIGNAL(valueWasChanged()), this, SLOT(shapeInput()));
    // The name goes through shapeInput for every kind of object, lights included.
    connect(nameField, SIGNAL(zarnStringEdited()), this, SLOT(shapeInput()));
    connect(shadingField, SIGNAL(activated(int)), this, SLOT(shapeInput()));
    for (QTZ_CheckField* field :
         {symmetryField, mirrorField, wireField, normalsField, texturesField, seamsField, hiddenField, lockedField})
        connect(field, SIGNAL(boolStateChanged()), this, SLOT(shapeInput()));

    locked = false;
    // Nothing shows until refresh has found a held object and called relayout.
    hideAll();
    built = true;
}

void QTZ_ObjectPropertiesWindow::hideAll()
{
    for (int32_t i = 0; i < widgetList.count; ++i)
        widgetList[i]->hide();
}

// Rebuilds the rows from nothing: hides everything, empties the layout, adds the rows of the kind
// and shows just those. NoRows adds none and so leaves the window empty.
void QTZ_ObjectPropertiesWindow::relayout(int32_t kind)
{
    // The window is hidden while its rows change, and its earlier state has to be remembered to be
    // restored; a window that was closed stays closed.
    const bool wasVisible = isVisible();
    hide();
    hideAll();
    rowsLayout->clear();

    Array<QWidget*> placed;
    // Records what it adds, so the loop at the end shows exactly the widgets of this layout.
    auto row = [&](int r, QWidget* text, QWidget* field) {
        rowsLayout->addToRow(text, r);
        rowsLayout->addToRow(field, r);
        placed.append(text);
        placed.append(field);
    };
    if (kind == LightRows) {
        row(0, nameLabel, nameField);
        row(1, typeLabel, typeField);
        row(2, diffuseLabel, diffuseButton);
        row(3, ambientLabel, ambientButton);
        row(4, specularLabel, specularButton);
        row(5, constantLabel, constantField);
        row(6, linearLabel, linearField);
        row(7, quadraticLabel, quadraticField);
        row(8, cutoffLabel, cutoffField);
        row(9, exponentLabel, exponentField);
    } else if (kind == InstanceRows) {
        row(0, nameLabel, nameField);
        row(1, shadingLabel, shadingField);
        row(2, wireLabel, wireField);
        row(3, normalsLabel, normalsField);
        row(4, texturesLabel, texturesField);
        row(5, seamsLabel, seamsField);
        row(6, hiddenLabel, hiddenField);
        row(7, lockedLabel, lockedField);
    } else if (isShapeKind(kind)) {
        row(0, nameLabel, nameField);
        row(1, shadingLabel, shadingField);
        row(2, levelLabel, levelField);
        row(3, symmetryLabel, symmetryField);
        row(4, mirrorLabel, mirrorField);
        row(5, wireLabel, wireField);
        row(6, normalsLabel, normalsField);
        row(7, texturesLabel, texturesField);
        row(8, seamsLabel, seamsField);
        row(9, hiddenLabel, hiddenField);
        row(10, lockedLabel, lockedField);
        if (kind == VertexRows) {
            // One label and field serve vertices, faces and edges, so the text has to be set for
            // each kind.
            indexLabel->setText(QStringLiteral("Vertex Index"));
            row(15, indexLabel, indexField);
        } else if (kind == FaceRows) {
            indexLabel->setText(QStringLiteral("Face Index"));
            row(15, indexLabel, indexField);
            row(16, sidesLabel, sidesField);
        } else if (kind == EdgeRows) {
            indexLabel->setText(QStringLiteral("Edge Index"));
            row(15, indexLabel, indexField);
            row(16, adjacentLabel, adjacentField);
        }
    }

    // Shown before the layout is recalculated, as Qt layouts commonly leave hidden widgets out of
    // the measure.
    for (int32_t i = 0; i < placed.count; ++i)
        placed[i]->show();
    rowsLayout->recalculate();
    if (isShapeKind(kind))
        rowsLayout->setGeometry(rowsLayout->parentWidget()->rect());
    setVisible(wasVisible);
    // Callers compare this with the kind they need and skip the rebuild when it matches.
    layoutKind = kind;
}

// Going from one selected vertex to another changes only the number shown; the rows are rebuilt
// when the kind differs, say from a vertex to a face.
void QTZ_ObjectPropertiesWindow::showElementIndices(int32_t kind)
{
    if (kind != layoutKind)
        relayout(kind);
}

// Loads the held object into the members and widgets and picks the layout. The order matters:
// members are set before their widgets, and fields are filled before the rows are shown.
void QTZ_ObjectPropertiesWindow::refresh()
{
    QTZ_Window::refresh();
    if (!built || !scene)
        return;
    const SceneSelectionManager* selection = scene->selectionManager;
    const Array<Shape*>& holding = selection->holdingShapeList;
    // Properties belong to a single object; with none or several held, the window is emptied,
    // once, and not rebuilt on later calls.
    if (holding.count != 1 || !holding[0]) {
        if (layoutKind != NoRows)
            relayout(NoRows);
        return;
    }
    Shape* object = holding[0];
    name = object->name;
    nameField->updateFromValue();

    const int kind = object->shapeKind();
    if (kind == ShapeKind::Light) {
        // Valid because shapeKind has just been tested.
        Light* light = static_cast<Light*>(object);
        lightType = light->lightType;
        typeField->setCurrentIndex(lightType);
        // The colour buttons are bound to the window's own arrays, so the four components are
        // copied and the buttons told to read them again below.
        for (int c = 0; c < 4; ++c) {
            diffuse[c] = light->diffuse[c];
            ambient[c] = light->ambient[c];
            specular[c] = light->specular[c];
        }
        constantFalloff = light->constantAttenuation;
        linearFalloff = light->linearAttenuation;
        quadraticFalloff = light->quadraticAttenuation;
        spotExponent = light->spotExponent;
        spotCutoff = light->spotCutoff;
        for (QTZ_ColorButton* button : {diffuseButton, ambientButton, specularButton})
            button->updateColor();
        // The number fields show text made from the members, which changes only when updateText is
        // called.
        for (QTZ_NumberField* field : {constantField, linearField, quadraticField, cutoffField, exponentField})
            field->updateText();
        if (layoutKind != LightRows)
            relayout(LightRows);
        return;
    }
    if (kind != ShapeKind::Shape && kind != ShapeKind::Instance)
        return;

    // values first, so that setting a check box sends nothing
    shading = object->shadeMode();
    shadingField->setCurrentIndex(shading);
    const uint16_t display = object->display;
    // Conversion to bool turns any set bit into true, whatever its place in the word.
    showWire = display & DisplayFlags::Wireframe;
    showNormals = display & DisplayFlags::FaceNormals;
    showTextures = display & DisplayFlags::Textured;
    showTextureSeams = display & DisplayFlags::Seams;
    // The hidden state is kept in flags with the element bits; the other switches here are in
    // display.
    hidden = object->flags & ElementFlags::Hidden;
    locked = display & DisplayFlags::Locked;
    wireField->setChecked(showWire);
    normalsField->setChecked(showNormals);
    texturesField->setChecked(showTextures);
    seamsField->setChecked(showTextureSeams);
    hiddenField->setChecked(hidden);
    lockedField->setChecked(locked);

    // An instance has no level, symmetry or mirror rows, so it is finished here and the values
    // below keep those of an earlier shape.
    if (kind == ShapeKind::Instance) {
        if (layoutKind != InstanceRows)
            relayout(InstanceRows);
        return;
    }

    subdivisionLevel = object->subdivision.currentLevel;
    // Levels count from 0: an object with 4 levels accepts 0 to 3.
    levelField->maximum = double(object->subdivision.levelCount() - 1);
    levelField->hasMaximum = 1;
    levelField->updateText();
    symmetry = display & DisplayFlags::Symmetry;
    // There is no flag for the mirror; having a mirrored instance is the state itself.
    instanceMirror = object->mirroredInstance != nullptr;
    symmetryField->setChecked(symmetry);
    mirrorField->setChecked(instanceMirror);

    // Exactly one selected element adds its index, with a vertex tested before an edge and an edge
    // before a face. One vertex and one face together therefore show the vertex; two vertices and
    // one face show the face.
    if (selection->vertexList.count == 1) {
        showNumber(indexField, selection->vertexList[0]->index);
        showElementIndices(VertexRows);
    } else if (selection->edgeList.count == 1) {
        const Edge* edge = selection->edgeList[0];
        showNumber(indexField, edge->index);
        // The number of faces that meet at the edge: 1 on an open border, 2 between two
        // neighbouring faces.
        showNumber(adjacentField, edge->faces.count);
        showElementIndices(EdgeRows);
    } else if (selection->faceList.count == 1) {
        const Face* face = selection->faceList[0];
        showNumber(indexField, face->index);
        showNumber(sidesField, face->corners.count);
        showElementIndices(FaceRows);
    } else {
        showElementIndices(ShapeRows);
    }
}

// Writes all colours and numbers, whichever one changed; the others still hold what refresh read
// and go back unchanged. The views are redrawn even when no light is selected.
void QTZ_ObjectPropertiesWindow::lightColorChosen()
{
    if (Light* light = selectedLight(scene)) {
        for (int c = 0; c < 4; ++c) {
            light->diffuse[c] = diffuse[c];
            light->ambient[c] = ambient[c];
            light->specular[c] = specular[c];
        }
        light->constantAttenuation = constantFalloff;
        light->linearAttenuation = linearFalloff;
        light->quadraticAttenuation = quadraticFalloff;
        light->spotCutoff = spotCutoff;
        light->spotExponent = spotExponent;
    }
    scene->applicationManager->redrawViews();
}

void QTZ_ObjectPropertiesWindow::lightTypeChosen()
{
    if (Light* light = selectedLight(scene)) {
        // The light's own setters are called instead of assigning lightType; a number that matches
        // none of the three changes nothing.
        if (lightType == LightType::Point)
            light->setPoint();
        else if (lightType == LightType::Spot)
            light->setSpot();
        else if (lightType == LightType::Directional)
            light->setDirectional();
    }
    scene->applicationManager->redrawViews();
}

// One slot for every shape and instance control. It cannot tell which one was used, so it compares
// each member with the target and applies only what differs; a single click thus does not repeat
// the costly steps of the others.
void QTZ_ObjectPropertiesWindow::shapeInput()
{
    const Array<Shape*>& holding = scene->selectionManager->holdingShapeList;
    const Array<Shape*>& models = scene->objectManager->modelShapes;
    Shape* target = nullptr;
    // The held object comes first. If none or several are held, a scene with exactly one model
    // takes the edit; in other cases there is no target and nothing happens.
    if (holding.count == 1)
        target = holding[0];
    else if (models.count == 1)
        target = models[0];
    if (!target)
        return;

    const int kind = target->shapeKind();
    const bool isShape = kind == ShapeKind::Shape;
    // Shading and the display switches apply to shapes and instances alike; level, symmetry and
    // mirror to shapes only. This matches the rows that relayout gives them.
    const bool switches = isShape || kind == ShapeKind::Instance;
    // The masked value must become a bool before the comparison: a set bit worth 8 compared with
    // true, which counts as 1, would look like a difference every time.
    auto differs = [&](uint16_t bit, bool value) { return bool(target->display & bit) != value; };

    if (isShape && subdivisionLevel != target->subdivision.currentLevel)
        target->setSubdivisionLevel(subdivisionLevel);
    // A new shade mode needs a recompute of the object, and the comparison keeps other edits from
    // paying for it.
    if (switches && shading != target->shadeMode()) {
        target->setShadeMode(shading);
        target->recompute(true, false, -1);
    }
    if (name != target->name)
        target->name = name;
    if (isShape && differs(DisplayFlags::Symmetry, symmetry)) {
        // The bit is changed before the levels are synchronised, so the sync runs with the new
        // setting in place.
        setDisplayBit(target, DisplayFlags::Symmetry, symmetry);
        target->syncSymmetryToLevels();
    }
    // Compares the wish with the presence of a mirrored instance, so the call is made only to
    // create or remove one.
    if (isShape && instanceMirror != (target->mirroredInstance != nullptr))
        target->setMirroredInstance(instanceMirror, -1);
    if (switches) {
        if (differs(DisplayFlags::Wireframe, showWire))
            setDisplayBit(target, DisplayFlags::Wireframe, showWire);
        if (differs(DisplayFlags::FaceNormals, showNormals))
            setDisplayBit(target, DisplayFlags::FaceNormals, showNormals);
        // Textures go through a method of the shape and not through setDisplayBit like the
        // switches around it.
        if (differs(DisplayFlags::Textured, showTextures))
            target->setTextureDisplay(showTextures);
        if (differs(DisplayFlags::Seams, showTextureSeams))
            setDisplayBit(target, DisplayFlags::Seams, showTextureSeams);
        // This bit is in flags, which setDisplayBit does not touch, so it is set or cleared here
        // in the same way.
        if (bool(target->flags & ElementFlags::Hidden) != hidden)
            target->flags =
                uint16_t(hidden ? target->flags | ElementFlags::Hidden : target->flags & ~ElementFlags::Hidden);
        if (differs(DisplayFlags::Locked, locked))
            setDisplayBit(target, DisplayFlags::Locked, locked);
    }
    scene->applicationManager->redrawViews();
}
