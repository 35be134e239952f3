// The UV commands that edit a layout or steer its unwrapping: the nudges and
// turns, Flip UVs, the pins, the seam marks, Unwrap UVs Using LSCM, Live UV
// Unwrapping Toggle, and the layout commands (Arrange UVs In Bounds, Scale
// UVs To Bounds, Scale UVs Proportionally, Move and Sew, Mirror UVs).
// Positions of proxy vertices are texture coordinates; every change is
// written back into the source's corners.

#include <cmath>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/String.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MeshQueries.h"
#include "mesh/edit/EditContract.h"
#include "mesh/VectorMath.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/PlanarUVs.h"
#include "shapes/TextureProxy.h"
#include "shapes/TransformSet.h"

namespace {

// The turns and Flip UVs show this text too, because they run through the same editSelectedUVs as
// the nudges.
const char* const kNudgeRefusal = "You must select at least one vertex to nudge UVs.";
const char* const kPinRefusal = "You must select at least one vertex to pin its UVs";
const char* const kSeamRefusal = "You must select at least one edge for texture seam marking";
const char* const kUnwrapRefusal = "You must select vertices, edges, faces, or objects for unwrapping UVs.";

// Without an application window the text is dropped silently, so a command must still return on
// its own after calling this.
void showRefusal(SceneCommandManager& commands, const char* text)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->showStatusPopup(String(text));
}

// The kind is checked before the cast, and null is accepted. Callers rely on the null result to
// skip shapes of another kind in a mixed list.
TextureProxy* asProxy(Shape* shape)
{
    return shape && shape->shapeKind() == ShapeKind::TextureProxy ? static_cast<TextureProxy*>(shape) : nullptr;
}

// The vertices of list that belong to proxy, in list order.
Array<Vertex*> verticesOf(Shape& proxy, const Array<Vertex*>& list)
{
    // The marks in the list are cleared first, since an earlier pass may have left a 1 on a vertex
    // of another shape. Only then does the proxy mark its own vertices. With a list A1, B1, A2 and
    // proxy A, the result is A1, A2. The previous marks are lost, so a caller can't keep its own
    // marks across this call.
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    proxy.setVertexMarks(1);
    Array<Vertex*> out;
    for (int32_t i = 0; i < list.count; ++i)
        if (list[i]->mark == 1)
            out.append(list[i]);
    return out;
}

// One grouped texture edit of the selected UV vertices: move runs on the
// part of the selection in each proxy, whose coordinates then go back to the
// source. False (and the refusal) when no UV vertex is selected.
template <typename Move>
bool editSelectedUVs(SceneCommandManager& commands, Move move)
{
    // The group is opened only after the empty test, so a refused command leaves no group behind.
    // Each proxy with a source gets its own record, and all of them land in the one group.
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    Array<Vertex*> vertices;
    Array<Shape*> shapes;
    selection.selectedUvVertices(vertices);
    selection.selectedUvShapes(shapes);
    if (vertices.count == 0) {
        showRefusal(commands, kNudgeRefusal);
        return false;
    }
    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        TextureProxy* proxy = asProxy(shapes[i]);
        if (!proxy || !proxy->sourceShape)
            continue;
        // The record is created while the source still has its old coordinates. It is pushed only
        // after the moved ones have been written back.
        auto* record = new URchangeTextures(proxy->sourceShape);
        const Array<Vertex*> part = verticesOf(*proxy, vertices);
        move(part);
        proxy->writeTexCoords();
        proxy->recompute(true, false, -1);
        proxy->resetAxis();
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    selection.selectionChanged(true);
    return true;
}

// The shape among candidates whose edge list holds edge; null when none.
Shape* shapeHoldingEdge(const Array<Shape*>& candidates, Edge* edge)
{
    for (int32_t i = 0; i < candidates.count; ++i)
        if (candidates[i]->edges.indexOf(edge) >= 0)
            return candidates[i];
    return nullptr;
}

// The model edges under the selected (or hovered) proxy edges, proxy by
// proxy in edge order.
Array<Edge*> modelEdgesUnderProxyEdges(Scene& scene)
{
    // Marks on all listed proxies are cleared before the chosen edges get 1, so stale marks can't
    // pull in edges nobody chose. The result therefore follows the order of proxies and their
    // edges, not the order of selection.
    const Array<Edge*> chosen = scene.selectionManager->selectedEdges();
    const Array<Shape*> proxies = scene.objectManager->shapesOfKind(ShapeKind::TextureProxy, true);
    for (int32_t i = 0; i < proxies.count; ++i)
        proxies[i]->setEdgeMarks(0);
    for (int32_t i = 0; i < chosen.count; ++i)
        chosen[i]->mark = 1;
    Array<Edge*> out;
    for (int32_t p = 0; p < proxies.count; ++p) {
        TextureProxy* proxy = asProxy(proxies[p]);
        if (!proxy)
            continue;
        for (int32_t e = 0; e < proxy->edges.count; ++e) {
            Edge* edge = proxy->edges[e];
            if (edge->mark != 1 || edge->faces.count == 0)
                continue;
            // One face is enough, because corner k of a proxy face stands for corner k of its
            // source face. If the edge sits at corner 2 of the proxy face, the edge at corner 2 of
            // the source face is the one wanted.
            Face* face = edge->faces[0];
            Face* source = proxy->linkedSourceFace(face);
            if (!source)
                continue;
            for (int32_t k = 0; k < face->corners.count; ++k)
                if (face->corners[k].edge == edge) {
                    // A source face with fewer corners, or a corner without an edge, yields
                    // nothing for this proxy edge.
                    if (k < source->corners.count && source->corners[k].edge)
                        out.append(source->corners[k].edge);
                    break;
                }
        }
    }
    return out;
}

