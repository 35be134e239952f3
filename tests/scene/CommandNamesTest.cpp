/*
 * Checks the command name lookups from several sides: comID to display name and menu label, the
 * total number of names, display name back to comID, and the agreement between ComID constants and
 * display names. Literal tables and id ranges are fed to commandName, commandMenuLabel and
 * comIDFromName, and the results are compared through gtest. A missing name is an empty string, so
 * the loops look at name[0] to tell named ids from nameless ones. The tests share no state and can
 * run alone or in any order. A new named command within the scanned ranges still touches more than
 * one of them, since it changes the expected total and needs its row in the id table.
 */
#include "scene/commands/CommandNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "scene/commands/ComID.h"

// Samples the forward lookups instead of covering every id. The rows take ids whose label equals
// the name, ids whose label is shorter or ends in dots, and ids that have neither. A change to the
// wording of a sampled command has to be repeated here.
TEST(CommandNames, NamesAndLabels)
{
    struct Case {
        int32_t comID;
        const char* name;
        // The label may differ from the name and need not be unique: 77 and 198 have different
        // names but both read "To World". A label alone therefore cannot identify a command, and
        // ReverseLookup expects -1 for that text.
        const char* label;
    } cases[] = {
        {0, "Copy", "Copy"},
        {38, "No Snapping", "No Snapping"},
        {77, "Orient Manipulator To World", "To World"},
        {198, "Auto Orient Manip To World", "To World"},
        {199, "Auto Orient Manip To Object", "To Object"},
        {203, "Orient Manipulator To Object", "To Object"},
        {79, "Orient Manipulator To Normal", "To Normal Vector"},
        {200, "Auto Orient Manip To Normal", "To Normal Vector"},
        {96, "Open Scene", "Open Scene..."},
        {160, "Soft Selection Toggle", "Soft Selection"},
        {265, "No Manipulator Tool", "None"},
        {309, "Toggle Edge Crease", "Toggle Edge Crease"},
        {311, "Test Function", "Test Function"},
        {312, "Test Tool", "Test Tool"},
        {9001, "Tweak", "Tweak"},
        {9011, "Pan View", "Pan View"},
        {9013, "Rotate View", "Rotate View"},
        {100000, "Obj Options", "Obj Options"},
        {100008, "About Dialog", "About..."},
        {100023, "Selection Style", "Selection Style"},
        {100131, "Display", "Display"},
        {100147, "Fbx/Dae Options", "Fbx/Dae Options"},
        {100149, "Other Options", "Other Options"},
        // ids without a name
        {310, "", ""},
        {313, "", ""},
        {9000, "", ""},
        {9015, "", ""},
        {100007, "", ""},
        {100025, "", ""},
        {100150, "", ""},
        {200000, "", ""},
        {-1, "", ""},
        {INT32_MIN, "", ""},
    };
    // The nameless rows sit mostly at the edges of named runs: 310 lies between 309 and 311, 313
    // follows 312, 9000 precedes 9001 and 9015 follows 9014. An off-by-one in a range check shows
    // up there. INT32_MIN also catches a lookup that subtracts a range start before checking the
    // bounds, because INT32_MIN - 9000 overflows int32_t.
    for (const Case& c : cases) {
        // All rows fail on the same source lines, so the trace adds the comID that tells which row
        // was wrong. It lasts until the end of the loop body.
        SCOPED_TRACE(c.comID);
        // EXPECT_STREQ compares characters, not pointers, and treats null as different from "".
        // The nameless rows thus require a pointer to an empty string, which the name[0] tests
        // further down rely on when they dereference the result.
        EXPECT_STREQ(commandName(c.comID), c.name);
        EXPECT_STREQ(commandMenuLabel(c.comID), c.label);
    }
    // the hover style has a name of its own, ending as its kind demands
    const std::string hover = commandName(9014);
    // The suffix is 24 characters long, so together with the strict comparison below the name
    // needs at least 25: something must stand before the hyphen.
    const std::string suffix = "-Style View Manipulation";
    // This has to be an ASSERT, which leaves the test on failure. With a shorter name the unsigned
    // subtraction in the next statement would wrap to a huge position, and compare would throw
    // std::out_of_range instead of reporting a plain mismatch.
    ASSERT_GT(hover.size(), suffix.size());
    // Compares only the tail: it starts 24 characters before the end, takes 24 characters, and a
    // result of 0 means equal.
    EXPECT_EQ(hover.compare(hover.size() - suffix.size(), suffix.size(), suffix), 0);
}

