/*
 * Makes a folder with its parents and takes an exclusive flock on a file, without waiting for it.
 * The lock lasts while the returned descriptor stays open, so a file left behind by an ended
 * process blocks nobody.
 */
#include "app/host/instancelock.h"

#include "platform/log.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

using platform::throwSystemError;

void createPrivateFolder(const std::string& path)
{
    std::filesystem::path partial;
    for (const auto& component : std::filesystem::path(path)) {
        partial /= component;
        // For "/a/b" this tries "/", "/a" and "/a/b"; those that exist keep their permissions.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throwSystemError("mkdir " + partial.string());
    }
}

std::optional<int> takeInstanceLock(const std::string& path)
{
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throwSystemError("open " + path);
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            close(descriptor);
            return std::nullopt;
        }
        throwSystemError("flock " + path);
    }
    std::string processIdentifier = std::to_string(getpid()) + "\n";
    // Emptied only once the lock is held, so a losing process never erases the holder's ID.
    if (ftruncate(descriptor, 0) != 0 || write(descriptor, processIdentifier.data(), processIdentifier.size()) < 0)
        logMessage("write " + path + ": " + std::strerror(errno));
    return descriptor;
}
