/*
 * Builds the groups for lights, colours and the viewport display. Most items take the address of a
 * live option variable, so the item and the drawing settings share one value; a few hold a value
 * of their own. Small helpers give items of one kind the same limits, and the chained with...
 * calls hand the item on so that it can go straight into addItem. Each of the groups carries a
 * notification comID for changes.
 */
#include "core/PrefItem.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Light.h"
#include "shapes/ShapeDrawOptions.h"

namespace {

// A width or size of the views' lines and points: 1 to 10.
PrefItem* lineSize(float* variable, const char* name)
{
    // Minimum and step are both 1, so stepping up from the minimum gives whole numbers.
    return (new PrefItem(variable, name))->withMinimum(1.0f)->withMaximum(10.0f)->withStep(1.0f);
}

// An alpha: 0 to 1.
PrefItem* alpha(float* variable, const char* name)
{
    // Sets no step: the edge and face alphas add 0.01 themselves, and the grid alphas keep what
    // PrefItem starts with.
    return (new PrefItem(variable, name))->withMinimum(0.0f)->withMaximum(1.0f);
}

PrefItem* colour(float* variable, const char* name) { return new PrefItem(variable, name, true); }

// A default material colour: held, written to the file but given no row.
PrefItem* hiddenColour(float red, float green, float blue, const char* name)
{
    // rgb ends with this call, so the item must hold the values itself; the false, where colour()
    // passes true, asks for that. Binding this array would leave a dangling pointer.
    float rgb[3] = {red, green, blue};
    return (new PrefItem(rgb, name, false))->hidden();
}

} // namespace

