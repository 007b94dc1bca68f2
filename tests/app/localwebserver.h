// A local web server with the pages that a file:// fixture cannot show: one
// that never finishes loading (it asks for an image that never comes) and a
// link to a page that is slow to answer.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LocalWebServer {
    LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;
    ~LocalWebServer();

    // http://127.0.0.1:PORT + path; the paths are "/never-loading",
    // "/link-to-slow-page" (a link #slow) and "/slow-page" (a second late).
    std::string address(const std::string& path) const;

private:
    void acceptConnections();
    void answer(int connection);

    int listener = -1;
    int port = 0;
    std::mutex mutex;
    std::vector<int> connections;
    // One thread per connection: the browser also opens connections that it
    // sends nothing on, and those must not hold up the page.
    std::vector<std::thread> answerers;
    std::thread acceptor;
};