// The seam flag of every edge marked stamp goes to its mirror edge, unless
// the mirror was changed itself; then the shape's own flag tells whether
// any seam is left.
void finishSeams(Shape& shape, int32_t stamp)
{
    // The caller must have put stamp on every edge it changed. A mirror that receives a copied
    // flag is not stamped, so the copy is never passed on again.
    const bool symmetric = (shape.display & DisplayFlags::Symmetry) != 0;
    bool anySeam = false;
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        Edge* edge = shape.edges[i];
        if (symmetric && edge->mark == stamp) {
            Edge* mirror = shape.mirrorEdge(edge);
            // Only the Seam bit is replaced and the mirror's other flags stay. If both partners
            // were changed by the command, neither gets here and each keeps its own result.
            if (mirror && mirror->mark != stamp)
                mirror->flags = uint16_t((mirror->flags & ~ElementFlags::Seam) | (edge->flags & ElementFlags::Seam));
        }
    }
    // This runs after the mirror copies so that they count as well. It looks at all edges afresh,
    // because clearing the last seam has to clear the shape's flag too.
    for (int32_t i = 0; i < shape.edges.count && !anySeam; ++i)
        anySeam = (shape.edges[i]->flags & ElementFlags::Seam) != 0;
    if (anySeam)
        shape.flags |= ElementFlags::Seam;
    else
        shape.flags &= uint16_t(~ElementFlags::Seam);
}

// ---- Unwrap UVs Using LSCM ---------------------------------------------------

// The faces of proxy with a corner at a vertex marked 1, in face order.
Array<Face*> facesAroundMarked(const Shape& proxy)
{
    // The caller sets the marks beforehand. Leaving the corner loop at the first hit keeps a face
    // with several marked corners from being listed more than once.
    Array<Face*> out;
    for (int32_t f = 0; f < proxy.faces.count; ++f) {
        Face* face = proxy.faces[f];
        for (int32_t c = 0; c < face->corners.count; ++c)
            if (face->corners[c].vertex->mark == 1) {
                out.append(face);
                break;
            }
    }
    return out;
}

