/*
 * Runs random but repeatable sequences of mesh edits on small shapes and checks after each one
 * that the shape and its subdivision levels still hold together. editSequences lays out the cases,
 * and runEditSequence builds an EditRunner for one of them and alternates its step with
 * checkSoundShape. That check renumbers and recomputes the shape, tests the base, then each level,
 * and last compares the levels with those of a freshly built copy. One random generator, seeded
 * per sequence, drives the picks, so an added, dropped or moved draw changes the edits that follow
 * for that seed. A failure carries the description of the sequence and the log of its steps.
 */
#include "tests/support/shapes/EditSequences.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "mesh/edit/Boolean.h"
#include "mesh/edit/EditContract.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

namespace {

// Deleter that hands a shape back through release(). The shapes held this way are built by
// placement new in ObjectPool memory, which a plain delete, the default of unique_ptr, must not be
// used on.
struct ReleaseShape {
    void operator()(Shape* s) const
    {
        if (s)
            s->release();
    }
};
using OwnedShape = std::unique_ptr<Shape, ReleaseShape>;

// Builds an empty shape in storage taken from the pool; the caller owns it.
OwnedShape pooledShape() { return OwnedShape(new (ObjectPool<Shape>::allocate()) Shape()); }

// The edits leave the Border flags of the base to the level build.
constexpr unsigned kBaseChecks =
    zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::Indices | zarn::test::TopologyCheck::PoolFlags;

// The flag bits a level element must share with its counterpart in a fresh build. Other bits are
// left out of that comparison; the hidden bit is tested separately against the base element.
constexpr uint16_t kEdgeBits = ElementFlags::Crease | ElementFlags::Border;
constexpr uint16_t kVertexBits = ElementFlags::VertexPoint | ElementFlags::Crease | ElementFlags::Border;

::testing::AssertionResult noSelfLoop(const ShapeCore& mesh, const char* where)
{
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges.data[i]->start == mesh.edges.data[i]->end)
            return ::testing::AssertionFailure() << where << ": edge " << i << " runs from a vertex to itself";
    return ::testing::AssertionSuccess();
}

// What checkLevels leaves out of a level mesh's links, checked in n log n
// (checkTopology's maps take too long on deep levels): no edge from a vertex
// to itself, one edge per vertex pair, and every edge listing exactly as
// many faces as there are corners on it. Needs indices equal to positions.
::testing::AssertionResult levelEdgesSound(const InnerShape& mesh)
{
    ::testing::AssertionResult loops = noSelfLoop(mesh, "mesh");
    if (!loops)
        return loops;
    // Each edge goes in with its lower vertex address first, so an edge A-B and another B-A give
    // the same pair. After sorting, duplicates stand side by side and one pass finds them.
    std::vector<std::pair<const Vertex*, const Vertex*>> pairs;
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges.data[i];
        pairs.push_back(e->start < e->end ? std::make_pair(e->start, e->end) : std::make_pair(e->end, e->start));
    }
    std::sort(pairs.begin(), pairs.end());
    if (std::adjacent_find(pairs.begin(), pairs.end()) != pairs.end())
        return ::testing::AssertionFailure() << "two edges join the same vertices";
    // Counts the corners on each edge by way of the edge's index, which is why indices must equal
    // positions. An edge with two corners on it must list two faces: a listed face without a
    // corner fails here as much as a corner whose face is not listed.
    std::vector<int> uses(size_t(mesh.edges.count), 0);
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces.data[i];
        for (int c = 0; c < f->corners.count; ++c)
            ++uses[size_t(f->corners.data[c].edge->index)];
    }
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges.data[i]->faces.count != uses[size_t(i)])
            return ::testing::AssertionFailure() << "edge " << i << " lists " << mesh.edges.data[i]->faces.count
                                                 << " faces for " << uses[size_t(i)] << " corners";
    return ::testing::AssertionSuccess();
}

// The largest coordinates, axis by axis, a level vertex's position is summed
// from, through its stencil down to the base. Two builds may list a
// stencil's entries in another order, and where terms of thousands of units
// cancel, their sums differ by rounding of that size.
class SummedScale
{
public:
    const Point3D& of(const Vertex* v)
    {
        // Each vertex is worked out once, and later calls return the stored value. The references
        // handed out stay valid while the map grows, since unordered_map does not move its
        // elements; the recursion below and samePlace, which holds two at once, rely on this.
        const auto found = scales_.find(v);
        if (found != scales_.end())
            return found->second;
        // Starts from the vertex's own coordinates and takes the larger value per axis from each
        // stencil source, recursively, until a vertex has an empty stencil. A vertex at x = 2
        // summed from 5000 and -4998 thus gets the x scale 5000.
        Point3D scale(std::fabs(v->x), std::fabs(v->y), std::fabs(v->z));
        for (int i = 0; i < v->stencil.count; ++i) {
            const Point3D& source = of(v->stencil.data[i].source());
            scale = Point3D(std::max(scale.x, source.x), std::max(scale.y, source.y), std::max(scale.z, source.z));
        }
        return scales_.emplace(v, scale).first->second;
    }

private:
    // Keyed by address, so the object serves only as long as the vertices it has seen stay alive
    // and unmoved.
    std::unordered_map<const Vertex*, Point3D> scales_;
};

