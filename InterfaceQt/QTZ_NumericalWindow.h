#pragma once

#include <cstdint>

#include "InterfaceQt/QTZ_Window.h"
#include "core/Array.h"
#include "mesh/Geometry.h"

class QTZ_ComboBox;
class QTZ_NumberField;
class Scene;
class TransformSet;

// "Numerical Editor": the pivot position, rotation, scale and size of the
// transform set's selection as numbers, with the distance along a chain of
// selected elements and the angle at a selected corner. Every typed, dragged
// or wheeled number edits the selection from the set's start state; the
// edits between two finished field edits are one undo step.
class QTZ_NumericalWindow : public QTZ_Window
{
    Q_OBJECT
public:
    Scene* scene;
    bool built = false;
    bool fieldsReady = true; // false while refresh rewrites the fields
    bool newEdit = true;     // the next edit opens a new undo step
    Point3D editPivot;
    Point3D editAxes[3];
    int32_t coordinateMode = 0; // 0 "World", 1 "Manipulator"
    QTZ_ComboBox* coordinatesBox = nullptr;
    Array<QTZ_NumberField*> fields; // the widgets belong to the window

    float positionX = 0.0f;
    float positionY = 0.0f;
    float positionZ = 0.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    float rotationZ = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleZ = 1.0f;
    float scaleAll = 1.0f;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float sizeZ = 0.0f;
    float distance = 0.0f;
    float angle = 0.0f;

    QTZ_NumericalWindow(QMainWindow* mainWindow, Scene* scene);

    QSize sizeHint() const override;
    // Builds the rows on the first open, then refreshes.
    void onOpen() override;
    void onClose() override;
    // Reads every value again from the transform set; starts no sequence.
    // With no scene (the program ending) the window edits and reads nothing.
    void refresh() override;

    void buildContents();
    // axis 0 to 2: X, Y, Z; 3: uniform.
    void applyScale(int axis);
    void prepareSizeAxes();

public slots:
    void positionValueChanged();
    void rotationValueChanged();
    void xScaleValueChanged();
    void yScaleValueChanged();
    void zScaleValueChanged();
    void allScaleValueChanged();
    void sizeValueXChanged();
    void sizeValueYChanged();
    void sizeValueZChanged();
    void distanceValueChanged();
    void angleValueChanged();
    void focusLeftInput();

private:
    Array<Point3D> startOrigins; // the selected objects' frame origins

    // Opens the undo step when a sequence begins; with frame, also takes
    // the axes and the pivot.
    void startSequence(bool withLinked, bool frame);
    void captureAxes(int mode);
    // Measuring directions of the mode: world axes or the manipulator's.
    void modeAxes(int mode, Point3D axes[3]) const;
    void sizeEdit(int axis, float size);
    // The vertices, pivot and object origins back at the sequence start.
    void restoreStart();
    // Opens the sequence of a distance or angle edit and puts the elements
    // back at its start; null when there is nothing to edit.
    TransformSet* startMeasure();
    void endMove();
    void endMeasure();
};
