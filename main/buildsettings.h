// Settings fixed when the tool is built and shared with the app. Each
// executable variant compiles buildsettings.cpp with its own values.
#pragma once

extern const char* const corvaneBundleIdentifier;
extern const char* const corvaneLauncher;
// How long the tool tries the pipe after a launch, and how long a write waits
// for the app to drain a full pipe; tests build variants that give up sooner.
extern const double corvaneLaunchWaitSeconds;
extern const double corvaneWriteWaitSeconds;
