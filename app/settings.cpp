/*
 * Reads and writes the small JSON file that holds the app's settings. readSettings starts from a
 * default AppSettings and overwrites just the fields whose key is present with the right type, so
 * it gives a usable value whatever state the file is in. writeDefaultSettingsIfMissing writes the
 * same defaults under the same key names, so a key renamed on one side must be renamed on the
 * other. Trouble with the file is logged, not passed on to the caller.
 */
#include "app/settings.h"

#include "platform/log.h"
#include "platform/json.h"
#include "platform/platform.h"

#include <filesystem>
#include <system_error>

using platform::JSON;

namespace {

const char* windowModeName(WindowMode mode)
{
    switch (mode) {
    case WindowMode::headless:
        return "headless";
    case WindowMode::window:
        return "window";
    case WindowMode::automatic:
        break;
    }
    return "automatic";
}

} // namespace

std::string settingsPath(const std::string& supportDirectory)
{
    return supportDirectory + "/settings.json";
}

AppSettings readSettings(const std::string& path)
{
    AppSettings settings;
    platform::FileContents file = platform::readFile(path);
    if (!file.bytes) {
        // A file that does not exist yet is the normal first start, so it gives the defaults
        // without a log line; other read errors are logged.
        if (file.error != std::errc::no_such_file_or_directory)
            logMessage("could not read the settings file " + path + ": " + file.error.message() + "; using the defaults");
        return settings;
    }
    std::optional<std::string>& text = file.bytes;
    std::optional<JSON> document = platform::readJSON(*text);
    if (!document || !document->is_object()) {
        logMessage("the settings file " + path + " is not a JSON object; using the defaults");
        return settings;
    }
    if (auto value = document->find("realClickEnabled"); value != document->end() && value->is_boolean())
        settings.realClickEnabled = value->get<bool>();
    if (auto value = document->find("searchAddress"); value != document->end() && value->is_string())
        settings.searchAddress = value->get<std::string>();
    if (auto value = document->find("windowMode"); value != document->end() && value->is_string()) {
        std::string mode = value->get<std::string>();
        // An unknown word, like "automatic" itself, matches neither test and leaves the default
        // mode standing.
        if (mode == "headless")
            settings.windowMode = WindowMode::headless;
        else if (mode == "window")
            settings.windowMode = WindowMode::window;
    }
    return settings;
}

void writeDefaultSettingsIfMissing(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return;
    AppSettings defaults;
    JSON document = {
        {"realClickEnabled", defaults.realClickEnabled},
        {"searchAddress", defaults.searchAddress},
        {"windowMode", windowModeName(defaults.windowMode)},
    };
    try {
        platform::writeFileAtomically(path, platform::writeJSON(document, platform::JSONLayout::prettySorted, platform::JSONSlashes::plain) + "\n");
    } catch (const std::system_error& failure) {
        // A failed write is only logged, since readSettings gives these same defaults when there
        // is no file.
        logMessage("could not write the settings file " + path + ": " + failure.what());
    }
}
