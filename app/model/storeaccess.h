// The bookmarks and history database as the running app holds it: opened
// when the app starts, in the app's folder. A file found damaged or
// unreadable then is moved aside and a fresh one started; the next tool call
// is told so, once, since the person's bookmarks and history were in the old
// file; so is damage that recording a visit finds later. A file that cannot be opened at all (a newer app's, a folder that
// cannot be written) leaves the store closed: every call answers why, pages
// keep working, visits are not recorded, and each call tries the file again.
#pragma once

#include "app/store/store.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class StoreAccess {
public:
    void open(const std::string& path);

    // The answer of a bookmark or history tool: the call run on the store;
    // throws ToolError saying why there is none.
    platform::JSON call(const std::function<platform::JSON(Store&)>& run);

    // The store when it is open, for recording visits.
    std::shared_ptr<Store> current();

    // A write the app makes of its own accord (a visit, a title) on the open
    // store; nothing without one. Throws ToolError as a call does; damage it
    // finds is also told to the next tool call, as damage found at opening is.
    void write(const std::function<void(Store&)>& run);

private:
    std::shared_ptr<Store> openedStore(); // with the lock held

    std::mutex mutex;
    std::string path;
    std::shared_ptr<Store> store;
    std::string failure; // why the store is closed
    std::string notice;  // damage found outside a tool call, for the next call
};
