// InnerShape deletes: the ShapeCore delete of the listed elements together
// with their mirror partners when symmetry is on.

#include "mesh/InnerShape.h"
#include "mesh/MirrorPartners.h"

// The delete operations of a mesh with symmetry on remove both halves: the
// mirror partners of the listed elements join a copy of the list before the
// deletion, and the partners of what remains are calculated again after it.
// The caller's list is never changed.

namespace {

constexpr float kEditSymmetryTolerance = 2e-4f;

} // namespace

void InnerShape::deleteVertices(const Array<Vertex*>& list)
{
    ++revision;
    Array<Vertex*> work(list);
    const bool symmetric = (display & DisplayFlags::Symmetry) != 0;
    if (symmetric)
        addMirrorVertices(work);
    ShapeCore::deleteVertices(work);
    if (symmetric)
        calculateSymmetry(nullptr, nullptr, nullptr, kEditSymmetryTolerance);
}

void InnerShape::deleteEdges(const Array<Edge*>& list)
{
    ++revision;
    Array<Edge*> work(list);
    const bool symmetric = (display & DisplayFlags::Symmetry) != 0;
    if (symmetric)
        addMirrorEdges(work);
    ShapeCore::deleteEdges(work);
    if (symmetric)
        calculateSymmetry(nullptr, nullptr, nullptr, kEditSymmetryTolerance);
}

void InnerShape::deleteFaces(const Array<Face*>& list)
{
    ++revision;
    Array<Face*> work(list);
    const bool symmetric = (display & DisplayFlags::Symmetry) != 0;
    if (symmetric)
        addMirrorFaces(work);
    ShapeCore::deleteFaces(work);
    if (symmetric)
        calculateSymmetry(nullptr, nullptr, nullptr, kEditSymmetryTolerance);
}
