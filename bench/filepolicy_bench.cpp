// What the checks of an agent's file paths cost per call, in the server's
// own code: resolving and checking a save's path and opening its folder
// (against the unchecked write beside it, to show the share), and an
// upload's check and private copy of a small file.
#include "mcp/filepolicy.h"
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

} // namespace

BENCHMARK(checkSavePath)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkAndWriteSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(uncheckedWriteSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkAndStageUpload)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
