/*
 * Holds one store, opened under the lock by open or by a later call that finds it closed. Work
 * runs on a shared pointer after the lock is released, so a slow run does not block others and the
 * store outlives a reopening.
 */
#include "app/model/storeaccess.h"

#include "platform/log.h"

namespace {

// Works in any journal mode, but then readers wait for the writer.
void noteJournalMode(const std::shared_ptr<Store>& opened)
{
    if (opened && opened->journalMode != "wal")
        logMessage("the bookmarks and history database is not in WAL mode (journal mode \"" + opened->journalMode + "\"): readers wait for each write");
}

} // namespace

std::shared_ptr<Store> StoreAccess::openedStore()
{
    if (store || path.empty())
        return store;
    try {
        store = std::make_shared<Store>(path);
        failure.clear();
    } catch (const StoreError& error) {
        failure = error.what();
        if (error.kind == StoreError::Kind::damaged && !error.movedAsideTo.empty()) {
            logMessage(failure);
            // The text is copied into the notice first, because a successful second try clears the
            // failure.
            notice = failure + "; call again to use the fresh one";
            // The damaged file is out of the way: a fresh one takes its place.
            try {
                store = std::make_shared<Store>(path);
                failure.clear();
            } catch (const StoreError& again) {
                failure = again.what();
            }
        }
    }
    // Reached only after a try to open, so a store already open is not logged again at each call.
    noteJournalMode(store);
    return store;
}

void StoreAccess::open(const std::string& path)
{
    std::lock_guard lock(mutex);
    this->path = path;
    store.reset();
    if (!openedStore())
        logMessage("bookmarks and history are unavailable: " + failure);
}

platform::JSON StoreAccess::call(const std::function<platform::JSON(Store&)>& run)
{
    std::shared_ptr<Store> opened;
    {
        std::lock_guard lock(mutex);
        if (path.empty())
            throw ToolError("bookmarks and history are not available: the app has no database");
        opened = openedStore();
        if (!opened)
            throw ToolError("bookmarks and history are unavailable: " + failure + "; pages keep working");
        // The notice is cleared before the throw: this call is refused without running, and the
        // next one goes through.
        if (!notice.empty()) {
            std::string told = notice;
            notice.clear();
            throw ToolError(told);
        }
    }
    return run(*opened);
}

std::shared_ptr<Store> StoreAccess::current()
{
    // Unlike call, this does not try a closed file again.
    std::lock_guard lock(mutex);
    return store;
}

void StoreAccess::write(const std::function<void(Store&)>& run)
{
    std::shared_ptr<Store> opened = current();
    if (!opened)
        return;
    // A ToolError can have other causes, so only a count that changed during the run turns it into
    // a notice.
    unsigned damageBefore = opened->damageFound;
    try {
        run(*opened);
    } catch (const ToolError& failure) {
        if (opened->damageFound != damageBefore) {
            std::lock_guard lock(mutex);
            notice = std::string("recording history found that ") + failure.what();
        }
        throw;
    }
}