// Selected objects take precedence: each proxy among them is unwrapped whole. Otherwise only the
// faces around the selected vertices are unwrapped, with their other vertices held in place by
// temporary pins.
void unwrapCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    Array<Vertex*> vertices;
    Array<Shape*> objects;
    Array<Shape*> shapes;
    Array<Shape*> all;
    selection.selectedUvVertices(vertices);
    selection.selectedUvObjectsInObjectMode(objects);
    selection.selectedUvShapes(shapes);
    selection.selectedUvObjects(all);
    if (vertices.count == 0) {
        // With no selected vertices, a hovered vertex stands in for the selection, and its shape
        // joins the list so that the loops below reach it. A hovered edge or face doesn't count.
        // The command is refused only if there are no objects to fall back on either.
        Geometry* element = nullptr;
        Shape* holder = nullptr;
        selection.hoveredUvElement(element, holder);
        if (element && holder && element->kind() == GeometryKind::VertexKind) {
            vertices.append(static_cast<Vertex*>(element));
            shapes.append(holder);
        } else if (objects.count == 0 && all.count == 0) {
            showRefusal(commands, kUnwrapRefusal);
            return;
        }
    }
    commands.openModelGroup();
    // This covers a selection that yields objects outside object mode but no vertices: those
    // objects are then unwrapped whole.
    if (vertices.count == 0 && objects.count == 0)
        objects = all;
    if (objects.count > 0) {
        for (int32_t i = 0; i < objects.count; ++i) {
            TextureProxy* proxy = asProxy(objects[i]);
            if (!proxy)
                continue;
            Array<Shape*> holding;
            holding.append(proxy);
            // Unwrapping may rewrite any vertex of the proxy, so all of them go into the record,
            // which is made before they move.
            commands.pushModelRecord(new URmovePoints(proxy->vertices, holding, false, false));
            proxy->unwrapIslands(proxy->faces);
        }
    } else {
        // Every island vertex is rewritten (w included), so the record holds
        // every corner vertex of the faces around the selection.
        std::vector<Array<Face*>> around;
        // The faces of all shapes are gathered before anything is unwrapped, so one record can
        // cover them. A shape that is no proxy still adds an empty entry, which keeps around[s] in
        // step with shapes[s].
        for (int32_t s = 0; s < shapes.count; ++s) {
            Array<Face*> faces;
            if (TextureProxy* proxy = asProxy(shapes[s])) {
                // Selected vertices of other proxies get the 1 as well, but facesAroundMarked
                // looks only at this proxy's faces.
                proxy->setVertexMarks(0);
                for (int32_t i = 0; i < vertices.count; ++i)
                    vertices[i]->mark = 1;
                faces = facesAroundMarked(*proxy);
            }
            around.push_back(faces);
        }
        Array<Vertex*> recorded;
        // The stamp replaces a clearing pass: a vertex carrying it is already in the list. This
        // depends on the stamp being a value that no vertex holds yet.
        const int32_t stamp = takeVisitStamps(1);
        // A vertex shared by several faces would otherwise be recorded once per corner.
        const auto record = [&recorded, stamp](Vertex* vertex) {
            if (vertex->mark != stamp) {
                vertex->mark = stamp;
                recorded.append(vertex);
            }
        };
        for (int32_t i = 0; i < vertices.count; ++i)
            record(vertices[i]);
        for (const Array<Face*>& faces : around)
            for (int32_t f = 0; f < faces.count; ++f)
                for (int32_t c = 0; c < faces[f]->corners.count; ++c)
                    record(faces[f]->corners[c].vertex);
        commands.pushModelRecord(new URmovePoints(recorded, shapes, false, false));
        for (int32_t s = 0; s < shapes.count; ++s) {
            TextureProxy* proxy = asProxy(shapes[s]);
            if (!proxy)
                continue;
            // The marks have to be set again, because collecting the record overwrote the 1s with
            // the stamp.
            proxy->setVertexMarks(0);
            for (int32_t i = 0; i < vertices.count; ++i)
                vertices[i]->mark = 1;
            const Array<Face*>& faces = around[size_t(s)];
            // Unselected corner vertices are pinned for the duration of the unwrap. Vertices that
            // are already pinned are left out, otherwise the loop after the unwrap would remove
            // the user's own pins. Duplicates are harmless, since setting or clearing the bit
            // twice changes nothing more. For one selected vertex amid four quads, 12 of the 16
            // corners are unselected, so 12 entries name 8 vertices.
            Array<Vertex*> held;
            for (int32_t f = 0; f < faces.count; ++f)
                for (int32_t c = 0; c < faces[f]->corners.count; ++c) {
                    Vertex* vertex = faces[f]->corners[c].vertex;
                    if (vertex->mark == 0 && !(vertex->flags & ElementFlags::Pinned))
                        held.append(vertex);
                }
            for (int32_t i = 0; i < held.count; ++i)
                held[i]->flags |= ElementFlags::Pinned;
            // The temporary pins must be set before this call and removed after it, or they would
            // remain as if the user had made them.
            proxy->unwrapIslands(faces);
            for (int32_t i = 0; i < held.count; ++i)
                held[i]->flags &= uint16_t(~ElementFlags::Pinned);
        }
    }
    commands.closeModelGroup();
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

// Only the option variable changes here; nothing is unwrapped and no undo record is made.
void liveUnwrappingCase(SceneCommandManager&, const CommandCall&) { liveUVUnwrapping = !liveUVUnwrapping; }

// Axis and direction are template arguments because every entry in the command table has the same
// plain signature. Axis 0 moves along u and axis 1 along v.
template <int Axis, bool Positive>
void nudgeCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.nudgeUVs(Axis, Positive);
}

// The turn is about the z axis, which is perpendicular to the layout plane, by the step set in the
// UV options.
template <bool Positive>
void rotationCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.rotateUVs(Point3D(0.0f, 0.0f, 1.0f), Positive, uvOptions.nudgeRotation);
}

// A half turn about the vertical axis through the pivot mirrors the layout left to right: a vertex
// 0.2 to the right of the pivot ends 0.2 to its left, with y unchanged. The direction argument has
// no effect, as 360 - 180 is 180 again.
void flipCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.rotateUVs(Point3D(0.0f, 1.0f, 0.0f), true, 180.0f);
}

// Set is ignored when Toggle is true, so the three commands are <true, false>, <false, true> and
// <false, false>. seamCase uses the same scheme.
template <bool Toggle, bool Set>
void pinCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.pinUVVertices(Toggle, Set);
}

template <bool Toggle, bool Set>
void seamCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.markUVSeams(Toggle, Set);
}

// ---- Layout commands ---------------------------------------------------------------

