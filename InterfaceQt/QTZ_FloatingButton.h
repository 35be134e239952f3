#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "core/Array.h"
#include "core/String.h"

// A small image or text button over the 3D view that runs one comID: its
// command runs on the press, and once more on a release after a drag.
class QTZ_FloatingButton : public QWidget
{
    Q_OBJECT
public:
    int32_t dragThreshold = 5; // Manhattan pixels; farther is a drag
    bool isTextButton = false;
    bool doubleResolution = false;
    QImage* upImage = nullptr;
    QImage* downImage = nullptr;
    String upFile;
    String downFile;
    QString caption;
    int32_t comID = -1;
    int32_t anchorType = 0;
    float positionX = 0.0f, positionY = 0.0f;       // from the anchor, y upward
    float anchorPointX = 0.0f, anchorPointY = 0.0f; // type 13: percent, y from the bottom
    bool* boolBinding = nullptr;
    bool boolValue = true;
    int32_t* intBinding = nullptr;
    int32_t intValue = 0;
    int32_t pressX = 0, pressY = 0;
    bool down = false;
    String defaultUpFile = ":/img/text_button_bg_up.png";
    String defaultDownFile = ":/img/text_button_bg_down.png";

    explicit QTZ_FloatingButton(QWidget* parent);
    ~QTZ_FloatingButton() override;

    // Replaces the image with the one read from path (none for an empty or
    // unreadable path); reconcile keeps text-button images apart from the
    // button's own.
    void setUpImage(const String& path, bool reconcile);
    void setDownImage(const String& path, bool reconcile);
    void resizeToImages();
    // The default images, white caption of comID.
    void makeTextButton();
    void reconcileTextButton();
    // Pressed by the mouse, or bound to a state that is on.
    bool looksPressed() const;

signals:
    void buttonClicked();
    void buttonReleased();
    void buttonReleasedAfterDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setImage(QImage*& image, String& file, const String& path, bool reconcile);
};

// A named page of floating buttons; a persistent page shows beside the
// current one.
struct ButtonPage {
    // The page's offset lies within -maxOffset .. maxOffset pixels on each
    // axis, so that the layout's sums of pixels stay in an int; readers and
    // the editor hold it there.
    static constexpr int32_t maxOffset = 100000;

    bool persistent = false;
    String name;
    Array<QTZ_FloatingButton*> buttons;
    int32_t offsetX = 0, offsetY = 0;
    int32_t spacing = 1;
    int32_t margin = 8;

    explicit ButtonPage(const String& name) : name(name) {}
    // After `after`, or at the end when `after` is not on the page.
    void insertButtonAfter(QTZ_FloatingButton* button, QTZ_FloatingButton* after);
};

// The short caption of a text button for comID; its command name when the
// table has none.
QString floatingButtonCaption(int comID);

// The page's buttons of one anchor type, in page order.
Array<QTZ_FloatingButton*> buttonsWithAnchor(const ButtonPage& page, int anchorType);
// Places the buttons of every page in a width x height view (logical
// pixels) by their anchors, then shows the persistent and the current
// page's buttons while showButtons holds, hiding all others.
void layoutButtonPages(const Array<ButtonPage*>& pages, const ButtonPage* current, int width, int height,
                       bool showButtons);

// A stored comID as loading keeps it: 0-309, 311, 312, 9001-9014, 100116
// and 100119 stay, anything else becomes 150 (No Function).
int loadedButtonComID(int comID);
