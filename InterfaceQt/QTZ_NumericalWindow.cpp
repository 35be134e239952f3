/*
 * Edits the selection by numbers, with each field bound to a float member and its change signal
 * tied to a slot. A slot opens a sequence with startSequence, changes the TransformSet or its
 * vertices, and ends in endMove or endMeasure, which clear newEdit so that later edits join the
 * same undo step. Leaving a field or choosing other coordinates goes to focusLeftInput, which
 * rereads the values and sets newEdit again. Size, scale and rotation edits use the axes captured
 * at the start of the sequence, while distance and angle edits first put the elements back where
 * the sequence began.
 */
#include "InterfaceQt/QTZ_NumericalWindow.h"

#include <cmath>

#include <QLabel>

#include "InterfaceQt/QTZ_Widgets.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

// A missing vertex counts as a default Point3D, so callers can pass a pivot or axis that may be
// null.
Point3D positionOf(const Vertex* v) { return v ? Point3D(v->x, v->y, v->z) : Point3D(); }

// Writes the coordinates alone and leaves the rest of the vertex, such as its links to edges and
// faces, as it is.
void place(Vertex* v, const Point3D& p)
{
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
}

// Turns a copy about an axis through the origin; to turn about another centre, callers subtract it
// first and add it back afterwards.
Point3D turned(const Point3D& p, const Point3D& axis, float degrees)
{
    Point3D q = p;
    q.rotate(axis.x, axis.y, axis.z, degrees);
    return q;
}

} // namespace

QTZ_NumericalWindow::QTZ_NumericalWindow(QMainWindow* mainWindow, Scene* owner)
    : QTZ_Window(mainWindow, String("Numerical Editor")), scene(owner)
{
}

QSize QTZ_NumericalWindow::sizeHint() const { return QSize(188, 360); }

void QTZ_NumericalWindow::onOpen()
{
    if (!built)
        buildContents();
    QTZ_Window::onOpen();
    refresh();
}

void QTZ_NumericalWindow::onClose() { QTZ_Window::onClose(); }

void QTZ_NumericalWindow::buildContents()
{
    newEdit = true;
    QTZ_RowsLayout* rows = createRowsLayout(this, true);
    QWidget* inner = rows->parentWidget();
    // One line of the table: the layout row, the member the field edits, its step, and the slot as
    // the string that connect expects.
    struct Row {
        int row;
        const char* label;
        float* value;
        double step;
        bool isLength;
        const char* slot;
    };
    // The order here is the order of fields, and applyScale relies on it to find the size fields
    // by index. The gaps in the row numbers separate the groups.
    const Row table[] = {
        {4, "Position X", &positionX, 0.02, true, SLOT(positionValueChanged())},
        {5, "Y", &positionY, 0.02, true, SLOT(positionValueChanged())},
        {6, "Z", &positionZ, 0.02, true, SLOT(positionValueChanged())},
        {11, "Rotation X", &rotationX, 1.0, false, SLOT(rotationValueChanged())},
        {12, "Y", &rotationY, 1.0, false, SLOT(rotationValueChanged())},
        {13, "Z", &rotationZ, 1.0, false, SLOT(rotationValueChanged())},
        {18, "Scale X", &scaleX, 0.02, false, SLOT(xScaleValueChanged())},
        {19, "Y", &scaleY, 0.02, false, SLOT(yScaleValueChanged())},
        {20, "Z", &scaleZ, 0.02, false, SLOT(zScaleValueChanged())},
        {21, "All", &scaleAll, 0.02, false, SLOT(allScaleValueChanged())},
        {26, "Size X", &sizeX, 0.005, true, SLOT(sizeValueXChanged())},
        {27, "Y", &sizeY, 0.005, true, SLOT(sizeValueYChanged())},
        {28, "Z", &sizeZ, 0.005, true, SLOT(sizeValueZChanged())},
        {33, "Distance", &distance, 0.005, true, SLOT(distanceValueChanged())},
        {34, "Angle", &angle, 0.5, false, SLOT(angleValueChanged())},
    };
    // Creation and connection are the same for all rows; a new number needs only a table line, but
    // one added before Size X shifts the indices used in applyScale.
    for (const Row& r : table) {
        QLabel* label = new QLabel(QString::fromUtf8(r.label), inner);
        QTZ_NumberField* field = new QTZ_NumberField(inner);
        field->init();
        field->variable = r.value;
        field->valueType = QTZ_NumberField::FloatValue;
        field->step = r.step;
        field->isLength = r.isLength ? 1 : 0;
        field->updateText();
        rows->addToRow(label, r.row);
        rows->addToRow(field, r.row);
        fields.append(field);
        // valueWasChanged arrives for every change of the number, focusLeft when the field is
        // done; the second closes the sequence that the first one opened.
        connect(field, SIGNAL(valueWasChanged()), this, r.slot);
        connect(field, SIGNAL(focusLeft()), this, SLOT(focusLeftInput()));
    }
    QLabel* label = new QLabel(QStringLiteral("Coordinates"), inner);
    coordinatesBox = new QTZ_ComboBox(&coordinateMode);
    coordinatesBox->setParent(inner);
    coordinatesBox->addItem(QStringLiteral("World"));
    coordinatesBox->addItem(QStringLiteral("Manipulator"));
    rows->addToRow(label, 39);
    rows->addToRow(coordinatesBox, 39);
    // New coordinates also end the sequence, because the captured axes belong to the old mode and
    // the shown values must be measured again.
    connect(coordinatesBox, SIGNAL(activated(int)), this, SLOT(focusLeftInput()));
    built = true;
}