const char* const kArrangeRefusal = "You must select faces or objects to arrange UVs in bounds.";
const char* const kScaleRefusal = "You must select vertices, edges, faces, or objects for scaling UVs.";
const char* const kProportionalRefusal = "You must select at least one face or object for scaling UVs proportionally.";
const char* const kMirrorRefusal = "You must select at least one face to mirror UVs.";

// Every face of every proxy of the list, proxy by proxy.
Array<Face*> facesOfProxies(const Array<Shape*>& proxies)
{
    Array<Face*> out;
    for (int32_t i = 0; i < proxies.count; ++i)
        for (int32_t f = 0; f < proxies[i]->faces.count; ++f)
            out.append(proxies[i]->faces[f]);
    return out;
}

// The proxies' coordinates go to their sources and their axes are reset.
void writeBackProxies(const Array<Shape*>& shapes)
{
    // Shapes that are no proxies are skipped, so a mixed list may be passed.
    for (int32_t i = 0; i < shapes.count; ++i)
        if (TextureProxy* proxy = asProxy(shapes[i])) {
            proxy->writeTexCoords();
            proxy->resetAxis();
        }
}

// One selection read in four forms, taken once at construction. The arrays are plain members, so a
// command may fill faces from objects when no face is selected.
struct LayoutSelection {
    Array<Vertex*> vertices;
    Array<Face*> faces;
    Array<Shape*> objects;
    Array<Shape*> shapes;

    explicit LayoutSelection(const SceneSelectionManager& selection)
    {
        selection.selectedUvVertices(vertices);
        selection.selectedUvFaces(faces);
        selection.selectedUvObjectsInObjectMode(objects);
        selection.selectedUvShapes(shapes);
    }
};

