// The 3D view's paint pass: every viewport of the current layout with its
// lights, background, reference image, grids and shapes, the managers' 3D
// and late passes in the active viewport, then the names, frames and
// overlays over the whole view.
#include "InterfaceQt/QTZ_GLWidget.h"

#include <cmath>

#include <QtGui/qopengl.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "core/ElementFlags.h"
#include "draw/ShapePainter.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/MatrixDraw.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/OverlayText.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayHelpers.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"
#include "shapes/Shape.h"
#include "shapes/ShapeDrawOptions.h"
#include "shapes/TextureProxy.h"

namespace {

// Fixed-function OpenGL guarantees at least eight lights, numbered on from GL_LIGHT0. Default
// lights past the eighth are left out.
constexpr int lightCount = 8;

void disableLights()
{
    for (int i = 0; i < lightCount; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
}

// One-pixel checkerboard: rows of 0xAA bytes and rows of 0x55 bytes.
const GLubyte* checkerStipple()
{
    // A polygon stipple is a mask of 32 x 32 bits, so 32 rows of 4 bytes. It is filled on the
    // first call and then reused.
    static GLubyte pattern[128];
    static bool made = false;
    if (!made) {
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b)
                pattern[row * 4 + b] = row % 2 == 0 ? 0xAA : 0x55;
        made = true;
    }
    return pattern;
}

void enableLight(Light* light, int index)
{
    const GLenum number = GLenum(GL_LIGHT0 + index);
    // Stored before applyToGL, which is given no light number of its own.
    light->glLight = int32_t(number);
    glEnable(number);
    light->applyToGL();
    light->updateDirection();
    glEnable(number);
}

// The camera: the viewport's rectangle and the camera's projection on top
// of the current matrices.
void applyCamera(Viewport* viewport)
{
    // The projection lands on whatever matrices are set, so paintGL sets identity matrices before
    // each path that leads here. Otherwise one viewport's camera would pile up on another's.
    glViewport(viewport->x, viewport->y, viewport->width, viewport->height);
    viewport->camera->applyProjection(viewport->width, viewport->height);
}

// The scene's lights in model space with "Use Custom Lights", else the
// display manager's default lights, each before or after the camera.
void setUpLights(SceneDisplayManager& display, SceneObjectManager* objects, Viewport* viewport)
{
    if (viewport->camera->space == 0 && lightOptions.useCustomLights) {
        // OpenGL transforms a light's position by the modelview matrix current when it is set.
        // Lights set before the camera therefore stay fixed to the eye, and lights set after it
        // stay fixed in the scene. Each branch must apply the camera exactly once.
        if (lightOptions.lockLightsToCamera) {
            applySceneLights(objects);
            applyCamera(viewport);
        } else {
            applyCamera(viewport);
            applySceneLights(objects);
        }
        return;
    }
    auto defaults = [&display]() {
        for (int32_t i = 0; i < display.lights.count && i < lightCount; ++i)
            enableLight(display.lights[i], i);
    };
    if (defaultLightsLockedToCamera) {
        defaults();
        applyCamera(viewport);
    } else {
        applyCamera(viewport);
        defaults();
    }
}

// paintGL draws the grid of such a view before the shapes and skips its gradient; in other views
// the grid comes after the shapes, in the late pass.
bool axisAlignedOrtho(const ViewCamera* camera)
{
    return camera->projection == ProjectionKind::Orthographic && camera->axisView;
}

void drawGradientBackground(Viewport* viewport)
{
    glDisable(GL_LIGHTING);
    // With depth writes and the depth test off, the background cannot hide anything drawn after
    // it.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    if (colorSettings.drawViewportGradient) {
        const int left = viewport->x;
        const int right = viewport->x + viewport->width;
        const int bottom = viewport->y;
        const int top = viewport->y + viewport->height;
        // The camera's matrices stay in place: the viewport's corners are taken back into the
        // scene at middle depth, so the quad projects exactly onto the viewport.
        const Point3D corners[4] = {viewport->unproject(left, bottom, 0.5f), viewport->unproject(right, bottom, 0.5f),
                                    viewport->unproject(right, top, 0.5f), viewport->unproject(left, top, 0.5f)};
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            // Corners 0 and 1 are the bottom ones and take the secondary colour; the top ones take
            // the main colour, and smooth shading blends between them.
            glColor3fv(i < 2 ? colorSettings.viewportBackgroundSecondary : colorSettings.viewportBackground);
            glVertex3f(corners[i].x, corners[i].y, corners[i].z);
        }
        glEnd();
    }
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// The first texture proxy among the shapes holding the selection, then the
// selected shapes, whose first link's source face has a material.
TextureProxy* backdropSource(const SceneSelectionManager& selection)
{
    // With no holding shape the search ends here, even if shapeList has entries.
    if (selection.holdingShapeList.count == 0)
        return nullptr;
    const Array<Shape*>* lists[2] = {&selection.holdingShapeList, &selection.shapeList};
    for (const Array<Shape*>* list : lists)
        for (int32_t i = 0; i < list->count; ++i) {
            Shape* shape = (*list)[i];
            // The kind test is what makes the cast below valid.
            if (shape->shapeKind() != ShapeKind::TextureProxy)
                continue;
            TextureProxy* proxy = static_cast<TextureProxy*>(shape);
            // Only the first link counts; a proxy without links, source face or material is passed
            // over and the search goes on.
            if (proxy->faceLinks.count > 0 && proxy->faceLinks[0].sourceFace &&
                proxy->faceLinks[0].sourceFace->material)
                return proxy;
        }
    return nullptr;
}

