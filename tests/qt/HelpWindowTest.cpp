// "Context Help" and "Tutorials" in the real window: the paragraph of the
// command run or hovered last, the tutorial pages browsed by link and by the
// three buttons, links that never leave the "Help/" pages, the link colour
// from the colour settings, and both windows docked across a restart.

#include <gtest/gtest.h>

#include <string>

#include <QColorDialog>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// Gets from the program's own window slot to the toolkit widget behind it. An empty slot, an
// adapter of another kind and a widget of another class all end as null, so callers assert before
// they use the result.
QTZ_HelpWindow* helpWindowOf(ZarnWindow* slot)
{
    auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(slot);
    return adapter ? qobject_cast<QTZ_HelpWindow*>(adapter->window.data()) : nullptr;
}

// Looked up anew on each call, so after a restart it gives the window of the program passed in.
QTZ_HelpWindow* contextHelp(ProgramWindow& program)
{
    return helpWindowOf(program.application()->editorWindows->contextHelp);
}

QTZ_HelpWindow* tutorials(ProgramWindow& program)
{
    return helpWindowOf(program.application()->editorWindows->tutorials);
}

// Runs a command through the scene's window and then lets pending events through, so that a window
// it opened has been laid out before the test looks at it.
void run(ProgramWindow& program, int comID)
{
    program.scene()->window->executeCommand(comID, "", 0, 0, 0);
    QCoreApplication::processEvents();
}

// The shown text as a reader sees it, the line break as "\n".
QString shownText(QTZ_HelpWindow* help)
{
    return help->browser->toPlainText().replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
}

// Builds the text the window should show from the same tables the program uses. A command with no
// paragraph gives its name and a line break with nothing after it.
QString expectedText(int comID)
{
    return QString::fromLatin1(commandName(comID)) + QLatin1Char('\n') +
           QString::fromLatin1(contextHelpParagraph(comID));
}

// Buttons are told apart by their exact label. The result is null when no button has it, and the
// tests assert on that before clicking.
QTZ_ComIDButton* button(QTZ_HelpWindow* help, const char* text)
{
    for (QTZ_ComIDButton* b : help->findChildren<QTZ_ComIDButton*>())
        if (b->text() == QLatin1String(text))
            return b;
    return nullptr;
}

// The centre of the first character of the link to href on the shown page,
// in the browser's viewport; (-1, -1) when the page has no such link.
QPoint linkPoint(QTextBrowser* browser, const QString& href)
{
    // A page is a chain of blocks, each made of fragments with one character format; a link is a
    // fragment whose format carries the address.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor() && fragment.charFormat().anchorHref() == href) {
                QTextCursor cursor(browser->document());
                // One past the start puts the cursor behind the link's first character, so the
                // caret marks that character's right edge.
                cursor.setPosition(fragment.position() + 1);
                browser->setTextCursor(cursor);
                // A link below the visible part would get a position outside the viewport, and the
                // click would miss it. The scroll must be done before the caret is measured.
                browser->ensureCursorVisible();
                QCoreApplication::processEvents();
                const QRect caret = browser->cursorRect();
                // Two pixels to the left of the caret lies within the first character and no
                // longer on its edge.
                return QPoint(caret.x() - 2, caret.center().y());
            }
        }
    return QPoint(-1, -1);
}

// Clicks a link as a user would, so the browser's own link handling is part of the test. If the
// link is missing, the assertion fails and leaves this helper without clicking; the caller goes
// on.
void clickLink(QTextBrowser* browser, const QString& href)
{
    const QPoint at = linkPoint(browser, href);
    ASSERT_GE(at.x(), 0) << href.toStdString();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

// Gives the bare file name, without folder or fragment: a source ending in "links.html#end" still
// counts as "links.html".
std::string shownPage(QTZ_HelpWindow* help) { return help->browser->source().fileName().toStdString(); }

} // namespace

