/*
 * Serves one HTML page on the loopback address and leaves the image it asks for unanswered. A
 * single thread accepts connections, reads from each and either answers and closes it or keeps it
 * in heldConnections until the destructor.
 */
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
    // Binding to port 0 let the system choose; the address read back holds the real port.
    port = ntohs(address.sin_port);
    server = std::thread([this] { serve(); });
}

NeverLoadingServer::~NeverLoadingServer()
{
    // Makes the blocked accept4 fail, so serve returns and the join can end.
    shutdown(listener, SHUT_RDWR);
    server.join();
    close(listener);
    std::lock_guard lock(mutex);
    for (int connection : heldConnections)
        close(connection);
}

std::string NeverLoadingServer::pageAddress() const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void NeverLoadingServer::serve()
{
    for (;;) {
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        char buffer[4096];
        ssize_t count = read(connection, buffer, sizeof buffer);
        std::string request(buffer, count > 0 ? static_cast<size_t>(count) : 0);
        // The space after the slash limits this to the root path: "GET /held-image.png" has an h
        // there and is held.
        if (request.starts_with("GET / ")) {
            (void)!write(connection, page.data(), page.size());
            // Closing tells the browser that the body is complete, as no Content-Length is sent.
            close(connection);
        } else {
            std::lock_guard lock(mutex);
            heldConnections.push_back(connection); // never answered
        }
    }
}
