// What the checks of an agent's file paths cost per call, in the server's
// own code: resolving and checking a save's path and opening its folder
// (against the unchecked write beside it, to show the share), and an
// upload's check and private copy of a small file. And what the agent's
// rules cost: judging an address (as the server does with an address the
// agent gives, and the app with each request the browser holds), a request
// line carrying the rules against one without, and the app reading them.
#include "mcp/filepolicy.h"
#include "platform/json.h"
#include "platform/platform.h"
#include "tests/support/toolrun.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Places {
    TemporaryDirectory work, temporary;
    FilePolicy policy = makeFilePolicy(work.path.string(), (work.path / "Downloads").string(), temporary.path.string(), {}, false);
    Places() { writeFile(work.path / "receipt.txt", std::string(4096, 'r')); }
};

void checkSavePath(benchmark::State& state)
{
    Places places;
    for (auto _ : state)
        benchmark::DoNotOptimize(checkedAgentFile(places.policy, "save_pdf", FileUse::write, "sub/../page.pdf"));
}

void checkAndWriteSave(benchmark::State& state)
{
    Places places;
    const std::string bytes(64 * 1024, 'p');
    for (auto _ : state) {
        CheckedFile file = checkedAgentFile(places.policy, "save_pdf", FileUse::write, "page.pdf");
        file.folder.replaceFile(file.name, bytes);
    }
}

void uncheckedWriteSave(benchmark::State& state)
{
    Places places;
    const std::string bytes(64 * 1024, 'p');
    for (auto _ : state)
        platform::writeFileAtomically((places.work.path / "page.pdf").string(), bytes);
}

void checkAndStageUpload(benchmark::State& state)
{
    Places places;
    UploadStaging staging(places.temporary.path.string());
    std::string path = (places.work.path / "receipt.txt").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(staging.stagedCopy(checkedAgentFile(places.policy, "upload_file", FileUse::read, path)));
}

AgentRules rulesWithLists(const Places& places)
{
    return agentRulesOf(places.policy, parseOriginList("127.0.0.1;localhost;*.example.com"), parseOriginList("tracker.example;http://127.0.0.1:9"));
}

void judgeWebAddress(benchmark::State& state)
{
    Places places;
    AgentRules rules = rulesWithLists(places);
    for (auto _ : state)
        benchmark::DoNotOptimize(addressRefusal(rules, "https://shop.example.com/cart?item=42"));
}

void judgeFileAddress(benchmark::State& state)
{
    Places places;
    AgentRules rules = rulesWithLists(places);
    std::string address = "file://" + (places.work.path / "receipt.txt").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(addressRefusal(rules, address));
}

// The request line of a snapshot call, as the bridge writes it.
void requestLine(benchmark::State& state, bool withRules)
{
    Places places;
    platform::JSON confinement = agentRulesJSON(rulesWithLists(places));
    for (auto _ : state) {
        platform::JSON request = {{"tool", "take_snapshot"}, {"arguments", {{"pageId", "page-2"}}}};
        if (withRules)
            request["confinement"] = confinement;
        benchmark::DoNotOptimize("agent " + platform::base64Encode(platform::writeJSON(request)));
    }
}

void readRules(benchmark::State& state)
{
    Places places;
    platform::JSON confinement = agentRulesJSON(rulesWithLists(places));
    for (auto _ : state)
        benchmark::DoNotOptimize(agentRulesFromJSON(confinement));
}

} // namespace

BENCHMARK(judgeWebAddress)->Unit(benchmark::kMicrosecond);
BENCHMARK(judgeFileAddress)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(requestLine, withoutRules, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(requestLine, withRules, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(readRules)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkSavePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkAndWriteSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(uncheckedWriteSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkAndStageUpload)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
