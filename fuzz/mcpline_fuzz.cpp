// Fuzz target: the MCP server's handling of one line, including the app's
// answer to a tool call. The input is the line, then, after its first line
// feed, the bytes the app answers with. A small app end in a thread of its own
// owns the pipe in a temporary folder and answers every request with those
// bytes, except that the two file-saving tools are refused: the fuzzer must
// not write files wherever a line names.
//
// Besides not crashing, every answer must be one line of JSON.
#include "applink/applink.h"
#include "mcp/server.h"
#include "platform/json.h"
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr std::string_view responseMarker = " --response-file ";

struct FakeAppEnd {
    std::string home;
    AppLink link;
    std::optional<AgentFiles> files; // confined to the home, so no input reaches the machine's files
    std::mutex mutex;
    std::string answer = "{}";

    FakeAppEnd()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvctl-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        home = pattern;
        // Should the pipe ever be closed, give up at once instead of launching.
        link = makeAppLink(home, {"/bin/true", "fuzz.corvane", "", 0});
        files.emplace(FilePolicy {.workingDirectory = home, .places = {home}, .anyPlace = false, .temporaryDirectory = home});
        std::filesystem::create_directories(link.responseDirectory);
        if (mkfifo(link.pipePath.c_str(), 0600) != 0)
            std::abort();
        int reader = open(link.pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A write end of our own, so that the reader never sees an end.
        if (reader < 0 || open(link.pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) < 0)
            std::abort();
        std::thread([this, reader] { serve(reader); }).detach();
    }

    void serve(int reader)
    {
        std::string pending;
        for (;;) {
            pollfd entry {reader, POLLIN, 0};
            poll(&entry, 1, -1);
            char buffer[65536];
            ssize_t count = read(reader, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            pending.append(buffer, static_cast<size_t>(count));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                answerLine(pending.substr(0, end));
        }
    }

    void answerLine(const std::string& line)
    {
        size_t marker = line.rfind(responseMarker);
        if (marker == std::string::npos)
            return;
        std::string command = line.substr(0, marker);
        std::string bytes;
        {
            std::lock_guard lock(mutex);
            bytes = answer;
        }
        if (command.starts_with("agent ")) {
            std::optional<platform::JSON> call = platform::readJSON(platform::base64Decode(command.substr(6)).value_or(""));
            std::string tool = call && call->is_object() && call->value("tool", platform::JSON()).is_string() ? (*call)["tool"].get<std::string>() : "";
            if (tool == "save_pdf" || tool == "save_screenshot")
                bytes = R"({"error":"the fuzzer saves no files"})";
        }
        std::string path = link.responseDirectory + "/" + line.substr(marker + responseMarker.size());
        std::string temporary = link.responseDirectory + "/.answer";
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::rename(temporary.c_str(), path.c_str());
    }
};

FakeAppEnd& appEnd()
{
    static FakeAppEnd* end = [] {
        auto* made = new FakeAppEnd();
        std::atexit([] { std::filesystem::remove_all(appEnd().home); });
        return made;
    }();
    return *end;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string_view line = input.substr(0, split);
    std::string answer = split == std::string_view::npos ? "" : std::string(input.substr(split + 1));
    if (answer.empty())
        answer = "{}"; // an empty answer file is no answer: the call would wait for its time-out
    FakeAppEnd& app = appEnd();
    {
        std::lock_guard lock(app.mutex);
        app.answer = std::move(answer);
    }

    std::optional<MCPAnswerLine> reply = mcpAnswerLine(app.link, *app.files, line);
    if (reply) {
        std::string response = reply->text + std::string(reply->builtIn) + reply->rest;
        // The answer holds the id and the app's answer, each nested up to the limit.
        std::optional<platform::JSON> parsed = platform::readJSON(response, 3 * platform::deepestJSONNesting);
        if (response.find('\n') != std::string::npos || !parsed || !parsed->is_object() || !parsed->contains("id"))
            std::abort();
    }
    return 0;
}
