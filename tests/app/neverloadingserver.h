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
    void serve();

    int listener = -1;
    int port = 0;
    std::mutex mutex;
    std::vector<int> heldConnections;
    std::thread server;
};
