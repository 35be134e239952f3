// The main window's menus: the menu tree with its check-mark bindings, the
// menu bar, the context menus and the slots the menus report to.

#include <QCursor>
#include <QDir>
#include <QKeySequence>
#include <QLayout>
#include <QTimer>
#include <QToolBar>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"

namespace {

// What a check mark shows.
enum Bind {
    // The default for a row. These names let the tables stay static while the variables belong to
    // a scene; makeAction turns a name into the address of its variable. A name without a case
    // there ends as a plain action with no mark.
    NoMark,
    // bools
    EditMode,
    // This one, like the edit mode, walkthrough and repositioning marks, is tied to a global
    // variable, not to a preference.
    LiveUV,
    Walkthrough,
    Repositioning,
    SoftSelection,
    // From here to ShowButtons the variable is looked up by its text name in a preference group.
    // Renaming the preference without changing makeAction makes optionBool return null, and the
    // mark is gone.
    CustomLights,
    LockLights,
    ShowLights,
    ShowGrids,
    ShowManipulators,
    ShowImages,
    ShowButtons,
    // ints, with the row's value
    SelectionModeIs,
    // Rows with the same one of these names form a group of choices: they share one int, and each
    // brings the value for which it is marked. Giving two rows of a group the same value would
    // mark both at once.
    SelectionStyleIs,
    ManipulatorIs,
    SnappingIs,
    AxisModeIs,
    LayoutIs,
};

// Tells how a Row or an Own is to be read. For Separator the other fields are not looked at.
enum Kind { Command, Submenu, Separator };

// One line of a menu. The rows are written as plain brace lists, so the order of the fields
// matters: Row{Command, id, option, bind, value}. Moving a field would shift numbers silently,
// since three of them are ints.
struct Row {
    Kind kind;
    // For a submenu, a menu with this id must have been created before fill meets the row.
    int id = 0;     // comID, or the submenu's id
    int option = 0; // the option box's comID, 0 for none
    Bind bind = NoMark;
    int value = 0;
};

// Short forms for the tables. cmd gives no check mark and mark gives no option box; a row that
// needs both is written out in full, as the soft selection toggle is.
Row cmd(int comID, int option = 0) { return Row{Command, comID, option}; }
Row mark(int comID, Bind bind, int value = 0) { return Row{Command, comID, 0, bind, value}; }
Row sub(int id, int option = 0) { return Row{Submenu, id, option}; }
const Row sep{Separator};

// The rows stand in the order in which they are shown. The order of the tables themselves does not
// matter, as they are found by id.
struct MenuTable {
    int id;
    std::vector<Row> rows;
};

// Built on the first call and kept for the rest of the program, so the pointers that menuTable
// returns stay valid. One table serves both a menu-bar submenu and its context copy, so an edit
// here changes both.
const std::vector<MenuTable>& menuTables()
{
    static const std::vector<MenuTable> tables = {
        {ComID::File,
         {cmd(ComID::NewScene), cmd(ComID::OpenScene, ComID::FileFormatSettings), cmd(ComID::LoadIntoScene),
          cmd(ComID::RevertToAutosaved), sep, cmd(ComID::SaveScene, ComID::FileFormatSettings), cmd(ComID::SaveSceneAs),
          cmd(ComID::ExportScene), cmd(ComID::SaveSelectedObjects),
          cmd(ComID::SaveIncremental, ComID::SaveIncrementalOptions), cmd(ComID::SaveScreenshot),
          cmd(ComID::FileFormatSettings), cmd(ComID::RevealPreferencesFolder), sep, cmd(ComID::Exit), sep}},
        {ComID::Edit,
         {cmd(ComID::Undo), cmd(ComID::Redo), cmd(ComID::Repeat), cmd(ComID::UndoSelection), cmd(ComID::RedoSelection),
          sep, cmd(ComID::Copy), cmd(ComID::Paste), cmd(ComID::Delete)}},
        {ComID::Create,
         {sub(ComID::CustomPrimitives),
          cmd(ComID::Cube, ComID::CubeOptions),
          cmd(ComID::Cylinder, ComID::CylinderOptions),
          cmd(ComID::Sphere, ComID::SphereOptions),
          cmd(ComID::Cone, ComID::ConeOptions),
          cmd(ComID::Torus, ComID::TorusOptions),
          cmd(ComID::Grid, ComID::GridOptions),
          cmd(ComID::Circle, ComID::CircleOptions),
          cmd(ComID::Arc, ComID::ArcOptions),
          sep,
          cmd(ComID::LatheObject, ComID::LatheOptions),
          cmd(ComID::ExtrusionObject, ComID::ExtrusionObjectOptions),
          cmd(ComID::PathExtrusionObject, ComID::PathExtrusionOptions),
          sep,
          cmd(ComID::EdgeTool, ComID::EdgeToolOptions),
          cmd(ComID::PolygonTool, ComID::PolygonToolOptions),
          cmd(ComID::SurfaceTool, ComID::SurfaceToolOptions),
          cmd(ComID::TopologyTool, ComID::TopologyToolOptions),
          sep,
          cmd(ComID::Array),
          cmd(ComID::Duplicate),
          cmd(ComID::CombineObjects),
          cmd(ComID::Instance),
          cmd(ComID::DeInstantiateInstance)}},
        {ComID::Modify,
         {sub(ComID::Append),
          cmd(ComID::Bevel, ComID::BevelOptions),
          sub(ComID::Boolean, ComID::BooleanOptions),
          cmd(ComID::Break),
          cmd(ComID::Bridge),
          cmd(ComID::Cut, ComID::CutOptions),
          cmd(ComID::Extrude, ComID::ExtrudeOptions),
          cmd(ComID::FillHole),
          cmd(ComID::Flatten, ComID::FlattenOptions),
          cmd(ComID::InsetScale, ComID::InsetOptions),
          cmd(ComID::LocalMove, ComID::LocalMoveOptions),
          cmd(ComID::LocalScale, ComID::LocalScaleOptions),
          cmd(ComID::Merge, ComID::MergeOptions),
          sub(ComID::Mirroring),
          cmd(ComID::Orient),
          cmd(ComID::PaintDisplacement, ComID::BrushEditor),
          cmd(ComID::Shell, ComID::ShellOptions),
          cmd(ComID::Slide, ComID::SlideOptions),
          cmd(ComID::Smooth, ComID::SmoothOptions),
          cmd(ComID::SpinEdge),
          cmd(ComID::SplitLoop),
          cmd(ComID::Triangulate),
          sep,
          cmd(ComID::UnifyNormals),
          cmd(ComID::ReverseNormals)}},
        {ComID::Subdivision,
         {cmd(ComID::Subdivide), cmd(ComID::Unsubdivide), cmd(ComID::ToggleCurrentSubdivision),
          cmd(ComID::ClearHigherSubdivision), cmd(ComID::RefineControlMesh), sep, cmd(ComID::CreaseEdges),
          cmd(ComID::UncreaseEdges), cmd(ComID::ToggleEdgeCrease)}},
        {ComID::Selection,
         {cmd(ComID::GroupSelection),
          cmd(ComID::SelectAffectedGroups),
          cmd(ComID::SelectNextGroup),
          sep,
          sub(ComID::SelectionMode),
          sub(ComID::ConvertSelectionTo),
          sub(ComID::ManipulatorTool, ComID::ManipulatorOptions),
          sub(ComID::SelectionStyle),
          sub(ComID::Snapping),
          Row{Command, ComID::SoftSelectionToggle, ComID::SoftSelectionOptions, SoftSelection},
          sep,
          cmd(ComID::SelectAll),
          cmd(ComID::Deselect),
          cmd(ComID::DeselectInactive),
          cmd(ComID::InvertSelection),
          cmd(ComID::ExpandSelection),
          cmd(ComID::GrowSelection),
          cmd(ComID::ShrinkSelection),
          sep,
          cmd(ComID::SelectPath),
          cmd(ComID::SelectLoop),
          cmd(ComID::SelectRing),
          cmd(ComID::SelectSpecialGeometry, ComID::SelectSpecialOptions),
          sub(ComID::SelectBy),
          sep,
          mark(ComID::ManipulatorEditModeToggle, EditMode),
          cmd(ComID::RecenterObjectAxis),
          cmd(ComID::SetObjectAxis),
          cmd(ComID::OrientSelectionToWorld),
          sub(ComID::OrientManipulator),
          sub(ComID::AutoOrientManipulator)}},
        {ComID::UVsMaterials,
         {cmd(ComID::MaterialEditor),
          sep,
          sub(ComID::RecreateUVs, ComID::RecreateUVsOptions),
          cmd(ComID::UnwrapUVsUsingLSCM),
          mark(ComID::LiveUVUnwrappingToggle, LiveUV),
          sep,
          cmd(ComID::MarkUVSeams),
          cmd(ComID::UnmarkUVSeams),
          cmd(ComID::MarkUVSeamsToggle),
          sep,
          cmd(ComID::PinUVVertices),
          cmd(ComID::UnpinUVVertices),
          cmd(ComID::PinUVVerticesToggle),
          sep,
          cmd(ComID::MoveAndSew),
          cmd(ComID::MirrorUVs),
          sub(ComID::NudgeUVs),
          cmd(ComID::FlipUVs),
          sep,
          cmd(ComID::ArrangeUVsInBounds),
          cmd(ComID::ScaleUVsToBounds),
          cmd(ComID::ScaleUVsProportionally),
          sep,
          cmd(ComID::ExportUVsToImage, ComID::ExportUVsToImageOptions),
          cmd(ComID::GenerateNormalMap, ComID::NormalMapOptions),
          cmd(ComID::GenerateDisplacementMap, ComID::DisplacementMapOptions)}},
        {ComID::Display,
         {cmd(ComID::AddLight, ComID::LightOptions),
          mark(ComID::UseSceneLightsToggle, CustomLights),
          mark(ComID::LockSceneLightingToCamera, LockLights),
          cmd(ComID::MakeSceneLightsDefault),
          sep,
          sub(ComID::ObjectDisplay),
          sep,
          cmd(ComID::FrameSelection),
          cmd(ComID::FocusSelection),
          cmd(ComID::HideSelection),
          cmd(ComID::HideUnselected),
          cmd(ComID::ShowAll),
          cmd(ComID::UnselectedToWireframe),
          cmd(ComID::UnselectedToGhostShading),
          sep,
          sub(ComID::ViewportLayout),
          sub(ComID::ViewportCamera),
          mark(ComID::WalkthroughModeToggle, Walkthrough),
          sep,
          mark(ComID::ShowWorkGridsToggle, ShowGrids),
          mark(ComID::ShowManipulatorToggle, ShowManipulators),
          mark(ComID::ShowViewportImagesToggle, ShowImages),
          mark(ComID::ShowLightsToggle, ShowLights),
          mark(ComID::ShowButtonsToggle, ShowButtons),
          cmd(ComID::NextButtonPage),
          sep,
          cmd(ComID::SetViewportImage),
          cmd(ComID::SelectViewportImage),
          cmd(ComID::DeleteViewportImage),
          sep,
          cmd(ComID::RenderExternal, ComID::RenderExternalOptions)}},
        {ComID::EditorsOptions,
         {cmd(ComID::SceneEditor), cmd(ComID::SceneInfo), cmd(ComID::ObjectProperties), sep,
          cmd(ComID::NumericalEditor), cmd(ComID::MaterialEditor), cmd(ComID::BrushEditor), sep,
          cmd(ComID::GeneralSettings), cmd(ComID::SubdivisionSettings), cmd(ComID::DisplaySettings),
          cmd(ComID::ColorSettings), cmd(ComID::ButtonSettings), cmd(ComID::KeyboardSettings),
          cmd(ComID::MouseSettings), cmd(ComID::FileFormatSettings), sep, cmd(ComID::SaveAllSettings),
          cmd(ComID::LoadAllSettings)}},
        {ComID::Help,
         {cmd(ComID::ContextHelp), cmd(ComID::Tutorials), cmd(ComID::OnlineManual), cmd(ComID::AboutDialog)}},
        {ComID::CustomPrimitives, {cmd(ComID::RevealCustomPrimitivesFolder)}},
        {ComID::Append, {cmd(ComID::AppendPolygon), cmd(ComID::AppendEdges)}},
        {ComID::OrientManipulator,
         {cmd(ComID::OrientManipulatorToNormal), cmd(ComID::OrientManipulatorToObject),
          cmd(ComID::OrientManipulatorToWorld)}},
        {ComID::ObjectDisplay,
         {cmd(ComID::CreaseEdges),
          cmd(ComID::UncreaseEdges),
          cmd(ComID::ToggleEdgeCrease),
          sep,
          cmd(ComID::WireframeMode),
          cmd(ComID::FlatShadeMode),
          cmd(ComID::SmoothShadeMode),
          cmd(ComID::FastShadeMode),
          cmd(ComID::GhostedShadeMode),
          sep,
          cmd(ComID::ShowWireframe),
          cmd(ComID::HideWireframe),
          sep,
          cmd(ComID::ShowTextures),
          cmd(ComID::HideTextures),
          sep,
          cmd(ComID::ShowUVSeams),
          cmd(ComID::HideUVSeams),
          sep,
          cmd(ComID::ShowNormals),
          cmd(ComID::HideNormals)}},
        {ComID::Boolean, {cmd(ComID::BooleanSubtract), cmd(ComID::BooleanCombine), cmd(ComID::BooleanIntersect)}},
        {ComID::ViewportCamera,
         {cmd(ComID::FreePerspectiveView), cmd(ComID::FreeOrthographicView), cmd(ComID::TopOrthographicView),
          cmd(ComID::FrontOrthographicView), cmd(ComID::LeftOrthographicView), cmd(ComID::RightOrthographicView),
          cmd(ComID::BackOrthographicView), cmd(ComID::BottomOrthographicView), cmd(ComID::UV2DView),
          cmd(ComID::UV3DView)}},
        {ComID::Mirroring,
         {cmd(ComID::MirrorGeometry, ComID::MirrorGeometryOptions),
          cmd(ComID::InstanceMirrorToggle, ComID::InstanceMirrorOptions), sep,
          cmd(ComID::CalculateSymmetry, ComID::SymmetryOptions), cmd(ComID::SymmetryModeToggle),
          cmd(ComID::RestoreSymmetry)}},
        {ComID::SelectionMode,
         {mark(ComID::VertexSelectionMode, SelectionModeIs, 0), mark(ComID::EdgeSelectionMode, SelectionModeIs, 1),
          mark(ComID::FaceSelectionMode, SelectionModeIs, 2), mark(ComID::ObjectSelectionMode, SelectionModeIs, 4),
          mark(ComID::MultiSelectionMode, SelectionModeIs, 3)}},
        {ComID::ConvertSelectionTo,
         {cmd(ComID::ConvertToVertices), cmd(ComID::ConvertToEdges), cmd(ComID::ConvertToFaces)}},
        {ComID::ManipulatorTool,
         {mark(ComID::MoveManipulatorTool, ManipulatorIs, 0), mark(ComID::ScaleManipulatorTool, ManipulatorIs, 1),
          mark(ComID::RotateManipulatorTool, ManipulatorIs, 2), mark(ComID::UniversalManipulatorTool, ManipulatorIs, 3),
          Row{Command, ComID::SnapManipulatorTool, ComID::SnapManipulatorToolOptions, ManipulatorIs, 4},
          mark(ComID::NoManipulatorTool, ManipulatorIs, 5)}},
        {ComID::SelectionStyle,
         {mark(ComID::PaintStyleSelection, SelectionStyleIs, 1),
          Row{Command, ComID::AreaStyleSelection, ComID::AreaSelectionOptions, SelectionStyleIs, 0},
          mark(ComID::LassoStyleSelection, SelectionStyleIs, 2)}},
        {ComID::Snapping,
         {mark(ComID::ComponentSnapping, SnappingIs, 2), mark(ComID::SurfaceSnapping, SnappingIs, 3),
          mark(ComID::GridSnapping, SnappingIs, 1), mark(ComID::NoSnapping, SnappingIs, 0)}},
        {ComID::SelectBy,
         {cmd(ComID::SelectAllWithSameMaterial), cmd(ComID::SelectAllCreasedEdges), cmd(ComID::SelectAllUVSeams)}},
        {ComID::AutoOrientManipulator,
         {mark(ComID::AutoOrientManipStandard, AxisModeIs, 0), mark(ComID::AutoOrientManipToNormal, AxisModeIs, 3),
          mark(ComID::AutoOrientManipToObject, AxisModeIs, 2), mark(ComID::AutoOrientManipToWorld, AxisModeIs, 1),
          mark(ComID::AutoOrientManipOff, AxisModeIs, 4), sep,
          mark(ComID::EnableManipRepositioningToggle, Repositioning)}},
        {ComID::ViewportLayout,
         {mark(ComID::SingleViewLayout, LayoutIs, 0), mark(ComID::HorizontalSplitLayout, LayoutIs, 3),
          mark(ComID::VerticalSplitLayout, LayoutIs, 2), mark(ComID::ThreeViewLayoutRight, LayoutIs, 4),
          mark(ComID::ThreeViewLayoutLeft, LayoutIs, 5), mark(ComID::FourViewLayout, LayoutIs, 1)}},
        {ComID::RecreateUVs,
         {cmd(ComID::RecreateUVsUsingXYZCoords), cmd(ComID::RecreateUVsPerFace),
          cmd(ComID::RecreateUVsUsingPlanarRegions, ComID::RecreateUVsPlanarRegionsOptions),
          cmd(ComID::RecreateUVsUsingLSCMUnwrapping), cmd(ComID::RecreateUVsUsingNeighbors)}},
        {ComID::NudgeUVs,
         {cmd(ComID::NudgeUVsUPlus, ComID::NudgeUVsOptions), cmd(ComID::NudgeUVsUMinus, ComID::NudgeUVsOptions),
          cmd(ComID::NudgeUVsVPlus, ComID::NudgeUVsOptions), cmd(ComID::NudgeUVsVMinus, ComID::NudgeUVsOptions),
          cmd(ComID::NudgeUVsRotationPlus, ComID::NudgeUVsOptions),
          cmd(ComID::NudgeUVsRotationMinus, ComID::NudgeUVsOptions)}},
    };
    return tables;
}

// Returns null for an id without a table, such as those of the nine context menus, whose entries
// are put together in createMenus instead.
const MenuTable* menuTable(int id)
{
    for (const MenuTable& table : menuTables())
        if (table.id == id)
            return &table;
    return nullptr;
}

// Context-menu entries: a command, a submenu (with its option box) or a
// separator; markLive asks for the Live UV Unwrapping check mark.
struct Own {
    // For a command only the id counts: the context menu takes over the menu-bar action without
    // its option box. option is read for submenus.
    Kind kind;
    int id = 0;
    int option = 0;
};

// Working state for one run of createMenus. The two lists serve lookups while the tree is built
// and go away with the builder, while the menus stay reachable through window->allMenus.
struct Builder {
    QTZ_ApplicationWindow* window;
    Scene* scene;
    // the first action of each comID in the menu-bar menus
    std::vector<std::pair<int, QTZ_MenuAction*>> barActions;
    // menus by id; the duplicated submenus map to their menu-bar copies
    std::vector<std::pair<int, QTZ_CustomMenu*>> menus;

