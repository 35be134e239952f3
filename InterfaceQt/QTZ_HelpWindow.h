#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include "InterfaceQt/QTZ_EditorWindows.h"
#include "core/String.h"

class QTextBrowser;

// The comIDs that have a help paragraph: 0 to 309.
constexpr int kHelpParagraphCount = 310;

// The help paragraph of comID; "" outside 0 to 309 and for the commands
// without one.
const char* contextHelpParagraph(int comID);

// A read-only HTML browser in a dockable window. Context help (tutorials
// mode false) shows the name and paragraph of the command run or hovered
// last; tutorials show the pages under the user data folder's "Help/",
// starting at the start page, with back, forward and home buttons. A link
// is followed inside the window only when it stays within "Help/".
class QTZ_HelpWindow : public QTZ_EditorWindow
{
    Q_OBJECT
public:
    QTextBrowser* browser = nullptr; // owned by its Qt parent once built
    int shownComID = -1;             // the command whose paragraph shows
    String startPage;                // loaded on every open; empty for context help
    String currentPage;              // the start page's file name once loaded
    bool tutorialsMode;

    QTZ_HelpWindow(QMainWindow* mainWindow, const String& title, Scene* scene, bool tutorialsMode,
                   const String& startPage);

    QSize sizeHint() const override;
    // Builds the widgets on the first open, applies the link style and
    // loads the start page.
    void onOpen() override;
    void onClose() override;
    // Links underlined in the interface's text colour; the page reloads.
    void refresh() override;
    // Shows the name and paragraph of comID when built, open, comID in 0 to
    // 309 and not the one shown.
    void showContextHelp(int comID);

    // Whether a link clicked on the shown page may be followed: an anchor,
    // or a local page whose real path lies inside the "Help/" folder.
    bool mayFollow(const QUrl& link) const;

public slots:
    void sourceChangedSlot(const QUrl& link);
    void anchorClickedSlot(const QUrl& link);

private:
    void build();
    // The real path of the "Help/" folder: the parent of the start page's
    // folder; empty when there is none.
    QString helpFolder() const;
};
