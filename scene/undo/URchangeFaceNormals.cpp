/*
 * Undoes and redoes a change of face winding by turning faces again instead of restoring saved
 * ones. The constructors copy the faces to compare, or just the divisions of faces with holes when
 * whole shapes turn, together with level counts and the displacement under faces with holes.
 * commit reads the state after the change and reduces the copies to a list of turns. apply serves
 * both directions: shape by shape it turns the faces, then puts back the division, the level count
 * and last the displacement.
 */
#include "scene/undo/URchangeFaceNormals.h"

#include <unordered_set>

#include "shapes/Shape.h"

namespace {

void countLevels(const Array<Shape*>& shapes, Array<int32_t>& out)
{
    out.clear();
    for (int32_t s = 0; s < shapes.count; ++s)
        out.append(shapes[s]->subdivision.levelCount());
}

} // namespace

URchangeFaceNormals::URchangeFaceNormals(const Array<Face*>& list, const Array<Shape*>& shapeList) : shapes(shapeList)
{
    countLevels(shapes, levelsBefore);
    std::unordered_set<const Face*> holed;
    for (int32_t i = 0; i < list.count; ++i) {
        snapshots.append(Face(*list[i]));
        snapshotFaces.append(list[i]);
        if (list[i]->holes.count > 0)
            holed.insert(list[i]);
    }
    // the walk that spreads an orientation from the listed faces winds the
    // holes of the neighbours it starts from against their faces: those with
    // holes are compared too
    const std::unordered_set<const Face*> listed(list.data, list.data + list.count);
    auto takeNeighbours = [&](const Face& loop) {
        for (int32_t c = 0; c < loop.corners.count; ++c) {
            const Edge* e = loop.corners[c].edge;
            for (int32_t k = 0; e && k < e->faces.count; ++k) {
                Face* g = e->faces[k];
                // Listed faces already have a copy, and the insert result stops a neighbour
                // reached over several edges from being copied twice.
                if (g->holes.count > 0 && !listed.count(g) && holed.insert(g).second) {
                    snapshots.append(Face(*g));
                    snapshotFaces.append(g);
                }
            }
        }
    };
    for (int32_t i = 0; i < list.count; ++i) {
        takeNeighbours(*list[i]);
        for (int32_t h = 0; h < list[i]->holes.count; ++h)
            takeNeighbours(list[i]->holes[h]);
    }
    // the shape of each face with holes held, found by a walk over the
    // shapes' faces that only such faces cost
    for (int32_t s = 0; s < shapes.count && !holed.empty(); ++s) {
        // Displacement is held per shape, so the faces with holes are sorted by owner first; a
        // face found in none of the shapes gets no displacement entry.
        Array<Face*> own;
        for (int32_t i = 0; i < shapes[s]->faces.count; ++i)
            if (holed.count(shapes[s]->faces[i]))
                own.append(shapes[s]->faces[i]);
        holdDisplacement(s, own);
    }
}

URchangeFaceNormals::URchangeFaceNormals(const Array<Shape*>& shapeList, bool perFace)
    : shapes(shapeList), wholeShapes(!perFace)
{
    countLevels(shapes, levelsBefore);
    for (int32_t s = 0; s < shapes.count; ++s) {
        const Array<Face*>& shapeFaces = shapes[s]->faces;
        Array<Face*> holed;
        for (int32_t i = 0; i < shapeFaces.count; ++i) {
            Face* f = shapeFaces[i];
            if (f->holes.count > 0) {
                holed.append(f);
                // Reversing a face drops this division, so it is kept even though no face is
                // copied in this mode; commit fills in the empty last member.
                if (!perFace)
                    divisions.push_back({s, f, f->holes[0].holes, {}});
            }
            if (perFace) {
                snapshots.append(Face(*f));
                snapshotFaces.append(f);
            }
        }
        holdDisplacement(s, holed);
    }
}

URchangeFaceNormals::~URchangeFaceNormals() = default;

void URchangeFaceNormals::holdDisplacement(int32_t s, const Array<Face*>& holed)
{
    // Without an entry, apply has nothing to restore for the shape and skips its extra recompute.
    if (holed.count == 0 || !shapes[s]->hasDisplacements())
        return;
    HeldDisplacement& held = displacements.emplace_back();
    held.shape = s;
    held.faces = holed;
    held.before.captureFaces(shapes[s], holed);
}