// The UV views' faces, the backdrop square with its texture, and for UV 2D
// the switch of every shape to wireframe.
void drawUVUnderlay(SceneDisplayManager& display, const SceneSelectionManager& selection, const Array<Shape*>& shapes,
                    const ViewCamera* camera)
{
    // True only for the UV 2D camera; another UV view gets the backdrop but neither filled faces
    // nor the wireframe switch.
    const bool flat = camera == display.uv2DCamera;
    if (flat) {
        glDisable(GL_LIGHTING);
        glDepthMask(GL_FALSE);
        const float* faces = colorSettings.uvFaces;
        for (int32_t i = 0; i < shapes.count; ++i)
            if (shapes[i]->shadeMode() != ShadeMode::Wireframe)
                shapes[i]->drawInColorRGBA(faces[0], faces[1], faces[2], 0.6f);
        glDepthMask(GL_TRUE);
        glEnable(GL_LIGHTING);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Shape* backdrop = display.uvBackdrop;
    if (TextureProxy* proxy = backdropSource(selection)) {
        Material* material = proxy->faceLinks[0].sourceFace->material;
        // Remembered in the display manager, so the backdrop keeps its last texture when a later
        // paint finds no proxy in the selection.
        display.uvBackdropMaterial = material;
        if (backdrop && backdrop->faces.count > 0)
            backdrop->faces[0]->material = material;
        if (backdrop)
            backdrop->setTextureDisplay((proxy->display & DisplayFlags::Textured) != 0);
    }
    Material* material = display.uvBackdropMaterial;
    if (backdrop && material) {
        // The material belongs to the model's face too, so the grid alpha may last only for this
        // one draw; left in place, it would make the model's own faces transparent.
        material->diffuse[3] = displayOptions.uvGridTextureAlpha;
        glDisable(GL_DEPTH_TEST);
        // The square is filled only in the UV 2D view and only with a texture; otherwise just its
        // outline is drawn.
        backdrop->setShadeMode(flat && material->textureId != 0 ? ShadeMode::Flat : ShadeMode::Wireframe);
        backdrop->drawObjectMode();
        material->diffuse[3] = 1.0f;
        glEnable(GL_DEPTH_TEST);
    }

    if (flat) {
        // Only half of a pair: after drawing the shapes paintGL must call
        // restorePreviousShadeModes and put the edge alpha back, or the model views would show
        // wireframes.
        switchToWireframe(shapes);
        shapeDrawOptions.edgeAlpha = 0.8f;
    }
    glDisable(GL_BLEND);
}

// The camera's reference image; in the perspective view a four-cornered
// plane is fitted to the viewport's height first, centred across.
void drawReferenceImage(Viewport* viewport)
{
    ViewCamera* camera = viewport->camera;
    // The image writes no depth, so shapes drawn later are not hidden behind it.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glColor3f(1.0f, 1.0f, 1.0f);
    Shape* plane = camera->imagePlane;
    if (camera->viewKind == ViewKind::Perspective && plane->vertices.count == 4) {
        const float x = float(viewport->x);
        const float y = float(viewport->y);
        const float w = std::fabs(float(viewport->width));
        const float h = std::fabs(float(viewport->height));
        const float aspect = camera->imageMaterial ? camera->imageMaterial->textureAspect : 1.0f;
        // The margin on each side that keeps the image's aspect at full height. For a viewport of
        // 800 x 400 and aspect 1, w / h is 2, the image is 400 wide and m is 200. Aspect 3 gives
        // 1200 and m is -200, so the image runs past both sides. A height of zero skips the
        // division.
        const int m = h > 0.0f ? int(std::trunc((w - (aspect / (w / h)) * w) * 0.5f)) : 0;
        const Point3D origin(0.0f, 0.0f, 0.0f);
        const int left = int(x) + m;
        const int right = int(x) + viewport->width - m;
        const int bottom = int(y);
        const int top = int(y) + viewport->height;
        // The order must match the plane's four vertices: bottom left, top left, top right, bottom
        // right.
        const int corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
        for (int i = 0; i < 4; ++i) {
            const Point3D p = viewport->unprojectAtPointDepth(origin, corners[i][0], corners[i][1]);
            // The plane's own vertices are overwritten at each paint, which keeps the image
            // filling the view while the camera moves.
            Vertex* vertex = plane->vertices[i];
            vertex->x = p.x;
            vertex->y = p.y;
            vertex->z = p.z;
        }
        // the unprojection left the viewport's rectangle set; the matrices
        // are the camera's again
    }
    plane->drawObjectMode();
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
}

void drawShapes(const Array<Shape*>& shapes, int mode)
{
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        switch (mode) {
        case SelectionMode::Vertex: shape->drawVertexMode(); break;
        case SelectionMode::Edge: shape->drawEdgeMode(); break;
        case SelectionMode::Face: shape->drawFaceMode(); break;
        case SelectionMode::Multi: shape->drawMultiMode(); break;
        // Object mode lands here, and so does any mode not listed above.
        default: shape->drawObjectMode(); break;
        }
    }
}