void addDisplayGroups(Array<PrefGroup*>& groups)
{
    PrefGroup* g = appendGroup(groups, "Light Options", ComID::LightOptions, ComID::LightOptionsChanged);
    // The variable is a position in the list: 0 Point, 1 Spot, 2 Directional. Reordering the texts
    // would change what an existing number means.
    g->addItem(new PrefItem(&lightOptions.type, choiceList({"Point", "Spot", "Directional"}), "Type"));
    g->addItem(colour(lightOptions.diffuse, "Diffuse Color"));
    g->addItem(colour(lightOptions.ambient, "Ambient Color"));
    g->addItem(colour(lightOptions.specular, "Specular Color"));
    // The three falloffs are bounded below but not above, unlike the cutoff angle, which has to
    // stay within 0 to 180.
    g->addItem((new PrefItem(&lightOptions.constantFalloff, "Constant Falloff"))->withMinimum(0.0f)->withStep(0.01f));
    g->addItem((new PrefItem(&lightOptions.linearFalloff, "Linear Falloff"))->withMinimum(0.0f)->withStep(0.01f));
    g->addItem((new PrefItem(&lightOptions.quadraticFalloff, "Quadratic Falloff"))->withMinimum(0.0f)->withStep(0.01f));
    g->addItem((new PrefItem(&lightOptions.spotCutoff, "Spot Cutoff"))
                   ->withMinimum(0.0f)
                   ->withMaximum(180.0f)
                   ->withStep(0.5f));
    g->addItem((new PrefItem(&lightOptions.spotExponent, "Spot Exponent"))->withMinimum(0.0f)->withStep(0.05f));
    g->addItem(new PrefItem(&lightOptions.lockLightsToCamera, "Lock Lights To Camera"));
    g->addItem(new PrefItem(&lightOptions.useCustomLights, "Use Custom Lights"));
    g->addItem(new PrefItem(&lightOptions.showLights, "Show Lights"));
    g->addItem(new PrefItem(192, "Create", "Create"));

    // draw and c are references, so the addresses taken below are those of the global records.
    // With copies, the items would point at locals that end with this function.
    ShapeDrawOptions& draw = shapeDrawOptions;
    ColorSettings& c = colorSettings;
    g = appendGroup(groups, "Color Settings", ComID::ColorSettings, ComID::ColorSettingsChanged);
    g->addItem(new PrefItem(&c.drawViewportGradient, "Draw Viewport Gradient"));
    g->addItem(colour(c.viewportBackground, "Viewport Background"));
    g->addItem(colour(c.viewportBackgroundSecondary, "Viewport Background Secondary"));
    g->addItem(colour(c.grid, "Grid"));
    g->addItem(colour(c.viewportText, "Viewport Text"));
    g->addItem(colour(c.viewportSelected, "Viewport Selected"));
    g->addItem(colour(c.selectionTools, "Selection Tools"));
    g->addItem(colour(c.manipulatorX, "Manipulator X"));
    g->addItem(colour(c.manipulatorY, "Manipulator Y"));
    g->addItem(colour(c.manipulatorZ, "Manipulator Z"));
    g->addItem(colour(c.manipulatorCenter, "Manipulator Center"));
    g->addItem(colour(c.manipulatorSelected, "Manipulator Selected"));
    g->addItem(colour(c.softSelectionNear, "Soft Selection Near"));
    g->addItem(colour(c.softSelectionFar, "Soft Selection Far"));
    // A variable of its own, outside both records, although it is listed among their colours.
    g->addItem(colour(selectionHighlightColor, "Selection Highlighting"));
    g->addItem(colour(draw.shapeWireframe, "Shape Wireframe"));
    g->addItem(colour(draw.selectedShapeWireframe, "Selected Shape Wireframe"));
    g->addItem(colour(draw.selectedInstanceWireframe, "Selected Instance Wireframe"));
    g->addItem(colour(draw.unselectedVertices, "Unselected Vertices"));
    g->addItem(colour(draw.selectedVertices, "Selected Vertices"));
    g->addItem(colour(draw.uvPinnedVertices, "UV Pinned Vertices"));
    g->addItem(colour(draw.vertexModeWireframe, "Vertex Mode Wireframe"));
    g->addItem(colour(draw.unselectedEdges, "Unselected Edges"));
    g->addItem(colour(draw.unselectedCreasedEdges, "Unselected Creased Edges"));
    g->addItem(colour(draw.selectedEdges, "Selected Edges"));
    g->addItem(colour(draw.selectedCreasedEdges, "Selected Creased Edges"));
    g->addItem(colour(draw.uvSeamEdges, "UV Seam Edges"));
    g->addItem(colour(draw.selectedFaces, "Selected Faces"));
    g->addItem(colour(c.uvFaces, "UV Faces"));
    g->addItem(colour(draw.faceModeWireframe, "Face Mode Wireframe"));
    g->addItem(colour(draw.multiModeWireframe, "Multi Mode Wireframe"));
    g->addItem(colour(c.window, "Window"));
    g->addItem(colour(c.windowLight, "Window Light"));
    g->addItem(colour(c.windowDark, "Window Dark"));
    g->addItem(colour(c.windowText, "Window Text"));
    g->addItem(colour(c.windowHighlight, "Window Highlight"));
    g->addItem(colour(c.windowTitleBar, "Window Title Bar"));
    g->addItem(colour(c.windowTitleText, "Window Title Text"));
    // the default material, copied to and from it by the application manager
    g->addItem(hiddenColour(0.8f, 0.8f, 0.8f, "Default Diffuse"));
    // The numbers here are the starting values themselves, as no variable is bound: light grey for
    // diffuse and ambient, black for specular and emissive, then a shininess of 1.
    g->addItem(hiddenColour(0.8f, 0.8f, 0.8f, "Default Ambient"));
    g->addItem(hiddenColour(0.0f, 0.0f, 0.0f, "Default Specular"));
    g->addItem(hiddenColour(0.0f, 0.0f, 0.0f, "Default Emissive"));
    g->addItem((new PrefItem(1.0f, "Default Shininess"))->hidden());
    g->addItem((new PrefItem(String(), "Default Texture Map", PrefType::FilePath))->hidden());

    DisplayOptions& d = displayOptions;
    g = appendGroup(groups, "Display Settings", ComID::DisplaySettings, ComID::DisplaySettingsChanged);
    g->addItem(lineSize(&draw.edgeWidth, "Edge Width"));
    g->addItem(lineSize(&draw.vertexSize, "Vertex Size"));
    g->addItem(lineSize(&selectedEdgeWidth, "Selected Edge Width"));
    g->addItem(lineSize(&selectedVertexSize, "Selected Vertex Size"));
    g->addItem(alpha(&draw.edgeAlpha, "Edge Alpha")->withStep(0.01f));
    g->addItem(alpha(&faceAlpha, "Face Alpha")->withStep(0.01f));
    g->addItem(new PrefItem(&normalsLength, "Normals Length"));
    // The limits are shared constants and not literals, so this row follows when the permitted
    // range of the camera angle is changed.
    g->addItem((new PrefItem(&d.cameraFieldOfView, "Camera Field Of View"))
                   ->withMinimum(minCameraFieldOfView)
                   ->withMaximum(maxCameraFieldOfView)
                   ->withStep(0.5f));
    // A perspective projection needs its near plane in front of the eye, so the ratio must stay
    // above 0. The step is 500 times the minimum: one step down from 0.0005 would reach 0 if no
    // lower limit held it. Both minimum calls carry 0.000001 and belong together when it is
    // changed.
    g->addItem((new PrefItem(&d.nearClipRatio, "Near Clipping Plane Ratio"))
                   ->withMinimum(0.000001f)
                   ->withMaximum(0.5f)
                   ->withStep(0.0005f)
                   ->withMinimumMagnitude(0.000001f));
    g->addItem((new PrefItem(&d.walkthroughSpeed, "Walkthrough Mode Speed"))->withMinimum(0.0f));
    // The work grid is measured in scene lengths; the UV grid further down is in texture
    // coordinates, so its items leave asLength out. Both spacings have a minimum of 0.001, which
    // keeps a width divided by a spacing finite.
    g->addItem((new PrefItem(&d.workGridWidth, "Work Grid Width"))->withMinimum(0.001f)->asLength());
    g->addItem((new PrefItem(&d.workGridSpacing, "Work Grid Spacing"))->withMinimum(0.001f)->asLength());
    g->addItem((new PrefItem(&d.workGridHeavyStep, "Work Grid Heavy Step"))->withMinimum(1.0f)->withStep(1.0f));
    g->addItem(alpha(&d.workGridAlpha, "Work Grid Alpha"));
    g->addItem((new PrefItem(&d.uvGridWidth, "UV Grid Width"))->withMinimum(1.0f));
    g->addItem((new PrefItem(&d.uvGridSpacing, "UV Grid Spacing"))->withMinimum(0.001f));
    g->addItem(alpha(&d.uvGridAlpha, "UV Grid Alpha"));
    g->addItem(alpha(&d.uvGridTextureAlpha, "UV Grid Texture Alpha"));
    // Bound to an index and not to a size: 0 stands for 128 and 3 for 2048.
    g->addItem(new PrefItem(&textureResolutionIndex, choiceList({"128", "512", "1024", "2048"}), "Texture Resolution"));
    // Not bound to a variable: the item holds the index, which starts at 3, the 4x entry.
    g->addItem(new PrefItem(3, choiceList({"Off", "1x", "2x", "4x", "8x"}), "Anti-aliasing (Must Restart)"));
    // "Subdivision Settings" binds this same variable, so two items share one value. Keep their
    // limits and steps alike.
    g->addItem((new PrefItem(&d.optimizedFaceDrawLimit, "Optimized Face Draw Limit"))->withStep(1000.0f));
    g->addItem(
        new PrefItem(&d.rotateCameraAround, choiceList({"Selection", "Framed Selection"}), "Rotate Camera Around"));
    g->addItem(new PrefItem(&d.backfaceCulling, "Backface Culling"));
    g->addItem(new PrefItem(&draw.showSubdivisionCages, "Show Subdivision Cages"));
    g->addItem(new PrefItem(&draw.showSelectionSubdivisionCages, "Show Selection Subdivision Cages"));
    g->addItem(new PrefItem(&d.showSelectionHighlighting, "Show Selection Highlighting"));
    g->addItem(new PrefItem(&triangulateQuads, "Triangulate Quads"));
}
