/*
 * Lets the user draw strokes over the faces of the scene's shapes and turns their crossings into a
 * new mesh. A drag looks up the face under the pointer in the picking buffer, meets it with the
 * view ray and appends a point to the current stroke. Return runs the build: close points of
 * different strokes are paired, runs of pairs become junction vertices, the strokes between
 * junctions become edges, and faces are filled into that network. Activation and each release
 * render the picking buffer that the drags rely on.
 */
#include "scene/tools/TopologyBrush.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>
#include <utility>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

using Stroke = Array<Vertex*>;
using VertexPair = std::pair<Vertex*, Vertex*>;

Vertex* newPointVertex(const Point3D& p)
{
    auto* v = new (ObjectPool<Vertex>::allocate()) Vertex(p.x, p.y, p.z);
    v->weight = 1.0f;
    return v;
}

// A closed stroke lists its first point again at its end.
void releaseStroke(Stroke& stroke)
{
    // indexOf gives a vertex's first place, so a closed stroke A B C A releases A at place 0 and
    // skips it at place 3; without the test A would be released twice.
    for (int32_t i = 0; i < stroke.count; ++i)
        if (stroke.indexOf(stroke[i]) == i)
            stroke[i]->release();
    stroke.clear();
}

// Removes strokes[index]; the later ones move down one place.
void removeStroke(Array<Stroke>& strokes, int32_t index)
{
    releaseStroke(strokes[index]);
    for (int32_t s = index; s + 1 < strokes.count; ++s)
        strokes[s] = strokes[s + 1];
    strokes[strokes.count - 1].clear();
    --strokes.count;
}

float distance(const Point3D& a, const Point3D& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

struct Box {
    Point3D low, high;
};

Box boxOf(const Stroke& list)
{
    Box box{*list[0], *list[0]};
    for (int32_t i = 1; i < list.count; ++i) {
        const Vertex& v = *list[i];
        box.low = Point3D(std::min(box.low.x, v.x), std::min(box.low.y, v.y), std::min(box.low.z, v.z));
        box.high = Point3D(std::max(box.high.x, v.x), std::max(box.high.y, v.y), std::max(box.high.z, v.z));
    }
    return box;
}

// Whether the boxes lie more than gap apart on some axis.
bool apart(const Box& a, const Box& b, float gap)
{
    return a.low.x - gap > b.high.x || b.low.x - gap > a.high.x || a.low.y - gap > b.high.y ||
           b.low.y - gap > a.high.y || a.low.z - gap > b.high.z || b.low.z - gap > a.high.z;
}

// The stroke-against-stroke search: pairs of close points, new points
// inserted into both lists where two segments pass within t.
class StrokeIntersection
{
public:
    Array<VertexPair>& pairs;
    Array<Vertex*> inserted; // the new points, in both lists
    float t;

    StrokeIntersection(Array<VertexPair>& out, float tolerance) : pairs(out), t(tolerance) {}

    // Divides both lists down to single segments and compares those. Inserted points are in place
    // when it returns, and the end points never change, which lets the halves be joined again at
    // their shared middle point.
    void intersect(Stroke& a, Stroke& b)
    {
        if (a.count < 2 || b.count < 2)
            return;
        if (a.count == 2 && b.count == 2) {
            segments(a, b);
            return;
        }
        // Twice the tolerance that segments() uses, so no pair within t is lost by leaving here.
        if (apart(boxOf(a), boxOf(b), 2.0f * t))
            return;
        Stroke a1, a2, b1, b2;
        split(a, a1, a2);
        split(b, b1, b2);
        intersect(a1, b1);
        // A two-point list has an empty second half. The halves grow between these calls: a1 may
        // reach b2 with points that b1 put into it, and is then split further.
        if (a2.count > 0)
            intersect(a2, b1);
        if (b2.count > 0) {
            intersect(a1, b2);
            if (a2.count > 0)
                intersect(a2, b2);
        }
        join(a, a1, a2);
        join(b, b1, b2);
    }

private:
    void segments(Stroke& a, Stroke& b)
    {
        // Ends already closer than t are paired as they are, the first match in this order
        // winning, so no new point is put beside them.
        Vertex* const ends[4][2] = {{a[0], b[0]}, {a[0], b[1]}, {a[1], b[0]}, {a[1], b[1]}};
        for (const auto& pair : ends)
            if (distance(*pair[0], *pair[1]) < t) {
                pairs.append(VertexPair(pair[0], pair[1]));
                return;
            }
        Edge ea(a[0], a[1]);
        Edge eb(b[0], b[1]);
        Point3D pa, pb;
        const float d = ea.distanceToEdge(&eb, nullptr, &pa, &pb);
        if (d < 0.0f || d > t)
            return;
        // The nearest points of the two segments become one new vertex in each list, between its
        // two ends. They stay separate here; the pair is what ties them until the build gives both
        // one junction.
        Vertex* va = newPointVertex(pa);
        Vertex* vb = newPointVertex(pb);
        pairs.append(VertexPair(va, vb));
        inserted.append(va);
        inserted.append(vb);
        a.insertAt(1, va);
        b.insertAt(1, vb);
    }

    // Halves sharing the middle point; a two-point list stays whole.
    static void split(const Stroke& list, Stroke& first, Stroke& second)
    {
        if (list.count <= 2) {
            first = list;
            return;
        }
        // Five points give 0 to 2 and 2 to 4, three give 0 to 1 and 1 to 2. Sharing the middle
        // point keeps the segment on either side of the cut.
        const int32_t middle = list.count / 2;
        for (int32_t i = 0; i <= middle; ++i)
            first.append(list[i]);
        for (int32_t i = middle; i < list.count; ++i)
            second.append(list[i]);
    }

    static void join(Stroke& list, const Stroke& first, const Stroke& second)
    {
        list = first;
        for (int32_t i = 1; i < second.count; ++i)
            list.append(second[i]);
    }
};

} // namespace

