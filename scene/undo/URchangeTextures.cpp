/*
 * Exchanges the texture coordinates and seam bits of faces with a saved set. stateOf reads a face
 * into a record, differs lets commit drop the faces the change left alone, and undo swaps the
 * saved states with the live ones, which makes redo the same call. A record built from a face list
 * skips that filtering.
 */
#include "scene/undo/URchangeTextures.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "shapes/Shape.h"

namespace {

URchangeTextures::FaceTexState stateOf(Face* face)
{
    URchangeTextures::FaceTexState state;
    state.face = face;
    for (int32_t c = 0; c < face->corners.count; ++c) {
        const FaceCorner& corner = face->corners[c];
        // The bit lives on the edge, so faces sharing an edge each record it; a corner without an
        // edge records 0.
        const bool seam = corner.edge && (corner.edge->flags & ElementFlags::Seam);
        state.corners.append(URchangeTextures::CornerTexState{corner.u, corner.v, corner.w, uint8_t(seam ? 1 : 0)});
    }
    return state;
}

// A NaN on either side differs.
bool differs(const URchangeTextures::FaceTexState& state)
{
    const Face* face = state.face;
    // A changed corner count counts as a change, and the test also keeps the loop below inside the
    // saved corners.
    if (face->corners.count != state.corners.count)
        return true;
    for (int32_t c = 0; c < face->corners.count; ++c) {
        const FaceCorner& corner = face->corners[c];
        const URchangeTextures::CornerTexState& saved = state.corners[c];
        const bool seam = corner.edge && (corner.edge->flags & ElementFlags::Seam);
        if (!(corner.u == saved.u && corner.v == saved.v && corner.w == saved.w) || seam != (saved.seam == 1))
            return true;
    }
    return false;
}

} // namespace

URchangeTextures::URchangeTextures(Shape* target) : shape(target)
{
    for (int32_t i = 0; i < shape->faces.count; ++i)
        faceStates.append(stateOf(shape->faces[i]));
}

URchangeTextures::URchangeTextures(Shape* target, const Array<Face*>& faces) : shape(target), keepAll(true)
{
    for (int32_t i = 0; i < faces.count; ++i)
        faceStates.append(stateOf(faces[i]));
}

URchangeTextures::~URchangeTextures() = default;

bool URchangeTextures::commit()
{
    if (keepAll)
        return true;
    Array<FaceTexState> changed;
    for (int32_t i = 0; i < faceStates.count; ++i)
        if (differs(faceStates[i]))
            changed.append(faceStates[i]);
    faceStates = changed;
    return true;
}

bool URchangeTextures::undo()
{
    // Every live state is read before any is written. Writing the first face could flip the seam
    // of an edge it shares with the second, whose state would then be recorded wrongly.
    Array<FaceTexState> current;
    for (int32_t i = 0; i < faceStates.count; ++i)
        current.append(stateOf(faceStates[i].face));
    for (int32_t i = 0; i < faceStates.count; ++i) {
        const FaceTexState& state = faceStates[i];
        Face* face = state.face;
        // A skipped face keeps its live values, and the record takes over its current state all
        // the same.
        if (face->corners.count == 0 || face->corners.count != state.corners.count)
            continue;
        for (int32_t c = 0; c < face->corners.count; ++c) {
            FaceCorner& corner = face->corners[c];
            const CornerTexState& saved = state.corners[c];
            corner.u = saved.u;
            corner.v = saved.v;
            corner.w = saved.w;
            if (!corner.edge)
                continue;
            if (saved.seam == 1)
                corner.edge->flags |= ElementFlags::Seam;
            else
                corner.edge->flags = uint16_t(corner.edge->flags & ~ElementFlags::Seam);
        }
    }
    faceStates = current;
    ++shape->revision;
    shape->propagateTexCoords();
    return true;
}

bool URchangeTextures::redo() { return undo(); }