    // Gives null until the menu has been created, which is why createMenus makes the whole set of
    // menus before it fills the first one.
    QTZ_CustomMenu* menu(int id) const
    {
        for (const auto& entry : menus)
            if (entry.first == id)
                return entry.second;
        return nullptr;
    }
    // A command may have rows in several menus: CreaseEdges stands in both the Subdivision and the
    // ObjectDisplay tables. Each row gets an action of its own, but this returns the one that fill
    // met first.
    QTZ_MenuAction* barAction(int comID) const
    {
        for (const auto& entry : barActions)
            if (entry.first == comID)
                return entry.second;
        return nullptr;
    }

    // Turns a Bind into an action: bound to a bool, bound to an int with the row's value, or
    // plain. The action is given an address and not the present state, so the variables must stay
    // where they are for as long as the menus live.
    QTZ_MenuAction* makeAction(int comID, Bind bind, int value, QObject* parent)
    {
        SceneApplicationManager* application = scene->applicationManager;
        // The switch sets one of these two at most. If both are still null afterwards, the action
        // is a plain one.
        bool* flag = nullptr;
        int32_t* number = nullptr;
        switch (bind) {
        case NoMark: break;
        case EditMode: flag = &manipulatorEditMode; break;
        case LiveUV: flag = &liveUVUnwrapping; break;
        case Walkthrough: flag = &walkthroughMode; break;
        case Repositioning: flag = &manipRepositioningEnabled; break;
        case SoftSelection: flag = application->softSelectionFlag("Enabled"); break;
        // This and the other optionBool cases may yield null, when the preference is missing or is
        // not a bool. The command then still gets its entry, just without a mark.
        case CustomLights: flag = optionBool(application, ComID::LightOptions, "Use Custom Lights"); break;
        case LockLights: flag = optionBool(application, ComID::LightOptions, "Lock Lights To Camera"); break;
        case ShowLights: flag = optionBool(application, ComID::LightOptions, "Show Lights"); break;
        case ShowGrids: flag = optionBool(application, ComID::Display, "Show Grids"); break;
        case ShowManipulators: flag = optionBool(application, ComID::Display, "Show Manipulators"); break;
        case ShowImages: flag = optionBool(application, ComID::Display, "Show Viewport Images"); break;
        case ShowButtons: flag = optionBool(application, ComID::Display, "Show Buttons"); break;
        // The row values must equal the numbers stored here. They do not follow the menu order:
        // the object mode is listed before the multi mode, yet has the value 4 and multi has 3.
        case SelectionModeIs: number = &scene->selectionManager->mode; break;
        case SelectionStyleIs: number = &scene->selectionManager->selectionStyle; break;
        case ManipulatorIs: number = &scene->toolManager->manipulatorKind; break;
        case SnappingIs: number = &snappingMode; break;
        // The address lies inside the transform set the tool manager has at this moment, so that
        // set must not be replaced while the menus exist.
        case AxisModeIs: number = &scene->toolManager->transformSet->axisMode; break;
        case LayoutIs: number = &scene->displayManager->currentLayoutIndex; break;
        }
        if (flag)
            return new QTZ_MenuAction(comID, parent, flag);
        if (number)
            return new QTZ_MenuAction(comID, parent, number, value);
        return new QTZ_MenuAction(comID, parent);
    }

