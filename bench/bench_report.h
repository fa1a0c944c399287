#pragma once
// Every benchmark program measures the project next to a baseline and prints
// the ratio once all runs are done. This records each run's figures (the
// median when run with repetitions) for that last step, while the output
// itself stays Google Benchmark's own: the reporter chosen by
// --benchmark_format (console, json, csv), --benchmark_out and the other
// standard flags work as in any benchmark program.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace ardel::bench {

struct Figure {
    double time = 0;  // real time per iteration, in nanoseconds
    std::map<std::string, double> counters;  // bytes_per_second, items_per_second, ...
};

// Passes everything to the display reporter the flags chose, noting the
// figures on the way.
class Recorder : public benchmark::BenchmarkReporter {
public:
    // `display` is owned by the library (CreateDefaultDisplayReporter).
    explicit Recorder(benchmark::BenchmarkReporter* display) : m_display(display) {}

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
    void Finalize() override { m_display->Finalize(); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string full = run.run_name.str();
            if (!median && m_medians.count(full)) continue;
            if (median) m_medians.insert(full);
            Figure f;
            f.time = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
            m_figures[full] = f;
            m_figures[run.run_name.function_name] = f;  // also by the bare name
        }
        m_display->ReportRuns(runs);
    }
    // By "BM_Name/arg" or by the bare "BM_Name"; null when it did not run.
    const Figure* Find(const std::string& name) const {
        auto it = m_figures.find(name);
        return it == m_figures.end() ? nullptr : &it->second;
    }
    // The display prints the console table, where the ratio lines belong.
    bool console() const { return dynamic_cast<benchmark::ConsoleReporter*>(m_display) != nullptr; }

private:
    benchmark::BenchmarkReporter* m_display;
    std::map<std::string, Figure> m_figures;
    std::set<std::string> m_medians;
};

// Runs the selected benchmarks, then hands what they measured to `report`,
// whose lines (printed to standard output) follow the console table; with
// another display format they go to standard error, so that standard output
// holds only the JSON or CSV document the tools read.
inline int RunAndReport(int argc, char** argv, const std::function<void(const Recorder&)>& report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&recorder);
    const int savedOut = recorder.console() ? -1 : ::dup(STDOUT_FILENO);
    if (savedOut < 0) {
        report(recorder);
    } else {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        report(recorder);
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedOut);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace ardel::bench
