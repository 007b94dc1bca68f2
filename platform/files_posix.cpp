// Reading whole files, writing them so that readers never see a half-written
// one, and making private folders.
#include "platform/platform.h"

#include "platform/heldfolder.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

void writeFileAtomically(const std::string& path, std::string_view bytes)
{
    // The new file lies beside the old one: rename only replaces in one step
    // within a file system.
    std::filesystem::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int file = mkstemp(temporary.data());
    if (file < 0)
        throwSystemError("mkstemp", errno);
    try {
        // mkstemp makes the file private; give it the mode a plain new file would get.
        mode_t mask = umask(0);
        umask(mask);
        if (fchmod(file, 0666 & ~mask) != 0)
            throwSystemError("fchmod", errno);
        writeAll(file, bytes);
        if (fsync(file) != 0)
            throwSystemError("fsync", errno);
        int closed = close(file);
        file = -1;
        if (closed != 0)
            throwSystemError("close", errno);
        if (rename(temporary.c_str(), path.c_str()) != 0)
            throwSystemError("rename", errno);
    } catch (...) {
        if (file >= 0)
            close(file);
        unlink(temporary.c_str());
        throw;
    }
}

FileContents readFile(const std::string& path)
{
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {std::nullopt, std::error_code(errno, std::generic_category())};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t count = read(file, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            std::error_code error(errno, std::generic_category());
            close(file);
            return {std::nullopt, error};
        }
    }
    close(file);
    return {std::move(bytes), {}};
}

void createPrivateDirectories(const std::string& path)
{
    std::filesystem::path partial;
    for (const std::filesystem::path& component : std::filesystem::path(path)) {
        partial /= component;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "mkdir " + partial.string());
    }
}

} // namespace platform