TopologyBrush::~TopologyBrush() { deleteAllStrokes(); }

void TopologyBrush::deleteAllStrokes()
{
    for (int32_t s = 0; s < strokes.count; ++s)
        releaseStroke(strokes[s]);
    strokes.clear();
    // No stroke is current, so the next drag that hits a face starts one.
    currentStroke = -1;
    needsRedrawFlag = true;
}

// ---- Events ------------------------------------------------------------------------------

bool TopologyBrush::activate()
{
    Scene& scene = *currentScene;
    if (scene.objectManager->shapesInSpace(false, true).count == 0) {
        scene.window->showStatusPopup(
            "You must have at least one object in the scene to draw on with the topology tool");
        return false;
    }
    scene.window->setViewCursor(4); // the topology cursor
    refreshPickBuffer();
    return true;
}

void TopologyBrush::deactivate()
{
    currentScene->window->setViewCursor(0); // the arrow
}

// Renders the faces that faceAt() looks up later. The two arrays run in parallel, one mesh for
// each shape.
void TopologyBrush::refreshPickBuffer()
{
    Scene& scene = *currentScene;
    SelectionBuffer* buffer = scene.displayManager->selectionBuffer;
    Viewport* viewport = scene.toolManager->activeViewport();
    if (!buffer || !viewport)
        return;
    const Array<Shape*> shapes = scene.objectManager->shapesInSpace(false, true);
    Array<InnerShape*> meshes;
    for (int32_t i = 0; i < shapes.count; ++i)
        meshes.append(shapes[i]->currentLevelMesh());
    scene.window->makeViewCurrent();
    buffer->renderMeshFaces(shapes, meshes, viewport);
}

Face* TopologyBrush::faceAt(int x, int y) const
{
    const SelectionBuffer* buffer = currentScene->displayManager->selectionBuffer;
    Geometry* element = nullptr;
    Shape* shape = nullptr;
    if (buffer)
        buffer->pickAt(x, y, element, shape);
    if (!element || element->kind() != GeometryKind::FaceKind)
        return nullptr;
    return static_cast<Face*>(element);
}

