/*
 * Loads, saves and restores the projection and modelview matrices together; each
 * pushIdentityMatrices needs one popMatrices, and all three operations end in modelview mode.
 */
#include <GL/gl.h>

#include "draw/MeshPainter.h"

void MeshPainter::identityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void MeshPainter::pushIdentityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void MeshPainter::popMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
