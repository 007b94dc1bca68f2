#include "tests/app/neverloadingserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const std::string page =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
    "<!DOCTYPE html><title>Never loading</title><p>Waiting for an image</p><img src=\"/held-image.png\">";

} // namespace

NeverLoadingServer::NeverLoadingServer()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("could not start the local web server");
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { acceptConnections(); });
}

NeverLoadingServer::~NeverLoadingServer()
{
    shutdown(listener, SHUT_RDWR);
    acceptor.join();
    {
        std::lock_guard lock(mutex);
        for (int connection : connections)
            shutdown(connection, SHUT_RDWR);
    }
    for (std::thread& answerer : answerers)
        answerer.join();
    for (int connection : connections)
        close(connection);
    close(listener);
}

std::string NeverLoadingServer::pageAddress() const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void NeverLoadingServer::acceptConnections()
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

void NeverLoadingServer::answer(int connection)
{
    char buffer[4096];
    ssize_t count = read(connection, buffer, sizeof buffer);
    std::string request(buffer, count > 0 ? static_cast<size_t>(count) : 0);
    if (request.starts_with("GET / ")) {
        (void)!write(connection, page.data(), page.size());
        shutdown(connection, SHUT_WR);
    }
    // Anything else (the image) is held unanswered until the server stops.
}
