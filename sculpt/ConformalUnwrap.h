#pragma once

#include "core/Array.h"

class Face;
class TextureProxy;

// Least-squares conformal texture coordinates for the proxy vertices of the
// listed faces (one island): every linked source triangle keeps its angles as
// well as the pins allow. Vertices flagged Pinned keep their x and y; with at
// most one pinned vertex the two ends of the island's longer side are pinned
// for the solve (the count is printed as "temp pinned verts %i"). -1
// iterations solves directly, with a limit of five per vertex should the
// factorisation fail; another limit runs at most that many
// conjugate-gradient steps. Every island vertex gets w = 0 and the result
// goes to the source corners; when the solve gives a value that is not
// finite, the island keeps its coordinates.
void unwrapProxyIsland(TextureProxy& proxy, const Array<Face*>& faces, int maxIterations);

// Puts unwrapProxyIsland into textureProxyLink where no unwrap is installed.
void installConformalUnwrap();
