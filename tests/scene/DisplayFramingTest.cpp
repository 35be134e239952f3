// Framing and focus of the selection, the shading cycle and materials given
// to the selection.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/DisplayFixture.h"
#include "tests/support/scene/SceneDoubles.h"

using namespace zarn::test;

namespace {

class FramingTest : public DisplayFixture
{
protected:
    // Selected vertices at c +- (2, 0, 0) and c +- (0, 2, 0): centroid c, radius 2.
    void selectAround(const Point3D& c, int count = 4)
    {
        // The offsets cancel in pairs, so four points keep the centroid at c. A count of 1 leaves
        // a single point at c + (2, 0, 0), which is too few to frame. The count must not exceed 4,
        // the size of both arrays.
        const Point3D offsets[4] = {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}};
        for (int i = 0; i < count; ++i) {
            const Point3D p = c + offsets[i];
            points_[i].x = p.x;
            points_[i].y = p.y;
            points_[i].z = p.z;
            // The list stores addresses, so the points live in the fixture and not in this
            // function. They are appended directly, without flags or a selectionChanged call.
            scene_.selectionManager->vertexList.append(&points_[i]);
        }
    }

    // The camera values that framing may move, copied so that they can be compared after the call.
    struct CameraState {
        Point3D eye, target;
        double halfHeight;
    };
    static CameraState stateOf(const ViewCamera* camera)
    {
        return CameraState{camera->eye, camera->target, camera->orthoHalfHeight};
    }
    static void expectUnchanged(const ViewCamera* camera, const CameraState& before)
    {
        // Exact zero, without a tolerance: a camera that framing skips must keep its values to the
        // last bit.
        EXPECT_EQ(length(Point3D(camera->eye) - before.eye), 0.0) << camera->name.text();
        EXPECT_EQ(length(Point3D(camera->target) - before.target), 0.0) << camera->name.text();
        EXPECT_EQ(camera->orthoHalfHeight, before.halfHeight) << camera->name.text();
    }
    void expectCentred(int i, const Point3D& c)
    {
        Viewport* v = viewport(i);
        // The projection is in window coordinates, so the viewport's own origin is added to half
        // its size.
        const Point3D w = v->project(c);
        EXPECT_NEAR(w.x, v->x + v->width / 2, 1.0) << v->camera->name.text();
        EXPECT_NEAR(w.y, v->y + v->height / 2, 1.0) << v->camera->name.text();
    }

    // Backing store for the selected vertices, which the selection refers to by pointer.
    Vertex points_[4];
};

std::string shading(const Shape& shape)
{
    // Indexed by the value of the shade mode, so the order must follow the ShadeMode values. The
    // wire suffix comes from a separate display flag, which is why "wireframe+wire" is a possible
    // state.
    static const char* names[] = {"flat", "smooth", "fast", "ghosted", "wireframe"};
    std::string text = names[shape.shadeMode()];
    if (shape.display & DisplayFlags::Wireframe)
        text += "+wire";
    return text;
}

} // namespace