// The outer frame of a viewport and its four corner points, in the window
// colour.
void drawViewportFrame(const Viewport* v)
{
    // Expects the projection of one unit per pixel that paintGL sets after its viewport loop. The
    // half-pixel offsets put lines on pixel centres: with x 0 and width 100 the left line at 0.5
    // covers column 0 and the right one at 99.5 covers column 99.
    const float x = float(v->x);
    const float y = float(v->y);
    const float w = float(v->width);
    const float h = float(v->height);
    glColor3ub(windowColourBytes[0], windowColourBytes[1], windowColourBytes[2]);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glVertex2f(x + 0.5f, y + 0.5f);
    glVertex2f(x + w + 0.5f, y + 0.5f);
    glVertex2f(x + w - 0.5f, y + 0.5f);
    glVertex2f(x + w - 0.5f, y + h + 0.5f);
    glVertex2f(x + w + 0.5f, y + h - 0.5f);
    glVertex2f(x + 0.5f, y + h - 0.5f);
    glVertex2f(x + 0.5f, y + h + 0.5f);
    glVertex2f(x + 0.5f, y + 0.5f);
    glEnd();
    glLineWidth(1.0f);
    glPointSize(1.0f);
    // One step inside the frame lines: with x 0 and width 100, left is 1 and right is 98.
    const float left = std::trunc(x + 1.5f);
    const float right = std::trunc(x + w - 1.5f);
    const float bottom = std::trunc(y + 1.5f);
    const float top = std::trunc(y + h - 1.5f);
    glBegin(GL_POINTS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glEnd();
}

} // namespace

