#pragma once

#include <string>
#include <vector>

#include "mesh/ShapeCore.h"

// What topologyFaults verifies; combine with |.
namespace TopologyCheck {
enum : unsigned {
    // Arrays hold no null and no element twice; every corner (outer contour
    // and holes) has a vertex of the mesh and an edge of the mesh that joins
    // it to the next corner; every edge joins two vertices of the mesh; one
    // edge per vertex pair; each edge lists each face once per corner of that
    // face that holds it, and no other face.
    Links = 0x1,
    // Every element's index is its position in its array.
    Indices = 0x2,
    // Every edge with at most one face carries Border.
    BorderFlags = 0x4,
    // Every element carries InUse (it came from its pool).
    PoolFlags = 0x8,
    // Mirror partners of vertices and faces are in the mesh and partner back.
    Mirrors = 0x10,
    // What every mesh fresh from rebuildTopology satisfies.
    All = Links | Indices | BorderFlags | PoolFlags,
};
}

// The violations of the listed invariants, one line each naming the element
// ("edge 3 has an end that is not a vertex of the mesh"); empty for a sound
// mesh. Reads the mesh only.
std::vector<std::string> topologyFaults(const ShapeCore& mesh, unsigned checks = TopologyCheck::All);
