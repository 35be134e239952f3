/*
 * Shows short HTML help in a browser widget: either the name and paragraph of one command, looked
 * up by comID in a fixed table, or tutorial pages read from disk. The widgets do not exist until
 * the first onOpen, which runs build, then refresh for the link colour, then loads the start page.
 * From then on showContextHelp replaces the text, while link clicks arrive in anchorClickedSlot,
 * which asks mayFollow before it changes the page. The built flag keeps refresh and
 * showContextHelp from touching browser before it exists.
 */
#include "InterfaceQt/QTZ_HelpWindow.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QTextBrowser>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/CommandNames.h"

namespace {

// The paragraph of every comID 0 to 309, shown under the command's name.
const char* const kHelpParagraphs[kHelpParagraphCount] = {
    // 0-9
    "Copy whatever objects, faces, edges, or vertices you have currently selected to the clipboard.",
    "Paste the objects or geometry on the clipboard into the scene.",
    "Make several copies of the selection, each offset from the last.",
    "Make an instance of the selected object: a copy that shares its shape and follows every edit of it.",
    "Put the selected objects into a new selection group.",
    "Move the selection to the neighbouring elements above it.",
    "Move the selection to the neighbouring elements below it.",
    "Move the selection to the neighbouring elements on its left.",
    "Move the selection to the neighbouring elements on its right.",
    "Exit Zarn. You will be prompted to save any unsaved changes.",
    // 10-19
    "Delete the selected objects, faces, edges, or vertices.",
    "Hide the selected objects or faces.",
    "Show every hidden object and face again.",
    "Hide everything that is not selected.",
    "Select every element of the current selection mode.",
    "Deselect the objects that are not being edited.",
    "Select what is unselected and deselect what is selected.",
    "Turn the selection into the faces it touches and switch to face mode.",
    "Turn the selection into the edges it touches and switch to edge mode.",
    "Turn the selection into the vertices it touches and switch to vertex mode.",
    // 20-29
    "Add the neighbouring elements to the selection.",
    "Move through the scene like a walker: the mouse turns the camera and the keys step.",
    "Switch the manipulator betweeen affecting the selection regularly (regular mode) and allowing you to move "
    "only the selection axis (axis edit mode)",
    "Step to the next shading mode of the view.",
    "Look at the scene from the left without perspective.",
    "Look at the scene from the right without perspective.",
    "Look at the scene from the front without perspective.",
    "Look at the scene from the back without perspective.",
    "Look down at the scene from the top without perspective.",
    "Look up at the scene from the bottom without perspective.",
    // 30-39
    "Turn the view freely around the scene with perspective.",
    "Turn the view freely around the scene without perspective.",
    "Select and edit vertices.",
    "Select and edit edges.",
    "Select and edit faces.",
    "Select and edit whole objects.",
    "Keep the scene lights fixed to the camera so that they turn with the view.",
    "Pull the selected faces or edges out, making new sides between the old and the new position.",
    "Turn every kind of snapping off.",
    "Cut the selected edges or vertices off with new faces that round the corner.",
    // 40-49
    "Find the symmetry plane of the selected object so that symmetric edits can follow it.",
    "Add a polygon to the object by clicking its corners.",
    "Select by drawing a free outline around the elements.",
    "Select geometry of a special kind, such as faces with many sides or lone vertices.",
    "Add edges to the object by clicking from vertex to vertex.",
    "Split the faces of an edge loop with a new loop of edges.",
    "Divide the selected faces into triangles.",
    "Raise the subdivision level of the selected objects.",
    "Make the subdivided surface the new control mesh.",
    "Cut Options",
    // 50-59
    "Lower the subdivision level of the selected objects.",
    "",
    "Move, rotate and scale the selection with one manipulator.",
    "Move the selection with the manipulator.",
    "Rotate the selection with the manipulator.",
    "Scale the selection with the manipulator.",
    "Select the loop of edges or faces that runs through the selected element.",
    "Step to the previous shading mode of the view.",
    "Bake the detail of a subdivided object into a normal map picture.",
    "Take the volume of the other selected objects away from the first.",
    // 60-69
    "Join the selected objects into one volume, removing what lies inside.",
    "Keep only the volume that the selected objects share.",
    "Copy the selection in place.",
    "Mark the selected edges as creased so that subdivision keeps them sharp.",
    "Remove the crease from the selected edges.",
    "Place the object's axis at the manipulator.",
    "Give the selected faces a thickness, making a closed shell.",
    "Copy the selection mirrored across a plane and join it to the original.",
    "Undo the last change.",
    "Redo the change that was undone last.",
    // 70-79
    "Join the selected objects into one object.",
    "Draw new edges across faces by clicking.",
    "Build polygons point by point.",
    "Merge the selected vertices, edges or faces into one.",
    "Merge Options",
    "Turn the faces of each object so that they all face the same way.",
    "Turn the selected faces to face the other way.",
    "Align the manipulator with the world axes.",
    "Align the selection with the world axes.",
    "Align the manipulator with the normal of the selection.",
    // 80-89
    "Show the objects as wireframes only.",
    "Shade the objects with flat faces.",
    "Draw the wireframe over the shaded objects.",
    "Stop drawing the wireframe over the shaded objects.",
    "Draw the unselected objects as wireframes.",
    "Turn the selected instance into an object of its own.",
    "Open the window for typing exact positions, rotations and sizes.",
    "Open the window that makes, edits and applies materials.",
    "Drop the subdivision levels above the current one.",
    "Draw the normals of the faces and vertices.",
    // 90-99
    "Stop drawing the normals.",
    "Show four views at once.",
    "Show a single view.",
    "Show two views one above the other.",
    "Show two views side by side.",
    "Start an empty scene. You will be prompted to save any unsaved changes.",
    "Open a Zarn scene file (.zrb or .zra), or import one of several other 3D file formats.",
    "Save the scene to its file.",
    "Save the scene to a new file.",
    "Add the contents of a scene file to the current scene.",
    // 100-109
    "Switch the selected objects between their base mesh and their subdivided surface.",
    "Save only the selected objects to a scene file.",
    "Create a flat circle.",
    "Create a cone.",
    "Create a torus.",
    "Create a sphere.",
    "Create an arc of edges.",
    "Create a flat grid of faces.",
    "Create a cube.",
    "Create a cylinder.",
    // 110-119
    "Turn the selected edges around an axis to make a round object.",
    "Pull an outline straight out into a solid.",
    "Sweep an outline along a path of edges.",
    "Change the general settings of Zarn.",
    "Change the colours of the interface and the views.",
    "Arrange the pages of floating buttons and the commands they run.",
    "Change the keyboard shortcuts.",
    "Change how the views draw the scene.",
    "Count the objects, faces, edges and vertices of the scene and of the selection.",
    "Select Special Options",
    // 120-129
    "Open the manual of Zarn.",
    "Let the manipulator be moved to a new place by dragging its centre.",
    "Go back to the last autosaved copy of the scene.",
    "Show or hide the manipulator.",
    "Instance Mirror Options",
    "Area Selection Options",
    "This context-sensitive help window will provide information on tools and commands as you mouse over them "
    "in the interface.",
    "Turn the view to look at the selection.",
    "Save a picture of the views to a file.",
    "Help Window",
    // 130-139
    "Turn and move the selection so that it lines up with another place.",
    "Show or hide the work grids.",
    "Show or hide the floating buttons.",
    "Show the previous page of floating buttons.",
    "Show the next page of floating buttons.",
    "Select every group that the selection belongs to.",
    "Draw the textures of the materials.",
    "Stop drawing the textures of the materials.",
    "Boolean Options",
    "Slide Options",
    // 140-149
    "Bevel Options",
    "Inset Options",
    "Shell Options",
    "Turn the selected edge to join the other corners of its two faces.",
    "Choose a picture to show behind the view.",
    "Select the picture behind the view so that it can be moved and scaled.",
    "Remove the picture from behind the view.",
    "Manipulator Options",
    "Snap what you move onto the surfaces of other objects.",
    "Show or hide the pictures behind the views.",
    // 150-159
    "No Function",
    "Show the first page of floating buttons.",
    "Show the second page of floating buttons.",
    "Show the third page of floating buttons.",
    "Show the fourth page of floating buttons.",
    "Show the fifth page of floating buttons.",
    "Show the sixth page of floating buttons.",
    "Show the seventh page of floating buttons.",
    "Show the eighth page of floating buttons.",
    "Show the ninth page of floating buttons.",
    // 160-169
    "Let edits fade out over the elements around the selection.",
    "Soft Selection Options",
    "Select the next selection group.",
    "Make the object symmetric again by copying one side onto the other.",
    "Cube Options",
    "Cylinder Options",
    "Sphere Options",
    "Cone Options",
    "Torus Options",
    "Lathe Options",
    // 170-179
    "Extrusion Object Options",
    "Path Extrusion Options",
    "Edge Tool Options",
    "Polygon Tool Options",
    "Circle Options",
    "Arc Options",
    "Grid Options",
    "Mirror Geometry Options",
    "Cut the selection out of the scene and keep it on the clipboard.",
    "Select the ring of edges across the faces of the selected edge.",
    // 180-189
    "Fit the selection into the view.",
    "Run the last command again.",
    "Show a mirrored instance of the selected object.",
    "Shade the objects see-through.",
    "Snap what you move onto vertices and edges.",
    "Select by painting over the elements.",
    "Select by dragging a rectangle.",
    "Make the selected elements lie in one plane.",
    "Deselect everything.",
    "Flatten Options",
    // 190-199
    "Render the scene with an outside renderer.",
    "Render External Options",
    "Add a light to the scene.",
    "Open the window of the selected object's properties.",
    "Light Options",
    "Light the scene with its own lights instead of the default ones.",
    "Show or hide the lights in the views.",
    "Change how scene files are read and written.",
    "Turn the manipulator to the world axes whenever the selection changes.",
    "Turn the manipulator to the object's axes whenever the selection changes.",
    // 200-209
    "Turn the manipulator to the selection's normal whenever the selection changes.",
    "Leave the manipulator's direction alone when the selection changes.",
    "Turn the manipulator the usual way for each selection mode.",
    "Align the manipulator with the selected object's axes.",
    "Normal Map Options",
    "Move each selected element along its own normal.",
    "Let the manipulator move along the X axis only.",
    "Let the manipulator move along the Y axis only.",
    "Let the manipulator move along the Z axis only.",
    "Let the manipulator move in the XY plane only.",
    // 210-219
    "Let the manipulator move in the YZ plane only.",
    "Let the manipulator move in the XZ plane only.",
    "Let the manipulator move in every direction.",
    "Let the manipulator move in the plane of the screen.",
    "Subdivision Settings",
    "Shrink the selected faces each inside its own border.",
    "Scale each selected element around its own centre.",
    "Choose what each mouse button and modifier does in the views.",
    "Extrude Options",
    "Shade the objects smoothly.",
    // 220-229
    "Shade the objects quickly without lighting detail.",
    "Shade the objects quickly and draw their wireframe.",
    "Shade the objects see-through and draw their wireframe.",
    "Break the selected vertices or edges apart into separate ones.",
    "Make the soft selection fade out faster.",
    "Make the soft selection fade out slower.",
    "Make the soft selection reach further.",
    "Make the soft selection reach less far.",
    "Move the view closer to the scene.",
    "Move the view away from the scene.",
    // 230-239
    "Symmetry Options",
    "Join the two selected faces or edge loops with a tube of faces.",
    "Move the object's axis to the centre of the object.",
    "Go back to the previous selection.",
    "Go forward to the selection that was undone.",
    "Add the elements around the selection.",
    "Remove the elements on the border of the selection.",
    "Save your Zarn settings (keyboard shortcuts, mouse commands, colors, etc) in a single file that can later be "
    "loaded or shared.",
    "Load Zarn settings from a file saved with Save All Settings.",
    "Redraw the edges of an object over the surface of another.",
    // 240-249
    "Topology Tool Options",
    "Select the shortest path between two selected elements.",
    "Slide the selected vertices or edges along their neighbouring edges.",
    "Smooth the selected elements by moving them towards their neighbours.",
    "Smooth Options",
    "Close the hole around the selected border edges with a new face.",
    "Select vertices, edges and faces all at once.",
    "Snap what you move onto the work grid.",
    "Make texture coordinates from the positions of the vertices.",
    "Unfold the selected faces flat to make texture coordinates.",
    // 250-259
    "Sculpt the surface by painting with a brush.",
    "Open the window that makes and edits sculpting brushes.",
    "Open the list of the scene's objects and selection groups.",
    "Open the settings of the current tool.",
    "",
    "Show three views, the large one on the right.",
    "Show three views, the large one on the left.",
    "Keep the selected texture coordinates in place while unwrapping.",
    "Mark or unmark the selected edges as texture seams.",
    "Make edits on one side of the object happen on the other side too.",
    // 260-269
    "Show the texture coordinates flat.",
    "Show the texture coordinates on the object.",
    "Unwrap again each time a seam or pin changes.",
    "Local Move Options",
    "Local Scale Options",
    "Select without any manipulator.",
    "Pin or unpin the selected texture coordinates.",
    "Let the selected texture coordinates move again while unwrapping.",
    "Mark the selected edges as texture seams.",
    "Remove the texture seams from the selected edges.",
    // 270-279
    "Bake the detail of a subdivided object into a displacement map picture.",
    "Displacement Map Options",
    "Save the scene under the next numbered name.",
    "Save Incremental Options",
    "",
    "Build and reshape polygons by clicking and dragging on the surface.",
    "Give each face its own texture coordinates.",
    "Make texture coordinates by projecting flat regions of the object.",
    "Make texture coordinates by unfolding the object along its seams.",
    "Make texture coordinates for the selected faces from those around them.",
    // 280-289
    "Fit the texture coordinates of the pieces into the square.",
    "",
    "",
    "Recreate UVs Planar Regions Options",
    "Recreate UVs Options",
    "Move a piece of texture coordinates to its neighbour and sew them together.",
    "Mirror the selected texture coordinates.",
    "Nudge the selected texture coordinates right.",
    "Nudge the selected texture coordinates up.",
    "Nudge the selected texture coordinates left.",
    // 290-299
    "Nudge the selected texture coordinates down.",
    "Turn the selected texture coordinates one step anticlockwise.",
    "Turn the selected texture coordinates one step clockwise.",
    "Nudge UVs Options",
    "Flip the selected texture coordinates.",
    "Draw the texture coordinates into a picture file.",
    "Export UVs To Image Options",
    "Select the faces that use the same material as the selection.",
    "Select every creased edge.",
    "Select every edge marked as a texture seam.",
    // 300-309
    "Surface Tool Options",
    "Draw the unselected objects see-through.",
    "Draw the texture seams in the views.",
    "Write the scene to a file of another format.",
    "Move the selection by snapping the manipulator from one point to another.",
    "Snap Manipulator Tool Options",
    "Open the folder that holds your Zarn settings.",
    "Open the folder that holds your custom primitives.",
    "Stop drawing the texture seams.",
    "Crease or uncrease the selected edges.",
};

} // namespace

