#include "app/model/visits.h"

#include "app/applog.h"
#include "app/store/history.h"

bool isHistoryAddress(const std::string& url, const std::string& startAddress)
{
    if (url.empty() || url == startAddress)
        return false;
    for (const char* scheme : {"http://", "https://", "file://"}) {
        if (url.starts_with(scheme))
            return true;
    }
    return false;
}

bool isOwnTitle(const std::string& url, const std::string& title)
{
    if (title.empty() || title == url)
        return false;
    size_t schemeEnd = url.find("://");
    return schemeEnd == std::string::npos || url.substr(schemeEnd + 3) != title;
}

Visits::Visits(StoreAccess& store)
    : store(store)
{
}

Visits::~Visits()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (writer.joinable())
        writer.join();
}

void Visits::queue(Write write)
{
    writes.push_back(std::move(write));
    if (!writer.joinable())
        writer = std::thread(&Visits::writeInTurn, this);
    changed.notify_all();
}

void Visits::navigated(const std::string& pageId, const std::string& url)
{
    std::lock_guard lock(mutex);
    pages[pageId] = {url, {}};
    queue({url, {}, true, currentStoreTime()});
}

void Visits::titled(const std::string& pageId, const std::string& url, const std::string& title)
{
    std::lock_guard lock(mutex);
    auto page = pages.find(pageId);
    if (page == pages.end() || page->second.url != url || page->second.title == title || !isOwnTitle(url, title))
        return;
    page->second.title = title;
    queue({url, title, false, 0});
}

void Visits::closed(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    pages.erase(pageId);
}

void Visits::flush()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return (writes.empty() && !writing) || !writer.joinable(); });
}

void Visits::writeInTurn()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return !writes.empty() || stopping; });
        if (writes.empty())
            return;
        Write write = std::move(writes.front());
        writes.pop_front();
        writing = true;
        lock.unlock();
        // Without a store (it could not be opened) the visit is not kept.
        if (std::shared_ptr<Store> opened = store.current()) {
            platform::JSON answer = write.isVisit ? recordVisit(*opened, write.url, write.time) : setTitle(*opened, write.url, write.title);
            if (answer.contains("error"))
                logMessage("could not record the visit to " + write.url + ": " + answer["error"].get<std::string>());
        }
        lock.lock();
        writing = false;
        changed.notify_all();
    }
}
