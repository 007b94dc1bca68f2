/*
 * Turns four build macros into typed constants; a missing macro stops the compile.
 */
#include "main/buildsettings.h"

const char* const corvaneBundleIdentifier = CORVANE_BUNDLE_ID;
const char* const corvaneLauncher = CORVANE_LAUNCHER;
const double corvaneLaunchWaitSeconds = CORVANE_LAUNCH_WAIT_SECONDS;
const double corvaneWriteWaitSeconds = CORVANE_WRITE_WAIT_SECONDS;
