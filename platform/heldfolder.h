// A folder held open by its descriptor, and the file work done inside it by
// name alone (the *at calls), so that what was checked about the folder's
// path still holds when its files are made or read: no later change of the
// path (a folder swapped for a symbolic link) can send the work elsewhere.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Writes every byte to the open file, going on after interruptions; throws
// std::system_error ("write") when it cannot.
void writeAll(int file, std::string_view bytes);

// An open file descriptor, closed when the value goes away.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor) : descriptor(descriptor) { }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) { }
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
    ~OwnedDescriptor();
    int get() const { return descriptor; }

private:
    int descriptor = -1;
};

class HeldFolder {
public:
    // Opens the folder at an absolute path one component at a time from the
    // root, following no symbolic link on the way. Throws std::system_error
    // ("openat <path>") when a component is missing, is not a folder or is a
    // symbolic link.
    static HeldFolder open(const std::string& absolutePath);

    // What the entry of that name is, not following a symbolic link; nothing
    // when there is none. Throws std::system_error for any other failure.
    std::optional<struct stat> entryStatus(const std::string& name) const;

    // Replaces the entry of that name by a regular file of the bytes in one
    // step: they go to a new file beside it, renamed over it. Throws
    // std::system_error naming the call that failed.
    void replaceFile(const std::string& name, std::string_view bytes) const;

    // Opens the entry for reading, without following a symbolic link and
    // without waiting on a FIFO; the caller checks what it opened.
    OwnedDescriptor openForReading(const std::string& name) const;

    // Makes a new regular file of that name, open to its owner only, with the
    // readable file's bytes. Throws std::system_error.
    void copyInto(const std::string& name, const OwnedDescriptor& source) const;

    // Makes a folder of that name, open to its owner only, and holds it.
    HeldFolder makeFolder(const std::string& name) const;

private:
    explicit HeldFolder(OwnedDescriptor folder) : folder(std::move(folder)) { }
    OwnedDescriptor folder;
};

} // namespace platform