// On success also remembers the face and point, so that the next call can tell when the stroke has
// moved to another face. A failed call leaves both as they were.
bool TopologyBrush::surfacePoint(Face* face, int x, int y, Point3D& out)
{
    Viewport* viewport = currentScene->toolManager->activeViewport();
    if (!viewport || face->corners.count < 3)
        return false;
    // the ray meets the plane of the first three corners; a ray along the
    // plane has no point (rather than one at the origin)
    const Point3D a = viewport->unproject(x, y, 0.0f);
    const Point3D b = viewport->unproject(x, y, 1.0f);
    const Vertex* c0 = face->corners[0].vertex;
    const Vertex* c1 = face->corners[1].vertex;
    const Vertex* c2 = face->corners[2].vertex;
    float hit[3];
    if (!intersectLineWithTriangle(hit, a.x, a.y, a.z, b.x, b.y, b.z, c0->x, c0->y, c0->z, c1->x, c1->y, c1->z, c2->x,
                                   c2->y, c2->z))
        return false;
    Point3D p(hit[0], hit[1], hit[2]);
    if (lastFace && lastFace != face) {
        // the last edge, in the previous face's corner order, shared with this face
        Edge* shared = nullptr;
        for (int32_t i = 0; i < lastFace->corners.count; ++i) {
            Edge* edge = lastFace->corners[i].edge;
            if (edge && edge->faces.indexOf(face) >= 0)
                shared = edge;
        }
        // On a step to a neighbouring face the point moves onto the shared edge, where that edge
        // comes nearest to the step, so the stroke has a point on the crossing. This replaces the
        // pointer's own point. Without a shared edge the point stays where the ray hit.
        if (shared) {
            Vertex from(lastSurfacePoint.x, lastSurfacePoint.y, lastSurfacePoint.z);
            Vertex to(p.x, p.y, p.z);
            Edge step(&from, &to);
            Point3D onEdge;
            if (shared->distanceToEdge(&step, nullptr, &onEdge, nullptr) >= 0.0f)
                p = onEdge;
        }
    }
    lastFace = face;
    lastSurfacePoint = p;
    out = p;
    return true;
}

// Makes the stroke whose end is nearest to the picked surface point the current one. With no
// surface point under the pointer the current stroke stays.
void TopologyBrush::pickStrokeEnd(int x, int y)
{
    Face* face = faceAt(x, y);
    Point3D p;
    if (!face || !surfacePoint(face, x, y, p))
        return;
    Vertex* best = nullptr;
    float bestDistance = 0.0f;
    for (int32_t s = 0; s < strokes.count; ++s) {
        const Stroke& stroke = strokes[s];
        if (stroke.count == 0)
            continue;
        // the first candidate's stroke is current too, so that the end
        // drawing continues from always belongs to the current stroke
        if (!best) {
            best = stroke[0];
            bestDistance = distance(*best, p);
            currentStroke = s;
        }
        for (Vertex* end : {stroke[0], stroke[stroke.count - 1]}) {
            const float d = distance(*end, p);
            if (d < bestDistance) {
                best = end;
                bestDistance = d;
                currentStroke = s;
            }
        }
    }
    if (currentStroke < 0 || currentStroke >= strokes.count || !best)
        return;
    // mouseDrag() appends at the back only, so a chosen first point has to become the last: A B C
    // picked at A turns into C B A.
    Stroke& chosen = strokes[currentStroke];
    // drawing goes on from the chosen end
    if (chosen.count > 0 && chosen[0] == best)
        std::reverse(chosen.data, chosen.data + chosen.count);
}

bool TopologyBrush::mousePress(int x, int y, int button, int modifiers, int, Viewport*)
{
    const bool left = button == MouseButtonCode::Left;
    if (button == MouseButtonCode::Middle || (left && modifiers == ModifierCode::Shift)) {
        if (strokes.count == 0) {
            startNewStroke = true;
        } else {
            pickStrokeEnd(x, y);
            startNewStroke = false;
        }
        drawing = true;
    } else if (button == MouseButtonCode::Right || (left && modifiers == ModifierCode::Ctrl)) {
        if (currentStroke >= 0 && currentStroke < strokes.count) {
            Stroke& stroke = strokes[currentStroke];
            // Closing appends the first vertex itself, not a copy, so comparing the two ends shows
            // whether a stroke is closed and keeps it from being closed twice.
            if (stroke.count >= 3 && stroke[0] != stroke[stroke.count - 1])
                stroke.append(stroke[0]);
        }
        startNewStroke = false;
        drawing = false;
        needsRedrawFlag = true;
    } else {
        // startNewStroke is left alone: a release has set it, so a plain press after one draws a
        // new stroke.
        drawing = true;
    }
    return true;
}

bool TopologyBrush::mouseDrag(int x, int y, Viewport*)
{
    if (!drawing)
        return true;
    Face* face = faceAt(x, y);
    if (!face)
        return true;
    // The flag is cleared only once a point has been added, so the rest of the drag extends the
    // same stroke.
    if (startNewStroke || currentStroke < 0 || currentStroke >= strokes.count) {
        strokes.append(Stroke());
        currentStroke = strokes.count - 1;
    }
    Point3D p;
    if (!surfacePoint(face, x, y, p))
        return true;
    strokes[currentStroke].append(newPointVertex(p));
    needsRedrawFlag = true;
    startNewStroke = false;
    return true;
}

