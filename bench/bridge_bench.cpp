// A Lua loop calling a bound native method with one number argument, against
// the same loop calling a plain lua_CFunction doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace {

using namespace ardel::lua;

constexpr int kCallsPerLoop = 10000;

struct Accumulator {
    double total = 0;
    void Add(double x) { total += x; }
};

// A second type: a C++ type has one binding.
struct AccumulatorByPointer : Accumulator {};

int RawAdd(lua_State* L) {
    auto* acc = static_cast<Accumulator*>(lua_touserdata(L, 1));
    acc->Add(luaL_checknumber(L, 2));
    return 0;
}

const char* kLoop = "local o = ... for i = 1, 10000 do o:Add(1) end";

void RunLoop(benchmark::State& state, LuaEnv& env, const Accumulator& acc) {
    auto loop = env.Load(kLoop, "loop");
    auto obj = env.GetGlobal<LuaRef>("obj");
    for (auto _ : state) loop.Call(obj);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
    benchmark::DoNotOptimize(acc.total);
}

void RegisterAccumulator() {
    static const bool once = [] {
        Class<Accumulator>("Bench.Accumulator").Constructor<>().Method<&Accumulator::Add>("Add");
        // The same member given as a run-time member pointer, for comparison.
        Class<AccumulatorByPointer>("Bench.AccumulatorByPointer")
            .Constructor<>()
            .Method("Add", &AccumulatorByPointer::Add);
        return true;
    }();
    (void)once;
}

void RunBound(benchmark::State& state, const char* setup) {
    RegisterAccumulator();
    LuaEnv env;
    env.Run(setup, "setup");
    lua_State* L = env.state();
    env.GetGlobal<LuaRef>("obj").Push(L);
    const auto* acc = static_cast<const Accumulator*>(detail::ToBox(L, -1)->raw);
    lua_pop(L, 1);
    RunLoop(state, env, *acc);
    if (acc->total <= 0) state.SkipWithError("bound method did not run");
}

void BM_BoundMethodCall(benchmark::State& state) { RunBound(state, "obj = CS.Bench.Accumulator()"); }

void BM_BoundMethodCallByPointer(benchmark::State& state) {
    RunBound(state, "obj = CS.Bench.AccumulatorByPointer()");
}

void BM_RawCFunctionCall(benchmark::State& state) {
    LuaEnv env;
    lua_State* L = env.state();
    // A userdata with a metatable whose __index table holds the raw function:
    // the same method lookup the bound class gets.
    auto* acc = new (lua_newuserdata(L, sizeof(Accumulator))) Accumulator();
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "obj");
    RunLoop(state, env, *acc);
    if (acc->total <= 0) state.SkipWithError("raw function did not run");
}

BENCHMARK(BM_BoundMethodCall);
BENCHMARK(BM_RawCFunctionCall);
BENCHMARK(BM_BoundMethodCallByPointer);

// Keeps the per-call times to print the ratio after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                perCall[r.benchmark_name()] = r.GetAdjustedRealTime() / kCallsPerLoop;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perCall;  // ns per call
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto bound = reporter.perCall.find("BM_BoundMethodCall");
    const auto raw = reporter.perCall.find("BM_RawCFunctionCall");
    if (bound != reporter.perCall.end() && raw != reporter.perCall.end() && raw->second > 0) {
        std::printf("per call: bound %.2f ns, raw %.2f ns\n", bound->second, raw->second);
        std::printf("ratio BM_BoundMethodCall/BM_RawCFunctionCall: %.3f (limit 1.3)\n", bound->second / raw->second);
    }
    return 0;
}
