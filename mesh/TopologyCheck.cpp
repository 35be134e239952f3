/*
 * Tests a mesh against selected structural rules and gathers a text line for each violation
 * instead of stopping at the first. topologyFaults runs the checks whose bits are set, in a fixed
 * order, and they all write into one Report. The link check goes deepest: it first collects the
 * element pointers into sets, then checks edges and corners against them, and last compares each
 * edge's face list with the corners that were seen to hold it. Null entries are reported there
 * alone; the other checks pass over them.
 */
#include "mesh/TopologyCheck.h"

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <utility>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace {

// Collects violations, one line each.
class Report
{
public:
    // Closes the line before and opens a new one, so callers stream their text without ending it.
    // The same stream is returned each time, so a line must be complete before the next add().
    std::ostream& add()
    {
        finish();
        open_ = true;
        return line_;
    }
    // Closes the last line, which no further add() would do, and moves the list out, so this is
    // called once, at the end.
    std::vector<std::string> faults()
    {
        finish();
        return std::move(faults_);
    }

private:
    void finish()
    {
        // Without this test a report with no violations would still return one empty line.
        if (!open_)
            return;
        faults_.push_back(line_.str());
        line_.str(std::string());
        open_ = false;
    }

    std::vector<std::string> faults_;
    std::ostringstream line_;
    bool open_ = false;
};

template <class T>
std::set<const T*> elementSet(const Array<T*>& items, const char* what, Report& report)
{
    std::set<const T*> set;
    for (int32_t i = 0; i < items.count; ++i) {
        // A null is kept out of the set, so a null edge end or corner vertex later fails the
        // membership test just as a foreign one does.
        if (!items[i])
            report.add() << what << " " << i << " is null";
        else if (!set.insert(items[i]).second)
            report.add() << what << " " << i << " stands in the array twice";
    }
    return set;
}

std::pair<const Vertex*, const Vertex*> pairOf(const Vertex* a, const Vertex* b)
{
    // Ordering the ends by address gives edge a-b and edge b-a the same key.
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

void checkLinks(const ShapeCore& mesh, Report& report)
{
    const auto vertexSet = elementSet(mesh.vertices, "vertex", report);
    const auto edgeSet = elementSet(mesh.edges, "edge", report);
    const auto faceSet = elementSet(mesh.faces, "face", report);

    // edges: ends in the mesh, one edge per pair
    std::map<std::pair<const Vertex*, const Vertex*>, int32_t> pairs;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        if (!e)
            continue;
        // The ends are looked up as pointers and not read. An edge that fails here takes no part
        // in the duplicate test.
        if (!vertexSet.count(e->start) || !vertexSet.count(e->end)) {
            report.add() << "edge " << i << " has an end that is not a vertex of the mesh";
            continue;
        }
        // emplace keeps the first edge of a pair: if edges 2, 5 and 9 share their ends, the report
        // names 2 with 5 and then 2 with 9.
        const auto inserted = pairs.emplace(pairOf(e->start, e->end), i);
        if (!inserted.second)
            report.add() << "edges " << inserted.first->second << " and " << i << " join the same vertices";
    }

    // corners: vertex and edge of the mesh, edge to the next corner; count
    // the corners of each face on each edge
    std::map<const Edge*, std::map<const Face*, int>> cornerUse;
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        if (!face)
            continue;
        // Pass -1 is the outer contour, so contour and holes share one body; a face with two holes
        // runs -1, 0, 1.
        for (int32_t h = -1; h < face->holes.count; ++h) {
            const Array<FaceCorner>& corners = (h < 0) ? face->corners : face->holes[h].corners;
            const int32_t n = corners.count;
            for (int32_t i = 0; i < n; ++i) {
                const FaceCorner& c = corners[i];
                // The modulo closes the loop: with four corners, corner 3 is followed by corner 0.
                // n is at least 1 inside this loop.
                const Vertex* next = corners[(i + 1) % n].vertex;
                auto at = [&]() -> std::ostream& {
                    return report.add() << "face " << f << (h < 0 ? "" : " hole " + std::to_string(h)) << " corner "
                                        << i << ": ";
                };
                if (!vertexSet.count(c.vertex))
                    at() << "vertex not in the mesh";
                if (!c.edge) {
                    at() << "no edge";
                    continue;
                }
                if (!edgeSet.count(c.edge))
                    at() << "edge not in the mesh";
                // Either direction is accepted, because neighbouring faces can run along a shared
                // edge in opposite ways.
                const bool joins = (c.edge->start == c.vertex && c.edge->end == next) ||
                                   (c.edge->end == c.vertex && c.edge->start == next);
                if (!joins)
                    at() << "edge does not join this corner and the next";
                // A corner counts even if its edge failed the join test, so the comparison below
                // still sees it. A face holding the edge with two corners counts 2.
                ++cornerUse[c.edge][face];
            }
        }
    }

    // face lists against corner use
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        if (!e)
            continue;
        std::map<const Face*, int> listed;
        for (int32_t k = 0; k < e->faces.count; ++k) {
            if (!faceSet.count(e->faces[k]))
                report.add() << "edge " << i << " lists a face that is not in the mesh";
            ++listed[e->faces[k]];
        }
        const auto used = cornerUse.find(e);
        const std::map<const Face*, int> expected =
            used == cornerUse.end() ? std::map<const Face*, int>() : used->second;
        // Comparing the maps checks the faces and their counts together: a face listed once but
        // holding the edge with two corners is a mismatch, 1 against 2. An edge held by no corner
        // must have an empty list.
        if (listed != expected)
            report.add() << "edge " << i << " lists " << e->faces.count
                         << " face entries that do not match the corners that hold it";
    }
}

