// Settings fixed when the tool is built and shared with the app. Each
// executable variant compiles buildsettings.cpp with its own values.
#pragma once

extern const char* const corvaneBundleIdentifier;
extern const char* const corvaneLauncher;
