// Running the built tool as a user would: arguments in, standard output,
// standard error and exit status out, with a home folder of the test's own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1;
    std::string standardOutput;
    std::string standardError;
};

struct RunOptions {
    std::string home;                                 // HOME for the tool; inherited when empty
    std::filesystem::path workingDirectory;           // the test's own when empty
    std::string standardInput;                        // fed to the tool, then closed
    std::map<std::string, std::string> environment;   // extra or replaced variables
    std::string standardOutputFile;                   // opened for the tool's output instead of a pipe
};

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options = {});

// A temporary folder removed with everything in it when the value goes away.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