// Uses comID directly as the index into kHelpParagraphs, so the order of that table is its key:
// inserting or dropping an entry in the middle would shift the text of every later command.
// Entries 22, 126 and 237 are each written as two adjacent string literals that the compiler
// joins, so a comma between the halves would shift the table too. The returned pointer refers to a
// string literal, lives as long as the program and must not be freed.
const char* contextHelpParagraph(int comID)
{
    // Both ends are checked because callers may hold a comID that stands for no command: -1 and
    // 310 give "", while 309 gives the last entry. Commands without a paragraph, such as 51 or
    // 254, have "" in the table itself, so the result is not null in either case.
    if (comID < 0 || comID >= kHelpParagraphCount)
        return "";
    return kHelpParagraphs[comID];
}

// Stores only the start page and the mode. No child widget is made here, so browser stays null and
// built stays false until onOpen runs build, and code that can run earlier has to test one of
// them.
QTZ_HelpWindow::QTZ_HelpWindow(QMainWindow* mainWindow, const String& title, Scene* owner, bool tutorials,
                               const String& page)
    : QTZ_EditorWindow(mainWindow, title, owner), startPage(page), tutorialsMode(tutorials)
{
    // An explicit minimum takes precedence in Qt layouts over the minimum the contents would
    // suggest, so the window can be squeezed down to a strip of 10 pixels.
    setMinimumHeight(10);
}

