#pragma once

// A status reporter that keeps every report, installed as the process's
// reporter while it lives (the previous one comes back afterwards).

#include <string>
#include <utility>
#include <vector>

#include "core/StatusReporter.h"

namespace zarn::test {

class RecordingStatusReporter : public StatusReporter
{
public:
    std::vector<std::pair<std::string, int>> reports;

    RecordingStatusReporter() : previous(statusReporter) { statusReporter = this; }
    ~RecordingStatusReporter() override { statusReporter = previous; }
    RecordingStatusReporter(const RecordingStatusReporter&) = delete;
    RecordingStatusReporter& operator=(const RecordingStatusReporter&) = delete;

    void report(const String& text, int percent) override { reports.emplace_back(text.text(), percent); }

    // The percentages reported, in order.
    std::vector<int> percents() const
    {
        std::vector<int> list;
        for (const auto& entry : reports)
            list.push_back(entry.second);
        return list;
    }

private:
    StatusReporter* previous;
};

} // namespace zarn::test