// To be called after the vertices have moved, since it copies their present positions into the
// sources.
void finishLayoutEdit(SceneCommandManager& commands, const LayoutSelection& uv, bool selectionChanged)
{
    writeBackProxies(uv.shapes);
    if (selectionChanged)
        commands.sceneRecord->selectionManager->selectionChanged(true);
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

void arrangeCase(SceneCommandManager& commands, const CommandCall&)
{
    LayoutSelection uv(*commands.sceneRecord->selectionManager);
    // Selected faces win. Only without any are the faces of whole selected objects used, and with
    // neither the command is refused before a record is made.
    if (uv.faces.count == 0) {
        if (uv.objects.count == 0) {
            showRefusal(commands, kArrangeRefusal);
            return;
        }
        uv.faces = facesOfProxies(uv.objects);
    }
    // The record has to be made before the islands are rearranged, since afterwards the old
    // positions are gone.
    commands.pushModelRecord(new URmovePoints(uv.vertices, uv.shapes, false, false));
    arrangeUVIslands(uv.faces);
    finishLayoutEdit(commands, uv, true);
}

void scaleToBoundsCase(SceneCommandManager& commands, const CommandCall&)
{
    LayoutSelection uv(*commands.sceneRecord->selectionManager);
    if (uv.vertices.count == 0 && uv.objects.count == 0) {
        showRefusal(commands, kScaleRefusal);
        return;
    }
    commands.pushModelRecord(new URmovePoints(uv.vertices, uv.shapes, false, false));
    centreVertexListXY(uv.vertices);
    finishLayoutEdit(commands, uv, true);
}

// The sums of the source faces' and the proxy faces' areas over the faces
// of the island that have a source.
void islandAreas(const TextureProxy& proxy, const Array<Face*>& island, double& surface, double& texture)
{
    // A face without a source counts on neither side, so the two sums always cover the same faces
    // and their ratio stays meaningful.
    surface = 0.0;
    texture = 0.0;
    for (int32_t f = 0; f < island.count; ++f) {
        Face* source = proxy.linkedSourceFace(island[f]);
        if (!source)
            continue;
        surface += double(source->area());
        texture += double(island[f]->area());
    }
}

void scaleProportionallyCase(SceneCommandManager& commands, const CommandCall&)
{
    LayoutSelection uv(*commands.sceneRecord->selectionManager);
    if (uv.faces.count < 2 && uv.objects.count == 0) {
        showRefusal(commands, kProportionalRefusal);
        return;
    }
    commands.pushModelRecord(new URmovePoints(uv.vertices, uv.shapes, false, false));
    if (uv.faces.count == 0)
        uv.faces = facesOfProxies(uv.objects);
    for (int32_t p = 0; p < uv.shapes.count; ++p) {
        TextureProxy* proxy = asProxy(uv.shapes[p]);
        if (!proxy)
            continue;
        proxy->numberElements();
        // The marks are reset for each proxy because the previous round left 1 on its own faces.
        // Without the reset those faces would be taken into this proxy's islands too and scaled
        // again.
        for (int32_t i = 0; i < uv.faces.count; ++i)
            uv.faces[i]->mark = 0;
        proxy->setFaceMarks(1);
        Array<Face*> own;
        for (int32_t i = 0; i < uv.faces.count; ++i)
            if (uv.faces[i]->mark == 1)
                own.append(uv.faces[i]);
        Array<Array<Face*>> islands;
        groupFacesIntoIslands(own, islands);
        // the first island with both areas above zero sets the density; an
        // island without one of them is left as it is
        double k = 0.0;
        // The reference density k starts at zero for each proxy, so islands are matched within one
        // proxy and not across proxies.
        for (int32_t c = 0; c < islands.count; ++c) {
            double surface = 0.0;
            double texture = 0.0;
            islandAreas(*proxy, islands[c], surface, texture);
            // The negated comparisons also reject NaN, and the finite test rejects a ratio that
            // overflows when the texture area is tiny.
            if (!(surface > 0.0) || !(texture > 0.0) || !std::isfinite(surface / texture))
                continue;
            // Areas grow with the square of lengths, hence the root. If the first island has
            // surface 4 and texture 1, scale is 2, k becomes 0.5 and its factor is 1, so it keeps
            // its size. A second island with surface 9 and texture 1 gets 3 * 0.5 = 1.5; its area
            // becomes 2.25, and 9 / 2.25 is 4, the same ratio as the first. Zero can mean "not set
            // yet" because 1 / scale is never zero here.
            const double scale = std::sqrt(surface / texture);
            if (k == 0.0)
                k = 1.0 / scale;
            const float factor = float(scale * k);
            Array<Vertex*> vertices;
            verticesOfFaces(islands[c], vertices);
            // The centroid is taken before any vertex moves and stays fixed through the loop, so
            // the island grows or shrinks in place.
            const Point3D centre = centroidOfVertices(vertices.data, vertices.count);
            for (int32_t i = 0; i < vertices.count; ++i) {
                Vertex* v = vertices[i];
                v->x = (v->x - centre.x) * factor + centre.x;
                v->y = (v->y - centre.y) * factor + centre.y;
                v->z = (v->z - centre.z) * factor + centre.z;
            }
        }
        proxy->writeTexCoords();
    }
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

const char* const kSewRefusal = "You must select at least one edge on the border of a UV island to move and sew UVs.";

// The model edge that proxy edge shows through the first face holding it;
// null when there is none.
Edge* modelEdgeOf(const TextureProxy& proxy, const Edge* edge)
{
    // An edge without faces has no corner through which its model edge could be found.
    if (edge->faces.count == 0)
        return nullptr;
    Face* face = edge->faces[0];
    Face* source = proxy.linkedSourceFace(face);
    if (!source)
        return nullptr;
    // Corners of the proxy face and its source face correspond by index, so the position of the
    // edge in one gives the edge in the other.
    for (int32_t k = 0; k < face->corners.count; ++k)
        if (face->corners[k].edge == edge)
            return k < source->corners.count ? source->corners[k].edge : nullptr;
    return nullptr;
}

// Two proxy vertices on either side of a seam are different objects with the same source.
// Comparing sources tells whether they stand for the same model vertex.
const Vertex* sourceOf(const Vertex* vertex)
{
    return vertex->isProxy() ? static_cast<const ProxyVertex*>(vertex)->source : vertex;
}

int32_t islandHolding(const std::vector<Array<Face*>>& islands, Face* face)
{
    for (size_t i = 0; i < islands.size(); ++i)
        if (islands[i].indexOf(face) >= 0)
            return int32_t(i);
    return -1;
}

// Moves and turns the island across the border edge pe onto it; the seam
// flags of the model edge and both proxy edges are cleared.
void sewAlong(TextureProxy& proxy, Edge* pe, Edge* se, std::vector<Array<Face*>>& islands)
{
    // This happens before the early returns, so the model edge loses its seam mark even when no
    // partner edge is found or both sides already lie in one island and nothing moves.
    se->flags &= uint16_t(~ElementFlags::Seam);
    Edge* q = nullptr;
    // The partner is another proxy edge showing the same model edge. It must have a face, because
    // its island and normal are read from faces[0] below.
    for (int32_t i = 0; i < proxy.edges.count && !q; ++i) {
        Edge* candidate = proxy.edges[i];
        if (candidate != pe && candidate->faces.count > 0 && modelEdgeOf(proxy, candidate) == se)
            q = candidate;
    }
    if (!q)
        return;
    // Island a, which holds the given edge, stays where it is and b is moved. If both sides of a
    // seam were selected, the first sewing joins the islands, and the second finds a equal to b
    // and stops.
    const int32_t a = islandHolding(islands, pe->faces[0]);
    const int32_t b = islandHolding(islands, q->faces[0]);
    if (a < 0 || b < 0 || a == b)
        return;
    Array<Vertex*> moved;
    verticesOfFaces(islands[size_t(b)], moved);
    // The island is first turned to face the same way as the one it joins. An island lying face
    // down is thereby turned over before its edge is aligned.
    rotateVerticesToDirection(moved, normalized(q->faces[0]->normal), normalized(pe->faces[0]->normal));
    // The direction of q is read only now, because the turn above has already moved its ends.
    const Point3D dq = normalized(Point3D(q->end->x - q->start->x, q->end->y - q->start->y, q->end->z - q->start->z));
    Point3D dp = normalized(Point3D(pe->end->x - pe->start->x, pe->end->y - pe->start->y, pe->end->z - pe->start->z));
    const Vertex* target = pe->end;
    // The two edges may run in opposite directions. If pe goes from A to B and q from B to A, the
    // end of q stands for A, so the wanted direction is reversed and the end of q has to land on
    // the start of pe.
    if (sourceOf(q->end) != sourceOf(pe->end)) {
        dp = Point3D(-dp.x, -dp.y, -dp.z);
        target = pe->start;
    }
    rotateVerticesToDirection(moved, dq, dp);
    // The shift comes last and uses the position q's end has after both turns. Nothing is scaled,
    // so if the edges differ in length only this end meets its partner exactly.
    translateVertices(moved, Point3D(target->x - q->end->x, target->y - q->end->y, target->z - q->end->z));
    q->flags &= uint16_t(~ElementFlags::Seam);
    pe->flags &= uint16_t(~ElementFlags::Seam);
    // The moved faces join island a, so a later pair moves or meets them as one island. They must
    // be copied before the erase, which shifts the indices: with a = 2 and b = 0, the joined
    // island ends up at index 1. Later pairs look up their islands anew.
    for (int32_t i = 0; i < islands[size_t(b)].count; ++i)
        islands[size_t(a)].append(islands[size_t(b)][i]);
    islands.erase(islands.begin() + b);
}

void moveAndSewCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    Array<Edge*> edges;
    Array<Shape*> shapes;
    selection.selectedUvEdges(edges);
    selection.selectedUvShapes(shapes);
    if (edges.count == 0 || shapes.count == 0) {
        showRefusal(commands, kSewRefusal);
        return;
    }
    commands.openModelGroup();
    for (int32_t p = 0; p < shapes.count; ++p) {
        TextureProxy* proxy = asProxy(shapes[p]);
        if (!proxy || !proxy->sourceShape)
            continue;
        // As in the other texture edits, the record is created before the source changes and
        // pushed after the rebuild.
        auto* record = new URchangeTextures(proxy->sourceShape);
        proxy->numberElements();
        proxy->sourceShape->numberElements();
        // Clearing the whole list and then marking this proxy's edges picks out the selected edges
        // that belong to it, in selection order.
        for (int32_t i = 0; i < edges.count; ++i)
            edges[i]->mark = 0;
        proxy->setEdgeMarks(1);
        // The pairs are collected while the marks still hold, as they are reset before the sewing
        // starts.
        std::vector<std::pair<Edge*, Edge*>> pairs;
        for (int32_t i = 0; i < edges.count; ++i)
            if (edges[i]->mark == 1)
                if (Edge* se = modelEdgeOf(*proxy, edges[i]))
                    pairs.emplace_back(edges[i], se);
        Array<Array<Face*>> found;
        groupFacesIntoIslands(proxy->faces, found);
        // The islands are copied into a std::vector so that sewAlong can erase the one it has
        // joined to another.
        std::vector<Array<Face*>> islands;
        for (int32_t i = 0; i < found.count; ++i)
            islands.push_back(found[i]);
        proxy->setFaceMarks(0);
        proxy->setEdgeMarks(0);
        // A proxy edge with fewer faces than its model edge lies on an island border: 1 against 2
        // is sewn. An edge inside an island has 2 against 2, and one on the open border of the
        // mesh has 1 against 1; both are skipped.
        for (const auto& [pe, se] : pairs)
            if (pe->faces.count < se->faces.count)
                sewAlong(*proxy, pe, se, islands);
        // The moved coordinates must reach the source first, because the rebuild takes the proxy
        // from the source and would otherwise discard them.
        proxy->writeTexCoords();
        proxy->rebuildFromSource(nullptr, true, true);
        commands.pushModelRecord(record);
    }
    selection.selectionChanged(true);
    commands.closeModelGroup();
    // the proxies' elements are new: the picking buffer is drawn again
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

// The index of m's corner whose vertex is the mirror partner of vertex; -1
// when none is.
int32_t cornerOfMirror(const Face& m, const Vertex* vertex)
{
    // Testing vertex->mirror keeps a vertex without a partner from matching a corner by a null
    // pointer; the result is then -1.
    for (int32_t k = 0; k < m.corners.count; ++k)
        if (vertex->mirror && m.corners[k].vertex == vertex->mirror)
            return k;
    return -1;
}

void mirrorUVsCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneSelectionManager& selection = *commands.sceneRecord->selectionManager;
    Array<Face*> faces;
    Array<Shape*> shapes;
    selection.selectedModelFaces(faces);
    selection.selectedModelShapes(shapes, false);
    if (faces.count == 0) {
        showRefusal(commands, kMirrorRefusal);
        return;
    }
    // All faces are checked before anything is changed, so one face without a mirror refuses the
    // whole command instead of leaving it half done. It also lets the loop below use f->mirror
    // without a test.
    for (int32_t i = 0; i < faces.count; ++i)
        if (!faces[i]->mirror) {
            const String text = String("Symmetry does not appear to be properly calculated on this selection. Use ") +
                                String("Calculate Symmetry") + String(" to first properly set up symmetry.");
            if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
                window->showStatusPopup(text);
            return;
        }
    commands.openModelGroup();
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (shape->shapeKind() != ShapeKind::Shape)
            continue;
        auto* record = new URchangeTextures(shape);
        // The selected faces may belong to several shapes. The marks limit each round, and so each
        // record, to the faces of its own shape.
        for (int32_t i = 0; i < faces.count; ++i)
            faces[i]->mark = 0;
        shape->setFaceMarks(1);
        for (int32_t i = 0; i < faces.count; ++i) {
            Face* f = faces[i];
            Face* m = f->mirror;
            const int32_t n = f->corners.count;
            // Coordinates are copied corner for corner, so a mirror face with a different corner
            // count is skipped.
            if (f->mark != 1 || n < 3 || m->corners.count != n)
                continue;
            // Corner 0 of the selected face is matched to its partner, and the rest follow by
            // walking around the mirror face from there.
            int32_t k = cornerOfMirror(*m, f->corners[0].vertex);
            if (k < 0)
                continue;
            const Vertex* second = f->corners[1].vertex;
            // The walk goes forward only if the next corner holds the partner of the second
            // vertex; otherwise it goes backward, as is usual for a mirrored face, whose winding
            // is reversed. With n = 4, a start at k = 2 and step -1, the corners visited are 2, 1,
            // 0, 3. Adding n before the remainder keeps the index from going negative.
            const int32_t step = second->mirror && m->corners[(k + 1) % n].vertex == second->mirror ? 1 : -1;
            for (int32_t c = 0; c < n; ++c) {
                m->corners[k].u = f->corners[c].u;
                m->corners[k].v = f->corners[c].v;
                m->corners[k].w = f->corners[c].w;
                k = (k + step + n) % n;
            }
        }
        // The corners were written directly and not through a proxy, so the revision is raised by
        // hand.
        ++shape->revision;
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
}

} // namespace