// Counts names in three windows of 1000 ids each: 0 to 999, 9000 to 9999 and 100000 to 100999. A
// name outside these windows would not be counted, so a new id range has to be added to the list
// here and to the matching scan in NamedIdsAreTheTable.
TEST(CommandNames, ThereAre370Names)
{
    int named = 0;
    // The outer loop yields the first id of each window, the inner one walks the window. The
    // comparison adds 1 for a non-empty name and 0 otherwise, so gaps inside a window do no harm.
    for (int32_t comID : {0, 9000, 100000})
        for (int32_t id = comID; id < comID + 1000; ++id)
            named += commandName(id)[0] != '\0';
    // The other tests account for most of the total: 0 to 309 give 310 names, 311 and 312 add two,
    // and 9001 to 9014 add 14, which makes 326. The remaining 44 come from the other ids scanned.
    // Only the sum is checked, so one name lost and another gained would cancel out here.
    EXPECT_EQ(named, 370);
}

// Requires names to work as keys: going from comID to name and back must end at the same comID.
// The loops leave out 311 and 312, which have names but which comIDFromName does not find, and the
// ids from 100000 up, where ReverseLookup expects -1 for the two option and dialog names it tries.
TEST(CommandNames, MainNamesAreDistinctAndRoundTrip)
{
    // Holds std::string copies, so duplicates are found by content. A set of const char* would
    // compare addresses and could miss two equal names stored in different places.
    std::set<std::string> seen;
    // The bound is exclusive and the run has no gaps: each id from 0 to 309 must have a name. 310
    // is the first nameless one.
    for (int32_t comID = 0; comID < 310; ++comID) {
        SCOPED_TRACE(comID);
        const char* name = commandName(comID);
        // Stops the test at the first gap. Going on with an empty name would only add misleading
        // failures, because comIDFromName maps "" to 9000 and not to the id at hand.
        ASSERT_NE(name[0], '\0');
        // insert returns a pair whose second part is false if the string was already in the set,
        // so the later of two ids with the same name is the one reported.
        EXPECT_TRUE(seen.insert(name).second);
        EXPECT_EQ(comIDFromName(name), comID);
    }
    // These 14 ids need no set of their own. If two of them shared a name, or one shared its name
    // with an id below 310, the single result of comIDFromName could match only one of the two and
    // a round trip would fail. An empty name fails as well, since it leads to 9000.
    for (int32_t comID = 9001; comID <= 9014; ++comID)
        EXPECT_EQ(comIDFromName(commandName(comID)), comID);
}

// Fixes which strings comIDFromName accepts. The match is exact and covers fewer commands than
// commandName does: "Test Tool" is the name of 312 and "Obj Options" that of 100000, yet both give
// -1 here. Code that stores commands by name cannot get those back through this lookup.
TEST(CommandNames, ReverseLookup)
{
    struct Case {
        const char* name;
        // -1 is the result for "not found". It is no command itself, since commandName(-1) is
        // empty, while 0 is a real hit ("Copy"), so callers must test for a negative value and not
        // for zero.
        int32_t comID;
    } cases[] = {
        {"", 9000},
        {"Copy", 0},
        {"copy", -1},      // case matters
        {"Copy ", -1},     // no trimming
        {"Test Tool", -1}, // test entries are never found
        {"Test Function", -1},
        {"Pan View", 9011},
        {"Select Visible New", 9010},
        {"Obj Options", -1}, // nor the option pages
        {"About Dialog", -1},
        {"To World", -1}, // a label, not a name
        {"Nothing Like It", -1},
    };
    // The first row is the special one: the empty string is a successful lookup that gives 9000,
    // although many ids have an empty name. For those other ids the way from comID to name and
    // back does not return to the start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comIDFromName(c.name), c.comID);
    }
    // Null and "" must stay apart: null means not found and gives -1, whereas "" gives 9000. A
    // null check that falls through to the empty string case would break this.
    EXPECT_EQ(comIDFromName(nullptr), -1);
}