    // Fills target from its table; bar marks the menu-bar side, whose
    // actions the context menus share.
    void fill(QTZ_CustomMenu* target, bool bar)
    {
        // The table is chosen by the menu's own id. A context copy has the same id as its menu-bar
        // twin, so both get the same rows but separate actions.
        const MenuTable* table = menuTable(target->menuId);
        if (!table)
            return;
        for (const Row& row : table->rows) {
            if (row.kind == Separator) {
                target->addSeparator();
                continue;
            }
            // The option box gets a new action that is not entered in barActions.
            // FileFormatSettings shows why this matters: it is first met as the option box of
            // OpenScene, but barAction returns the action of its own command row.
            QTZ_MenuAction* option = row.option ? new QTZ_MenuAction(row.option, target) : nullptr;
            if (row.kind == Submenu) {
                // The submenu is looked up here, not made. An id that createMenus has not created
                // would pass a null menu on.
                target->addMenu(menu(row.id), option);
                continue;
            }
            QTZ_MenuAction* action = makeAction(row.id, row.bind, row.value, target);
            // Keeps the first action for each command. Context copies are filled with bar false,
            // so their actions are not lent to other menus.
            if (bar && !barAction(row.id))
                barActions.emplace_back(row.id, action);
            target->addAction(action, option);
        }
    }

