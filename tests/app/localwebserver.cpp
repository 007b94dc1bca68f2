/*
 * Serves a fixed set of HTML pages over HTTP on the loopback address. The constructor is already
 * listening when it starts the accepting thread, which gives each connection a thread of its own.
 * A request for a path without a page gets no answer, and its connection stays open until the
 * destructor closes it.
 */
#include "tests/app/localwebserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>

namespace {

const std::map<std::string, std::string> pages = {
    {"/never-loading", "<!DOCTYPE html><title>Never loading</title><p>Waiting for an image</p><img src=\"/held-image.png\">"},
    {"/link-to-slow-page", "<!DOCTYPE html><title>Link to a slow page</title><a id=\"slow\" href=\"/slow-page\">Slow page</a>"},
    {"/slow-page", "<!DOCTYPE html><title>Slow page</title><p>Here at last</p>"},
};

std::string requestedPath(const std::string& request)
{
    if (!request.starts_with("GET "))
        return {};
    // The path starts at index 4: in "GET /slow-page HTTP/1.1" the next space is at 14, so ten
    // characters are taken.
    size_t end = request.find(' ', 4);
    return end == std::string::npos ? std::string() : request.substr(4, end - 4);
}

} // namespace

LocalWebServer::LocalWebServer()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("could not start the local web server");
    // The port was bound as 0, so the system picked a free one, which getsockname read back.
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { acceptConnections(); });
}

LocalWebServer::~LocalWebServer()
{
    // Makes the blocked accept4 fail, so acceptConnections returns. After the join nothing more is
    // added to answerers, so the loop over it needs no lock.
    shutdown(listener, SHUT_RDWR);
    acceptor.join();
    {
        std::lock_guard lock(mutex);
        // Wakes answerers still blocked in read on a silent connection; without this their joins
        // would not end.
        for (int connection : connections)
            shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& answerer : answerers)
        answerer.join();
    // Closed only after the joins, so no thread uses a descriptor number that the system has given
    // out again.
    for (int connection : connections)
        close(connection);
    close(listener);
}

std::string LocalWebServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void LocalWebServer::acceptConnections()
{
    for (;;) {
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        std::lock_guard lock(mutex);
        connections.push_back(connection);
        answerers.emplace_back([this, connection] { answer(connection); });
    }
}

void LocalWebServer::answer(int connection)
{
    char buffer[4096];
    ssize_t count = read(connection, buffer, sizeof buffer);
    std::string path = requestedPath(std::string(buffer, count > 0 ? static_cast<size_t>(count) : 0));
    auto page = pages.find(path);
    if (page == pages.end())
        return; // held unanswered until the server stops
    if (path == "/slow-page")
        std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + page->second;
    (void)!write(connection, response.data(), response.size());
    // The response has no Content-Length, so the end of sending marks the end of the body.
    shutdown(connection, SHUT_WR);
}