// Follows one window through a run, a repeat, a hover, a close and a reopen. The order matters,
// because each step also checks what the step before left on show.
TEST(HelpWindow, ContextHelpShowsTheCommandRunOrHovered)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    QTZ_CustomMenuBar* bar = program.window->menuBar;

    zarn::test::chooseFromMenuBar(bar, "Help", 126);
    QTZ_HelpWindow* help = contextHelp(program);
    ASSERT_TRUE(help && help->built && help->isOpenFlag);
    EXPECT_TRUE(program.application()->editorWindows->contextHelp->isDocked());
    // The navigation buttons belong to the tutorials alone, and the empty source shows that this
    // text is not loaded from a page.
    EXPECT_TRUE(help->findChildren<QTZ_ComIDButton*>().isEmpty());
    EXPECT_EQ(help->browser->source(), QUrl());

    // Copy from the Edit menu: its name in bold, a line break, its paragraph
    zarn::test::chooseFromMenuBar(bar, "Edit", 0);
    EXPECT_EQ(help->shownComID, 0);
    EXPECT_EQ(shownText(help), expectedText(0));
    // The HTML ties name, weight and line break together in one string; the check after it reads
    // the weight from the document itself.
    EXPECT_TRUE(help->browser->toHtml().contains(QStringLiteral("font-weight:600;\">Copy</span><br />")));
    EXPECT_TRUE(QTextCursor(help->browser->document()).block().begin().fragment().charFormat().fontWeight() >
                QFont::Normal);

    // again: the browser is left alone (a mark added to its text stays)
    QTextCursor mark(help->browser->document());
    // The mark goes at the end, where a fresh setting of the text would wipe it out.
    mark.movePosition(QTextCursor::End);
    mark.insertText(QStringLiteral("#mark"));
    zarn::test::chooseFromMenuBar(bar, "Edit", 0);
    EXPECT_TRUE(shownText(help).endsWith(QStringLiteral("#mark")));

    // a command without a paragraph shows only its name
    zarn::test::chooseFromMenuBar(bar, "Display", 51);
    EXPECT_EQ(shownText(help), QString::fromLatin1(commandName(ComID::MakeSceneLightsDefault)) + QLatin1Char('\n'));

    // hovering a menu entry shows its paragraph; an option page's entry and
    // comIDs from 310 show nothing
    QTZ_CustomMenu* edit = zarn::test::openBarMenu(bar, "Edit");
    ASSERT_TRUE(edit);
    // Entry 1 is hovered and not run, so the change of text can come from the hover alone.
    ASSERT_TRUE(zarn::test::hoverMenuEntry(edit, 1));
    EXPECT_EQ(shownText(help), expectedText(1));
    zarn::test::closeBarMenu(bar, "Edit");
    QTZ_CustomMenu* helpMenu = zarn::test::openBarMenu(bar, "Help");
    ASSERT_TRUE(helpMenu);
    ASSERT_TRUE(zarn::test::hoverMenuEntry(helpMenu, 100008));
    zarn::test::closeBarMenu(bar, "Help");
    // 310 is the first number past the table and -1 the one before its start, the two edges of the
    // valid range.
    program.scene()->window->showContextHelp(310);
    program.scene()->window->showContextHelp(-1);
    // Entry 1 is still on show after the option page's entry and both numbers out of range, so
    // these neither replace nor clear the text.
    EXPECT_EQ(help->shownComID, 1);
    EXPECT_EQ(shownText(help), expectedText(1));

    // commands run while closed change nothing; a reopen shows the last one
    program.application()->editorWindows->contextHelp->close();
    ASSERT_FALSE(help->isOpenFlag);
    zarn::test::chooseFromMenuBar(bar, "Edit", 0);
    // Copy was run while the window was closed, and the number kept is still 1, not 0.
    EXPECT_EQ(help->shownComID, 1);
    run(program, 126);
    ASSERT_TRUE(help->isOpenFlag);
    // Command 126 opens the window again but does not put its own paragraph in place of the last
    // one.
    EXPECT_EQ(shownText(help), expectedText(1));
}