// Within 1e-4, relative to the size of far-flung coordinates (an edit may
// throw a vertex thousands of units out, where floats differ by more),
// those the two positions are summed from included.
bool samePlace(const Vertex* a, const Vertex* b, SummedScale& scales)
{
    const Point3D& sa = scales.of(a);
    const Point3D& sb = scales.of(b);
    // The allowed difference is 1e-4 times the largest of 1 and the two scales: 1e-4 for
    // coordinates up to 1, but 0.5 where the scale is 5000. A NaN coordinate makes the comparison
    // false and so counts as a difference.
    auto near = [](float p, float q, float sp, float sq) {
        return std::fabs(p - q) <= 1e-4f * std::max({1.0f, sp, sq});
    };
    return near(a->x, b->x, sa.x, sb.x) && near(a->y, b->y, sa.y, sb.y) && near(a->z, b->z, sa.z, sb.z);
}

// The border and crease bits of a vertex are compared only where its level
// served as the source of the next (they are set there); the vertex-point
// bit always.
::testing::AssertionResult sameVertex(const Vertex* a, const Vertex* b, bool flags, SummedScale& scales)
{
    if (!samePlace(a, b, scales))
        return ::testing::AssertionFailure() << "at (" << a->x << ", " << a->y << ", " << a->z << "), fresh at ("
                                             << b->x << ", " << b->y << ", " << b->z << ")";
    // Without flags the mask shrinks to the vertex-point bit, so border and crease bits on the top
    // level are not looked at.
    const uint16_t mask = flags ? kVertexBits : ElementFlags::VertexPoint;
    if ((a->flags & mask) != (b->flags & mask))
        return ::testing::AssertionFailure()
               << "flags " << std::hex << (a->flags & mask) << ", fresh " << (b->flags & mask);
    return ::testing::AssertionSuccess();
}

} // namespace

