// A local web server whose one page never finishes loading: the page asks for
// an image that the server never sends, so its load event never comes.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct NeverLoadingServer {
    NeverLoadingServer();
    NeverLoadingServer(const NeverLoadingServer&) = delete;
    NeverLoadingServer& operator=(const NeverLoadingServer&) = delete;
    ~NeverLoadingServer();

    std::string pageAddress() const; // http://127.0.0.1:PORT/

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