// Browses by clicks on links and buttons, then tries links that lead out of the help folder. Two
// things are watched for those: the page on show and what is handed to the desktop.
TEST(HelpWindow, TutorialsBrowseTheHelpPagesAndNothingElse)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.window->resize(1100, 900);

    // any address handed to the desktop lands in a browser of the test's own
    QTextBrowser recorder;
    QSignalSpy handed(&recorder, &QTextBrowser::sourceChanged);
    // openUrl passes addresses of these schemes to setSource of the local browser, so no outside
    // program starts, and the spy above counts each one that gets through.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "setSource");

    run(program, 129);
    QTZ_HelpWindow* help = tutorials(program);
    ASSERT_TRUE(help && help->built);
    EXPECT_EQ(help->currentPage, String("index.html"));
    EXPECT_EQ(shownPage(help), "index.html");
    // Gives the page a known size before links are looked up by position; the event round lets the
    // new layout settle.
    help->dock->resize(400, 600);
    QCoreApplication::processEvents();

    // a link, then the history by the buttons
    clickLink(help->browser, QStringLiteral("view.html"));
    EXPECT_EQ(shownPage(help), "view.html");
    EXPECT_EQ(help->browser->documentTitle(), QStringLiteral("Moving around the view"));
    clickLink(help->browser, QStringLiteral("selection.html"));
    EXPECT_EQ(shownPage(help), "selection.html");
    QTZ_ComIDButton* back = button(help, "<");
    QTZ_ComIDButton* forward = button(help, ">");
    QTZ_ComIDButton* home = button(help, "Home");
    ASSERT_TRUE(back && forward && home);
    // The history is now index, view, selection. Two steps back reach index, one forward returns
    // to view, and "Home" goes to index from there.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shownPage(help), "view.html");
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(shownPage(help), "index.html");
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(shownPage(help), "view.html");
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(shownPage(help), "index.html");

    // links that leave "Help/" leave the page as it was
    const QString outside = sandbox.file(QStringLiteral("outside.html"));
    {
        // The inner scope closes the file, which writes its content out before the browser can ask
        // for it.
        QFile page(outside);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><p>outside</p></body></html>");
    }
    // The same file as a full file address, so that the relative and the absolute way out are both
    // tried.
    const QString outsideUrl = QUrl::fromLocalFile(outside).toString();
    {
        QFile page(sandbox.file(QStringLiteral("Help/Internal/links.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // One page gathers every kind of link under test, each in its own paragraph so that each
        // can be clicked separately. The last one stays within the page and serves as the
        // counterpart that must work.
        page.write(QStringLiteral("<html><body><p><a href=\"https://example.com/\">web</a></p>"
                                  "<p><a href=\"www.example.com\">www</a></p>"
                                  "<p><a href=\"../../outside.html\">up</a></p>"
                                  "<p><a href=\"%1\">absolute</a></p>"
                                  "<p><a href=\"mailto:a@example.com\">mail</a></p>"
                                  "<p><a href=\"#end\">anchor</a></p><p><a name=\"end\">end</a></p>"
                                  "</body></html>")
                       .arg(outsideUrl)
                       .toUtf8());
    }
    help->browser->setSource(QUrl::fromLocalFile(QStringLiteral("links.html")));
    // The text is compared as well as the name, since a browser can keep its source and still lose
    // the content, for instance to an empty page.
    const QString before = help->browser->toPlainText();
    for (const QString& href :
         {QStringLiteral("https://example.com/"), QStringLiteral("www.example.com"),
          QStringLiteral("../../outside.html"), outsideUrl, QStringLiteral("mailto:a@example.com")}) {
        clickLink(help->browser, href);
        EXPECT_EQ(shownPage(help), "links.html") << href.toStdString();
        EXPECT_EQ(help->browser->toPlainText(), before) << href.toStdString();
    }
    // None of the five clicks reached the desktop either.
    EXPECT_EQ(handed.count(), 0);
    clickLink(help->browser, QStringLiteral("#end"));
    // A link within the page is followed: the fragment changes while the file stays the same.
    EXPECT_EQ(help->browser->source().fragment(), QStringLiteral("end"));
    EXPECT_EQ(shownPage(help), "links.html");

    // reopening returns to the start page
    program.application()->editorWindows->tutorials->close();
    run(program, 129);
    // The page left open was "links.html", so this shows that the window starts over and doesn't
    // resume.
    EXPECT_EQ(shownPage(help), "index.html");
    // The handlers apply to the whole process and refer to a local object, so they are taken out
    // before it goes away.
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Picks a colour in the real colour dialog and follows it to the style sheet, to the format of a
// link and to the painted pixels.
TEST(HelpWindow, LinksTakeTheWindowTextColour)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);

    run(program, 114);
    QToolButton* windowText = program.window->findChild<QToolButton*>(QStringLiteral("Window Text"));
    ASSERT_TRUE(windowText);
    const QColor chosen(230, 20, 40);
    // Must be set up before the click, because the click doesn't return while the modal dialog is
    // open. The timer then fires inside the dialog's own event loop, sets the colour and accepts.
    // With any other modal window it does nothing.
    QTimer::singleShot(0, [chosen]() {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dialog->setCurrentColor(chosen);
            dialog->accept();
        }
    });
    QTest::mouseClick(windowText, Qt::LeftButton);

    // The tutorials are opened after the colour was chosen, so the page is built with it from the
    // start.
    run(program, 129);
    QTZ_HelpWindow* help = tutorials(program);
    ASSERT_TRUE(help && help->built);
    // The chosen colour in hex: 230 is e6, 20 is 14 and 40 is 28.
    EXPECT_EQ(help->browser->document()->defaultStyleSheet(),
              QStringLiteral("a { text-decoration: underline; color: #e61428 }"));
    // Finds the paragraph of a known link by its text, as findBlock takes a character position in
    // the document.
    const QTextBlock first = help->browser->document()->findBlock(
        help->browser->toPlainText().indexOf(QStringLiteral("Moving around the view")));
    // Stays false when the paragraph has no link, so a missing link fails as well as a wrong
    // format.
    bool underlined = false;
    for (QTextBlock::iterator it = first.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isAnchor())
            underlined =
                it.fragment().charFormat().fontUnderline() && it.fragment().charFormat().foreground().color() == chosen;
    EXPECT_TRUE(underlined);
    help->dock->resize(400, 500);
    QCoreApplication::processEvents();
    const QImage page = help->browser->viewport()->grab().toImage();
    // The tolerance takes in the blended pixels at the edges of letters; more than 60 of them must
    // be near the chosen colour.
    EXPECT_GT(zarn::test::countPixelsNear(page, page.rect(), chosen, 40), 60);
}

