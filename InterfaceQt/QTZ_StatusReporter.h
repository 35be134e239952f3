#pragma once

#include <cstdint>

#include <QPointer>

#include "core/Array.h"
#include "core/StatusReporter.h"
#include "core/String.h"

class QMainWindow;

// One running operation: its text, which is also its key, and the last
// percentage reported for it.
struct ProgressEntry {
    String text;
    int32_t percent = 0;
};

// The progress of every running operation in the main window's status bar,
// as "<text> <percent>% Completed" joined by " - ", in the order the texts
// were first reported. Each report lets the toolkit repaint (user input
// stays queued) so the message shows while the operation goes on.
//
// An operation ends at 100 or more and takes the operations reported after
// it along; the first one stays listed while later ones run. Texts are
// compared exactly, case included.
class QTZ_StatusReporter : public StatusReporter
{
public:
    Array<ProgressEntry> entries;

    // Writes into window's status bar; with no window the entries are kept
    // and nothing is shown.
    explicit QTZ_StatusReporter(QMainWindow* window);

    void report(const String& text, int percent) override;

    // The status-bar message for the current entries; "" when none runs.
    String message() const;

private:
    QPointer<QMainWindow> window;
};
