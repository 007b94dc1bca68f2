#include "main/buildsettings.h"

const char* const corvaneBundleIdentifier = CORVANE_BUNDLE_ID;
const char* const corvaneLauncher = CORVANE_LAUNCHER;
