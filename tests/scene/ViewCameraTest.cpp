/*
 * Checks the geometry of a ViewCamera and its ConstructionPlane by comparing results with
 * hand-computed values, and the reference image a camera can show behind the scene. The geometry
 * tests build a camera with makeCamera, call one operation on it and read its public state; they
 * need no OpenGL. The image tests put a fake loader in the global imageLoaderSaver, from which
 * loadReferenceImage gets its pixels before it makes a texture, a material and a quad. A context
 * must therefore be current before an image is loaded.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/ImageLoaderSaver.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/display/ViewCamera.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::expectPoint;
using zarn::test::GLContext;

namespace {

const Point3D X(1.0f, 0.0f, 0.0f);
const Point3D Y(0.0f, 1.0f, 0.0f);
const Point3D Z(0.0f, 0.0f, 1.0f);

// The camera is given a raw pointer to the plane, so the plane is declared first: members are
// destroyed in reverse order and the camera goes before it. Returning the struct moves the two
// pointers, and the plane keeps its address.
struct CameraSetup {
    std::unique_ptr<ConstructionPlane> plane;
    std::unique_ptr<ViewCamera> camera;
};

CameraSetup makeCamera(const Point3D& eye, const Point3D& up, int projection, bool axisView,
                       const Point3D& target = Point3D())
{
    CameraSetup s;
    s.plane = std::make_unique<ConstructionPlane>(X, Z, false);
    s.camera = std::make_unique<ViewCamera>(Vertex(eye.x, eye.y, eye.z), Vertex(target.x, target.y, target.z),
                                            Vertex(up.x, up.y, up.z), projection, axisView, 20.0, 20.0, s.plane.get(),
                                            String("Cam"), ViewKind::FreeOrtho);
    return s;
}

Array<Point3D> unitCubeCorners()
{
    Array<Point3D> points;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z; i = 5, binary 101, gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        points.append(Point3D(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    return points;
}

} // namespace

TEST(ConstructionPlaneTest, AxisColoursFollowTheAxes)
{
    const ConstructionPlane xz(X, Z, false);
    EXPECT_EQ(xz.axis1Colour, colorSettings.manipulatorX);
    EXPECT_EQ(xz.axis2Colour, colorSettings.manipulatorZ);
    expectPoint(xz.origin, Point3D(), 1e-4f);

    const ConstructionPlane zy(Z, Y, false);
    EXPECT_EQ(zy.axis1Colour, colorSettings.manipulatorZ);
    EXPECT_EQ(zy.axis2Colour, colorSettings.manipulatorY);

    const ConstructionPlane uv(X, Y, true);
    EXPECT_EQ(uv.axis2Colour, colorSettings.manipulatorY);
    // The UV plane is centred on the unit square of texture coordinates, hence (0.5, 0.5) and not
    // the origin.
    expectPoint(uv.origin, Point3D(0.5f, 0.5f, 0.0f), 1e-4f);
}

TEST(ViewCameraTest, FitClipPlanesMovesAnOrthographicEyeAndSizesTheRange)
{
    // the top camera over the cube [-1, 1]^3
    CameraSetup top = makeCamera(Point3D(0, 200, 0), Point3D(0, 0, -1), ProjectionKind::Orthographic, true);
    top.camera->fitClipPlanes(unitCubeCorners());
    // The eye moves down its own view axis from y = 200 to 2, which changes nothing in an
    // orthographic picture but shortens the range. The far plane is 2 * (2 + 10) = 24, the same
    // sum as in the empty case below, and the near plane is a thousandth of it.
    expectPoint(top.camera->eye, Point3D(0, 2, 0), 1e-4f);
    EXPECT_FLOAT_EQ(top.camera->farPlane, 24.0f);
    EXPECT_NEAR(top.camera->nearPlane, 0.024f, 1e-6f);

    // no points: the eye stays, the range covers eye and grid
    CameraSetup empty = makeCamera(Point3D(0, 200, 0), Point3D(0, 0, -1), ProjectionKind::Orthographic, true);
    empty.camera->fitClipPlanes(Array<Point3D>());
    expectPoint(empty.camera->eye, Point3D(0, 200, 0), 1e-4f);
    EXPECT_FLOAT_EQ(empty.camera->farPlane, 2.0f * (200.0f + 10.0f));

    // a perspective eye never moves; a UV camera takes the UV grid's margin
    CameraSetup uv = makeCamera(Point3D(0, 0, 3), Y, ProjectionKind::Perspective, false);
    uv.camera->space = 1;
    uv.camera->fitClipPlanes(unitCubeCorners());
    expectPoint(uv.camera->eye, Point3D(0, 0, 3), 1e-4f);
    // |eye - (-1, -1, -1)| = sqrt(18) beats |eye| + 1 = 4
    EXPECT_NEAR(uv.camera->farPlane, 2.0f * std::sqrt(18.0f), 1e-4f);
}

TEST(ViewCameraTest, OrbitKeepsTheDistanceAndTurnsClockwiseAboutTheAxis)
{
    CameraSetup quarter = makeCamera(Point3D(1, 0, 0), Y, ProjectionKind::Perspective, false, Point3D(1, 0, 0.5f));
    // A positive angle turns clockwise as seen from the tip of the axis: about +Z, 90 degrees take
    // +X to -Y and +Y to +X.
    quarter.camera->orbit(Vertex(0, 0, 0), Vertex(0, 0, 1), 90.0f);
    expectPoint(quarter.camera->eye, Point3D(0, -1, 0), 1e-4f);
    // the target turns about the centre too; up turns and stays a unit vector
    expectPoint(quarter.camera->target, Point3D(0, -1, 0.5f), 1e-4f);
    expectPoint(quarter.camera->up, Point3D(1, 0, 0), 1e-4f);

    CameraSetup many = makeCamera(Point3D(3, 4, 5), Y, ProjectionKind::Perspective, false);
    // The centre is not the target and the axis below is not of unit length (about 1.06). An orbit
    // that used the axis unscaled, or let rounding add up, would show as a changed distance after
    // 2000 steps.
    const Vertex centre(0.5f, -0.25f, 1.0f);
    const double before = length(many.camera->eye - centre);
    for (int i = 0; i < 2000; ++i)
        many.camera->orbit(centre, Vertex(0.3f, 1.0f, -0.2f), 0.77f);
    EXPECT_NEAR(length(many.camera->eye - centre), before, 1e-4);
    EXPECT_NEAR(length(many.camera->up), 1.0, 1e-5);
}

TEST(ViewCameraTest, AxisViewSnapsItsUpAndReleasesTheHeldRollAtOnce)
{
    // The up vector starts about 2.4 degrees off +Y, close enough for the first orbit call to snap
    // it.
    CameraSetup front =
        makeCamera(Point3D(0, 0, 200), Point3D(0.03f, 0.999f, 0.03f), ProjectionKind::Orthographic, true);
    ViewCamera& camera = *front.camera;
    const Vertex centre(0, 0, 0);
    // Passed as the axis although an axis view rolls about its view direction. The result at the
    // end, a turn in the XY plane, shows that this +Y had no effect.
    const Vertex unused(0, 1, 0);

    // the snapping call does not rotate
    camera.orbit(centre, unused, 5.0f);
    EXPECT_TRUE(camera.rollSnapped);
    expectPoint(camera.up, Point3D(0, 1, 0), 1e-4f);

    // three more 5 degree steps are held (15 is not above the threshold)
    for (float held : {5.0f, 10.0f, 15.0f}) {
        camera.orbit(centre, unused, 5.0f);
        EXPECT_TRUE(camera.rollSnapped);
        // The held roll starts at 5 on the second call, so the angle of the snapping call isn't
        // counted.
        EXPECT_FLOAT_EQ(camera.heldRoll, held);
        expectPoint(camera.up, Point3D(0, 1, 0), 1e-4f);
    }

    // the fourth lets go: 5 + 20 held = 25 degrees, negated, about the view
    // axis -Z, which is 25 degrees clockwise about +Z
    camera.orbit(centre, unused, 5.0f);
    EXPECT_FALSE(camera.rollSnapped);
    EXPECT_FLOAT_EQ(camera.heldRoll, 0.0f);
    const float a = 25.0f * float(M_PI) / 180.0f;
    expectPoint(camera.up, Point3D(std::sin(a), std::cos(a), 0.0f), 1e-4f);
    // The eye lies on the view axis through the centre, so the roll turns the up vector and leaves
    // the eye in place.
    expectPoint(camera.eye, Point3D(0, 0, 200), 1e-3f);
}

namespace {

// Serves a 400 x 200 picture for "wide.png"; nothing for other paths.
class WideImageLoader : public ImageLoaderSaver
{
public:
    bool loadImage(const String& path, unsigned char*& pixels, int& w, int& h, int& f, int& bytes) override
    {
        // For any other path the outputs stay untouched and the result is false, which is how the
        // failure test gets a load without pixels.
        if (std::strcmp(path.text(), "wide.png") != 0)
            return false;
        w = 400;
        h = 200;
        f = 1;
        bytes = w * h * 4;
        // The buffer comes from new[] and is handed out through the reference; the loader keeps no
        // pointer to it.
        pixels = new unsigned char[size_t(bytes)];
        std::memset(pixels, 200, size_t(bytes));
        return true;
    }
    bool saveImage(const String&, const unsigned char*, int, int, int, int) override { return false; }
};

// Replaces the global loader for one test. googletest also runs TearDown after a skip or a failed
// ASSERT in the body, so the global never keeps pointing at loader_ once the fixture is gone.
class ReferenceImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldLoader_ = imageLoaderSaver;
        imageLoaderSaver = &loader_;
    }
    void TearDown() override { imageLoaderSaver = oldLoader_; }

    WideImageLoader loader_;
    ImageLoaderSaver* oldLoader_ = nullptr;
};

} // namespace

TEST_F(ReferenceImageTest, AWideImageGivesAQuadTwentyByTenFacingTheCamera)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    CameraSetup front = makeCamera(Point3D(0, 0, 200), Y, ProjectionKind::Orthographic, true);
    ViewCamera& camera = *front.camera;

    // With null corners and coordinates the quad is worked out from the picture: 20 wide and 20 *
    // 200 / 400 = 10 high, centred on the origin, so x runs from -10 to 10 and y from -5 to 5.
    ASSERT_TRUE(camera.loadReferenceImage(String("wide.png"), nullptr, nullptr));
    ASSERT_NE(camera.imagePlane, nullptr);
    ASSERT_NE(camera.imageMaterial, nullptr);
    EXPECT_NE(camera.imageMaterial->textureId, 0u);
    ASSERT_EQ(camera.imagePlane->faces.count, 1);
    ASSERT_EQ(camera.imagePlane->vertices.count, 4);
    EXPECT_EQ(camera.imagePlane->edges.count, 4);

    Face* face = camera.imagePlane->faces[0];
    EXPECT_EQ(face->material, camera.imageMaterial);
    // The camera sits at z = 200, so the normal must point to +z for the picture to face it.
    EXPECT_GT(face->normal.z, 0.99f);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& c = face->corners[k];
        minX = std::fmin(minX, c.vertex->x);
        maxX = std::fmax(maxX, c.vertex->x);
        minY = std::fmin(minY, c.vertex->y);
        maxY = std::fmax(maxY, c.vertex->y);
        EXPECT_FLOAT_EQ(c.vertex->z, 0.0f);
        // the texture's corners sit on the quad's corners: u grows to the
        // right and v upward as the camera sees it
        EXPECT_FLOAT_EQ(c.u, c.vertex->x > 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(c.v, c.vertex->y > 0 ? 1.0f : 0.0f);
    }
    EXPECT_FLOAT_EQ(minX, -10.0f);
    EXPECT_FLOAT_EQ(maxX, 10.0f);
    EXPECT_FLOAT_EQ(minY, -5.0f);
    EXPECT_FLOAT_EQ(maxY, 5.0f);
}

TEST_F(ReferenceImageTest, GivenCornersAndCoordinatesAreTaken)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    CameraSetup front = makeCamera(Point3D(0, 0, 200), Y, ProjectionKind::Orthographic, true);
    // Seen from the camera, these corners (0, 0), (0, 2), (3, 2), (3, 0) run clockwise, so the
    // quad has to be built in reverse order to face it.
    const float corners[12] = {0, 0, 0, 0, 2, 0, 3, 2, 0, 3, 0, 0};
    // Eight different values, so a coordinate that ended up at the wrong corner can't pass by
    // chance.
    const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    ASSERT_TRUE(front.camera->loadReferenceImage(String("wide.png"), corners, uv));

    Face* face = front.camera->imagePlane->faces[0];
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& c = face->corners[k];
        // corner k keeps texture coordinate k through the reversal
        int source = -1;
        // Finds the given corner by its position. The four positions differ in x or y, so at most
        // one matches; source stays -1 if the load altered a corner.
        for (int j = 0; j < 4; ++j) {
            if (c.vertex->x == corners[3 * j] && c.vertex->y == corners[3 * j + 1])
                source = j;
        }
        ASSERT_GE(source, 0);
        EXPECT_FLOAT_EQ(c.u, uv[2 * source]);
        EXPECT_FLOAT_EQ(c.v, uv[2 * source + 1]);
    }
}

TEST_F(ReferenceImageTest, AFailedLoadKeepsTheOldImageWhole)
{
    // Created outside the inner block, so the camera and its image outlive the context that ends
    // with the block.
    CameraSetup front = makeCamera(Point3D(0, 0, 200), Y, ProjectionKind::Orthographic, true);
    ViewCamera& camera = *front.camera;
    {
        GLContext context;
        if (!context.isValid())
            GTEST_SKIP() << "no OpenGL context";
        ASSERT_TRUE(camera.loadReferenceImage(String("wide.png"), nullptr, nullptr));
        // a file without pixels changes nothing
        Shape* plane = camera.imagePlane;
        Material* material = camera.imageMaterial;
        EXPECT_FALSE(camera.loadReferenceImage(String("missing.png"), nullptr, nullptr));
        EXPECT_EQ(camera.imagePlane, plane);
        EXPECT_EQ(camera.imageMaterial, material);
    }

    // no context is current now, so no texture can be made from the picture
    Shape* plane = camera.imagePlane;
    Material* material = camera.imageMaterial;
    const int materialsBefore = materialNameCounter;
    EXPECT_FALSE(camera.loadReferenceImage(String("wide.png"), nullptr, nullptr));
    // The counter shows how far the load got: the picture was read and a new material was made
    // before the texture failed. That material must not replace the old one.
    EXPECT_EQ(materialNameCounter, materialsBefore + 1);
    EXPECT_EQ(camera.imagePlane, plane);
    EXPECT_EQ(camera.imageMaterial, material);
    // the quad still points at a live material (ASan reports a freed one)
    Material* shown = camera.imagePlane->faces[0]->material;
    EXPECT_EQ(shown, material);
    EXPECT_EQ(shown->diffuse[0], 1.0f);
    // forget the texture of the context that is gone
    material->textureId = 0;
}
