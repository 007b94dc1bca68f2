// `corvctl js '1+1'` through the Linux app and a headless Chromium, from the
// tool's start to its exit: the pipe, the app, one evaluation in the page and
// the answer file. The app is started once beforehand; each repetition is one
// run of the tool, and the median over the repetitions is the figure to read.
#include "tests/app/appsession.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

AppSession* app = nullptr;

void jsRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        ToolRun run = app->run({"js", "1+1"});
        if (run.status != 0 || run.standardOutput != "{\"ok\":true,\"result\":2}\n")
            state.SkipWithError(("unexpected answer: " + run.standardOutput + run.standardError).c_str());
    }
}

} // namespace

BENCHMARK(jsRoundTrip)->Iterations(1)->Repetitions(100)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    AppSession session(CORVCTL_PATH);
    ToolRun start = session.run({"js", "1+1"});
    if (start.status != 0) {
        std::fprintf(stderr, "the app did not start: %s\n", start.standardError.c_str());
        return 1;
    }
    app = &session;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app = nullptr;
    return 0;
}
