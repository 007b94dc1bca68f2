// The app's settings, kept in "settings.json" in the support directory so a
// person can change them with any editor. They are read afresh for each
// request that needs them, so a change counts without a restart.
#pragma once

#include <string>

enum class WindowMode { automatic, headless, window };

struct AppSettings {
    bool realClickEnabled = false; // trusted mouse clicks for "realclick"
    std::string searchAddress = "https://duckduckgo.com/?q=%s"; // %s: the percent-encoded query
    WindowMode windowMode = WindowMode::automatic; // automatic: a window when there is a display
    bool operator==(const AppSettings&) const = default;
};

std::string settingsPath(const std::string& supportDirectory);

// The settings in the file; defaults for what is missing or unreadable.
AppSettings readSettings(const std::string& path);

// Writes the defaults when there is no settings file yet, so that a person
// finds every setting there to edit.
void writeDefaultSettingsIfMissing(const std::string& path);