TEST_F(FramingTest, FrameFitsTheSelectionSphereInEveryViewOfTheSpace)
{
    useLayout(1); // perspective, Left, Top, Right
    activate(0);
    const Point3D c(1.0f, 0.5f, -1.0f);
    selectAround(c);
    display_.frameSelection();

    // Radius over the tangent of the field of view, 2 / 0.364 = 5.495. The angle is not halved, as
    // the 89 degree case below shows.
    const double expected = 2.0 / std::tan(20.0 * M_PI / 180.0); // 5.49
    EXPECT_NEAR(length(Point3D(viewport(0)->camera->eye) - c), expected, 1e-3);
    // Views 1 to 3 are orthographic: there the sphere fits when the half height equals its radius,
    // whatever the distance of the eye.
    for (int i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(viewport(i)->camera->orthoHalfHeight, 2.0) << viewport(i)->camera->name.text();
    for (int i = 0; i < 4; ++i)
        expectCentred(i, c);
    EXPECT_FLOAT_EQ(display_.orbitCentre.x, c.x);
    EXPECT_FLOAT_EQ(display_.orbitCentre.z, c.z);
    EXPECT_TRUE(display_.needsRedrawFlag);
    EXPECT_TRUE(display_.needsUpdateFlag);

    // a field of view of 90 or more is taken as 89: the camera stays in front
    ViewCamera* perspective = viewport(0)->camera;
    perspective->fieldOfView = 120.0;
    display_.frameSelection();
    const Point3D toCentre = c - perspective->eye;
    // The distance alone cannot tell front from back. With 120 degrees the tangent is -1.73, which
    // would put the eye about 1.15 on the wrong side of the centre; with 89 it is 57.29 and the
    // eye stands 0.035 in front.
    EXPECT_GT(dot(toCentre, perspective->viewDirection()), 0.0f);
    EXPECT_NEAR(length(toCentre), 2.0 / std::tan(89.0 * M_PI / 180.0), 1e-3);
}

TEST_F(FramingTest, FewerThanTwoPointsChangeNothing)
{
    useLayout(1);
    activate(0);
    selectAround(Point3D(3, 3, 3), 1);
    std::vector<CameraState> before;
    for (int i = 0; i < 4; ++i)
        before.push_back(stateOf(viewport(i)->camera));
    // Cleared after the set-up, so that a set flag below could only come from the two calls.
    display_.needsRedrawFlag = display_.needsUpdateFlag = false;

    display_.frameSelection();
    display_.focusSelection();
    for (int i = 0; i < 4; ++i)
        expectUnchanged(viewport(i)->camera, before[size_t(i)]);
    EXPECT_FALSE(display_.needsRedrawFlag);
    EXPECT_FALSE(display_.needsUpdateFlag);
}

TEST_F(FramingTest, AUVActiveFrameMovesOnlyTheUVCameras)
{
    useLayout(4); // perspective, UV 2D, UV 3D
    activate(1);
    // The active view and the space are both switched to UV, so the perspective view in slot 0
    // lies outside the framed space.
    scene_.objectManager->setSpace(1);
    const CameraState perspective = stateOf(viewport(0)->camera);
    const Point3D c(0.5f, 0.5f, 0.0f);
    selectAround(c);

    display_.frameSelection();
    expectUnchanged(viewport(0)->camera, perspective);
    // The flat UV view is fitted by its half height, the 3D one by the distance of its eye, with
    // the same formulas as in model space.
    EXPECT_DOUBLE_EQ(viewport(1)->camera->orthoHalfHeight, 2.0);
    EXPECT_NEAR(length(Point3D(viewport(2)->camera->eye) - c), 2.0 / std::tan(20.0 * M_PI / 180.0), 1e-3);
    expectCentred(1, c);
    expectCentred(2, c);
}

TEST(ShadingCycleTest, SequencesBothWaysAndMixedModes)
{
    struct Case {
        int step;
        std::vector<std::string> sequence; // after each step, from flat
    };
    // Five modes with and without wire make ten states, but each direction visits nine. Going up,
    // wireframe is followed by flat, so "wireframe+wire" is skipped; going down, it is the plain
    // "wireframe" that is skipped. Both sequences end where they began.
    const Case cases[] = {
        {+1,
         {"flat+wire", "smooth", "smooth+wire", "fast", "fast+wire", "ghosted", "ghosted+wire", "wireframe", "flat"}},
        {-1,
         {"wireframe+wire", "ghosted+wire", "ghosted", "fast+wire", "fast", "smooth+wire", "smooth", "flat+wire",
          "flat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SceneFixture f;
        CountedShape shape;
        shape.setShadeMode(ShadeMode::Flat);
        shape.display &= uint16_t(~DisplayFlags::Wireframe);
        f.scene->selectionManager->shapeList.append(&shape);
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.sequence.size(); ++i) {
            f.scene->displayManager->cycleShading(c.step);
            seen.push_back(shading(shape));
        }
        EXPECT_EQ(seen, c.sequence);
    }

    // every shape takes the state that follows the first one's
    SceneFixture f;
    // The three start in different modes, and the order in which they are appended makes flat the
    // one that decides. Only its wire flag needs a known value.
    CountedShape flat, smooth, ghosted;
    flat.setShadeMode(ShadeMode::Flat);
    flat.display &= uint16_t(~DisplayFlags::Wireframe);
    smooth.setShadeMode(ShadeMode::Smooth);
    ghosted.setShadeMode(ShadeMode::Ghosted);
    for (Shape* s : {&flat, &smooth, &ghosted})
        f.scene->selectionManager->shapeList.append(s);
    f.scene->displayManager->cycleShading(+1);
    EXPECT_EQ(shading(flat), "flat+wire");
    EXPECT_EQ(shading(smooth), "flat+wire");
    EXPECT_EQ(shading(ghosted), "flat+wire");

    // nothing to cycle: no redraw
    SceneFixture empty;
    // Cleared first, so that a redraw requested while the scene was set up is not taken for one
    // from the cycle.
    empty.scene->displayManager->needsRedrawFlag = false;
    empty.scene->displayManager->cycleShading(+1);
    EXPECT_FALSE(empty.scene->displayManager->needsRedrawFlag);
}

TEST(MaterialToSelectionTest, ReachesTheLinkedFacesOfUVProxies)
{
    // Declared outside the loop so that it outlives each scene and the faces that point to it.
    Material chosen(0.2f, 0.4f, 0.6f);

    struct Case {
        const char* what;
        bool proxySelected; // whole proxy shape selected, else two source faces
    };
    for (const Case& c : {Case{"two faces of the source", false}, Case{"the whole proxy", true}}) {
        SCOPED_TRACE(c.what);
        SceneFixture f;
        CountedShape source;
        buildCube(source);
        CountedProxy proxy(&source);
        buildCube(proxy);
        // Both shapes are built as the same cube, so face i of the proxy stands for face i of the
        // source.
        for (int i = 0; i < 6; ++i)
            proxy.addFaceLink(proxy.faces[i], source.faces[i]);
        SceneObjectManager& objects = *f.scene->objectManager;
        objects.addShapes(arrayOf<Shape*>({&source, &proxy}));
        SceneSelectionManager& selection = *f.scene->selectionManager;
        // Emptied after the shapes are added, so that only the selection made by the case counts.
        selection.faceList.clear();
        selection.shapeList.clear();
        if (c.proxySelected) {
            selection.shapeList.append(&proxy);
        } else {
            selection.faceList.append(source.faces[0]);
            selection.faceList.append(source.faces[1]);
            // A face selection also names the shape that holds the faces.
            selection.holdingShapeList.append(&source);
        }

        f.scene->displayManager->applyMaterialToSelection(&chosen);
        const int given = c.proxySelected ? 6 : 2;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            // Checks both sides of the limit: with two faces given, faces 0 and 1 must have the
            // material and 2 to 5 must not. Source and proxy have to agree whichever of them was
            // selected.
            EXPECT_EQ(source.faces[i]->material == &chosen, i < given);
            EXPECT_EQ(proxy.faces[i]->material == &chosen, i < given);
        }
        // Both shapes are locals declared after the scene and so are destroyed before it. They are
        // taken out here so that the scene does not keep pointers to them.
        objects.removeShapes(arrayOf<Shape*>({&source, &proxy}), false);
    }
}