namespace {

// The identifier of a display name: its words in CamelCase without their
// punctuation, "+" and "-" as Plus and Minus, a leading digit spelled out.
std::string identifierOf(const char* name)
{
    // Indexed by the digit's value, so the order of the entries matters. It is used only for a
    // digit that opens the identifier, because a C++ identifier cannot start with one.
    static const char* const digits[] = {"Zero", "One", "Two",   "Three", "Four",
                                         "Five", "Six", "Seven", "Eight", "Nine"};
    std::string out;
    // Extraction with >> splits at whitespace and swallows repeated, leading and trailing blanks.
    // An empty name yields no words and therefore an empty identifier.
    std::istringstream words(name);
    for (std::string word; words >> word;) {
        // Applies only when the sign is a word by itself: "U +" becomes "UPlus". Inside a longer
        // word the sign is ordinary punctuation and is dropped, so "U+" would become just "U". The
        // check must come before the character loop, which would otherwise drop the lone sign as
        // well and leave plus and minus variants with the same identifier.
        if (word == "+" || word == "-") {
            out += word == "+" ? "Plus" : "Minus";
            continue;
        }
        // True while the next letter or digit begins a new part. It is set afresh for each word,
        // which is what joins "Pan View" into "PanView".
        bool start = true;
        for (char c : word) {
            // The <cctype> functions have undefined behaviour for negative values other than EOF,
            // and plain char may be signed, so they are given the unsigned value.
            const unsigned char u = static_cast<unsigned char>(c);
            if (!std::isalnum(u)) {
                // Punctuation is left out but starts a new part, so the letter after it is
                // capitalised: "Fbx/Dae Options" becomes "FbxDaeOptions". At the end of a word, as
                // in "About...", it has no further effect.
                start = true;
            } else if (out.empty() && std::isdigit(u)) {
                // For "3ds Options" the index is '3' - '0' = 3, which appends "Three". Setting
                // start then capitalises the d, and the result is "ThreeDsOptions". Since out is
                // no longer empty, a second digit is copied as it is: "12" would give "One2".
                out += digits[c - '0'];
                start = true;
            } else {
                // Only the first character of a part is raised and the rest keep their case, so
                // "UVs" stays "UVs" and is not flattened to "Uvs". Digits pass through toupper
                // unchanged, so "Button Page 1" gives "ButtonPage1".
                out += start ? char(std::toupper(u)) : c;
                start = false;
            }
        }
    }
    return out;
}

} // namespace

