// One terminal command from process start to exit, against an app end that
// answers at once: the tool as shipped (woken when the answer appears) beside
// a build that only polls every 0.1 seconds. Each repetition is one run of the
// tool; the median over the repetitions is the figure to read.
#include "tests/support/fakeapp.h"
#include "tests/support/toolrun.h"

#include <benchmark/benchmark.h>

namespace {

void roundTrip(benchmark::State& state, const std::string& tool)
{
    TemporaryDirectory home;
    FakeApp app(home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; });
    for (auto _ : state) {
        ToolRun run = runTool(tool, {"tabs"}, {.home = home.path.string()});
        if (run.status != 0)
            state.SkipWithError(run.standardError.c_str());
    }
}

} // namespace

BENCHMARK_CAPTURE(roundTrip, wokenByTheAnswer, std::string(CORVCTL_PATH))
    ->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(roundTrip, pollingOnly, std::string(POLL_TOOL_PATH))
    ->Iterations(1)->Repetitions(200)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