    // Enters the menu in two lists: allMenus, over which createMenus loops to connect and fill,
    // and menus, where it is found by id. The order of creation is therefore also the order of
    // filling, which decides the action barAction returns for a command with several rows.
    QTZ_CustomMenu* create(int id)
    {
        QTZ_CustomMenu* made = new QTZ_CustomMenu(id, window);
        window->allMenus.append(made);
        menus.emplace_back(id, made);
        return made;
    }
};

// These submenus exist twice, once under the menu bar and once for the context menus. The position
// in this array is also the index into contextCopies, so the two must keep the same order and
// length.
const int duplicatedMenus[5] = {ComID::Append, ComID::OrientManipulator, ComID::ObjectDisplay, ComID::Boolean,
                                ComID::ViewportCamera};

} // namespace

// The steps depend on each other. Menus are all created before any is filled, because rows refer
// to submenus by id; the menu-bar side is filled before the context menus, because these borrow
// its actions.
void QTZ_ApplicationWindow::createMenus()
{
    // scene and its managers must be in place by now, since makeAction takes addresses inside
    // them.
    Builder builder{this, scene, {}, {}};

    // 1. the menus in their order
    for (int id = ComID::File; id <= ComID::Help; ++id)
        builder.create(id);
    // Made without Builder::create on purpose: they go into allMenus to be connected, but not into
    // builder.menus, so builder.menu(ComID::Append) finds the menu-bar menu and not the copy.
    QTZ_CustomMenu* contextCopies[5];
    for (int i = 0; i < 5; ++i) {
        contextCopies[i] = new QTZ_CustomMenu(duplicatedMenus[i], this);
        allMenus.append(contextCopies[i]);
    }
    // 2. the custom primitives
    const String dataFolder = zarnWindow ? zarnWindow->userDataFolder() : String("");
    // A class of its own, so it cannot come from Builder::create and is entered by hand in both
    // lists. Without the entry in builder.menus, the submenu row in the Create table would find
    // nothing.
    primitivesMenu = new QTZ_CustomFilesMenu(ComID::CustomPrimitives, this, dataFolder + "Primitives/");
    allMenus.append(primitivesMenu);
    builder.menus.emplace_back(ComID::CustomPrimitives, primitivesMenu);
    // The menu-bar twins of contextCopies, this time found by id through the builder.
    for (int id : duplicatedMenus)
        builder.create(id);
    // The remaining submenus. A sub row added to a table with a new id also needs its id here.
    for (int id : {ComID::Mirroring, ComID::SelectionMode, ComID::ConvertSelectionTo, ComID::ManipulatorTool,
                   ComID::SelectionStyle, ComID::Snapping, ComID::SelectBy, ComID::AutoOrientManipulator,
                   ComID::ViewportLayout, ComID::RecreateUVs, ComID::NudgeUVs})
        builder.create(id);
    for (int i = 0; i < 9; ++i) {
        // The ids follow on from ObjectContextMenu. showContextMenu gets the index back by
        // subtraction, so contextMenus[i] must have the id ObjectContextMenu + i.
        contextMenus[i] = new QTZ_CustomMenu(ComID::ObjectContextMenu + i, this);
        allMenus.append(contextMenus[i]);
    }
    // Just the first five for now. The loop in step 6 gives everything in this list the Create and
    // Subdivide entries, and the four UV menus are appended after it because they get a shorter
    // head.
    for (int i = 0; i < 5; ++i)
        contextMenuList.append(contextMenus[i]);
    // Remembered so that menuAboutToShow can recognise the menu whose recent files it rebuilds.
    fileMenu = builder.menu(ComID::File);

    // 3. every menu reports to this window
    for (int32_t i = 0; i < allMenus.count; ++i)
        connectMenu(allMenus[i]);

    // 4. the menu bar
    QToolBar* toolBar = new QToolBar(this);
    // QMainWindow identifies a tool bar by its object name when it saves and restores its state.
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    // Keeps a right click on the bar from reaching the main window, whose standard popup lets the
    // user hide tool bars, and with this one the menus.
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->setWindowFlags(toolBar->windowFlags() | Qt::FramelessWindowHint);
    addToolBar(toolBar);
    menuBar = new QTZ_CustomMenuBar(this);
    // The menus sit in a widget of their own inside a tool bar, in place of the menu bar
    // QMainWindow offers.
    toolBar->addWidget(menuBar);
    toolBar->setMovable(false);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);

    // 5. the entries: the menu-bar side first, so that its actions exist for
    // the context menus
    for (int32_t i = 0; i < allMenus.count; ++i) {
        QTZ_CustomMenu* menu = allMenus[i];
        // Compared by pointer, because a copy has the same menuId as its menu-bar twin and the id
        // could not tell them apart.
        const bool contextCopy = std::find(contextCopies, contextCopies + 5, menu) != contextCopies + 5;
        // The nine context menus are left out by their id range. The primitives menu passes the
        // test and gets its one entry from the table, until menuAboutToShow rebuilds it on
        // opening.
        if (!contextCopy && (menu->menuId < ComID::ObjectContextMenu || menu->menuId > ComID::UVVertexContextMenu))
            builder.fill(menu, true);
    }
    // Filled from the same tables, but with bar false, so the commands shared further down come
    // from the menu-bar side.
    for (QTZ_CustomMenu* copy : contextCopies)
        builder.fill(copy, false);
    // Relies on the ids from File to Help running without a gap, in the order the bar shows them.
    for (int id = ComID::File; id <= ComID::Help; ++id)
        menuBar->addMenu(builder.menu(id));
    // Exit is tied to the window's close(), so it goes through the same close event as the
    // window's own close button. Any action added to this list would close the window too.
    for (QTZ_MenuAction* action : {builder.barAction(ComID::Exit)})
        if (action)
            connect(action, &QAction::triggered, this, &QWidget::close);

    // 6. the context menus: heads, own entries, tail
    auto copy = [&](int id) {
        // The position of the id in duplicatedMenus picks the copy. The id must be one of the
        // five: for any other, find returns the end and the index would be 5, one past the last
        // copy. The callers below pass listed ids or test first.
        return contextCopies[std::find(duplicatedMenus, duplicatedMenus + 5, id) - duplicatedMenus];
    };
    // Adds the menu-bar action itself, not a new one, so check mark and shortcut text are the same
    // in both places. A command with no row on the menu-bar side is left out without a message, so
    // a new context entry also needs a row in some table.
    auto shared = [&](QTZ_CustomMenu* target, int comID) {
        QTZ_MenuAction* action = builder.barAction(comID);
        if (action)
            target->addAction(action, nullptr);
    };
    for (int32_t i = 0; i < contextMenuList.count; ++i) {
        QTZ_CustomMenu* menu = contextMenuList[i];
        // Create and SelectionMode are not among the duplicated menus: the context menus hold the
        // same menu objects as the menu bar.
        menu->addMenu(builder.menu(ComID::Create), nullptr);
        menu->addMenu(builder.menu(ComID::SelectionMode), nullptr);
        shared(menu, ComID::Subdivide);
        shared(menu, ComID::Unsubdivide);
        menu->addSeparator();
    }
    // The UV menus get no Create, Subdivide or Unsubdivide. Appending them to contextMenuList
    // before the loop above would give them those entries.
    for (int i = 5; i < 9; ++i) {
        contextMenus[i]->addMenu(builder.menu(ComID::SelectionMode), nullptr);
        contextMenus[i]->addSeparator();
        contextMenuList.append(contextMenus[i]);
    }
    // The entries particular to each context menu, by the same index as contextMenus. The multi
    // menu has none and consists of head and tail. A list put in another place would appear in the
    // wrong selection mode, as nothing ties it to its id but the position.
    const std::vector<Own> own[9] = {
        // object
        {{Submenu, ComID::Append},
         {Command, ComID::Bevel},
         {Command, ComID::Break},
         {Submenu, ComID::Boolean},
         {Command, ComID::Bridge},
         {Command, ComID::Cut},
         {Command, ComID::CombineObjects},
         {Command, ComID::Shell},
         {Command, ComID::Smooth}},
        // multi
        {},
        // face
        {{Command, ComID::Bevel},
         {Command, ComID::Break},
         {Command, ComID::Bridge},
         {Command, ComID::Cut},
         {Command, ComID::Extrude},
         {Command, ComID::Flatten},
         {Command, ComID::InsetScale},
         {Command, ComID::LocalMove},
         {Command, ComID::LocalScale},
         {Command, ComID::Merge},
         {Command, ComID::Orient},
         {Command, ComID::SelectLoop},
         {Command, ComID::SelectPath},
         {Command, ComID::Smooth},
         {Command, ComID::SplitLoop}},
        // edge
        {{Command, ComID::Bevel},
         {Command, ComID::Break},
         {Command, ComID::Cut},
         {Command, ComID::Extrude},
         {Command, ComID::FillHole},
         {Command, ComID::Flatten},
         {Command, ComID::LocalMove},
         {Command, ComID::Merge},
         {Command, ComID::SelectLoop},
         {Command, ComID::SelectRing},
         {Command, ComID::SelectPath},
         {Command, ComID::Slide},
         {Command, ComID::Smooth},
         {Command, ComID::SpinEdge},
         {Command, ComID::SplitLoop}},
        // vertex
        {{Submenu, ComID::Append},
         {Command, ComID::Bevel},
         {Command, ComID::Break},
         {Command, ComID::Cut},
         {Command, ComID::Flatten},
         {Command, ComID::LocalMove},
         {Command, ComID::Merge},
         {Command, ComID::SelectPath},
         {Command, ComID::Smooth}},
        // UV object
        {{Submenu, ComID::RecreateUVs, ComID::RecreateUVsOptions},
         {Command, ComID::UnwrapUVsUsingLSCM},
         {Command, ComID::LiveUVUnwrappingToggle},
         {Separator},
         {Submenu, ComID::NudgeUVs},
         {Command, ComID::ArrangeUVsInBounds},
         {Command, ComID::ScaleUVsToBounds},
         {Command, ComID::ScaleUVsProportionally}},
        // UV face
        {{Submenu, ComID::RecreateUVs, ComID::RecreateUVsOptions},
         {Command, ComID::UnwrapUVsUsingLSCM},
         {Command, ComID::LiveUVUnwrappingToggle},
         {Separator},
         {Submenu, ComID::NudgeUVs},
         {Command, ComID::Break},
         {Command, ComID::Smooth},
         {Separator},
         {Command, ComID::ArrangeUVsInBounds},
         {Command, ComID::ScaleUVsToBounds},
         {Command, ComID::ScaleUVsProportionally}},
        // UV edge
        {{Command, ComID::UnwrapUVsUsingLSCM},
         {Command, ComID::LiveUVUnwrappingToggle},
         {Separator},
         {Submenu, ComID::NudgeUVs},
         {Command, ComID::Break},
         {Command, ComID::MoveAndSew},
         {Command, ComID::Smooth},
         {Separator},
         {Command, ComID::MarkUVSeamsToggle}},
        // UV vertex
        {{Command, ComID::UnwrapUVsUsingLSCM},
         {Command, ComID::LiveUVUnwrappingToggle},
         {Separator},
         {Submenu, ComID::NudgeUVs},
         {Command, ComID::Break},
         {Command, ComID::Merge},
         {Command, ComID::Smooth},
         {Separator},
         {Command, ComID::ArrangeUVsInBounds},
         {Command, ComID::ScaleUVsToBounds},
         {Command, ComID::ScaleUVsProportionally},
         {Separator},
         {Command, ComID::PinUVVerticesToggle}},
    };
    for (int i = 0; i < 9; ++i) {
        QTZ_CustomMenu* menu = contextMenus[i];
        for (const Own& entry : own[i]) {
            if (entry.kind == Separator) {
                menu->addSeparator();
            } else if (entry.kind == Command) {
                // The check mark of LiveUVUnwrappingToggle comes along here, because the shared
                // action is already bound to its variable.
                shared(menu, entry.id);
            } else {
                // Append and Boolean are taken from the context copies, while RecreateUVs and
                // NudgeUVs are the menu-bar menus themselves.
                const bool duplicated =
                    std::find(duplicatedMenus, duplicatedMenus + 5, entry.id) != duplicatedMenus + 5;
                // Unlike commands, an option box is not shared: each context menu gets a new
                // action for it, with that menu as parent.
                QTZ_MenuAction* option = entry.option ? new QTZ_MenuAction(entry.option, menu) : nullptr;
                menu->addMenu(duplicated ? copy(entry.id) : builder.menu(entry.id), option);
            }
        }
        menu->addSeparator();
        // The common tail uses three of the duplicated submenus, so one set of copies serves all
        // nine context menus.
        menu->addMenu(copy(ComID::OrientManipulator), nullptr);
        menu->addMenu(copy(ComID::ObjectDisplay), nullptr);
        menu->addMenu(copy(ComID::ViewportCamera), nullptr);
    }
}