// In mode 1 the axes are read from the set's axis vertices as they are now, with a null one giving
// a default point; any other mode gives the world axes.
void QTZ_NumericalWindow::modeAxes(int mode, Point3D axes[3]) const
{
    const TransformSet& set = *scene->toolManager->transformSet;
    if (mode == 1) {
        axes[0] = positionOf(set.axisX);
        axes[1] = positionOf(set.axisY);
        axes[2] = positionOf(set.axisZ);
    } else {
        axes[0] = Point3D(1, 0, 0);
        axes[1] = Point3D(0, 1, 0);
        axes[2] = Point3D(0, 0, 1);
    }
}

void QTZ_NumericalWindow::refresh()
{
    QTZ_Window::refresh();
    if (!built || !scene)
        return;
    // Guards the slots: an edit slot called while the members are being rewritten returns at once
    // and does not take the new text for an edit.
    fieldsReady = false;
    TransformSet& set = *scene->toolManager->transformSet;
    // Rotation and scale are relative to the present state, so they start from no turn and factor
    // 1. In manipulator coordinates the position is an offset too and stays 0; in world
    // coordinates it is the pivot itself.
    positionX = positionY = positionZ = 0.0f;
    rotationX = rotationY = rotationZ = 0.0f;
    scaleX = scaleY = scaleZ = scaleAll = 1.0f;
    if (coordinateMode != 1) {
        const Point3D pivot = positionOf(set.pivot);
        positionX = pivot.x;
        positionY = pivot.y;
        positionZ = pivot.z;
    }
    Point3D axes[3];
    modeAxes(coordinateMode, axes);
    sizeX = set.extentAlong(axes[0]);
    sizeY = set.extentAlong(axes[1]);
    sizeZ = set.extentAlong(axes[2]);
    distance = set.chainLength();
    angle = set.cornerAngle();
    for (int32_t i = 0; i < fields.count; ++i)
        fields[i]->updateText();
    fieldsReady = true;
}

// Takes a copy of the frame, so that the later edits of a sequence keep measuring along the same
// directions even when the edit turns or moves the manipulator.
void QTZ_NumericalWindow::captureAxes(int mode)
{
    modeAxes(mode, editAxes);
    editPivot = positionOf(scene->toolManager->transformSet->pivot);
}

// Does nothing in the middle of a sequence. It does not clear newEdit itself; endMove and
// endMeasure do so once the edit is made, which lets sizeEdit test the flag before calling.
void QTZ_NumericalWindow::startSequence(bool withLinked, bool frame)
{
    if (!newEdit)
        return;
    SceneToolManager& tools = *scene->toolManager;
    // The undo state has to be taken before the first vertex moves.
    tools.pushTransformUndo(withLinked, withLinked);
    const TransformSet& set = *tools.transformSet;
    // Object origins are kept here by index in selectedObjects, for restoreStart to put back.
    startOrigins.clear();
    for (int32_t i = 0; i < set.selectedObjects.count; ++i)
        startOrigins.append(positionOf(&set.selectedObjects[i]->axisOrigin));
    if (frame)
        captureAxes(coordinateMode);
}