void SceneCommandManager::nudgeUVs(int axis, bool positive)
{
    // The step comes from the UV options, separately for u and v. With a u step of 0.1, axis 0 and
    // positive false, the offset is (-0.1, 0, 0).
    float d = axis == 0 ? uvOptions.nudgeU : uvOptions.nudgeV;
    if (!positive)
        d = -d;
    const Point3D offset = axis == 0 ? Point3D(d, 0.0f, 0.0f) : Point3D(0.0f, d, 0.0f);
    editSelectedUVs(*this, [&offset](const Array<Vertex*>& part) { translateVertices(part, offset); });
}

void SceneCommandManager::rotateUVs(const Point3D& axis, bool positive, float degrees)
{
    // A positive turn is passed on as its complement: 15 degrees becomes 345, the same as turning
    // by -15.
    const float angle = positive ? 360.0f - degrees : degrees;
    // the pivot is read before the group: the edit does not move it
    const Point3D pivot = sceneRecord->toolManager->pivotPoint();
    const Point3D back(-pivot.x, -pivot.y, -pivot.z);
    // The part is shifted so that the pivot lies at the origin, turned, and shifted back. All
    // proxies share the one pivot, so layouts selected together turn as a whole.
    editSelectedUVs(*this, [&](const Array<Vertex*>& part) {
        translateVertices(part, back);
        rotateVertices(part, axis.x, axis.y, axis.z, angle);
        translateVertices(part, pivot);
    });
}