// Compares a sample of paragraphs word for word, then goes through the whole table for gaps, and
// last looks past both ends.
TEST(HelpWindow, TableOfParagraphs)
{
    const struct {
        int comID;
        const char* paragraph;
    } quoted[] = {
        {ComID::Copy, "Copy whatever objects, faces, edges, or vertices you have currently selected to the clipboard."},
        {ComID::Exit, "Exit Zarn. You will be prompted to save any unsaved changes."},
        {ComID::ManipulatorEditModeToggle,
         "Switch the manipulator betweeen affecting the selection regularly (regular mode) and allowing you to "
         "move only the selection axis (axis edit mode)"},
        {ComID::CutOptions, "Cut Options"},
        {ComID::OpenScene, "Open a Zarn scene file (.zrb or .zra), or import one of several other 3D file formats."},
        {ComID::ContextHelp,
         "This context-sensitive help window will provide information on tools and commands as you mouse over "
         "them in the interface."},
        {ComID::Tutorials, "Help Window"},
        {ComID::NoFunction, "No Function"},
        {ComID::SaveAllSettings,
         "Save your Zarn settings (keyboard shortcuts, mouse commands, colors, etc) in a single file that can "
         "later be loaded or shared."},
    };
    for (const auto& row : quoted)
        EXPECT_STREQ(contextHelpParagraph(row.comID), row.paragraph) << row.comID;
    // Every number in the range must give a string, and the five listed here are the ones whose
    // string is empty. A paragraph added for one of them, or lost for another, fails here.
    for (int comID = 0; comID < kHelpParagraphCount; ++comID) {
        const bool empty = comID == 51 || comID == 254 || comID == 274 || comID == 281 || comID == 282;
        // Checked first and fatally, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(contextHelpParagraph(comID), nullptr) << comID;
        EXPECT_EQ(std::string(contextHelpParagraph(comID)).empty(), empty) << comID;
    }
    EXPECT_EQ(kHelpParagraphCount, 310);
    // Numbers out of range give an empty string and not null, so callers can use the result
    // without a check.
    EXPECT_STREQ(contextHelpParagraph(310), "");
    EXPECT_STREQ(contextHelpParagraph(-1), "");
}