// The redraw flag is set before the views are refreshed; clearing newEdit makes the next change
// part of this sequence.
void QTZ_NumericalWindow::endMove()
{
    scene->toolManager->needsRedrawFlag = true;
    scene->applicationManager->refreshViews();
    newEdit = false;
}

void QTZ_NumericalWindow::endMeasure()
{
    scene->applicationManager->redrawViews();
    newEdit = false;
}

// World coordinates name a target for the pivot, manipulator coordinates an offset: 2, 0, 0 moves
// by 2 units along the X axis the manipulator had at the start, whatever the length of that axis
// vector.
void QTZ_NumericalWindow::positionValueChanged()
{
    if (!fieldsReady || !scene)
        return;
    startSequence(false, false);
    TransformSet& set = *scene->toolManager->transformSet;
    if (coordinateMode == 1) {
        const Point3D offset = positionX * normalized(set.startAxisX) + positionY * normalized(set.startAxisY) +
                               positionZ * normalized(set.startAxisZ);
        set.translate(offset);
    } else {
        set.moveTo(Point3D(positionX, positionY, positionZ));
    }
    endMove();
}

// Applies the three angles one after another, X, then Y, then Z. The order matters, since turns
// about different axes do not commute.
void QTZ_NumericalWindow::rotationValueChanged()
{
    if (!fieldsReady || !scene)
        return;
    startSequence(true, true);
    TransformSet& set = *scene->toolManager->transformSet;
    const float values[3] = {rotationX, rotationY, rotationZ};
    for (int axis = 0; axis < 3; ++axis)
        if (values[axis] != 0.0f) // NaN too
            set.rotate(positionOf(set.pivot), editAxes[axis], false, values[axis]);
    endMove();
}

// Scales about the captured pivot, then measures the sizes again so that the size fields follow
// the scale while its field is still being edited.
void QTZ_NumericalWindow::applyScale(int axis)
{
    if (!fieldsReady || !scene)
        return;
    startSequence(true, true);
    TransformSet& set = *scene->toolManager->transformSet;
    if (axis < 3) {
        const float factors[3] = {scaleX, scaleY, scaleZ};
        set.scale(editPivot, editAxes[axis], false, factors[axis]);
    } else {
        // Uniform scaling has no direction, so a default point stands in place of an axis.
        set.scale(editPivot, Point3D(), false, scaleAll);
    }
    sizeX = set.extentAlong(editAxes[0]);
    sizeY = set.extentAlong(editAxes[1]);
    sizeZ = set.extentAlong(editAxes[2]);
    // Fields 10 to 12 are Size X, Y and Z: three position, three rotation and four scale fields
    // come before them in the table.
    for (int32_t i = 10; i < 13 && i < fields.count; ++i)
        fields[i]->updateText();
    endMove();
}

void QTZ_NumericalWindow::xScaleValueChanged() { applyScale(0); }
void QTZ_NumericalWindow::yScaleValueChanged() { applyScale(1); }
void QTZ_NumericalWindow::zScaleValueChanged() { applyScale(2); }
void QTZ_NumericalWindow::allScaleValueChanged() { applyScale(3); }

// Passes frame as false because the axes are captured right here, with the mode reduced to 0 or 1.
void QTZ_NumericalWindow::prepareSizeAxes()
{
    startSequence(true, false);
    captureAxes(coordinateMode == 1 ? 1 : 0);
}

void QTZ_NumericalWindow::sizeEdit(int axis, float size)
{
    if (!fieldsReady || !scene)
        return;
    // Only the first edit captures the axes; later sizes of the same sequence are applied along
    // the same ones.
    if (newEdit)
        prepareSizeAxes();
    scene->toolManager->setExtentAlongAxis(editPivot, editAxes[axis], size);
    endMove();
}

void QTZ_NumericalWindow::sizeValueXChanged() { sizeEdit(0, sizeX); }
void QTZ_NumericalWindow::sizeValueYChanged() { sizeEdit(1, sizeY); }
void QTZ_NumericalWindow::sizeValueZChanged() { sizeEdit(2, sizeZ); }

