/*
 * Draws a quad and reads its colour back, then picks a named triangle, in one small context.
 */
#include "tests/support/gl/GLContext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

// The drawing code relies on a compatibility context: immediate mode,
// fixed-function state and GL_SELECT picking.
TEST(GLContext, GivesCompatibilityContextWithImmediateModeAndSelect)
{
    zarn::test::GLContext gl(32, 32);
    ASSERT_TRUE(gl.isValid());

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(std::strtod(version, nullptr), 2.1);

    gl.setOrtho(0, 1, 0, 1);
    glColor3ub(10, 200, 30);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    // Red is the low byte: 10, 200, 30 become 0A, C8, 1E under alpha FF.
    EXPECT_EQ(gl.pixel(16, 16), 0xFF1EC80Au);

    GLuint hits[16];
    // The buffer must be set before entering GL_SELECT.
    glSelectBuffer(16, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(7);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(0, 1);
    glEnd();
    const GLint count = glRenderMode(GL_RENDER);
    ASSERT_EQ(count, 1);
    // A hit record holds name count, minimum and maximum depth, then the names.
    EXPECT_EQ(hits[3], 7u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
