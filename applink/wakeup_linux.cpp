// Folder changes through inotify.
#include "applink/wakeup.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>

DirectoryWatch watchDirectory(const std::string& path)
{
    DirectoryWatch watch;
    // Non-blocking, so that the draining loop in waitForChange ends when the queue is empty
    // instead of hanging in read.
    watch.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_MOVED_TO catches a finished file renamed into the folder, which causes no write event
    // there.
    if (watch.descriptor >= 0 && inotify_add_watch(watch.descriptor, path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY) < 0) {
        close(watch.descriptor);
        watch.descriptor = -1;
    }
    return watch;
}

void waitForChange(DirectoryWatch& watch, double seconds)
{
    // Rounded up, so that a remainder of 0.0004 s waits 1 ms; cut down to 0, it would make a
    // polling caller spin.
    int milliseconds = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000));
    if (watch.descriptor < 0) {
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        return;
    }
    pollfd entry {watch.descriptor, POLLIN, 0};
    if (poll(&entry, 1, milliseconds) > 0) {
        // Drain the events so that the next wait blocks until a new change.
        char events[4096];
        while (read(watch.descriptor, events, sizeof events) > 0) { }
    }
}