// Opens both windows, closes the program and starts a second one on the same data folder, then
// measures the layout of the tutorials window.
TEST(HelpWindow, DockedAcrossARestartAndTheirLook)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Outlives both programs; the folder is what carries the open and docked windows from the
    // first to the second.
    DataFolderSandbox sandbox;
    {
        // The inner scope ends the first program completely before the second is built.
        ModalScript script;
        ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        run(program, 126);
        run(program, 129);
        // Leaves the start page on purpose: if the page were remembered across the restart, the
        // check for "index.html" further down would fail.
        clickLink(tutorials(program)->browser, QStringLiteral("view.html"));
        EXPECT_EQ(shownPage(tutorials(program)), "view.html");
        ASSERT_TRUE(program.close());
    }
    ModalScript script;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    QCoreApplication::processEvents();
    EditorWindowSet* editors = program.application()->editorWindows;
    // No command is run in the second program before this, so the windows can be open only because
    // the start restored them.
    ASSERT_TRUE(editors->contextHelp->isOpen() && editors->tutorials->isOpen());
    EXPECT_TRUE(editors->contextHelp->isDocked());
    EXPECT_TRUE(editors->tutorials->isDocked());
    QTZ_HelpWindow* help = tutorials(program);
    EXPECT_EQ(shownPage(help), "index.html");

    // the look: the three buttons centred in a row above the page
    EXPECT_EQ(help->sizeHint(), QSize(188, 180));
    EXPECT_EQ(contextHelp(program)->sizeHint(), QSize(188, 180));
    EXPECT_EQ(help->minimumHeight(), 10);
    // A dock wider than the size hint leaves room beside the buttons, so centred and left-aligned
    // rows can be told apart.
    help->dock->resize(300, 400);
    QCoreApplication::processEvents();
    QTZ_ComIDButton* back = button(help, "<");
    QTZ_ComIDButton* forward = button(help, ">");
    QTZ_ComIDButton* home = button(help, "Home");
    ASSERT_TRUE(back && forward && home);
    EXPECT_EQ(back->width(), 20);
    EXPECT_EQ(forward->width(), 20);
    EXPECT_EQ(home->width(), 40);
    // Positions are mapped into the help window, since each widget's own coordinates start at its
    // own corner and could not be compared.
    const QRect browserRect(help->browser->mapTo(help, QPoint()), help->browser->size());
    const QPoint left = back->mapTo(help, QPoint());
    const QPoint right = home->mapTo(help, QPoint(home->width(), 0));
    EXPECT_LT(left.x(), forward->mapTo(help, QPoint()).x());
    EXPECT_LT(forward->mapTo(help, QPoint()).x(), home->mapTo(help, QPoint()).x());
    // The middle of the row is the mean of its outer edges: 105 and 195 would give 150. A few
    // pixels of difference are allowed for margins and rounding.
    EXPECT_NEAR((left.x() + right.x()) / 2, browserRect.center().x(), 6);
    // The bottom of the button may reach at most one pixel past the top of the browser.
    EXPECT_LT(back->mapTo(help, QPoint(0, back->height())).y(), browserRect.top() + 2);
    const QImage image = help->grab().toImage();
    // Sampled just above the browser's lower edge, in the middle, where the page's own background
    // is expected.
    const QColor background = image.pixelColor(browserRect.center().x(), browserRect.bottom() - 4);
    const int all = image.width() * image.height();
    // The share of pixels that differ from the background. Below 3 percent the window would be as
    // good as blank; above 70 percent the page would not have the background sampled.
    const double share = double(all - zarn::test::countPixelsNear(image, image.rect(), background, 6)) / all;
    EXPECT_GT(share, 0.03);
    EXPECT_LT(share, 0.7);
}
