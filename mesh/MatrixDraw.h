#pragma once

// The fixed-function matrix set-up that every drawing and picking pass
// repeats. Each leaves GL_MODELVIEW the current matrix mode. They forward to
// meshDrawing() (mesh/MeshDrawing.h) and do nothing while no drawing is
// installed.

// Loads the identity into the projection and the model-view matrices.
void identityMatrices();
// Pushes the projection and the model-view matrices and loads the identity
// into both.
void pushIdentityMatrices();
// Pops the projection and the model-view matrices that pushIdentityMatrices
// (or a matching pair of pushes) saved.
void popMatrices();
