// Start-up and dispatch: compute the process-wide values once, pick the
// command from the first argument, run it and exit. One handler at the top
// turns any failure that no command caught into one "Error: " line and
// status 1.
#include "applink/transporterror.h"
#include "main/buildsettings.h"
#include "main/builtintexts.h"
#include "main/clientsetup.h"
#include "main/commands.h"
#include "main/output.h"
#include "platform/platform.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Command {
    std::string_view word;
    CommandHandler run;
};

// The command words in the order they are searched.
constexpr Command commands[] = {
    {"help", runHelp},
    {"--help", runHelp},
    {"-h", runHelp},
    {"docs", runDocs},
    {"mcp", runMCP},
    {"mcp-config", runMCPConfig},
    {"install-mcp", runInstallMCP},
    {"install-skill", runInstallSkill},
    {"open", runOpen},
    {"search", runSearch},
    {"new", runSimple},
    {"close", runSimple},
    {"back", runSimple},
    {"forward", runSimple},
    {"reload", runSimple},
    {"tabs", runSimple},
    {"focus", runSimple},
    {"switch", runSwitch},
    {"wait", runWait},
    {"get", runGet},
    {"js", runJSCommand},
    {"click", runClick},
    {"type", runType},
    {"snapshot", runSnapshot},
    {"screenshot", runScreenshot},
    {"notify", runNotify},
};

AppLink appLink(const char* argument0)
{
    AppLink link = makeAppLink(platform::homeDirectory(), {corvaneLauncher, corvaneBundleIdentifier, argument0, corvaneLaunchWaitSeconds});
    link.writeWaitSeconds = corvaneWriteWaitSeconds;
    return link;
}

int dispatch(const std::vector<std::string>& arguments, const AppLink& link)
{
    if (arguments.size() < 2) {
        printUsage();
        return 1;
    }
    std::string word = platform::lowercased(arguments[1]);
    for (const Command& command : commands) {
        if (command.word == word) {
            command.run(Invocation {link, arguments});
            return 0;
        }
    }
    std::fputs(("Error: unknown command '" + arguments[1] + "'\n\n").c_str(), stderr);
    printUsage();
    return 1;
}

} // namespace

int main(int argc, char** argv)
try {
    // A reader that leaves a pipe must surface as a write error, not kill the tool.
    std::signal(SIGPIPE, SIG_IGN);

    static const AppLink link = appLink(argc > 0 ? argv[0] : "");
    static const std::vector<std::string> arguments(argv, argv + argc);
    int status = dispatch(arguments, link);
    closeStandardOutput();
    return status;
} catch (...) {
    std::fprintf(stderr, "Error: %s\n", errorDescription(std::current_exception()).c_str());
    return 1;
}
