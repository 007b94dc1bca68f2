/*
 * Does file work relative to an open folder descriptor, so each call names a single entry and the
 * kernel does not walk the folder's path again. A HeldFolder comes from walking an absolute path
 * down from the root or from making a folder inside one already held. Its descriptor is owned by
 * an OwnedDescriptor, which closes it on destruction or when another is moved in. System call
 * failures are thrown with the errno of the failed call, apart from the few that the code retries
 * or reports as an absent entry.
 */
#include "platform/heldfolder.h"

#include "platform/platform.h"
#include "platform/systemerror.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

// A folder opened only to reach what is inside it, where the system can;
// else opened for reading, which a folder its owner may not read refuses.
#ifdef O_PATH
constexpr int folderAccess = O_PATH;
#else
constexpr int folderAccess = O_RDONLY;
#endif

} // namespace

void writeAll(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t count = write(file, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("write", errno);
        }
        // A write may take only part: if 65536 of 100000 bytes go out, the next round starts at
        // the remaining 34464.
        bytes.remove_prefix(static_cast<size_t>(count));
    }
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept
{
    // Without this check a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}

OwnedDescriptor::~OwnedDescriptor()
{
    if (descriptor >= 0)
        close(descriptor);
}

HeldFolder HeldFolder::open(const std::string& absolutePath)
{
    OwnedDescriptor current(::open("/", folderAccess | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        throwSystemError("open /", errno);
    std::filesystem::path reached = "/";
    for (const std::filesystem::path& component : std::filesystem::path(absolutePath).relative_path()) {
        // A trailing slash yields an empty component, which openat would refuse with ENOENT.
        if (component.empty())
            continue;
        reached /= component;
        // O_DIRECTORY matters beside O_NOFOLLOW: with O_PATH, O_NOFOLLOW alone would open the link
        // itself instead of failing.
        OwnedDescriptor next(openat(current.get(), component.c_str(), folderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            throwSystemError("openat " + reached.string(), errno);
        // Closes the parent only now that its child is open, so a walk of any depth holds at most
        // two descriptors.
        current = std::move(next);
    }
    return HeldFolder(std::move(current));
}

std::optional<struct stat> HeldFolder::entryStatus(const std::string& name) const
{
    struct stat status {};
    if (fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    if (errno == ENOENT)
        return std::nullopt;
    throwSystemError("fstatat " + name, errno);
}

void HeldFolder::replaceFile(const std::string& name, std::string_view bytes) const
{
    std::string temporary;
    int file = -1;
    // O_EXCL refuses a name already in use, and the loop then draws another; any other error ends
    // it.
    while (file < 0) {
        temporary = "." + name + "." + randomUUID().substr(0, 8);
        // The mode a plain new file gets, less the process's mask.
        file = openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file < 0 && errno != EEXIST)
            throwSystemError("openat " + temporary, errno);
    }
    try {
        writeAll(file, bytes);
        // Flushed before the rename, so that after a crash the name does not lead to a file whose
        // bytes never reached the disk.
        if (fsync(file) != 0)
            throwSystemError("fsync", errno);
        int closed = close(file);
        // Cleared before the result is checked: the handler below must not close the number again,
        // since another thread may have been given it.
        file = -1;
        if (closed != 0)
            throwSystemError("close", errno);
        if (renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
            throwSystemError("renameat", errno);
    } catch (...) {
        if (file >= 0)
            close(file);
        unlinkat(folder.get(), temporary.c_str(), 0);
        throw;
    }
}

OwnedDescriptor HeldFolder::openForReading(const std::string& name) const
{
    // O_NOCTTY keeps a terminal opened by this name from becoming the process's controlling
    // terminal.
    OwnedDescriptor file(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        throwSystemError("openat " + name, errno);
    return file;
}

void HeldFolder::copyInto(const std::string& name, const OwnedDescriptor& source) const
{
    // An existing entry of this name, even a symbolic link, makes this fail rather than be
    // overwritten.
    OwnedDescriptor copy(openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (copy.get() < 0)
        throwSystemError("openat " + name, errno);
    char buffer[65536];
    for (;;) {
        // Reads from the source's current offset and moves it, so a source already read in part
        // yields only the rest.
        ssize_t count = read(source.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throwSystemError("read", errno);
        if (count == 0)
            break;
        writeAll(copy.get(), std::string_view(buffer, static_cast<size_t>(count)));
    }
}

HeldFolder HeldFolder::makeFolder(const std::string& name) const
{
    if (mkdirat(folder.get(), name.c_str(), 0700) != 0)
        throwSystemError("mkdirat " + name, errno);
    // Opened without following links, so a link put in place of the new folder between the two
    // calls is refused.
    OwnedDescriptor made(openat(folder.get(), name.c_str(), folderAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() < 0)
        throwSystemError("openat " + name, errno);
    return HeldFolder(std::move(made));
}

} // namespace platform