// The preferred size that Qt layouts start from, 188 wide and 180 high. It is no limit: the height
// can still shrink to the 10 pixels set in the constructor.
QSize QTZ_HelpWindow::sizeHint() const { return QSize(188, 180); }

// Creates the widgets once, from the first onOpen. The window's rows layout holds a single
// container, and the container's grid holds the optional button bar in row 0 and the browser in
// row 1. Every widget is created with a parent, so Qt destroys it along with that parent and
// nothing here is deleted by hand.
void QTZ_HelpWindow::build()
{
    QTZ_RowsLayout* rows = createRowsLayout(this, false);
    rows->mode = QTZ_RowsLayout::Holder;
    // The one pixel left on each side is the only gap around the content, since the grid inside
    // the container has no margins or spacing of its own.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->rowSpacing = 0;

    QWidget* container = new QWidget(this);
    QGridLayout* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    rows->addToRow(container, 0);

    // The browser has to exist before the tutorials block below, because the three buttons connect
    // straight to its slots.
    browser = new QTextBrowser(container);
    connect(browser, &QTextBrowser::sourceChanged, this, &QTZ_HelpWindow::sourceChangedSlot);
    // With link opening turned off at the end of build, this signal is the one way a click on a
    // link can lead to another page.
    connect(browser, &QTextBrowser::anchorClicked, this, &QTZ_HelpWindow::anchorClickedSlot);

    // Only tutorials get navigation buttons. In context help row 0 stays empty and takes no
    // height, so the browser fills the container.
    if (tutorialsMode) {
        QWidget* bar = new QWidget(container);
        QGridLayout* buttons = new QGridLayout(bar);
        buttons->setContentsMargins(2, 2, 2, 2);
        // The buttons pass -1 as their comID, which lies outside the help table, so
        // contextHelpParagraph has only "" for them.
        QTZ_ComIDButton* back = new QTZ_ComIDButton(QStringLiteral("<"), bar, -1);
        back->setFixedWidth(20);
        // Back and forward walk the browser's own history and do not pass through
        // anchorClickedSlot, so mayFollow is not asked again for a page that was already shown.
        connect(back, &QPushButton::released, browser, &QTextBrowser::backward);
        buttons->addWidget(back, 0, 0);
        QTZ_ComIDButton* forward = new QTZ_ComIDButton(QStringLiteral(">"), bar, -1);
        forward->setFixedWidth(20);
        connect(forward, &QPushButton::released, browser, &QTextBrowser::forward);
        buttons->addWidget(forward, 0, 1);
        QTZ_ComIDButton* home = new QTZ_ComIDButton(QStringLiteral("Home"), bar, -1);
        home->setFixedWidth(40);
        // Home returns to the first page of the browser's history. That is the start page, because
        // onOpen loads it before any link can be clicked.
        connect(home, &QPushButton::released, browser, &QTextBrowser::home);
        buttons->addWidget(home, 0, 2);
        // The bar sits in the middle one of three columns. Columns 0 and 2 share the spare width
        // equally and column 1 takes none, which keeps the buttons centred at any window width.
        grid->addWidget(bar, 0, 1);
    }
    // Spans one row and all three columns, so the browser uses the full width although the bar
    // above it occupies only the middle column.
    grid->addWidget(browser, 1, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    // Must be set before build returns: onOpen calls refresh next, and refresh does nothing while
    // built is false, which would leave the links without their colour.
    built = true;
    browser->setOpenExternalLinks(false);
    // Stops QTextBrowser from loading a clicked link by itself. It still emits anchorClicked, so
    // the decision is left to anchorClickedSlot; with this set to true the page would change
    // without mayFollow having a say.
    browser->setOpenLinks(false);
}

// Runs on every open, but builds the widgets only on the first. Later opens reuse them, apply the
// current link colour again and go back to the start page, wherever the reader had got to before.
void QTZ_HelpWindow::onOpen()
{
    if (!built)
        build();
    // Comes before the page is loaded because a default style sheet affects only HTML that is set
    // after it. The other way round, the start page would first appear with the old link colour.
    refresh();
    const QString page = QString::fromUtf8(startPage.text());
    // Three kinds of start page load nothing here: an empty one, as used by context help, and one
    // that begins with "www" or "http". Only the prefix is compared, so a relative path such as
    // "http-notes/a.html" would be skipped as well.
    if (!page.isEmpty() && !page.startsWith(QLatin1String("www")) && !page.startsWith(QLatin1String("http"))) {
        // The source below is a bare file name, which the browser can find only through this
        // search path. It has to be set first, since setSource loads the page at once.
        browser->setSearchPaths(QStringList(QString::fromUtf8(startPage.folderPath().text())));
        const String name = startPage.fileName();
        // The address becomes a file URL with a relative path, for example "file:index.html".
        // Links on the page therefore resolve to relative paths too, which is why mayFollow puts
        // the start page's folder in front of them.
        browser->setSource(QUrl::fromLocalFile(QString::fromUtf8(name.text())));
        // Records the start page only. Following a link or pressing a navigation button does not
        // update it.
        currentPage = name;
    }
    QTZ_Window::onOpen();
}

// Keeps the widgets, the built flag and shownComID, so the next onOpen skips build.
void QTZ_HelpWindow::onClose() { QTZ_Window::onClose(); }

// Can be called at any time, also before the first open. The base class part runs in every case;
// the link style needs the browser and waits until built is true.
void QTZ_HelpWindow::refresh()
{
    QTZ_Window::refresh();
    if (!built)
        return;
    const ByteColour& text = interfaceColours.text;
    // QColor::name gives the "#rrggbb" form that the style sheet expects: a text colour of 200,
    // 200, 200 becomes "#c8c8c8".
    browser->document()->setDefaultStyleSheet(
        QStringLiteral("a { text-decoration: underline; color: %1 }").arg(QColor(text.r, text.g, text.b).name()));
    // The document does not restyle HTML it has already parsed, so the page is loaded again to
    // pick up the new link colour.
    browser->reload();
}

// Cheap to call repeatedly: a comID that is already shown returns at once, so the text is not
// parsed again and the reader's scroll position is kept.
void QTZ_HelpWindow::showContextHelp(int comID)
{
    // The built test comes first and stands for browser being non-null. The range test covers
    // commandName as well as the paragraph, so neither is asked about a comID outside 0 to 309. A
    // rejected call leaves both the text and shownComID as they were.
    if (!built || !isOpenFlag || comID < 0 || comID >= kHelpParagraphCount || comID == shownComID)
        return;
    // Name and paragraph are parsed as HTML, so a "<" or "&" added to the table has to be written
    // as an entity. They are also read as Latin-1, one character per byte, so a UTF-8 letter in
    // the table would show as two wrong characters.
    browser->setHtml(QStringLiteral("<b>") + QString::fromLatin1(commandName(comID)) + QStringLiteral("</b><br>") +
                     QString::fromLatin1(contextHelpParagraph(comID)));
    // Set only after the text has changed, so that shownComID keeps matching what the browser
    // displays.
    shownComID = comID;
}

// Goes one level up from the start page's folder and resolves symbolic links. With a start page
// "data/Help/Basics/index.html" the folder is "data/Help/Basics" and the result is the absolute
// real path of "data/Help". mayFollow treats an empty result as a reason to refuse every link to
// another page.
QString QTZ_HelpWindow::helpFolder() const
{
    if (startPage.isEmpty())
        return QString();
    QDir folder(QString::fromUtf8(startPage.folderPath().text()));
    // cdUp fails when the parent folder does not exist, and then there is no root to compare links
    // with.
    if (!folder.cdUp())
        return QString();
    // The canonical form is needed because mayFollow compares it as text with a canonical file
    // path. A path that still held ".." or a symbolic link would not match.
    return folder.canonicalPath();
}

// Decides in three steps: an anchor of the current page is accepted at once, anything that does
// not resolve to a local file is refused, and a local file is accepted only if its real path
// begins with the help folder's real path. It changes nothing, so it can be asked without
// following the link.
bool QTZ_HelpWindow::mayFollow(const QUrl& link) const
{
    // The browser is null until the first open. This also covers anchorClickedSlot, which uses
    // browser only after this method has returned true.
    if (!browser)
        return false;
    // an anchor of the shown page
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment())
        return true;
    // resolved as the browser does: against the shown page, a relative
    // path inside the start page's folder
    const QUrl target = browser->source().resolved(link);
    if (!target.isLocalFile())
        return false;
    // For a page shown as "file:index.html", the link "page2.html" arrives here as the relative
    // path "page2.html" and is completed below with the start page's folder. Without that step it
    // would be looked up in the program's working directory.
    QString file = target.toLocalFile();
    if (QDir::isRelativePath(file))
        file = QDir(QString::fromUtf8(startPage.folderPath().text())).filePath(file);
    const QString root = helpFolder();
    // Resolves "..", "." and symbolic links, so a link inside the help folder that points
    // elsewhere is judged by where it really leads. The result is empty when the file does not
    // exist, so links to missing pages are refused.
    const QString path = QFileInfo(file).canonicalFilePath();
    // The added slash makes the comparison stop at a folder boundary. With the root "/data/Help",
    // the file "/data/Help2/a.html" would match the bare prefix but does not match "/data/Help/".
    // The two empty tests are needed because an empty root would reduce the prefix to "/", which
    // every absolute Unix path begins with.
    return !root.isEmpty() && !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

void QTZ_HelpWindow::sourceChangedSlot(const QUrl&) {}

// Receives each clicked link, since the browser does not open links by itself. A refused link
// leaves the page as it is, without a message.
void QTZ_HelpWindow::anchorClickedSlot(const QUrl& link)
{
    // the resolved address, so the page shown keeps its local-file scheme
    if (mayFollow(link))
        browser->setSource(browser->source().resolved(link));
}
