// The status reporter writes the progress of the running operations into a
// main window's status bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include "InterfaceQt/QTZ_StatusReporter.h"
#include "tests/support/qt/MainWindowFixture.h"

namespace {

// Replays sequences of text and percent reports and checks the joined message and the number of
// entries left afterwards. The table goes through a real window's status bar, while the second
// test passes a null window and reads the message from the reporter itself. Both build the
// expected strings with part(), joined by " - " in the order the texts first appeared.
std::string part(const char* text, int percent)
{
    return std::string(text) + " " + std::to_string(percent) + "% Completed";
}

TEST(StatusReporter, MessageTable)
{
    // Widgets need a QApplication, so a missing or plainer application object skips the test
    // before a window is built.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "no widget application";

    struct Report {
        const char* text;
        int percent;
    };
    struct Row {
        const char* name;
        std::vector<Report> reports;
        std::string message; // after the last report
        int entries;
    };
    // Position decides what 100 does: with A, B, C listed, B at 100 removes B and C and leaves A,
    // but A at 100 stays listed while B follows it.
    const Row rows[] = {
        {"A and B", {{"A", 10}, {"B", 50}}, part("A", 10) + " - " + part("B", 50), 2},
        {"B ends", {{"A", 10}, {"B", 50}, {"B", 100}}, part("A", 10), 1},
        {"A ends and clears", {{"A", 10}, {"B", 50}, {"B", 100}, {"A", 100}}, "", 0},
        {"A at 100 while B runs stays", {{"A", 10}, {"B", 50}, {"A", 100}}, part("A", 100) + " - " + part("B", 50), 2},
        {"a later entry cut with an earlier one", {{"A", 10}, {"B", 20}, {"C", 30}, {"B", 100}}, part("A", 10), 1},
        {"above 100 ends, printed unchanged",
         {{"A", 10}, {"B", 20}, {"A", 150}},
         part("A", 150) + " - " + part("B", 20),
         2},
        {"negative printed unchanged", {{"Raycasting Normal Map", -5}}, part("Raycasting Normal Map", -5), 1},
        {"the same text again updates it", {{"A", 10}, {"B", 20}, {"A", 45}}, part("A", 45) + " - " + part("B", 20), 2},
        {"texts are case-sensitive", {{"a", 10}, {"A", 20}}, part("a", 10) + " - " + part("A", 20), 2},
        {"one operation ends", {{"A", 98}, {"A", 100}}, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QMainWindow window;
        // With text already showing, the rows that expect "" pass only if the reporter really
        // clears the bar.
        window.statusBar()->showMessage("before");
        QTZ_StatusReporter reporter(&window);
        for (const Report& report : r.reports)
            reporter.report(String(report.text), report.percent);
        EXPECT_EQ(window.statusBar()->currentMessage().toStdString(), r.message);
        EXPECT_EQ(reporter.entries.count, r.entries);
    }
}

TEST(StatusReporter, WithoutAWindowKeepsTheEntries)
{
    QTZ_StatusReporter reporter(nullptr);
    reporter.report(String("A"), 10);
    reporter.report(String("B"), 20);
    EXPECT_EQ(reporter.entries.count, 2);
    EXPECT_EQ(std::string(reporter.message().text()), part("A", 10) + " - " + part("B", 20));
    // B has to finish first, since A at 100 would stay listed while B is behind it.
    reporter.report(String("B"), 100);
    reporter.report(String("A"), 100);
    EXPECT_EQ(reporter.entries.count, 0);
    EXPECT_EQ(std::string(reporter.message().text()), "");
}

} // namespace