bool TopologyBrush::mouseRelease(int, int, Viewport*)
{
    refreshPickBuffer();
    startNewStroke = true;
    needsRedrawFlag = true;
    // Forgotten so that the next stroke's first point is not pulled onto an edge of the face where
    // this one ended.
    lastFace = nullptr;
    return false;
}

bool TopologyBrush::deleteKey()
{
    if (currentStroke >= 0 && currentStroke < strokes.count) {
        removeStroke(strokes, currentStroke);
        // The stroke before the removed one becomes current: removing 2 of 0 to 2 selects 1,
        // removing 0 selects the one that moved into its place, and an emptied list gives -1.
        if (currentStroke > 0)
            --currentStroke;
        else
            currentStroke = strokes.count > 0 ? 0 : -1;
    }
    needsRedrawFlag = true;
    return true;
}

bool TopologyBrush::returnKey()
{
    Scene& scene = *currentScene;
    // recorded so that the new shape counts as a change of the scene
    auto* record = new URaddShapes(scene.objectManager, true);
    scene.objectManager->addShape(buildShape());
    scene.commandManager->pushModelRecord(record);
    scene.toolManager->endTools();
    return true;
}

void TopologyBrush::draw3D() { toolDrawing().drawTopologyBrush(*this); }

// ---- The build ---------------------------------------------------------------------------