// To be called once for each menu: Qt does not drop repeated connections, and a second call would
// run every chosen command twice. Besides createMenus, menuAboutToShow calls it for the submenus
// it has just made.
void QTZ_ApplicationWindow::connectMenu(QTZ_CustomMenu* menu)
{
    connect(menu, &QTZ_CustomMenu::triggered, this, &QTZ_ApplicationWindow::menuTriggered);
    connect(menu, &QTZ_CustomMenu::hovered, this, &QTZ_ApplicationWindow::menuHovered);
    connect(menu, &QTZ_CustomMenu::aboutToShowSelf, this, &QTZ_ApplicationWindow::menuAboutToShow);
    connect(menu, &QTZ_CustomMenu::assignShortcut, this, &QTZ_ApplicationWindow::assignShortcut);
    connect(menu, &QTZ_CustomMenu::menuClosed, this, &QTZ_ApplicationWindow::menuClosed);
}

void QTZ_ApplicationWindow::showContextMenu()
{
    if (!scene)
        return;
    // The object manager's space and the selection mode decide among the nine menus. The id must
    // lie in the range given out in createMenus: ObjectContextMenu + 2 gives index 2, the face
    // menu.
    const int id = contextMenuComID(scene->objectManager->space, scene->selectionManager->mode);
    QTZ_CustomMenu* menu = contextMenus[id - ComID::ObjectContextMenu];
    if (!menu)
        return;
    // Opened at the cursor, the menu stands on its own, so it is given no parent menu and no menu
    // bar.
    menu->parentMenu = nullptr;
    menu->menuBar = nullptr;
    menu->move(QCursor::pos());
    menu->show();
}

