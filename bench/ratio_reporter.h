#pragma once

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/application.h"

// Keeps the real time per iteration of each benchmark (the median of its repetitions), in seconds, and its counters, so
// a run can end with the ratios that matter, each on a line of its own.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved output reads as plain lines.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    std::map<std::string, double> seconds;
    // The user counters of each benchmark's last run, by name.
    std::map<std::string, benchmark::UserCounters> counters;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A repeated benchmark counts by its median.
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "median" : run.repetitions > 1)
                continue;
            const std::string name = run.run_name.function_name;
            seconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            counters[name] = run.counters;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "<label> ratio: x.xxx" for ours / theirs; nothing when either did not run.
    double printRatio(const char* label, const std::string& ours, const std::string& theirs)
    {
        const double a = seconds[ours], b = seconds[theirs];
        if (a <= 0 || b <= 0)
            return 0;
        std::printf("%s ratio: %.3f (%s %.3f ms, %s %.3f ms)\n", label, a / b, ours.c_str(), a * 1e3, theirs.c_str(),
                    b * 1e3);
        return a / b;
    }
};

// The main of a benchmark of the window code: an off-screen application, the registered
// benchmarks, then the ratios that `report` prints from the reporter.
template <class Report> int runOffscreen(int argc, char** argv, Report report)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}