template <class T>
void checkIndices(const Array<T*>& items, const char* what, Report& report)
{
    for (int32_t i = 0; i < items.count; ++i) {
        if (items[i] && items[i]->index != i)
            report.add() << what << " " << i << " has index " << items[i]->index;
    }
}

template <class T>
void checkInUse(const Array<T*>& items, const char* what, Report& report)
{
    for (int32_t i = 0; i < items.count; ++i) {
        if (items[i] && !(items[i]->flags & ElementFlags::InUse))
            report.add() << what << " " << i << " lacks InUse";
    }
}

template <class T>
void checkMirrors(const Array<T*>& items, const char* what, Report& report)
{
    const std::set<const T*> set(items.data, items.data + items.count);
    for (int32_t i = 0; i < items.count; ++i) {
        const T* item = items[i];
        if (!item || !item->mirror)
            continue;
        // Looking the partner up first means that one outside the mesh is not read; only a
        // member's own mirror pointer is followed.
        if (!set.count(item->mirror))
            report.add() << what << " " << i << " has a mirror partner outside the mesh";
        else if (item->mirror->mirror != item)
            report.add() << what << " " << i << " is not its partner's partner";
    }
}

} // namespace

std::vector<std::string> topologyFaults(const ShapeCore& mesh, unsigned checks)
{
    Report report;
    if (checks & TopologyCheck::Links)
        checkLinks(mesh, report);
    if (checks & TopologyCheck::Indices) {
        checkIndices(mesh.vertices, "vertex", report);
        checkIndices(mesh.edges, "edge", report);
        checkIndices(mesh.faces, "face", report);
    }
    if (checks & TopologyCheck::BorderFlags) {
        for (int32_t i = 0; i < mesh.edges.count; ++i) {
            const Edge* e = mesh.edges[i];
            // The test runs one way only: an edge with two or more faces may carry Border without
            // being reported.
            if (e && e->faces.count <= 1 && !(e->flags & ElementFlags::Border))
                report.add() << "edge " << i << " has " << e->faces.count << " face(s) but no Border flag";
        }
    }
    if (checks & TopologyCheck::PoolFlags) {
        checkInUse(mesh.vertices, "vertex", report);
        checkInUse(mesh.edges, "edge", report);
        checkInUse(mesh.faces, "face", report);
    }
    if (checks & TopologyCheck::Mirrors) {
        checkMirrors(mesh.vertices, "vertex", report);
        checkMirrors(mesh.faces, "face", report);
    }
    return report.faults();
}