// ---- the slots ---------------------------------------------------------------------------

void QTZ_ApplicationWindow::menuTriggered(QAction* action)
{
    // An action of another class gives null here and is ignored, as is any choice made while there
    // is no scene.
    QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    if (!entry || !scene)
        return;
    // Toggles take the same path as other commands. The check mark is not touched here; it is read
    // from its variable when the menu next opens.
    scene->commandManager->runCommand(entry->comID, "", 0, 0, 0);
}

void QTZ_ApplicationWindow::menuHovered(QAction* action)
{
    QTZ_MenuAction* entry = qobject_cast<QTZ_MenuAction*>(action);
    // The help follows the mouse from entry to entry, but only while there is a help window.
    if (entry && contextHelpWindow)
        contextHelpWindow->showContextHelp(entry->comID);
}

// The stored code is a sum: 1 for Ctrl, 2 for Alt and 4 for Shift, so 6 means Shift with Alt and 5
// means Ctrl with Shift. 0 and any number above 7 count as no modifier.
Qt::KeyboardModifiers toolkitModifiers(int code)
{
    switch (code) {
    case 1: return Qt::ControlModifier;
    case 2: return Qt::AltModifier;
    case 3: return Qt::ControlModifier | Qt::AltModifier;
    case 4: return Qt::ShiftModifier;
    case 5: return Qt::ControlModifier | Qt::ShiftModifier;
    case 6: return Qt::ShiftModifier | Qt::AltModifier;
    case 7: return Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

// Returns the address of the bool behind a named preference, so that a check mark can follow later
// changes. Null means that the name was not found or that the item is of another type. The group
// must be one that prefGroup knows, since its result is used untested.
bool* optionBool(SceneApplicationManager* application, int32_t group, const char* name)
{
    PrefItem* item = application->prefGroup(group)->findItem(name);
    if (!item)
        return nullptr;
    // Such an item refers to a variable kept elsewhere, so it is that variable's address that goes
    // out.
    if (item->type == PrefType::BoolRef)
        return item->value.boolVariable;
    // Here the value lies inside the item, and the pointer is valid no longer than the item
    // itself.
    if (item->type == PrefType::Bool)
        return &item->value.b;
    return nullptr;
}

// Brings a menu up to date just before it is shown: check marks and shortcut texts for each menu,
// then the recent files for the File menu and the folder contents for the primitives menu.
// assignShortcut also calls it, to refresh a menu that is already open.
void QTZ_ApplicationWindow::menuAboutToShow(QTZ_CustomMenu* which)
{
    if (!which || !scene)
        return;
    SceneApplicationManager* application = scene->applicationManager;
    const Array<KeyShortcut>& shortcuts = application->inputBindings->shortcuts;
    for (int32_t i = 0; i < which->actions.count; ++i) {
        QTZ_MenuAction* action = which->actions[i];
        action->updateChecked();
        // Cleared first, so that a shortcut taken away since the last opening leaves no text
        // behind.
        action->shortcutText = String("");
        for (int32_t k = 0; k < shortcuts.count; ++k)
            if (shortcuts[k].comID == action->comID) {
                // QKeySequence takes key and modifiers joined in one int. The key A (0x41) with
                // code 5 becomes Ctrl+Shift+A, shown as "[ Ctrl+Shift+A ]" where the platform
                // writes it that way.
                const QKeySequence sequence(int(shortcuts[k].key) | int(toolkitModifiers(shortcuts[k].modifiers)));
                action->shortcutText =
                    String("[ ") + sequence.toString(QKeySequence::NativeText).toLatin1().constData() + " ]";
                // The first match is shown; further shortcuts of the same command do not appear in
                // the menu.
                break;
            }
    }

    if (which == fileMenu) {
        // The recent files are taken out and added again on each opening, because the list may
        // have changed in between. The File table ends with a separator after Exit, so they follow
        // below it.
        for (int comID = ComID::FirstRecentFile; comID <= ComID::LastRecentFile; ++comID)
            which->removeCommand(comID);
        which->removeCommand(ComID::ClearFileHistory);
        // the entries just removed go with their actions
        Array<QTZ_MenuAction*> kept;
        for (int32_t i = 0; i < which->actions.count; ++i) {
            QTZ_MenuAction* action = which->actions[i];
            // The same ids as removed above, so that the actions list and the menu stay in step.
            // deleteLater puts the deletion off until control is back in the event loop.
            if ((action->comID >= ComID::FirstRecentFile && action->comID <= ComID::LastRecentFile) ||
                action->comID == ComID::ClearFileHistory)
                action->deleteLater();
            else
                kept.append(action);
        }
        which->actions = kept;
        const Array<String>& recent = application->recentFiles;
        int added = 0;
        // Five entries at most. The index is carried in the id, so the third file gets
        // FirstRecentFile + 2. The range up to LastRecentFile must cover all five ids, or old
        // entries would escape the removal above and pile up.
        for (int32_t i = 0; i < recent.count && i < 5; ++i, ++added) {
            const String label = recentFileLabel(recent[i]);
            which->addAction(new QTZ_MenuAction(ComID::FirstRecentFile + i, QString::fromLatin1(label.text()), which),
                             nullptr);
        }
        // With no recent files there is nothing to clear, and the entry is left out.
        if (added > 0)
            which->addAction(new QTZ_MenuAction(ComID::ClearFileHistory, which), nullptr);
    }

    // Read from disk at each opening, so files added or deleted while the program runs are taken
    // into account.
    if (which == primitivesMenu) {
        QTZ_CustomFilesMenu* files = primitivesMenu;
        for (int32_t i = 0; i < files->submenus.count; ++i) {
            // Cut off from this window at once, because the submenu itself lives on until the
            // event loop deletes it and could still send signals.
            disconnect(files->submenus[i], nullptr, this, nullptr);
            files->submenus[i]->deleteLater();
        }
        files->submenus.clear();
        for (int32_t i = 0; i < files->actions.count; ++i)
            files->actions[i]->deleteLater();
        // Emptied together with entries and filePaths: keeping any of them would leave data about
        // actions that are about to be deleted.
        files->actions.clear();
        files->entries.clear();
        files->filePaths.clear();
        QDir folder(QString::fromUtf8(files->folder.text()));
        // A missing folder is no error; the menu then holds just the separator and the entry that
        // reveals the folder.
        if (folder.exists())
            files->fill(files, &folder, 5);
        files->addSeparator();
        // Made anew because the loop above dropped the action from the table along with the file
        // entries.
        files->addAction(new QTZ_MenuAction(ComID::RevealCustomPrimitivesFolder, files), nullptr);
        // These submenus did not exist when createMenus connected the menus, so without this call
        // choosing a file in one of them would have no effect.
        for (int32_t i = 0; i < files->submenus.count; ++i)
            connectMenu(files->submenus[i]);
    }

    if (glView)
        glView->update();
}

void QTZ_ApplicationWindow::assignShortcut(QTZ_CustomMenu* menuFrom, int comID, int key, int mod)
{
    if (!scene)
        return;
    // The flags become the code of 1, 2 and 4 that toolkitModifiers reads when the text is built,
    // so the two conversions must agree.
    scene->applicationManager->assignShortcut(comID, key, modifierCodeFromFlags(mod));
    if (menuFrom) {
        // Run after the shortcut has been stored, so that the new text is read. All entries are
        // gone through, so one that lost its key to this command is corrected too. For the File
        // and primitives menus it also rebuilds their changing entries.
        menuAboutToShow(menuFrom);
        // Has to follow the refresh above, since the entries and their shortcut texts may have
        // changed.
        menuFrom->relayout();
        menuFrom->show();
        menuFrom->update();
    }
}
