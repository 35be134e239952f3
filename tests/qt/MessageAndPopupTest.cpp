// The modal message box answers by the button clicked or by being closed;
// the status popup shows a text for five seconds over the bottom left of the
// main window.

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "InterfaceQt/QTZ_MessageDialog.h"
#include "InterfaceQt/QTZ_StatusPopup.h"
#include "scene/commands/ComID.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::MainWindowFixture;

// Runs act on the modal dialog once it shows; records its title, text and
// button labels.
struct ModalAnswer {
    QString title;
    QString text;
    QStringList labels;

    void schedule(std::function<void(QDialog*)> act)
    {
        QTimer::singleShot(0, [this, act]() {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                text = label->text();
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                labels << button->text();
            act(dialog);
        });
    }
};

void clickButton(QDialog* dialog, const QString& label)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == label)
            QTest::mouseClick(button, Qt::LeftButton);
}

TEST(MessageBox, AnswerByButtonOrClose)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main;

    enum Act { Click, CloseWindow, Escape };
    struct Row {
        const char* name;
        bool okOnly;
        Act act;
        const char* button;
        int answer;
    };
    const Row rows[] = {
        {"Yes", false, Click, "Yes", 1},
        {"No", false, Click, "No", 0},
        {"Cancel", false, Click, "Cancel", 2},
        {"closed question", false, CloseWindow, "", 2},
        {"Escape on a question", false, Escape, "", 2},
        {"OK", true, Click, "OK", 1},
        {"closed notice", true, CloseWindow, "", 1},
        {"Escape on a notice", true, Escape, "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModalAnswer modal;
        modal.schedule([&row](QDialog* dialog) {
            if (row.act == Click)
                clickButton(dialog, row.button);
            else if (row.act == CloseWindow)
                dialog->close();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(main.window->messageBox(String("Save current file?"), row.okOnly), row.answer);
        EXPECT_EQ(modal.title, QString("Zarn"));
        EXPECT_EQ(modal.text, QString("Save current file?"));
        const QStringList labels = row.okOnly ? QStringList{"OK"} : QStringList{"Yes", "No", "Cancel"};
        EXPECT_EQ(modal.labels, labels);
    }
}

TEST(MessageBox, DialogResultIsTheButtonIndex)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    QTZ_MessageDialog dialog(nullptr, "T", "text", {"A", "B", "C", "D"});
    ModalAnswer modal;
    modal.schedule([](QDialog* shown) { clickButton(shown, "D"); });
    EXPECT_EQ(dialog.exec(), 3);
}

// The popup's bottom edge in the main window.
int popupBottom(const QTZ_StatusPopup* popup) { return popup->y() + popup->height(); }

TEST(StatusPopup, PlacedAboveTheBottomWhateverTheLength)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main(900, 700);
    ASSERT_TRUE(main.active) << "the main window must be active";
    QTZ_StatusPopup* popup = main.window->statusPopup;
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->parentWidget(), main.window.get());

    main.window->showStatusPopup(String("Done"));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->label->text(), QString("Done"));
    EXPECT_EQ(popup->width(), 300);
    EXPECT_EQ(popup->x(), 14);
    EXPECT_EQ(popupBottom(popup), main.window->height() - 39);
    // one line and the 20-pixel padding above and below
    const int oneLine = popup->height();
    EXPECT_GE(oneLine, popup->label->fontMetrics().height() + 40);
    EXPECT_LT(oneLine, 2 * popup->label->fontMetrics().height() + 40);

    main.window->showStatusPopup(
        String("You cannot perform that operation in UV space. Switch back to the model space first, then try the "
               "same command again on the selected shapes."));
    EXPECT_EQ(popup->width(), 300);
    EXPECT_GT(popup->height(), oneLine);
    EXPECT_EQ(popup->x(), 14);
    EXPECT_EQ(popupBottom(popup), main.window->height() - 39);

    // the main window's resizing keeps the bottom margin
    // (a shown window takes its new size when the display server confirms it)
    main.window->resize(800, 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.window->height() == 500; }));
    EXPECT_EQ(popupBottom(popup), 500 - 39);
}

// In the program, every message takes the one place: after a file dialog
// closed (no window active) as well as over the active main window, for a
// read that succeeded with a notice, one that failed, and a refusal.
TEST(StatusPopup, OnePlaceForEveryMessageInTheProgram)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    writeWholeFile(folder / "skips.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n");
    writeWholeFile(folder / "empty.obj", "");
    QTZ_StatusPopup* popup = program.window->statusPopup;

    const struct {
        const char* name;
        std::function<void()> act;
        const char* starts;
    } messages[] = {
        {"read with a notice",
         [&] {
             script.files.push_back(QString::fromStdString((folder / "skips.obj").string()));
             program.fromMenu(ComID::OpenScene);
         },
         "skips.obj: 1 record skipped"},
        {"read refused",
         [&] {
             script.files.push_back(QString::fromStdString((folder / "empty.obj").string()));
             program.fromMenu(ComID::OpenScene);
         },
         "empty.obj could not be loaded"},
        {"command refused", [&] { program.fromMenu("Flatten"); }, "You must select"},
    };
    for (const auto& message : messages) {
        SCOPED_TRACE(message.name);
        popup->hide();
        popup->move(0, 0);
        message.act();
        ASSERT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->label->text().startsWith(QLatin1String(message.starts)))
            << popup->label->text().toStdString();
        EXPECT_EQ(popup->x(), 14);
        EXPECT_EQ(popupBottom(popup), program.window->height() - 39);
    }
}

TEST(StatusPopup, ASecondTextRestartsTheFiveSeconds)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main;
    QTZ_StatusPopup* popup = main.window->statusPopup;
    main.window->showStatusPopup(String("first"));
    EXPECT_TRUE(popup->timer->isActive());
    EXPECT_TRUE(popup->timer->isSingleShot());
    EXPECT_EQ(popup->timer->interval(), 5000);

    // some of the five seconds pass, then a new text starts them again
    for (int i = 0; i < 100 && popup->timer->remainingTime() > 4600; ++i)
        QTest::qWait(20);
    ASSERT_LE(popup->timer->remainingTime(), 4600);
    main.window->showStatusPopup(String("second"));
    EXPECT_GT(popup->timer->remainingTime(), 4600);
    EXPECT_EQ(popup->label->text(), QString("second"));

    // the timer's end hides the popup
    popup->timer->start(1);
    for (int i = 0; i < 100 && popup->isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
