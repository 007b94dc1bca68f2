// Answers appear in one step (a private temporary file renamed into place),
// like platform::writeFileAtomically, but without its sync to disk: an answer
// lives for milliseconds, and a sync per answer would add to every round trip.
#include "app/host/answerfile.h"

#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

void writeAnswerFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string temporaryPath = folder + "/.answer-" + platform::randomUUID() + ".tmp";
    int descriptor = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(), "open " + temporaryPath);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            int error = errno;
            close(descriptor);
            unlink(temporaryPath.c_str());
            throw std::system_error(error, std::generic_category(), "write " + temporaryPath);
        }
        rest.remove_prefix(static_cast<size_t>(written));
    }
    close(descriptor);
    if (std::rename(temporaryPath.c_str(), (folder + "/" + name).c_str()) != 0) {
        int error = errno;
        unlink(temporaryPath.c_str());
        throw std::system_error(error, std::generic_category(), "rename to " + name);
    }
}
