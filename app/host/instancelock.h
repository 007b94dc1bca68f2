// The app's folder and its single-instance lock: one app runs per user.
#pragma once

#include <optional>
#include <string>

// Creates the folder and its parents, the new ones readable only by the user;
// throws std::system_error naming the call that failed.
void createPrivateFolder(const std::string& path);

// Takes the lock file's lock and writes the app's process ID into it; nothing
// when another app holds it. Throws std::system_error naming the failed call.
std::optional<int> takeInstanceLock(const std::string& path);