// Each id is named after the display name of its comID (the ids of the
// range without names are only told apart), no two ids are alike, and every
// named comID has its id.
TEST(CommandNames, NamedIdsAreTheTable)
{
    // Pairs the value of a ComID constant with its spelling in the source, which the program could
    // not recover from the number at run time.
    struct Named {
        int32_t comID;
        const char* identifier;
    };
// The argument is used twice, once as the constant and once through # as text, so value and
// spelling cannot drift apart. A misspelt or removed constant stops the build. The braces also
// reject narrowing, so each constant has to convert to int32_t without loss. The macro is
// undefined right after the table because its short name could clash elsewhere.
#define ID(name)                                                                                                       \
    Named { ComID::name, #name }
    // The list is kept by hand. Leaving out an id whose comID has a name makes the last loop fail,
    // but leaving out one without a name goes unnoticed, and so does a clash of its value with
    // another id. The order of the rows has no influence on the result.
    const Named ids[] = {ID(Copy),
                         ID(Paste),
                         ID(Array),
                         ID(Instance),
                         ID(GroupSelection),
                         ID(MoveSelectionUp),
                         ID(MoveSelectionDown),
                         ID(MoveSelectionLeft),
                         ID(MoveSelectionRight),
                         ID(Exit),
                         ID(Delete),
                         ID(HideSelection),
                         ID(ShowAll),
                         ID(HideUnselected),
                         ID(SelectAll),
                         ID(DeselectInactive),
                         ID(InvertSelection),
                         ID(ConvertToFaces),
                         ID(ConvertToEdges),
                         ID(ConvertToVertices),
                         ID(ExpandSelection),
                         ID(WalkthroughModeToggle),
                         ID(ManipulatorEditModeToggle),
                         ID(CycleShadingForward),
                         ID(LeftOrthographicView),
                         ID(RightOrthographicView),
                         ID(FrontOrthographicView),
                         ID(BackOrthographicView),
                         ID(TopOrthographicView),
                         ID(BottomOrthographicView),
                         ID(FreePerspectiveView),
                         ID(FreeOrthographicView),
                         ID(VertexSelectionMode),
                         ID(EdgeSelectionMode),
                         ID(FaceSelectionMode),
                         ID(ObjectSelectionMode),
                         ID(LockSceneLightingToCamera),
                         ID(Extrude),
                         ID(NoSnapping),
                         ID(Bevel),
                         ID(CalculateSymmetry),
                         ID(AppendPolygon),
                         ID(LassoStyleSelection),
                         ID(SelectSpecialGeometry),
                         ID(AppendEdges),
                         ID(SplitLoop),
                         ID(Triangulate),
                         ID(Subdivide),
                         ID(RefineControlMesh),
                         ID(CutOptions),
                         ID(Unsubdivide),
                         ID(MakeSceneLightsDefault),
                         ID(UniversalManipulatorTool),
                         ID(MoveManipulatorTool),
                         ID(RotateManipulatorTool),
                         ID(ScaleManipulatorTool),
                         ID(SelectLoop),
                         ID(CycleShadingReverse),
                         ID(GenerateNormalMap),
                         ID(BooleanSubtract),
                         ID(BooleanCombine),
                         ID(BooleanIntersect),
                         ID(Duplicate),
                         ID(CreaseEdges),
                         ID(UncreaseEdges),
                         ID(SetObjectAxis),
                         ID(Shell),
                         ID(MirrorGeometry),
                         ID(Undo),
                         ID(Redo),
                         ID(CombineObjects),
                         ID(EdgeTool),
                         ID(PolygonTool),
                         ID(Merge),
                         ID(MergeOptions),
                         ID(UnifyNormals),
                         ID(ReverseNormals),
                         ID(OrientManipulatorToWorld),
                         ID(OrientSelectionToWorld),
                         ID(OrientManipulatorToNormal),
                         ID(WireframeMode),
                         ID(FlatShadeMode),
                         ID(ShowWireframe),
                         ID(HideWireframe),
                         ID(UnselectedToWireframe),
                         ID(DeInstantiateInstance),
                         ID(NumericalEditor),
                         ID(MaterialEditor),
                         ID(ClearHigherSubdivision),
                         ID(ShowNormals),
                         ID(HideNormals),
                         ID(FourViewLayout),
                         ID(SingleViewLayout),
                         ID(HorizontalSplitLayout),
                         ID(VerticalSplitLayout),
                         ID(NewScene),
                         ID(OpenScene),
                         ID(SaveScene),
                         ID(SaveSceneAs),
                         ID(LoadIntoScene),
                         ID(ToggleCurrentSubdivision),
                         ID(SaveSelectedObjects),
                         ID(Circle),
                         ID(Cone),
                         ID(Torus),
                         ID(Sphere),
                         ID(Arc),
                         ID(Grid),
                         ID(Cube),
                         ID(Cylinder),
                         ID(LatheObject),
                         ID(ExtrusionObject),
                         ID(PathExtrusionObject),
                         ID(GeneralSettings),
                         ID(ColorSettings),
                         ID(ButtonSettings),
                         ID(KeyboardSettings),
                         ID(DisplaySettings),
                         ID(SceneInfo),
                         ID(SelectSpecialOptions),
                         ID(OnlineManual),
                         ID(EnableManipRepositioningToggle),
                         ID(RevertToAutosaved),
                         ID(ShowManipulatorToggle),
                         ID(InstanceMirrorOptions),
                         ID(AreaSelectionOptions),
                         ID(ContextHelp),
                         ID(FocusSelection),
                         ID(SaveScreenshot),
                         ID(Tutorials),
                         ID(Orient),
                         ID(ShowWorkGridsToggle),
                         ID(ShowButtonsToggle),
                         ID(PreviousButtonPage),
                         ID(NextButtonPage),
                         ID(SelectAffectedGroups),
                         ID(ShowTextures),
                         ID(HideTextures),
                         ID(BooleanOptions),
                         ID(SlideOptions),
                         ID(BevelOptions),
                         ID(InsetOptions),
                         ID(ShellOptions),
                         ID(SpinEdge),
                         ID(SetViewportImage),
                         ID(SelectViewportImage),
                         ID(DeleteViewportImage),
                         ID(ManipulatorOptions),
                         ID(SurfaceSnapping),
                         ID(ShowViewportImagesToggle),
                         ID(NoFunction),
                         ID(ButtonPage1),
                         ID(ButtonPage2),
                         ID(ButtonPage3),
                         ID(ButtonPage4),
                         ID(ButtonPage5),
                         ID(ButtonPage6),
                         ID(ButtonPage7),
                         ID(ButtonPage8),
                         ID(ButtonPage9),
                         ID(SoftSelectionToggle),
                         ID(SoftSelectionOptions),
                         ID(SelectNextGroup),
                         ID(RestoreSymmetry),
                         ID(CubeOptions),
                         ID(CylinderOptions),
                         ID(SphereOptions),
                         ID(ConeOptions),
                         ID(TorusOptions),
                         ID(LatheOptions),
                         ID(ExtrusionObjectOptions),
                         ID(PathExtrusionOptions),
                         ID(EdgeToolOptions),
                         ID(PolygonToolOptions),
                         ID(CircleOptions),
                         ID(ArcOptions),
                         ID(GridOptions),
                         ID(MirrorGeometryOptions),
                         ID(Cut),
                         ID(SelectRing),
                         ID(FrameSelection),
                         ID(Repeat),
                         ID(InstanceMirrorToggle),
                         ID(GhostedShadeMode),
                         ID(ComponentSnapping),
                         ID(PaintStyleSelection),
                         ID(AreaStyleSelection),
                         ID(Flatten),
                         ID(Deselect),
                         ID(FlattenOptions),
                         ID(RenderExternal),
                         ID(RenderExternalOptions),
                         ID(AddLight),
                         ID(ObjectProperties),
                         ID(LightOptions),
                         ID(UseSceneLightsToggle),
                         ID(ShowLightsToggle),
                         ID(FileFormatSettings),
                         ID(AutoOrientManipToWorld),
                         ID(AutoOrientManipToObject),
                         ID(AutoOrientManipToNormal),
                         ID(AutoOrientManipOff),
                         ID(AutoOrientManipStandard),
                         ID(OrientManipulatorToObject),
                         ID(NormalMapOptions),
                         ID(LocalMove),
                         ID(ConstrainToXAxis),
                         ID(ConstrainToYAxis),
                         ID(ConstrainToZAxis),
                         ID(ConstrainToXYPlane),
                         ID(ConstrainToYZPlane),
                         ID(ConstrainToXZPlane),
                         ID(ConstrainFree),
                         ID(ConstrainToScreen),
                         ID(SubdivisionSettings),
                         ID(InsetScale),
                         ID(LocalScale),
                         ID(MouseSettings),
                         ID(ExtrudeOptions),
                         ID(SmoothShadeMode),
                         ID(FastShadeMode),
                         ID(FastShadeWireMode),
                         ID(GhostedWireShadeMode),
                         ID(Break),
                         ID(SoftSelectionFalloffUp),
                         ID(SoftSelectionFalloffDown),
                         ID(SoftSelectionRadiusUp),
                         ID(SoftSelectionRadiusDown),
                         ID(ZoomViewIn),
                         ID(ZoomViewOut),
                         ID(SymmetryOptions),
                         ID(Bridge),
                         ID(RecenterObjectAxis),
                         ID(UndoSelection),
                         ID(RedoSelection),
                         ID(GrowSelection),
                         ID(ShrinkSelection),
                         ID(SaveAllSettings),
                         ID(LoadAllSettings),
                         ID(TopologyTool),
                         ID(TopologyToolOptions),
                         ID(SelectPath),
                         ID(Slide),
                         ID(Smooth),
                         ID(SmoothOptions),
                         ID(FillHole),
                         ID(MultiSelectionMode),
                         ID(GridSnapping),
                         ID(RecreateUVsUsingXYZCoords),
                         ID(UnwrapUVsUsingLSCM),
                         ID(PaintDisplacement),
                         ID(BrushEditor),
                         ID(SceneEditor),
                         ID(ToolProperties),
                         ID(CreateProperties),
                         ID(ThreeViewLayoutRight),
                         ID(ThreeViewLayoutLeft),
                         ID(PinUVVertices),
                         ID(MarkUVSeamsToggle),
                         ID(SymmetryModeToggle),
                         ID(UV2DView),
                         ID(UV3DView),
                         ID(LiveUVUnwrappingToggle),
                         ID(LocalMoveOptions),
                         ID(LocalScaleOptions),
                         ID(NoManipulatorTool),
                         ID(PinUVVerticesToggle),
                         ID(UnpinUVVertices),
                         ID(MarkUVSeams),
                         ID(UnmarkUVSeams),
                         ID(GenerateDisplacementMap),
                         ID(DisplacementMapOptions),
                         ID(SaveIncremental),
                         ID(SaveIncrementalOptions),
                         ID(AssignSoftSelectionRadius),
                         ID(SurfaceTool),
                         ID(RecreateUVsPerFace),
                         ID(RecreateUVsUsingPlanarRegions),
                         ID(RecreateUVsUsingLSCMUnwrapping),
                         ID(RecreateUVsUsingNeighbors),
                         ID(ArrangeUVsInBounds),
                         ID(ScaleUVsToBounds),
                         ID(ScaleUVsProportionally),
                         ID(RecreateUVsPlanarRegionsOptions),
                         ID(RecreateUVsOptions),
                         ID(MoveAndSew),
                         ID(MirrorUVs),
                         ID(NudgeUVsUPlus),
                         ID(NudgeUVsVPlus),
                         ID(NudgeUVsUMinus),
                         ID(NudgeUVsVMinus),
                         ID(NudgeUVsRotationPlus),
                         ID(NudgeUVsRotationMinus),
                         ID(NudgeUVsOptions),
                         ID(FlipUVs),
                         ID(ExportUVsToImage),
                         ID(ExportUVsToImageOptions),
                         ID(SelectAllWithSameMaterial),
                         ID(SelectAllCreasedEdges),
                         ID(SelectAllUVSeams),
                         ID(SurfaceToolOptions),
                         ID(UnselectedToGhostShading),
                         ID(ShowUVSeams),
                         ID(ExportScene),
                         ID(SnapManipulatorTool),
                         ID(SnapManipulatorToolOptions),
                         ID(RevealPreferencesFolder),
                         ID(RevealCustomPrimitivesFolder),
                         ID(HideUVSeams),
                         ID(ToggleEdgeCrease),
                         ID(TestFunction),
                         ID(TestTool),
                         ID(NoMouseBinding),
                         ID(Tweak),
                         ID(ContextMenu),
                         ID(SelectThruComplement),
                         ID(SelectThruSubtract),
                         ID(SelectThruAdd),
                         ID(SelectThruNew),
                         ID(SelectVisibleComplement),
                         ID(SelectVisibleSubtract),
                         ID(SelectVisibleAdd),
                         ID(SelectVisibleNew),
                         ID(PanView),
                         ID(ZoomView),
                         ID(RotateView),
                         ID(HoverStyleViewManipulation),
                         ID(ObjOptions),
                         ID(ThreeDsOptions),
                         ID(DxfOptions),
                         ID(FactOptions),
                         ID(StlOptions),
                         ID(RibOptions),
                         ID(PovOptions),
                         ID(AboutDialog),
                         ID(ViewportLayout),
                         ID(ViewportCamera),
                         ID(Boolean),
                         ID(SelectionMode),
                         ID(ConvertSelectionTo),
                         ID(ManipulatorTool),
                         ID(SelectionStyle),
                         ID(Snapping),
                         ID(OrientManipulator),
                         ID(AutoOrientManipulator),
                         ID(ObjectDisplay),
                         ID(Append),
                         ID(Mirroring),
                         ID(ClearFileHistory),
                         ID(Divide),
                         ID(LocalRotate),
                         ID(LocalRotateOptions),
                         ID(RecreateUVs),
                         ID(LSCMUnwrapping),
                         ID(SelectBy),
                         ID(File),
                         ID(Edit),
                         ID(Create),
                         ID(Modify),
                         ID(Subdivision),
                         ID(Selection),
                         ID(UVsMaterials),
                         ID(Display),
                         ID(EditorsOptions),
                         ID(Help),
                         ID(Test),
                         ID(CustomPrimitives),
                         ID(NudgeUVs),
                         ID(FbxDaeOptions),
                         ID(DAEOptions),
                         ID(OtherOptions),
                         ID(FirstRecentFile),
                         ID(LastRecentFile),
                         ID(CubeOptionsChanged),
                         ID(SoftSelectionOptionsChanged),
                         ID(BevelOptionsChanged),
                         ID(ExtrudeOptionsChanged),
                         ID(LocalMoveOptionsChanged),
                         ID(InsetOptionsChanged),
                         ID(LocalScaleOptionsChanged),
                         ID(ShellOptionsChanged),
                         ID(SlideOptionsChanged),
                         ID(CircleOptionsChanged),
                         ID(ConeOptionsChanged),
                         ID(TorusOptionsChanged),
                         ID(SphereOptionsChanged),
                         ID(ArcOptionsChanged),
                         ID(GridOptionsChanged),
                         ID(CylinderOptionsChanged),
                         ID(ExtrusionObjectOptionsChanged),
                         ID(PathExtrusionOptionsChanged),
                         ID(ColorSettingsChanged),
                         ID(DisplaySettingsChanged),
                         ID(LightOptionsChanged),
                         ID(GeneralSettingsChanged),
                         ID(ManipulatorOptionsChanged),
                         ID(DeleteAllStrokes),
                         ID(WindowOptions),
                         ID(WindowStates),
                         ID(DirectoryFolders),
                         ID(ObjectContextMenu),
                         ID(MultiContextMenu),
                         ID(FaceContextMenu),
                         ID(EdgeContextMenu),
                         ID(VertexContextMenu),
                         ID(UVObjectContextMenu),
                         ID(UVFaceContextMenu),
                         ID(UVEdgeContextMenu),
                         ID(UVVertexContextMenu)};
#undef ID
    // Filled by the first loop and read by the second, so the loops cannot change places: with an
    // empty set every named comID would count as missing.
    std::set<int32_t> seen;
    for (const Named& id : ids) {
        SCOPED_TRACE(id.identifier);
        // Fails when two constants have the same value, and the trace names the later one. The
        // loop carries on, so a single run reports all clashes.
        EXPECT_TRUE(seen.insert(id.comID).second);
        const char* name = commandName(id.comID);
        // Ids without a name skip the spelling check, as there is nothing to derive it from. For
        // the others the display name decides: 160 is "Soft Selection Toggle", so its constant
        // must be SoftSelectionToggle, whatever the shorter menu label says. Renaming a command
        // thus means renaming its constant, unless only blanks or punctuation change.
        if (name[0] != '\0') {
            EXPECT_EQ(identifierOf(name), id.identifier);
        }
    }
    // every named comID has its id
    for (int32_t first : {0, 9000, 100000})
        for (int32_t comID = first; comID < first + 1000; ++comID)
            if (commandName(comID)[0] != '\0') {
                // The reverse direction: the first loop starts from constants, this one from the
                // name lookup, so a name added without a constant is caught. A set holds a value
                // at most once, so count is 0 or 1 here. There is no trace in this loop, so the
                // display name is streamed into the message.
                EXPECT_EQ(seen.count(comID), 1u) << commandName(comID);
            }
}
