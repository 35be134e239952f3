/*
 * Keeps a list of running operations and shows it as one line in the status bar. report updates or
 * adds an entry, removes finished ones, then has message build the line.
 */
#include "InterfaceQt/QTZ_StatusReporter.h"

#include <cstdio>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>

QTZ_StatusReporter::QTZ_StatusReporter(QMainWindow* mainWindow) : window(mainWindow) {}

void QTZ_StatusReporter::report(const String& text, int percent)
{
    int32_t at = -1;
    for (int32_t i = 0; i < entries.count && at < 0; ++i)
        if (entries[i].text == text)
            at = i;
    if (at >= 0) {
        entries[at].percent = percent;
    } else {
        ProgressEntry entry;
        entry.text = text;
        entry.percent = percent;
        entries.append(entry);
        at = entries.count - 1;
    }

    // With A, B and C listed, B at 100 leaves only A. A at 100 stays while others are listed and
    // clears the list once it is alone.
    if (percent >= 100) {
        if (entries.count == 1) {
            entries.clear();
        } else if (at > 0) {
            // the finished operation and every one after it end together
            for (int32_t i = at; i < entries.count; ++i)
                entries[i].text.drop();
            entries.count = at;
        }
    }

    if (!window)
        return;
    window->statusBar()->showMessage(QString::fromUtf8(message().text()));
    // Handling events can run other code, even another report, so nothing here touches entries
    // afterwards.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

String QTZ_StatusReporter::message() const
{
    String result("");
    for (int32_t i = 0; i < entries.count; ++i) {
        if (i > 0)
            result += " - ";
        char number[32];
        std::snprintf(number, sizeof number, " %i", int(entries[i].percent));
        result += entries[i].text;
        result += number;
        result += "% Completed";
    }
    return result;
}
