// Shape versions of the cutting edits and the spin: the InnerShape edit, then
// the refresh of the levels.

#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

// Cuts the base mesh or spins one of its edges, with the InnerShape edit in a block of its own so
// that the BaseEditScope has ended before refreshAfterEdit runs. The edit calls carry the
// InnerShape:: qualifier because the bare name would call the Shape method again without end.
// Spinning an edge and cutting edges go on to recomputeAfterRefresh as their last step.
void Shape::splitFaceByLoop(const Array<Vertex*>& loop, Face* face)
{
    {
        BaseEditScope scope(*this);
        InnerShape::splitFaceByLoop(loop, face);
    }
    refreshAfterEdit();
}

void Shape::sliceByQuad(Vertex* q0, Vertex* q1, Vertex* q2, Vertex* q3)
{
    {
        BaseEditScope scope(*this);
        InnerShape::sliceByQuad(q0, q1, q2, q3);
    }
    refreshAfterEdit();
}

void Shape::addPointsOnEdge(Edge* edge, const Array<Vertex*>& points)
{
    {
        BaseEditScope scope(*this);
        InnerShape::addPointsOnEdge(edge, points);
    }
    refreshAfterEdit();
}

void Shape::splitEdgeRing(const Array<Face*>& faces, TransformSet* set, Array<Face*>* newFaces)
{
    {
        BaseEditScope scope(*this);
        InnerShape::splitEdgeRing(faces, set, newFaces);
    }
    refreshAfterEdit();
    // The set is optional; the shape joins it once the levels are refreshed.
    if (set)
        set->addShape(this);
}

bool Shape::spinEdge(Edge* edge, bool spinMirror)
{
    bool result;
    {
        BaseEditScope scope(*this);
        result = InnerShape::spinEdge(edge, spinMirror);
    }
    // Runs whatever the spin returned; the result only goes back to the caller.
    refreshAfterEdit();
    recomputeAfterRefresh();
    return result;
}

void Shape::cutEdges(const Array<Edge*>& edges, Array<Edge*>* newEdges, int sections)
{
    {
        BaseEditScope scope(*this);
        InnerShape::cutEdges(edges, newEdges, sections);
    }
    refreshAfterEdit();
    recomputeAfterRefresh();
}

void Shape::cutVertices(const Array<Vertex*>& vertices)
{
    {
        BaseEditScope scope(*this);
        InnerShape::cutVertices(vertices);
    }
    refreshAfterEdit();
}