void SceneCommandManager::pinUVVertices(bool toggle, bool pin)
{
    SceneSelectionManager& selection = *sceneRecord->selectionManager;
    Array<Vertex*> vertices;
    // Vertices are looked for in three steps: the selection in vertex mode, then a hovered vertex,
    // then whatever vertices the selection yields in another mode. While faces or edges are
    // selected, a hovered vertex therefore wins over their vertices.
    if (selection.mode == SelectionMode::Vertex)
        selection.selectedUvVertices(vertices);
    if (vertices.count == 0) {
        Geometry* element = nullptr;
        Shape* holder = nullptr;
        selection.hoveredUvElement(element, holder);
        if (element && element->kind() == GeometryKind::VertexKind)
            vertices.append(static_cast<Vertex*>(element));
    }
    if (vertices.count == 0)
        selection.selectedUvVertices(vertices);
    if (vertices.count == 0) {
        showRefusal(*this, kPinRefusal);
        return;
    }
    for (int32_t i = 0; i < vertices.count; ++i) {
        // The toggle flips each vertex on its own, so a mixed selection stays mixed. The pin
        // argument matters only when toggle is false.
        uint16_t& flags = vertices[i]->flags;
        if (toggle)
            flags ^= ElementFlags::Pinned;
        else if (pin)
            flags |= ElementFlags::Pinned;
        else
            flags &= uint16_t(~ElementFlags::Pinned);
    }
    needsRedrawFlag = true;
}

