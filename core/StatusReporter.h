#pragma once

#include "core/String.h"

// How long operations of the core tell the user how far they have come. The
// interface layer implements it (one instance, stored in statusReporter at
// start-up); the core never sees a toolkit class. Callers test the pointer
// for null before each report.
class StatusReporter
{
public:
    virtual ~StatusReporter();
    // Shows "<text> - <percent>% Completed" for the operation named by text
    // and lets the toolkit repaint; 100 or more ends that operation.
    virtual void report(const String& text, int percent) = 0;
};

// A reporter that shows nothing; for tests and headless runs.
class NullStatusReporter : public StatusReporter
{
public:
    void report(const String& text, int percent) override;
};

// The reporter in use; null until the interface layer sets it, and then no
// report is made.
extern StatusReporter* statusReporter;
