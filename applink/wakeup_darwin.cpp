// Folder changes through kqueue: a write to the folder's entries (the app
// renames a finished answer into place) wakes the waiter.
#include "applink/wakeup.h"

#include <fcntl.h>
#include <sys/event.h>
#include <unistd.h>

#include <cmath>

DirectoryWatch watchDirectory(const std::string& path)
{
    DirectoryWatch watch;
    watch.directory = open(path.c_str(), O_EVTONLY);
    watch.descriptor = kqueue();
    if (watch.directory < 0 || watch.descriptor < 0)
        return watch;
    struct kevent change;
    EV_SET(&change, watch.directory, EVFILT_VNODE, EV_ADD | EV_CLEAR, NOTE_WRITE | NOTE_EXTEND, 0, nullptr);
    if (kevent(watch.descriptor, &change, 1, nullptr, 0, nullptr) < 0) {
        close(watch.descriptor);
        watch.descriptor = -1;
    }
    return watch;
}

void waitForChange(DirectoryWatch& watch, double seconds)
{
    seconds = std::max(seconds, 0.0);
    if (watch.descriptor < 0) {
        usleep(static_cast<useconds_t>(seconds * 1e6));
        return;
    }
    timespec timeout {static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
    struct kevent event;
    kevent(watch.descriptor, nullptr, 0, &event, 1, &timeout);
}