void SceneCommandManager::markUVSeams(bool toggle, bool mark)
{
    Scene& scene = *sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    // In space 1 the chosen edges belong to proxies and are translated into model edges. Seam
    // flags are thus set on the model in both cases, and the proxies follow by being rebuilt.
    const Array<Edge*> edges =
        scene.objectManager->space == 1 ? modelEdgesUnderProxyEdges(scene) : selection.selectedEdges();
    Array<Shape*> shapes;
    selection.selectedModelShapes(shapes, true);
    if (edges.count == 0) {
        showRefusal(*this, kSeamRefusal);
        return;
    }
    // every changed edge's shape is recorded and rebuilt, also when no shape
    // is selected or hovered
    for (int32_t i = 0; i < edges.count; ++i) {
        // A shape added for one edge is found here for the next, so it enters the list, and gets a
        // record, only once.
        if (shapeHoldingEdge(shapes, edges[i]))
            continue;
        if (Shape* holder = shapeHoldingEdge(scene.objectManager->modelShapes, edges[i]))
            shapes.append(holder);
    }

    openModelGroup();
    Array<URchangeTextures*> records;
    // All records are made before any seam flag changes. They are pushed at the end, once the
    // flags are final and the proxies rebuilt.
    for (int32_t i = 0; i < shapes.count; ++i)
        records.append(new URchangeTextures(shapes[i]));
    // The stamp tells finishSeams which edges the command changed itself, so that their mirrors
    // can follow without overwriting a direct change.
    const int32_t stamp = takeVisitStamps(1);
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* edge = edges[i];
        if (toggle)
            edge->flags ^= ElementFlags::Seam;
        else if (mark)
            edge->flags |= ElementFlags::Seam;
        else
            edge->flags &= uint16_t(~ElementFlags::Seam);
        edge->mark = stamp;
    }
    for (int32_t i = 0; i < shapes.count; ++i) {
        // Seam display is switched on for every shape involved, also when the command has removed
        // marks.
        shapes[i]->display = uint16_t(shapes[i]->display | DisplayFlags::Seams);
        finishSeams(*shapes[i], stamp);
    }
    // The rebuild has to wait for finishSeams, which may still change the seams of mirror edges.
    // Only proxies whose source is among the changed shapes are rebuilt.
    const Array<Shape*>& proxies = scene.objectManager->uvShapes;
    for (int32_t i = 0; i < proxies.count; ++i) {
        TextureProxy* proxy = asProxy(proxies[i]);
        if (proxy && shapes.indexOf(proxy->sourceShape) >= 0)
            proxy->rebuildFromSource(nullptr, true, true);
    }
    for (int32_t i = 0; i < records.count; ++i)
        pushModelRecord(records[i]);
    closeModelGroup();
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

// Ties each command id to its handler. In the pin and seam entries the first template argument
// means toggle and the second set or clear; in the nudge entries they are the axis and the
// direction.
void installUVCommands(CommandCaseTable& table)
{
    table.install(ComID::UnwrapUVsUsingLSCM, unwrapCase);
    table.install(ComID::LiveUVUnwrappingToggle, liveUnwrappingCase);
    table.install(ComID::NudgeUVsUPlus, nudgeCase<0, true>);
    table.install(ComID::NudgeUVsVPlus, nudgeCase<1, true>);
    table.install(ComID::NudgeUVsUMinus, nudgeCase<0, false>);
    table.install(ComID::NudgeUVsVMinus, nudgeCase<1, false>);
    table.install(ComID::NudgeUVsRotationPlus, rotationCase<true>);
    table.install(ComID::NudgeUVsRotationMinus, rotationCase<false>);
    table.install(ComID::FlipUVs, flipCase);
    table.install(ComID::PinUVVertices, pinCase<false, true>);
    table.install(ComID::PinUVVerticesToggle, pinCase<true, false>);
    table.install(ComID::UnpinUVVertices, pinCase<false, false>);
    table.install(ComID::MarkUVSeamsToggle, seamCase<true, false>);
    table.install(ComID::MarkUVSeams, seamCase<false, true>);
    table.install(ComID::UnmarkUVSeams, seamCase<false, false>);
    table.install(ComID::ArrangeUVsInBounds, arrangeCase);
    table.install(ComID::ScaleUVsToBounds, scaleToBoundsCase);
    table.install(ComID::ScaleUVsProportionally, scaleProportionallyCase);
    table.install(ComID::MoveAndSew, moveAndSewCase);
    table.install(ComID::MirrorUVs, mirrorUVsCase);
}
