// Refine Control Mesh: the displayed level mesh becomes the shape's base.

#include <initializer_list>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

namespace {

constexpr float kSymmetryTolerance = 2e-4f;

// Puts the edges and vertices of a face-less mesh (a line or curve) into
// walking order: from the first vertex with one edge (else from edge 0's
// first vertex) along the chain; what the walk does not reach follows in its
// array order. Every element's mark becomes its new position.
void orderPolyline(InnerShape& mesh)
{
    Array<Vertex*>& vertices = mesh.vertices;
    Array<Edge*>& edges = mesh.edges;

    // number the vertices, list each vertex's edges in edge order
    mesh.numberVertexMarks();
    Array<Array<int32_t>> vertexEdges;
    for (int i = 0; i < vertices.count; ++i)
        vertexEdges.append(Array<int32_t>());
    Array<bool> walked;
    for (int e = 0; e < edges.count; ++e) {
        walked.append(false);
        const Edge* edge = edges.data[e];
        for (const Vertex* end : {edge->start, edge->end}) {
            const int v = end ? end->mark : -1;
            if (v >= 0 && v < vertices.count && vertices.data[v] == end)
                vertexEdges.data[v].append(e);
        }
    }
    auto vertexIndex = [&](const Vertex* v) {
        return v && v->mark >= 0 && v->mark < vertices.count && vertices.data[v->mark] == v ? v->mark : -1;
    };

    // the start
    int current = -1;
    int edge = -1;
    for (int v = 0; v < vertices.count && current < 0; ++v)
        if (vertexEdges.data[v].count == 1) {
            current = v;
            edge = vertexEdges.data[v].data[0];
        }
    if (current < 0 && edges.count > 0) {
        edge = 0;
        current = vertexIndex(edges.data[0]->start);
    }

    // the walk
    Array<Edge*> edgeOrder;
    Array<Vertex*> vertexOrder;
    while (edge >= 0 && current >= 0 && !walked.data[edge]) {
        Edge* e = edges.data[edge];
        edgeOrder.append(e);
        vertexOrder.appendUnique(vertices.data[current]);
        walked.data[edge] = true;
        const Vertex* other = e->start == vertices.data[current] ? e->end : e->start;
        const int next = vertexIndex(other);
        if (next < 0)
            break;
        const Array<int32_t>& list = vertexEdges.data[next];
        if (list.count == 1) {
            vertexOrder.appendUnique(vertices.data[next]);
            break;
        }
        current = next;
        edge = list.data[0] == edge ? list.data[1] : list.data[0];
    }

    // the rest in array order
    for (int e = 0; e < edges.count; ++e)
        edgeOrder.appendUnique(edges.data[e]);
    for (int v = 0; v < vertices.count; ++v)
        vertexOrder.appendUnique(vertices.data[v]);
    edges = edgeOrder;
    vertices = vertexOrder;
    for (int e = 0; e < edges.count; ++e)
        edges.data[e]->mark = e;
    for (int v = 0; v < vertices.count; ++v)
        vertices.data[v]->mark = v;
}

} // namespace

void Shape::refineControlMesh()
{
    revision += 1;
    InnerShape* level = currentLevelMesh();
    if (level == this)
        return;

    // take over the level mesh's elements; the former base leaves the shape
    // unreleased, as deleted elements do, since selections and undo records
    // may still name it
    vertices = level->vertices;
    edges = level->edges;
    faces = level->faces;
    cornerNormals = level->cornerNormals;
    level->clearElementArrays();

    // the displayed positions become plain positions
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        v->stencil.clear();
        delete v->displacement;
        v->displacement = nullptr;
    }
    display &= uint16_t(~DisplayFlags::QuadLevel);

    // drop every level (their meshes, now empty, go back to their pool)
    subdivision.clear();
    subdivision.faceCopies.clear();
    changedFaces.count = 0;
    revision += 1;

    if (faces.count == 0 && edges.count > 0)
        orderPolyline(*this);

    numberElements();
    if (display & DisplayFlags::Symmetry) {
        calculateSymmetry(nullptr, nullptr, nullptr, kSymmetryTolerance);
        syncSymmetryToLevels();
    }
}