namespace zarn::test {

// Gives the copy the symmetry flag and mirror links of the source. Elements are matched by
// position, so both shapes must list their vertices and faces in the same order. A source without
// symmetry leaves the copy untouched.
void copySymmetry(const Shape& source, Shape& copy)
{
    if (!(source.display & DisplayFlags::Symmetry))
        return;
    copy.display |= DisplayFlags::Symmetry;
    // Lists of different length have no position-by-position match, so their mirror links stay as
    // they are.
    auto pair = [](const auto& from, auto& to) {
        if (from.count != to.count)
            return;
        std::unordered_map<const void*, int> at;
        for (int i = 0; i < from.count; ++i)
            at.emplace(from.data[i], i);
        for (int i = 0; i < from.count; ++i) {
            // Turns a mirror pointer into the source into a position, then into the copy's element
            // at that position. If source vertex 2 mirrors vertex 5, copy vertex 2 gets copy
            // vertex 5. A null mirror, or one outside the list, is not found and becomes null.
            const auto found = at.find(from.data[i]->mirror);
            to.data[i]->mirror = found == at.end() ? nullptr : to.data[found->second];
        }
    };
    pair(source.vertices, copy.vertices);
    pair(source.faces, copy.faces);
}

::testing::AssertionResult sameLevelsAsFreshBuild(const Shape& shape)
{
    // Level 0 is the base, so a shape with levelCount() 3 has top level 2 and the comparison runs
    // over levels 1 and 2.
    const int top = shape.subdivision.levelCount() - 1;
    // the refresh gives the shown levels' children the hidden bits, materials
    // and texture coordinates of their base elements
    const int shown = shape.subdivision.currentLevel;
    auto hiddenBit = [](const Geometry* g) { return (g->flags & ElementFlags::Hidden) != 0; };
    // The mirror links go into the copy before its levels are built, so that the build meets the
    // same symmetry state as the shape under test.
    OwnedShape fresh(new (ObjectPool<Shape>::allocate()) Shape(shape));
    copySymmetry(shape, *fresh);
    fresh->setSubdivisionLevel(top);
    // Must hold before the loop below, which reads levels up to top from both shapes.
    if (fresh->subdivision.levelCount() - 1 != top)
        return ::testing::AssertionFailure()
               << "a fresh build gives " << fresh->subdivision.levelCount() - 1 << " levels, the shape has " << top;
    // The same call checkSoundShape makes on the shape before comparing, so both sides have been
    // through the same refresh.
    fresh->recompute(true, true, -1);

    // Shared by all levels: the scales of one level's vertices are found again when the next
    // level's stencils lead down to them.
    SummedScale scales;
    // The two meshes may hold their elements in a different order, so nothing is compared by its
    // position in the level's lists. Each base element leads through the level's maps to its
    // children on both sides, and the children are compared in the order of their run.
    for (int L = 1; L <= top; ++L) {
        const SubdivisionLevel* mine = shape.subdivision.levels.data[L];
        const SubdivisionLevel* theirs = fresh->subdivision.levels.data[L];
        const InnerShape& a = *mine->mesh;
        const InnerShape& b = *theirs->mesh;
        if (a.vertices.count != b.vertices.count || a.edges.count != b.edges.count || a.faces.count != b.faces.count)
            return ::testing::AssertionFailure() << "level " << L << " has " << a.vertices.count << "/" << a.edges.count
                                                 << "/" << a.faces.count << " vertices/edges/faces, a fresh build "
                                                 << b.vertices.count << "/" << b.edges.count << "/" << b.faces.count;
        for (int i = 0; i < shape.faces.count; ++i) {
            const FaceMapEntry& p = mine->faceMap.data[i];
            const FaceMapEntry& q = theirs->faceMap.data[i];
            // A face gives one child per corner on level 1, and each further level splits every
            // child into four. A quad has 4, 16 and 64 children on levels 1, 2 and 3, a triangle
            // 3, 12 and 48.
            const int run = p.cornerCount << (2 * (L - 1));
            // Either both builds have children for the face or neither has. A face without
            // children on both sides is then passed over.
            if (p.cornerCount != q.cornerCount || !p.firstChild != !q.firstChild)
                return ::testing::AssertionFailure() << "level " << L << ": base face " << i << " child runs differ";
            if (!p.firstChild)
                continue;
            // The children of a base face lie next to each other in the level's face list, so the
            // index of the first one plus j reaches child j. This needs indices that equal
            // positions.
            for (int j = 0; j < run; ++j) {
                const Face* fa = a.faces.data[p.firstChild->index + j];
                const Face* fb = b.faces.data[q.firstChild->index + j];
                if (fa->corners.count != fb->corners.count)
                    return ::testing::AssertionFailure()
                           << "level " << L << ": base face " << i << " child " << j << " corner counts differ";
                // The material is compared with the fresh build, but the hidden bit with the base
                // face itself, so a build that loses the bit on both sides alike is still noticed.
                if (L <= shown && (fa->material != fb->material || hiddenBit(fa) != hiddenBit(shape.faces.data[i])))
                    return ::testing::AssertionFailure() << "level " << L << ": base face " << i << " child " << j
                                                         << " has not the face's material or hidden bit";
                for (int c = 0; c < fa->corners.count; ++c) {
                    const FaceCorner& ca = fa->corners.data[c];
                    const FaceCorner& cb = fb->corners.data[c];
                    // Texture coordinates must match exactly; unlike positions they get no
                    // tolerance.
                    if (L <= shown && (ca.u != cb.u || ca.v != cb.v || ca.w != cb.w))
                        return ::testing::AssertionFailure()
                               << "level " << L << ": base face " << i << " child " << j << " corner " << c
                               << " has texture coordinates (" << ca.u << ", " << ca.v << ", " << ca.w << "), fresh ("
                               << cb.u << ", " << cb.v << ", " << cb.w << ")";
                    ::testing::AssertionResult same = sameVertex(ca.vertex, cb.vertex, L < top, scales);
                    if (!same)
                        return ::testing::AssertionFailure() << "level " << L << ": base face " << i << " child " << j
                                                             << " corner " << c << " " << same.message();
                    // Edge bits are compared on the top level too, where sameVertex leaves out the
                    // vertices' border and crease bits.
                    if ((ca.edge->flags & kEdgeBits) != (cb.edge->flags & kEdgeBits))
                        return ::testing::AssertionFailure() << "level " << L << ": base face " << i << " child " << j
                                                             << " corner " << c << " edge flags differ";
                }
            }
        }
        // Reaches edges without faces as well, which the corners above cannot lead to. A base edge
        // has 2 children on level 1, 4 on level 2 and 8 on level 3, stored as one run; edges
        // without a run on either side are not compared.
        for (int k = 0; k < shape.edges.count; ++k) {
            const Edge* pa = mine->edgeMap.data[k].firstChild;
            const Edge* pb = theirs->edgeMap.data[k].firstChild;
            for (int j = 0; pa && pb && j < (1 << L); ++j) {
                const Edge* ea = a.edges.data[pa->index + j];
                const Edge* eb = b.edges.data[pb->index + j];
                if ((ea->flags & kEdgeBits) != (eb->flags & kEdgeBits) || !samePlace(ea->end, eb->end, scales) ||
                    (L <= shown && hiddenBit(ea) != hiddenBit(shape.edges.data[k])))
                    return ::testing::AssertionFailure() << "level " << L << ": child " << j << " of base edge " << k
                                                         << " differs from a fresh build";
            }
        }
        // Covers vertices that belong to no face. The vertex point is looked up through the vertex
        // map on both sides, and its hidden bit is held against the base vertex.
        for (int i = 0; i < shape.vertices.count; ++i) {
            if (L <= shown && hiddenBit(mine->vertexMap.data[i].levelVertex) != hiddenBit(shape.vertices.data[i]))
                return ::testing::AssertionFailure()
                       << "level " << L << ": vertex point of base vertex " << i << " has not its hidden bit";
            ::testing::AssertionResult same =
                sameVertex(mine->vertexMap.data[i].levelVertex, theirs->vertexMap.data[i].levelVertex, L < top, scales);
            if (!same)
                return ::testing::AssertionFailure()
                       << "level " << L << ": vertex point of base vertex " << i << " " << same.message();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult checkSoundShape(Shape& shape)
{
    // Comes first because the checks below look elements up by index, and an edit may have left
    // the indices out of step with the positions. The shape is therefore changed by being checked:
    // it leaves here renumbered and, if the base is sound, recomputed.
    shape.numberElements();
    ::testing::AssertionResult base = checkTopology(shape, kBaseChecks);
    if (!base)
        return ::testing::AssertionFailure() << "base: " << base.message();
    ::testing::AssertionResult loops = noSelfLoop(shape, "base");
    if (!loops)
        return loops;
    ::testing::AssertionResult faceLoops = checkLoops(shape);
    if (!faceLoops)
        return ::testing::AssertionFailure() << "base: " << faceLoops.message();
    // The levels are brought up to date only once the links of the base have proved sound, so a
    // damaged base is reported as such and not as a fault of some level.
    shape.recompute(true, true, -1);
    ::testing::AssertionResult levels = checkLevels(shape);
    if (!levels)
        return levels;
    // Starts at 1, since level 0 is the base tested above.
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        ::testing::AssertionResult links = levelEdgesSound(*shape.subdivision.levelMesh(L));
        if (!links)
            return ::testing::AssertionFailure() << "level " << L << ": " << links.message();
    }
    // Left to the end because it walks the child runs by index and copies the shape, both of which
    // count on the links checked so far.
    return sameLevelsAsFreshBuild(shape);
}

// The enumerator's value is used as the index, so the names must stand in the order of EditBase's
// enumerators.
const char* editBaseName(EditBase base)
{
    const char* names[] = {"cube", "torus", "open grid", "open box"};
    return names[int(base)];
}

// Lists the sequences for every base, level 0 to 3, without and with symmetry, perLevel[level] of
// each. With perLevel {2, 1, 1, 0} that makes 4 bases x 2 x 4 = 32 sequences.
std::vector<EditSequence> editSequences(unsigned firstSeed, const int (&perLevel)[4], int steps)
{
    std::vector<EditSequence> out;
    // Raised before it is used, so the first sequence gets firstSeed + 1. Seeds run on through all
    // the loops: a changed count or loop order gives the later cases other seeds.
    unsigned seed = firstSeed;
    for (EditBase base : {EditBase::Cube, EditBase::Torus, EditBase::OpenGrid, EditBase::OpenBox})
        for (int level = 0; level <= 3; ++level)
            for (bool symmetry : {false, true})
                for (int k = 0; k < perLevel[level]; ++k) {
                    EditSequence sequence;
                    sequence.seed = ++seed;
                    sequence.base = base;
                    sequence.level = level;
                    sequence.symmetry = symmetry;
                    sequence.steps = steps;
                    out.push_back(sequence);
                }
    return out;
}

// Names the seed, base, level and symmetry of a sequence; the number of steps is not part of the
// text.
std::string describe(const EditSequence& sequence)
{
    std::ostringstream out;
    out << "seed " << sequence.seed << ", " << editBaseName(sequence.base) << ", level " << sequence.level
        << (sequence.symmetry ? ", symmetry" : "");
    return out.str();
}

} // namespace zarn::test

namespace {

using zarn::test::EditBase;

// Builds the starting shape, numbered and recomputed, without subdivision levels of its own
// choosing; the EditRunner constructor sets those.
OwnedShape buildBase(EditBase base)
{
    OwnedShape shape = pooledShape();
    switch (base) {
    case EditBase::Cube: zarn::test::buildCube(*shape); break;
    case EditBase::Torus: zarn::test::buildTorus(*shape, 6, 3); break;
    case EditBase::OpenGrid:
        zarn::test::buildGrid(*shape, 4, 3);
        // Shifts the grid along x relative to the plane x = 0, which symmetric sequences mirror
        // across.
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->vertices.data[i]->x -= 2.0f;
        break;
    case EditBase::OpenBox: zarn::test::buildOpenBox(*shape); break;
    }
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

// The edits a sequence picks from, each aiming at random elements.
class EditRunner
{
public:
    // The generator is seeded and the base built before the body runs. The body then goes from the
    // base outward: symmetry first, texture coordinates next, levels last.
    EditRunner(const zarn::test::EditSequence& sequence)
        : sequence_(sequence), rng_(sequence.seed), shape_(buildBase(sequence.base))
    {
        if (sequence.symmetry) {
            shape_->display |= DisplayFlags::Symmetry;
            shape_->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        }
        // texture coordinates that differ corner by corner, for the levels
        // to carry through the edits
        for (int i = 0; i < shape_->faces.count; ++i) {
            Face* f = shape_->faces.data[i];
            for (int c = 0; c < f->corners.count; ++c) {
                FaceCorner& corner = f->corners.data[c];
                // The term with c makes u depend on the corner's place in its face. A vertex at x
                // = 1 gets u = 1.5 as corner 2 of one face and 1.0 as corner 0 of another, so a
                // mix-up of corners shows.
                corner.u = corner.vertex->x + 0.25f * float(c);
                corner.v = corner.vertex->y;
                corner.w = corner.vertex->z;
            }
        }
        // Set last, so that the levels are built from a base that already has its symmetry and
        // texture coordinates.
        shape_->setSubdivisionLevel(sequence.level);
    }

    Shape& shape() { return *shape_; }
    const std::string& log() const { return log_; }

    // One random edit; its text goes to the log.
    void step()
    {
        using Edit = void (EditRunner::*)();
        // The random number picks by position in this table, so adding, removing or reordering an
        // entry changes what existing seeds do.
        static const Edit edits[] = {
            &EditRunner::extrudeEdges,  &EditRunner::extrudeFaces,   &EditRunner::extrudeSeparately,
            &EditRunner::breakVertices, &EditRunner::bevelEdges,     &EditRunner::bevelVertices,
            &EditRunner::shell,         &EditRunner::cutVertices,    &EditRunner::addPointsOnEdge,
            &EditRunner::cutEdges,      &EditRunner::splitLoop,      &EditRunner::splitEdgeRing,
            &EditRunner::spinEdge,      &EditRunner::triangulate,    &EditRunner::weld,
            &EditRunner::merge,         &EditRunner::deleteVertices, &EditRunner::deleteEdges,
            &EditRunner::deleteFaces,   &EditRunner::bridgeFaces,    &EditRunner::bridgeEdges,
            &EditRunner::fillHole,      &EditRunner::smooth,         &EditRunner::combine,
            &EditRunner::boolean,
        };
        // Keeps the indices written to the log equal to the positions the elements have just
        // before this edit.
        shape_->numberElements();
        const int pick = int(rng_() % (sizeof(edits) / sizeof(edits[0])));
        text_.str("");
        (this->*edits[pick])();
        log_ += "  " + text_.str() + "\n";
    }

private:
    // A number from 0 to n - 1, or 0 without a draw when n is not positive. The plain remainder
    // gives the same picks with every standard library, which std::uniform_int_distribution does
    // not promise.
    int below(int n) { return n > 0 ? int(rng_() % unsigned(n)) : 0; }

    // Null when the shape has no vertices, as edits that delete can bring about; anyEdge and
    // anyFace do the same for their lists.
    Vertex* anyVertex()
    {
        return shape_->vertices.count ? shape_->vertices.data[below(shape_->vertices.count)] : nullptr;
    }
    Edge* anyEdge() { return shape_->edges.count ? shape_->edges.data[below(shape_->edges.count)] : nullptr; }
    Face* anyFace() { return shape_->faces.count ? shape_->faces.data[below(shape_->faces.count)] : nullptr; }

    // An edge with the given number of faces, when a few tries find one.
    Edge* edgeWithFaces(int faces)
    {
        // Draws with repetition, so it can miss a rare edge that exists; callers must be ready for
        // null.
        for (int tries = 0; tries < 40; ++tries) {
            Edge* e = anyEdge();
            if (e && e->faces.count == faces)
                return e;
        }
        return nullptr;
    }

    // Draws 1 to most elements and keeps each one once, so the list may be shorter than the number
    // of draws. It is empty when the shape has no such element, and the edit is then still run on
    // the empty list.
    template <class T>
    Array<T*> some(T* (EditRunner::*one)(), int most)
    {
        Array<T*> list;
        const int n = 1 + below(most);
        for (int i = 0; i < n; ++i)
            if (T* x = (this->*one)())
                list.appendUnique(x);
        return list;
    }

    // Writes the edit and its elements, as in "bevelEdges [e4 e17]". It has to run before the
    // edit, which may remove the elements it reads.
    template <class T>
    void name(const char* edit, const Array<T*>& list, char letter)
    {
        text_ << edit << " [";
        for (int i = 0; i < list.count; ++i)
            text_ << (i ? " " : "") << letter << list.data[i]->index;
        text_ << "]";
    }

    // An edit of the shape on a few random elements.
    template <class T>
    void listEdit(T* (EditRunner::*one)(), int most, const char* edit, char letter,
                  void (Shape::*run)(const Array<T*>&))
    {
        Array<T*> list = some(one, most);
        name(edit, list, letter);
        ((*shape_).*run)(list);
    }

    // An edit that records move directions on a few random elements, then
    // the drag along them; run returns false when the edit refused.
    template <class T, class Edit>
    void draggedEdit(T* (EditRunner::*one)(), int most, const char* edit, char letter, float amount, Edit run)
    {
        // The set is filled by run and used by drag straight after. The drag also follows a
        // refusal, so the shape is recomputed either way.
        Array<T*> list = some(one, most);
        name(edit, list, letter);
        TransformSet set;
        text_ << (run(list, set) ? "" : " refused");
        drag(set, amount);
    }

    // Moves the vertices the set recorded along their directions, as the
    // manipulator's drag after the edit would.
    void drag(TransformSet& set, float amount)
    {
        // The recompute follows the move because the positions have changed under the normals and
        // levels derived from them.
        set.moveAlongDirections(amount);
        shape_->recompute(true, true, -1);
        text_ << " drag " << amount;
    }

    // Moves the vertices added by the last edit off the old ones, the same
    // on both sides of the plane x = 0.
    void liftNewVertices(int oldCount)
    {
        // Takes every vertex from position oldCount on as new, which holds for an edit that
        // appends its vertices and removes none. The x coordinate is left alone, so mirrored
        // vertices stay mirrored.
        for (int i = oldCount; i < shape_->vertices.count; ++i) {
            shape_->vertices.data[i]->y += 0.2f;
            shape_->vertices.data[i]->z += 0.1f;
        }
        shape_->recompute(true, true, -1);
    }

    // Follows the edits splitLoopFromFaces, triangulateFaces and fillHole, which are run here
    // without a drag.
    void refreshBody()
    {
        shape_->refreshAfterEdit();
        shape_->recompute(true, false, -1);
    }

    void extrudeEdges()
    {
        Array<Edge*> list = some(&EditRunner::anyEdge, 3);
        name("extrudeEdges", list, 'e');
        // Read before the edit, as it marks where the new vertices begin.
        const int old = shape_->vertices.count;
        Array<Edge*> caps;
        shape_->extrudeEdges(list, caps, 0);
        liftNewVertices(old);
    }

    void extrudeFaces()
    {
        // The lambda returns true whatever happens, so this edit is never logged as refused; the
        // same goes for extrudeFacesSeparately.
        draggedEdit(&EditRunner::anyFace, 3, "extrudeFacesTogether", 'f', 0.2f, [this](auto& list, auto& set) {
            shape_->extrudeFacesTogether(list, &set);
            return true;
        });
    }

    void extrudeSeparately()
    {
        draggedEdit(&EditRunner::anyFace, 2, "extrudeFacesSeparately", 'f', 0.2f, [this](auto& list, auto& set) {
            shape_->extrudeFacesSeparately(list, &set);
            return true;
        });
    }

    void breakVertices() { listEdit(&EditRunner::anyVertex, 2, "breakVertices", 'v', &Shape::breakVertices); }

    void bevelEdges()
    {
        draggedEdit(&EditRunner::anyEdge, 3, "bevelEdges", 'e', 0.1f,
                    [this](auto& list, auto& set) { return shape_->bevelEdges(list, &set); });
    }

    void bevelVertices()
    {
        draggedEdit(&EditRunner::anyVertex, 2, "bevelVertices", 'v', 0.1f,
                    [this](auto& list, auto& set) { return shape_->bevelVertices(list, &set); });
    }

    void shell()
    {
        // Takes no element list, since the edit works on the whole shape.
        text_ << "shell";
        TransformSet set;
        text_ << (shape_->shell(&set) ? "" : " refused");
        drag(set, 0.05f);
    }

    void cutVertices()
    {
        Face* f = anyFace();
        // A triangle has no two corners that are not neighbours, so there is nothing to cut
        // between.
        if (!f || f->corners.count < 4) {
            text_ << "cutVertices skipped";
            return;
        }
        const int a = below(f->corners.count);
        // The second corner lies 2 to n - 2 places after the first, so the two are never the same
        // or neighbours. In a quad the offset can only be 2, the opposite corner; in a hexagon it
        // is 2, 3 or 4.
        const int b = (a + 2 + below(f->corners.count - 3)) % f->corners.count;
        Array<Vertex*> list;
        list.append(f->corners.data[a].vertex);
        list.append(f->corners.data[b].vertex);
        name("cutVertices", list, 'v');
        shape_->cutVertices(list);
    }

    void addPointsOnEdge()
    {
        Edge* e = anyEdge();
        if (!e) {
            text_ << "addPointsOnEdge skipped";
            return;
        }
        text_ << "addPointsOnEdge e" << e->index << " at 0.3";
        Array<Vertex*> points;
        // A point three tenths of the way from start to end: on an edge from x = 0 to x = 10 it
        // lies at x = 3.
        points.append(newEditVertex(Point3D(*e->start) * 0.7f + Point3D(*e->end) * 0.3f));
        shape_->addPointsOnEdge(e, points);
    }

    void cutEdges()
    {
        Array<Edge*> list = some(&EditRunner::anyEdge, 3);
        // One or two sections.
        const int sections = 1 + below(2);
        name("cutEdges", list, 'e');
        text_ << " sections " << sections;
        shape_->cutEdges(list, nullptr, sections);
    }

    void splitLoop()
    {
        Array<Face*> list = some(&EditRunner::anyFace, 2);
        name("splitLoopFromFaces", list, 'f');
        shape_->splitLoopFromFaces(list, nullptr);
        refreshBody();
    }

    void splitEdgeRing()
    {
        Array<Face*> list = some(&EditRunner::anyFace, 3);
        name("splitEdgeRing", list, 'f');
        TransformSet set;
        shape_->splitEdgeRing(list, &set, nullptr);
        drag(set, 0.1f);
    }

    void spinEdge()
    {
        Edge* e = anyEdge();
        if (!e) {
            text_ << "spinEdge skipped";
            return;
        }
        text_ << "spinEdge e" << e->index << (shape_->spinEdge(e, true) ? "" : " refused");
    }

    void triangulate()
    {
        Array<Face*> list = some(&EditRunner::anyFace, 3);
        name("triangulateFaces", list, 'f');
        shape_->triangulateFaces(list);
        refreshBody();
    }

    void weld()
    {
        // Takes both ends of one edge, so the vertices to be merged are always joined by an edge.
        // The log uses the name of the Shape method.
        Edge* e = anyEdge();
        if (!e) {
            text_ << "mergeVertices skipped";
            return;
        }
        Array<Vertex*> list;
        list.append(e->start);
        list.append(e->end);
        name("mergeVertices", list, 'v');
        shape_->mergeVertices(list, 0.0f);
    }

    void merge()
    {
        Array<Edge*> edges = some(&EditRunner::anyEdge, 2);
        Array<Face*> faces;
        // Half of the time the edges are merged alone, and the log then ends in "and []".
        if (rng_() % 2)
            faces = some(&EditRunner::anyFace, 1);
        name("mergeEdgesAndFaces", edges, 'e');
        name(" and", faces, 'f');
        shape_->mergeEdgesAndFaces(edges, faces);
    }

    void deleteVertices() { listEdit(&EditRunner::anyVertex, 2, "deleteVertices", 'v', &Shape::deleteVertices); }

    void deleteEdges() { listEdit(&EditRunner::anyEdge, 2, "deleteEdges", 'e', &Shape::deleteEdges); }

    void deleteFaces() { listEdit(&EditRunner::anyFace, 2, "deleteFaces", 'f', &Shape::deleteFaces); }

    void bridgeFaces()
    {
        // The two draws are independent, so both can give the same face, and that pair is passed
        // on as well.
        Face* a = anyFace();
        Face* b = anyFace();
        if (!a || !b) {
            text_ << "bridgeFaces skipped";
            return;
        }
        text_ << "bridgeFaces f" << a->index << " f" << b->index << (shape_->bridgeFaces(a, b) ? "" : " refused");
    }

    void bridgeEdges()
    {
        Array<Edge*> list;
        // Four searches, each looking two times out of three for an edge with a single face and
        // otherwise for one with no face at all. Searches that fail or repeat an edge shorten the
        // list.
        for (int i = 0; i < 4; ++i)
            if (Edge* e = edgeWithFaces(rng_() % 3 ? 1 : 0))
                list.appendUnique(e);
        // Half of the time every edge with one face joins the list, so that whole border loops are
        // offered for bridging and not just scattered edges.
        if (rng_() % 2)
            for (int i = 0; i < shape_->edges.count; ++i)
                if (shape_->edges.data[i]->faces.count == 1)
                    list.appendUnique(shape_->edges.data[i]);
        name("bridgeEdges", list, 'e');
        text_ << (shape_->bridgeEdges(list) ? "" : " refused");
    }

    void fillHole()
    {
        // Prefers an edge with one face, the kind that borders a hole. When none turns up, any
        // edge is tried, so the edit also meets edges that border no hole.
        Edge* e = edgeWithFaces(1);
        if (!e)
            e = anyEdge();
        if (!e) {
            text_ << "fillHole skipped";
            return;
        }
        text_ << "fillHole e" << e->index;
        shape_->fillHole(e, 0);
        refreshBody();
    }

    void smooth()
    {
        Array<Vertex*> list = some(&EditRunner::anyVertex, 4);
        name("smoothVertices", list, 'v');
        shape_->smoothVertices(list, 2, 0.1f);
        shape_->recompute(true, true, -1);
    }

    // A second shape near this one: a small cube straddling x = 0.
    OwnedShape cutter(float y)
    {
        OwnedShape other = pooledShape();
        zarn::test::buildCube(*other, 0.45f);
        // Moved along y and z only, so the cube keeps its place across x = 0 and can be joined to
        // a symmetric shape.
        for (int i = 0; i < other->vertices.count; ++i) {
            other->vertices.data[i]->y += y;
            other->vertices.data[i]->z += 0.3f;
        }
        other->numberElements();
        other->recompute(true, false, -1);
        return other;
    }

    void combine()
    {
        // One of 0, 0.5, 1, 1.5 and 2.
        const float y = 0.5f * float(below(5));
        text_ << "combineShapes with a cube at y " << y;
        // The runner keeps ownership of the cube: the list holds a bare pointer, and the cube is
        // released when this method ends.
        OwnedShape other = cutter(y);
        Array<Shape*> list;
        list.append(other.get());
        shape_->combineShapes(list);
    }

    void boolean()
    {
        // The position of a name is the operation number passed to booleanOfShapes, so the two
        // must stay in step.
        static const char* names[] = {"subtract", "combine", "intersect"};
        const int operation = below(3);
        // One of 0.3, 0.55 and 0.8.
        const float y = 0.3f + 0.25f * float(below(3));
        text_ << "boolean " << names[operation] << " with a cube at y " << y;
        OwnedShape other = cutter(y);
        Array<Shape*> list;
        list.append(other.get());
        // The current shape comes second, after the cube; the order of the operands matters for a
        // subtraction.
        list.append(shape_.get());
        const char* message = nullptr;
        OwnedShape result(Shape::booleanOfShapes(list, operation, &message));
        // With no result the current shape stays as it was, and the sequence goes on with it.
        if (!result) {
            text_ << " refused";
            return;
        }
        // The old shape is released here, so a reference obtained earlier from shape() no longer
        // holds. runEditSequence asks for the shape anew after each step for this reason.
        shape_ = std::move(result);
        // The result is a new shape, so the symmetry and the level the constructor had set are set
        // again, in the same order. A level 3 sequence keeps level 3 with 120 faces and drops to
        // level 1 with 400.
        if (sequence_.symmetry) {
            shape_->display |= DisplayFlags::Symmetry;
            shape_->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        }
        // the result's base is the refined surface; subdividing a large one
        // as deep again only costs time
        shape_->setSubdivisionLevel(shape_->faces.count <= 150 ? sequence_.level : 1);
    }

    zarn::test::EditSequence sequence_;
    std::mt19937 rng_;
    OwnedShape shape_;
    // Holds the text of the edit under way; step empties it first and adds it to log_ once the
    // edit has returned.
    std::ostringstream text_;
    std::string log_;
};

// What a failure's reader needs to know of the base to tell an edit fault
// from a level build fault.
std::string baseSummary(const Shape& shape)
{
    // Edges with three or more faces, edges without faces and faces with holes are the unusual
    // cases counted here; each comparison adds 1 or 0.
    int many = 0;
    int wire = 0;
    int holed = 0;
    for (int i = 0; i < shape.edges.count; ++i) {
        many += shape.edges.data[i]->faces.count > 2;
        wire += shape.edges.data[i]->faces.count == 0;
    }
    for (int i = 0; i < shape.faces.count; ++i)
        holed += shape.faces.data[i]->holes.count > 0;
    std::ostringstream out;
    out << "base: " << shape.vertices.count << "/" << shape.edges.count << "/" << shape.faces.count
        << " vertices/edges/faces, " << many << " edges of three or more faces, " << wire << " without faces, " << holed
        << " faces with holes";
    return out.str();
}

} // namespace

namespace zarn::test {

::testing::AssertionResult runEditSequence(const EditSequence& sequence,
                                           const std::function<::testing::AssertionResult(Shape&)>& afterStep)
{
    // Zarn's sorts draw their pivots from std::rand: restarted, a sequence
    // runs alike alone and after others in one process
    std::srand(1);
    // Made after the restart of std::rand, since the constructor already builds the shape and its
    // levels.
    EditRunner runner(sequence);
    ::testing::AssertionResult start = checkSoundShape(runner.shape());
    if (!start)
        return ::testing::AssertionFailure() << describe(sequence) << ": the base is not sound: " << start.message();
    // An empty function means no extra check. Otherwise it sees the shape once before the first
    // edit and then after each step, always after checkSoundShape has passed and recomputed it.
    if (afterStep) {
        ::testing::AssertionResult checked = afterStep(runner.shape());
        if (!checked)
            return ::testing::AssertionFailure() << describe(sequence) << ", at the start: " << checked.message();
    }
    // Stops at the first failure, so no edit is applied to a shape already found unsound and the
    // last line of the log names the edit after which the check failed.
    for (int i = 0; i < sequence.steps; ++i) {
        runner.step();
        ::testing::AssertionResult sound = checkSoundShape(runner.shape());
        if (!sound)
            return ::testing::AssertionFailure()
                   << describe(sequence) << ", after step " << i + 1 << ":\n"
                   << runner.log() << "  " << sound.message() << "\n  " << baseSummary(runner.shape());
        if (!afterStep)
            continue;
        ::testing::AssertionResult checked = afterStep(runner.shape());
        if (!checked)
            return ::testing::AssertionFailure() << describe(sequence) << ", after step " << i + 1 << ":\n"
                                                 << runner.log() << "  " << checked.message();
    }
    return ::testing::AssertionSuccess();
}

} // namespace zarn::test