namespace {

// Whether two contours hold the same corners in the same order.
bool sameContour(const Face& a, const Face& b)
{
    if (a.corners.count != b.corners.count)
        return false;
    // Corners are compared place by place, so the contour a b c differs from c b a and also from b
    // c a.
    for (int32_t k = 0; k < a.corners.count; ++k)
        if (a.corners[k].vertex != b.corners[k].vertex || a.corners[k].edge != b.corners[k].edge)
            return false;
    return true;
}

// The turns that take the face now back to the state before (for a change
// of orientation alone; any other change gets turns that are their own
// inverse all the same).
URchangeFaceNormals::Turn turnsBack(Face* face, const Face& before)
{
    URchangeFaceNormals::Turn turn{face, !sameContour(*face, before), {}, {}, {}};
    if (before.holes.count > 0 && face->holes.count > 0) {
        turn.divisionBefore = before.holes[0].holes;
        turn.divisionAfter = face->holes[0].holes;
    }
    // The holes are judged on a copy that has already had the whole turn, because that turn may
    // change them too. If hole 1 alone still differs afterwards, the list becomes {1}; the live
    // face is not touched.
    Face probe(*face);
    if (turn.whole)
        probe.reverse();
    for (int32_t h = 0; h < probe.holes.count && h < before.holes.count; ++h)
        if (!sameContour(probe.holes[h], before.holes[h]))
            turn.holes.push_back(h);
    return turn;
}

// Applies the turns to the faces that are the shape's (found through the
// marks: place in the list + 1), giving each the division it kept before
// the change (back) or after it.
void applyTurns(Shape& shape, const std::vector<URchangeFaceNormals::Turn>& turns, bool back)
{
    ++shape.revision;
    shape.setFaceMarks(0);
    // Adding 1 leaves 0 to mean a face without a turn: the first turn marks its face 1, and the
    // lookup below subtracts 1 again.
    for (size_t i = 0; i < turns.size(); ++i)
        turns[i].face->mark = int32_t(i) + 1;
    // Turns of all shapes are marked, but walking this shape's own faces applies just those that
    // belong to it. Comparing the face pointer as well keeps a mark that merely falls in range
    // from picking a wrong turn.
    for (int32_t i = 0; i < shape.faces.count; ++i) {
        Face* face = shape.faces[i];
        const int32_t at = face->mark - 1;
        if (at < 0 || size_t(at) >= turns.size() || turns[size_t(at)].face != face)
            continue;
        const URchangeFaceNormals::Turn& turn = turns[size_t(at)];
        if (turn.whole)
            face->reverse();
        for (const int32_t h : turn.holes)
            if (h < face->holes.count)
                face->holes[h].reverse();
        // Has to follow the reversals, which would drop a division set earlier.
        if (face->holes.count > 0)
            face->holes[0].holes = back ? turn.divisionBefore : turn.divisionAfter;
    }
}

} // namespace

bool URchangeFaceNormals::commit()
{
    countLevels(shapes, levelsAfter);
    // Done before the early return below, since both modes hold displacement.
    for (HeldDisplacement& held : displacements)
        held.after.captureFaces(shapes[held.shape], held.faces);
    if (wholeShapes) {
        for (HeldDivision& held : divisions)
            if (held.face->holes.count > 0)
                held.after = held.face->holes[0].holes;
        return true;
    }
    faces.clear();
    turns.clear();
    for (int32_t i = 0; i < snapshots.count; ++i)
        if (!snapshots[i].equals(*snapshotFaces[i])) {
            faces.append(snapshotFaces[i]);
            turns.push_back(turnsBack(snapshotFaces[i], snapshots[i]));
        }
    // The copies have served their purpose. commit must run once only: a second run would clear
    // the turns and have nothing left to rebuild them from.
    snapshots.clear();
    snapshotFaces.clear();
    return true;
}

void URchangeFaceNormals::apply(bool back)
{
    const Array<int32_t>& levelCounts = back ? levelsBefore : levelsAfter;
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (wholeShapes) {
            ++shape->revision;
            const Array<Face*> all = shape->faces;
            shape->reorientFaces(
                [&] {
                    shape->InnerShape::reverseFaces(all);
                    // Runs inside the callback, after the reversal, so the right division is in
                    // place before reorientFaces goes on.
                    for (const HeldDivision& held : divisions)
                        if (held.shape == s && held.face->holes.count > 0)
                            held.face->holes[0].holes = back ? held.before : held.after;
                },
                all.count > shape->faces.count / 2);
        } else {
            // The flag tells whether the record's changed faces outnumber half of this shape's:
            // with 10 faces, 6 gives true and 5 gives false.
            shape->reorientFaces([&] { applyTurns(*shape, turns, back); }, faces.count > shape->faces.count / 2);
        }
        // Follows the reorientation, whose refresh trims the levels. The bound covers a record
        // whose commit has not yet filled the counts after the change.
        if (s < levelCounts.count && countedByGeometry.indexOf(shape) < 0)
            shape->setLevelCount(levelCounts[s]);
        bool restored = false;
        // Comes after the level count, so that the levels are back before their values are
        // written.
        for (HeldDisplacement& held : displacements)
            if (held.shape == s) {
                (back ? held.before : held.after).restoreUnder(held.faces);
                restored = true;
            }
        if (restored)
            shape->recompute(true, true, -1);
    }
}

bool URchangeFaceNormals::undo()
{
    // Turns are toggles, not stored states, so undo and redo must alternate; two undos in a row
    // would turn the faces forward again.
    apply(true);
    return true;
}

bool URchangeFaceNormals::redo()
{
    apply(false);
    return true;
}