// Puts the elements back so that a distance or angle is worked out from the start each time:
// typing 2 and then 3 gives the same as typing 3 alone.
void QTZ_NumericalWindow::restoreStart()
{
    TransformSet& set = *scene->toolManager->transformSet;
    // When the counts differ, the stored positions do not belong to these vertices; the present
    // state then becomes the start, which also keeps the index below in range.
    if (set.startPositions.count != set.vertices.count)
        set.storeStartState();
    for (int32_t i = 0; i < set.vertices.count; ++i)
        place(set.vertices[i], set.startPositions[i]);
    if (set.pivot)
        place(set.pivot, set.startPivot);
    // Bounded by both counts, as the origins were taken when the sequence began.
    for (int32_t i = 0; i < set.selectedObjects.count && i < startOrigins.count; ++i)
        place(&set.selectedObjects[i]->axisOrigin, startOrigins[i]);
}

// Common opening of distanceValueChanged and angleValueChanged. On null the caller must return
// without touching anything; otherwise it has to finish with endMeasure itself.
TransformSet* QTZ_NumericalWindow::startMeasure()
{
    if (!fieldsReady || !scene)
        return nullptr;
    startSequence(false, false);
    if (manipulatorEditMode) {
        endMeasure();
        return nullptr;
    }
    restoreStart();
    return scene->toolManager->transformSet;
}

// Stretches or shrinks the gaps between selected elements until the chain has the typed length.
// Objects take precedence, then two faces, then edges, then plain vertices. The first element
// stays in place and the later ones move.
void QTZ_NumericalWindow::distanceValueChanged()
{
    TransformSet* started = startMeasure();
    if (!started)
        return;
    TransformSet& set = *started;
    const float target = distance;
    const float measured = set.chainLength();
    // A chain of length 0 has no ratio to scale by, and dividing by a tiny length can overflow;
    // both leave the elements at their start.
    if (measured == 0.0f || !std::isfinite(target / measured)) {
        endMeasure();
        return;
    }
    // For a chain of 4 and a typed 6 the ratio is 1.5, so every gap grows by half.
    const float r = target / measured;

    if (set.selectedObjects.count >= 2) {
        const Array<Shape*>& objects = set.selectedObjects;
        // Runs from the last gap to the first, moving everything behind the gap, so each gap is
        // measured before either of its ends moves. Origins at 0, 2 and 6 with r = 1.5: the gap of
        // 4 shifts the last to 8, then the gap of 2 shifts both, giving 0, 3 and 9.
        for (int32_t k = objects.count - 1; k >= 1; --k) {
            const Point3D d = objects[k]->axisOrigin - objects[k - 1]->axisOrigin;
            const float len = float(length(d));
            const Point3D shift = (r * len - len) * normalized(d);
            for (int32_t j = k; j < objects.count; ++j) {
                Shape* object = objects[j];
                translateVertices(object->vertices, shift);
                if (object->shapeKind() != ShapeKind::Light)
                    place(&object->axisOrigin, object->axisOrigin + shift);
            }
        }
    } else if (set.selectedFaces.count == 2) {
        const Face* first = set.selectedFaces[0];
        const Face* second = set.selectedFaces[1];
        Point3D n = normalized(first->normal);
        // The normal may point away from the second face; turned towards it, a positive shift
        // always widens the gap.
        if (dot(n, second->centroid() - first->centroid()) < 0.0f)
            n = -n;
        // Uses the difference and not the ratio: measured 2 and typed 5 slide the second face 3
        // units along the first one's normal.
        const Point3D shift = (target - measured) * n;
        for (int32_t c = 0; c < second->corners.count; ++c) {
            Vertex* v = second->corners[c].vertex;
            place(v, *v + shift);
        }
    } else if (set.selectedEdges.count >= 2) {
        const Array<Edge*>& edges = set.selectedEdges;
        for (int32_t k = edges.count - 1; k >= 1; --k) {
            Point3D u; // left zero when the segments give no direction
            const float d = edges[k - 1]->distanceToEdge(edges[k], &u, nullptr, nullptr);
            // Written as a negated test so that a NaN distance is skipped as well as 0; without a
            // direction there is no way to move the edges apart.
            if (!(d > 0.0f) || length(u) == 0.0)
                continue;
            const Point3D shift = (r * d - d) * normalized(u);
            // Neighbouring edges can share a vertex; collecting each one once keeps it from being
            // shifted twice.
            Array<Vertex*> moving;
            for (int32_t j = k; j < edges.count; ++j) {
                moving.appendUnique(edges[j]->start);
                moving.appendUnique(edges[j]->end);
            }
            for (int32_t i = 0; i < moving.count; ++i)
                place(moving[i], *moving[i] + shift);
        }
    } else if (set.vertices.count >= 2) {
        // A copy of the first position serves as the fixed centre. With r = 1.5 a vertex 2 units
        // away ends up 3 units away in the same direction.
        const Point3D first = positionOf(set.vertices[0]);
        for (int32_t i = 0; i < set.vertices.count; ++i) {
            Vertex* v = set.vertices[i];
            place(v, first + r * (*v - first));
        }
    }
    set.updateDependents();
    endMeasure();
}

