#pragma once

#include <cstdint>

// Bits of the 16-bit flag word that every mesh element and shape carries.
// Bits 0x10, 0x4000 and 0x8000 have no meaning.
namespace ElementFlags {

constexpr uint16_t Selected = 0x1;
constexpr uint16_t Hidden = 0x2;
// Vertices: moved since the last recomputation.
constexpr uint16_t Changed = 0x4;
// Edges: kept sharp by subdivision; vertices: on two or more creased edges.
constexpr uint16_t Crease = 0x8;
// Edges with fewer than two faces, and the vertices on them.
constexpr uint16_t Border = 0x20;
// Faces and edges in the partially subdivided region.
constexpr uint16_t Subdivided = 0x40;
// Handed out by the object's pool and not yet released.
constexpr uint16_t InUse = 0x80;
// Edges made by triangulating faces.
constexpr uint16_t TriangulationEdge = 0x100;
// Level vertices: the vertex point of a parent vertex (the others are face
// and edge points).
constexpr uint16_t VertexPoint = 0x200;
// Cannot be selected.
constexpr uint16_t Locked = 0x400;
// Edges: texture seam.
constexpr uint16_t Seam = 0x800;
// Vertices: on the symmetry plane, their own mirror partner.
constexpr uint16_t OnMirrorPlane = 0x1000;
// Vertices: pinned for UV unwrapping.
constexpr uint16_t Pinned = 0x2000;

// Elements and shapes with any of these bits are never selected.
constexpr uint16_t NotSelectable = Hidden | Locked;
// The bits a constructor keeps from the storage it runs on: InUse, so that
// an object built on pool storage stays in use, TriangulationEdge and the
// two spare bits 0x4000 and 0x8000; every other bit is cleared.
constexpr uint16_t KeptByConstructor = 0xC180;

} // namespace ElementFlags
