#pragma once
// Every benchmark program measures the project next to a baseline and prints
// the ratio once all runs are done. This records each run's figures (the
// median when run with repetitions) for that last step.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace ardel::bench {

struct Figure {
    double time = 0;  // real time per iteration, in nanoseconds
    std::map<std::string, double> counters;  // bytes_per_second, items_per_second, ...
};

class Recorder : public benchmark::ConsoleReporter {
public:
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
        ConsoleReporter::ReportRuns(runs);
    }
    // By "BM_Name/arg" or by the bare "BM_Name"; null when it did not run.
    const Figure* Find(const std::string& name) const {
        auto it = m_figures.find(name);
        return it == m_figures.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Figure> m_figures;
    std::set<std::string> m_medians;
};

// Runs the selected benchmarks, then hands what they measured to `report`.
inline int RunAndReport(int argc, char** argv, const std::function<void(const Recorder&)>& report) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    report(recorder);
    benchmark::Shutdown();
    return 0;
}

}  // namespace ardel::bench