Shape* TopologyBrush::buildShape()
{
    // strokes of fewer than two points make nothing
    for (int32_t s = 0; s < strokes.count;) {
        // After a removal s stays, because the next stroke has moved into its place.
        if (strokes[s].count >= 2)
            ++s;
        else
            removeStroke(strokes, s);
    }
    if (currentStroke >= strokes.count)
        currentStroke = strokes.count - 1;

    // The search inserts points into the stroke lists; this copy of the lists, holding the same
    // vertices, restores them at the end.
    const Array<Array<Vertex*>> drawn = strokes;
    float t = toolOptions.topologyMergeTolerance;

    Array<Box> boxes;
    Box all;
    for (int32_t s = 0; s < strokes.count; ++s) {
        Box box = boxOf(strokes[s]);
        box.low = Point3D(box.low.x - t, box.low.y - t, box.low.z - t);
        box.high = Point3D(box.high.x + t, box.high.y + t, box.high.z + t);
        boxes.append(box);
        if (s == 0) {
            all = box;
        } else {
            all.low =
                Point3D(std::min(all.low.x, box.low.x), std::min(all.low.y, box.low.y), std::min(all.low.z, box.low.z));
            all.high = Point3D(std::max(all.high.x, box.high.x), std::max(all.high.y, box.high.y),
                               std::max(all.high.z, box.high.z));
        }
    }
    // The automatic tolerance follows the size of the drawing: a diagonal of 301 with four strokes
    // gives 301 / (1 + 300) = 1. It is written back to the options, while the boxes above were
    // grown with the earlier value.
    if (toolOptions.topologyAutoTolerance && strokes.count > 0) {
        t = distance(all.low, all.high) / (0.25f * float(strokes.count) + 300.0f);
        toolOptions.topologyMergeTolerance = t;
    }

    Array<VertexPair> pairs;
    StrokeIntersection search(pairs, t);
    // Each two strokes are searched once and none against itself, so a stroke crossing its own
    // line makes no junction there. Points inserted for one pair of strokes are already in the
    // lists for the next.
    for (int32_t i = 0; i < strokes.count; ++i)
        for (int32_t j = i + 1; j < strokes.count; ++j)
            if (!apart(boxes[i], boxes[j], t))
                search.intersect(strokes[i], strokes[j]);

    // each paired vertex's stroke, and the stroke of its partner
    std::unordered_map<Vertex*, int32_t> strokeOf;
    for (int32_t s = 0; s < strokes.count; ++s)
        for (int32_t i = 0; i < strokes[s].count; ++i)
            strokeOf.emplace(strokes[s][i], s);
    std::unordered_map<Vertex*, int32_t> partnerOf;
    // A vertex paired more than once keeps the partner stroke of its last pair.
    for (int32_t k = 0; k < pairs.count; ++k) {
        partnerOf[pairs[k].first] = strokeOf[pairs[k].second];
        partnerOf[pairs[k].second] = strokeOf[pairs[k].first];
    }

    // junction runs: crossings with the same stroke, nothing else between,
    // share one junction
    std::unordered_map<Vertex*, Vertex*> junctionOf;
    Array<Vertex*> junctions;
    for (int32_t s = 0; s < strokes.count; ++s) {
        const Stroke& stroke = strokes[s];
        for (int32_t p = 0; p < stroke.count; ++p) {
            const auto paired = partnerOf.find(stroke[p]);
            if (paired == partnerOf.end() || junctionOf.count(stroke[p]))
                continue;
            const int32_t partner = paired->second;
            Array<Vertex*> run;
            run.append(stroke[p]);
            int32_t m = 0;
            int32_t q = p + 1;
            // Unpaired points do not end a run; a point paired with another stroke does.
            for (; q < stroke.count; ++q) {
                const auto other = partnerOf.find(stroke[q]);
                if (other != partnerOf.end() && other->second != partner)
                    break;
                if (other != partnerOf.end()) {
                    ++m;
                    run.append(stroke[q]);
                }
            }
            // Takes a point near the run's middle, counting paired points only: from p = 4 with
            // two more it is floor(4 + 0.1 + 1) = 5, with one more floor(4.6) = 4.
            const int32_t at = std::min(int32_t(std::floor(float(p) + 0.1f + 0.5f * float(m))), stroke.count - 1);
            Vertex* junction = newPointVertex(*stroke[at]);
            junction->normal = stroke[at]->normal;
            junctions.append(junction);
            for (int32_t i = 0; i < run.count; ++i)
                junctionOf.emplace(run[i], junction);
            p = q - 1;
        }
    }
    // Both points of a crossing get the first one's junction. Pairs come in rising order of their
    // first stroke, so a stroke's own entries are final before its points stand first and pass
    // them on. In another order a junction could be handed on and then replaced.
    for (int32_t k = 0; k < pairs.count; ++k)
        junctionOf[pairs[k].second] = junctionOf[pairs[k].first];

    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    for (int32_t k = 0; k < pairs.count; ++k)
        shape->vertices.appendUnique(junctionOf[pairs[k].first]);
    // junctions no pair kept
    for (int32_t i = 0; i < junctions.count; ++i)
        if (shape->vertices.indexOf(junctions[i]) < 0)
            junctions[i]->release();

    // Edges run from junction to junction, so points between crossings and the tails beyond the
    // outermost ones do not reach the mesh.
    for (int32_t s = 0; s < strokes.count; ++s) {
        const Stroke& stroke = strokes[s];
        Array<Vertex*> chain;
        for (int32_t i = 0; i < stroke.count; ++i) {
            const auto found = junctionOf.find(stroke[i]);
            if (found == junctionOf.end())
                continue;
            // Points of one run share a junction; skipping the repeat avoids an edge from a vertex
            // to itself.
            if (chain.count == 0 || chain[chain.count - 1] != found->second)
                chain.append(found->second);
        }
        for (int32_t i = 0; i + 1 < chain.count; ++i)
            shape->edges.append(new (ObjectPool<Edge>::allocate()) Edge(chain[i], chain[i + 1]));
        const int32_t n = chain.count;
        // Joins the ends of a closed or nearly closed stroke: with t = 1 they must be less than 3
        // apart. With only two junctions the closing edge would double the one already there.
        if (n > 2 && chain[n - 1] != chain[0] && distance(*stroke[0], *stroke[stroke.count - 1]) < 3.0f * t)
            shape->edges.append(new (ObjectPool<Edge>::allocate()) Edge(chain[n - 1], chain[0]));
    }

    const int maxCorners = toolOptions.topologyMaxFaceSize;
    shape->facesFromEdgeNetwork(maxCorners);
    // A new face changes which edges are still open, so the passes repeat until one adds no face.
    // Starting before at -1 makes the first pass run even when there are no faces yet.
    for (int32_t before = -1; shape->faces.count > before;) {
        before = shape->faces.count;
        for (int32_t i = 0; i < shape->edges.count; ++i)
            if (shape->edges[i]->faces.count <= 1)
                shape->fillHole(shape->edges[i], maxCorners);
    }

    // the strokes keep their drawn points; the inserted ones go back
    strokes = drawn;
    // The junctions are vertices of their own, made from copied positions, so the shape loses
    // nothing here.
    for (int32_t i = 0; i < search.inserted.count; ++i)
        search.inserted[i]->release();

    shape->recompute(true, false, 1);
    shape->resetAxis();
    // Read after recompute() because the shift follows the vertex normals: an offset of 0.5 with
    // normal (0, 0, 1) moves a vertex 0.5 along z.
    const float offset = toolOptions.topologyOffset;
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        Vertex& v = *shape->vertices[i];
        v = Point3D(v.x + offset * v.normal.x, v.y + offset * v.normal.y, v.z + offset * v.normal.z);
    }
    return shape;
}