// Finds a corner c with arms to p and q and turns q alone about it. Without such a corner, two
// faces are tried, the second turning about the edge they share. A selection that fits neither
// keeps its start positions.
void QTZ_NumericalWindow::angleValueChanged()
{
    TransformSet* started = startMeasure();
    if (!started)
        return;
    TransformSet& set = *started;
    const float target = angle;
    const float current = set.cornerAngle();

    Vertex* p = nullptr;
    Vertex* c = nullptr;
    Vertex* q = nullptr;
    if (set.selectedEdges.count == 2) {
        const Edge* a = set.selectedEdges[0];
        const Edge* b = set.selectedEdges[1];
        // The four cases cover each way in which two edges can share an end, as their directions
        // are arbitrary; if none fits, c stays null.
        if (a->start == b->start) {
            c = a->start, p = a->end, q = b->end;
        } else if (a->start == b->end) {
            c = a->start, p = a->end, q = b->start;
        } else if (a->end == b->start) {
            c = a->end, p = a->start, q = b->end;
        } else if (a->end == b->end) {
            c = a->end, p = a->start, q = b->start;
        }
    } else if (set.vertices.count == 3) {
        // Of three vertices the middle one in selection order is the corner.
        p = set.vertices[0];
        c = set.vertices[1];
        q = set.vertices[2];
    }

    if (c) {
        // The normal of the plane through both arms is the axis. The turn is relative: from 90 to
        // a typed 60 it passes 30 degrees, and the length of the arm to q is kept.
        const Point3D n = normalized(cross(normalized(*p - *c), normalized(*q - *c)));
        // parallel sides span no plane to turn in
        if (length(n) > 0.0)
            place(q, *c + turned(*q - *c, n, current - target));
    } else if (set.selectedFaces.count == 2) {
        const Face* first = set.selectedFaces[0];
        const Face* second = set.selectedFaces[1];
        // Faces are neighbours when corners of both hold the same Edge object; two edges at equal
        // positions do not count. If several are shared, the last one found is used.
        const Edge* hinge = nullptr;
        for (int32_t i = 0; i < first->corners.count; ++i)
            for (int32_t j = 0; j < second->corners.count; ++j)
                if (first->corners[i].edge && first->corners[i].edge == second->corners[j].edge)
                    hinge = first->corners[i].edge;
        if (hinge) {
            const Point3D h0 = positionOf(hinge->start);
            const Point3D axis = normalized(h0 - positionOf(hinge->end));
            if (length(axis) > 0.0)
                for (int32_t j = 0; j < second->corners.count; ++j) {
                    // The hinge's own vertices lie on the axis and so stay where they are, while
                    // the rest of the second face swings around it.
                    Vertex* v = second->corners[j].vertex;
                    place(v, h0 + turned(*v - h0, axis, current - target));
                }
        }
    }
    // Comes after the last vertex has moved, since it brings up to date what depends on their
    // positions.
    set.updateDependents();
    endMeasure();
}

// Refreshing first returns rotation to 0 and scale to 1, so the next edit starts from the result
// of this one; newEdit then gives it an undo step of its own.
void QTZ_NumericalWindow::focusLeftInput()
{
    refresh();
    newEdit = true;
}