void QTZ_GLWidget::paintGL()
{
    Scene* s = scene();
    // Until a layout exists the view is only cleared to the background colour.
    if (!s || !s->displayManager || !s->displayManager->currentLayout) {
        const float* background = colorSettings.viewportBackground;
        glClearColor(background[0], background[1], background[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    SceneDisplayManager& display = *s->displayManager;
    SceneObjectManager* objects = s->objectManager;
    SceneSelectionManager& selection = *s->selectionManager;
    // The order for all three manager passes: the selection first, then the tools, then the
    // application on top.
    SceneManager* const drawing[3] = {s->selectionManager, s->toolManager, s->applicationManager};
    ViewportLayout* layout = display.currentLayout;
    Viewport* const active = layout->activeViewport;
    const int32_t viewportCount = layout->viewports.count;
    const int W = display.viewWidth;
    const int H = display.viewHeight;

    // glGetError hands out one recorded error at a time, so errors left from earlier calls are
    // drained in a loop and not blamed on this paint.
    while (glGetError() != GL_NO_ERROR) {
    }

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glLineStipple(1, 0xAAAA);
    glPolygonStipple(checkerStipple());
    if (displayOptions.backfaceCulling) {
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
    }

    const float* background = colorSettings.viewportBackground;
    if (colorSettings.drawViewportGradient) {
        const float* secondary = colorSettings.viewportBackgroundSecondary;
        // This colour shows where no gradient is drawn, as in UV and axis-aligned views, so it
        // mixes both ends: 0.5 and 0.2 give 0.3 + 0.08 = 0.38.
        glClearColor(0.6f * background[0] + 0.4f * secondary[0], 0.6f * background[1] + 0.4f * secondary[1],
                     0.6f * background[2] + 0.4f * secondary[2], 1.0f);
    } else {
        glClearColor(background[0], background[1], background[2], 1.0f);
    }
    // The only clear of the paint; the viewports share both buffers, each in its own rectangle.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glViewport(0, 0, W, H);
    pushIdentityMatrices();

    for (int32_t v = 0; v < viewportCount; ++v) {
        Viewport* viewport = layout->viewports[v];
        ViewCamera* camera = viewport->camera;
        const bool uvSpace = camera->space == 1;
        objects->space = camera->space;

        identityMatrices();
        disableLights();
        setUpLights(display, objects, viewport);

        // Kept because drawUVUnderlay changes the edge alpha for the UV 2D view.
        const float edgeAlpha = shapeDrawOptions.edgeAlpha;
        if (!uvSpace && !axisAlignedOrtho(camera))
            drawGradientBackground(viewport);

        // Fetched once for the whole viewport, so the shapes switched to wireframe are the same
        // ones restored afterwards.
        const Array<Shape*> shapes = objects->shapesInSpace(false, true);
        if (uvSpace)
            drawUVUnderlay(display, selection, shapes, camera);
        else if (viewToggles.showViewportImages && camera->imagePlane)
            drawReferenceImage(viewport);

        if (axisAlignedOrtho(camera)) {
            // Without depth writes the grid stays under the shapes, even those lying in its plane
            // or behind it.
            glDepthMask(GL_FALSE);
            viewport->drawGrid(viewToggles.showGrids);
            glDepthMask(GL_TRUE);
        }

        drawShapes(shapes, selection.mode);

        // Must match the test for flat in drawUVUnderlay, which made the changes undone here.
        if (uvSpace && camera == display.uv2DCamera) {
            restorePreviousShadeModes(shapes);
            shapeDrawOptions.edgeAlpha = edgeAlpha;
        } else if (!uvSpace) {
            for (int32_t i = 0; i < shapes.count; ++i) {
                Shape* shape = shapes[i];
                if (!(shape->display & DisplayFlags::Seams))
                    continue;
                // In Object mode a selected shape shows no seams; in the other modes it keeps
                // them.
                if (selection.mode == SelectionMode::Object && (shape->flags & ElementFlags::Selected))
                    continue;
                drawTextureSeams(*shape);
            }
        }

        // Selection, tool and application drawing appears only in the active viewport, while the
        // shapes appear in all of them.
        if (viewport == active)
            for (SceneManager* manager : drawing)
                manager->draw3D();

        // the late pass, lit from the eye by the head light
        pushIdentityMatrices();
        // The scene's lights go off first, so light 0 is the only one lit. It is set while the
        // matrices are still identity, before the camera, which ties it to the eye.
        disableLights();
        if (display.defaultLight)
            enableLight(display.defaultLight, 0);
        applyCamera(viewport);
        if (viewport == active)
            for (SceneManager* manager : drawing)
                manager->drawLate();
        if (!axisAlignedOrtho(camera)) {
            viewport->drawGrid(viewToggles.showGrids);
            // glClear obeys the depth mask, so ending the pass with writes off would keep old
            // depths in the next paint.
            glDepthMask(GL_TRUE);
        }
        popMatrices();
        disableLights();

        identityMatrices();
        setUpLights(display, objects, viewport);
    }

    // The loop leaves the last viewport's space behind; picking and commands between paints need
    // the active one's.
    objects->space = active->camera->space;

    identityMatrices();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    // One unit is one device pixel, counted from the bottom left, the same system as the viewport
    // rectangles and the stored pointer.
    glOrtho(0.0, double(W), 0.0, double(H), 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);

    for (int32_t v = 0; v < viewportCount; ++v) {
        Viewport* viewport = layout->viewports[v];
        drawText2D(viewport->camera->name.text(), colorSettings.viewportText, viewport->labelX, viewport->labelY);
        drawViewportFrame(viewport);
        // With a single viewport there is nothing to tell apart, so the selected colour needs at
        // least two.
        viewport->drawBorder(viewport == active && viewportCount >= 2 ? viewportSelectedColourBytes
                                                                      : windowColourBytes);
    }

    // Overlays are drawn once over the whole view, after the frames, so they can cover them.
    for (SceneManager* manager : drawing)
        manager->drawOverlay();

    popMatrices();
    // Culling goes off whatever the option says, so it does not leak into later drawing in this
    // context, and the next paint decides afresh.
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glFlush();

    s->toolManager->afterDraw();
}
