// An app of the test's own: a temporary home folder, the built corvctl run
// with it (so the first command launches the app as a user's would), and the
// app with its browser stopped when the session ends.
#pragma once

#include "tests/support/toolrun.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AppSession {
    std::string tool;
    TemporaryDirectory home;
    std::filesystem::path supportDirectory;

    explicit AppSession(std::string tool);
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;
    ~AppSession();

    ToolRun run(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory = {});

    // The app's process, from its lock file, while it runs.
    std::optional<pid_t> appProcess();
    // Stops the app with SIGTERM and waits for it and its browser to go; kills
    // whatever of theirs is left after a while. True when the app stopped by itself.
    bool stop();

    // Writes the line into the app's pipe as it stands.
    void writeLine(const std::string& line);
    // Writes the command with a fresh response file; returns the file's name.
    std::string send(const std::string& command);
    // The bytes of the answer in that file, once it is there (or after a long while).
    std::string answerTo(const std::string& responseName);
    // Sends the command and returns the answer's bytes.
    std::string request(const std::string& command);

    std::string log();
    std::filesystem::path pipePath() const { return supportDirectory / "cli.pipe"; }
    std::filesystem::path settingsPath() const { return supportDirectory / "settings.json"; }
    void writeSettings(const nlohmann::json& settings);
};

// Whether the process exists and has not ended (a zombie has ended).
bool isRunning(pid_t process);

// The processes whose command line contains the text.
std::vector<pid_t> processesMentioning(const std::string& text);

// Checks the condition every 50 ms until it holds or the seconds pass.
bool eventually(const std::function<bool()>& condition, double seconds = 20);
