// A small HTTP server on 127.0.0.1 for the tests: answers each request with a fixed status
// and body and records what it received.
#ifndef KESTRUM_CAPTURING_SERVER_H
#define KESTRUM_CAPTURING_SERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts connections one at a time on a background thread, reads one HTTP request from each,
// stores it and sends back the same prepared answer. The constructor binds and listens before it
// starts the thread, so a client can connect as soon as construction returns. The record list is
// shared by the serving thread and the test, and m_mutex guards it. The destructor sets the stop
// flag, shuts the listening socket and joins the thread.
struct CapturedRequest {
    std::string method;
    std::string target;
    // Begins with the request line and stops before the blank line that ends the block.
    std::string headers;  // the header block, lower-cased names kept as sent
    std::string body;
};

class CapturingServer {
public:
    CapturingServer(int status, std::string body, std::string contentType = "text/plain")
        : m_status(status), m_body(std::move(body)), m_contentType(std::move(contentType)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
        // getsockname below reads back the choice.
        address.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() needs the listening socket; every member is already
        // initialised when the constructor body runs.
        m_thread = std::thread([this] { serve(); });
    }

    ~CapturingServer() {
        // Set before the shutdown, so a thread woken from accept or finishing a client finds the
        // flag up and leaves its loop.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Returns a copy made under the lock, so the caller can inspect it while the thread appends
    // more.
    std::vector<CapturedRequest> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        // Bounded: a test never needs more than a handful of requests.
        for (int served = 0; served < 16 && !m_stop; ++served) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0) return;
            handle(client);
            ::close(client);
        }
    }

    static bool readMore(int fd, std::string* buffer) {
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer->append(chunk, static_cast<size_t>(got));
        return true;
    }

    void handle(int client) {
        // Limits each receive to five seconds; a silent client would otherwise hold the thread,
        // and with it the destructor's join.
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string data;
        size_t end;
        // The header block may arrive in pieces. A client that closes or stalls before the blank
        // line is neither recorded nor answered.
        while ((end = data.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(client, &data)) return;
        CapturedRequest request;
        request.headers = data.substr(0, end);
        // For "GET /x HTTP/1.1" the first space is at 3 and the next at 6, so the target starts at
        // 4 and has length 6 - 3 - 1 = 2.
        const size_t space = request.headers.find(' ');
        request.method = request.headers.substr(0, space);
        request.target =
            request.headers.substr(space + 1, request.headers.find(' ', space + 1) - space - 1);
        size_t contentLength = 0;
        std::string lower = request.headers;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find("\r\ncontent-length:");
        // 17 is the length of the searched text, CR and LF included. Lower-casing keeps the
        // length, so the offset also fits the original block.
        if (at != std::string::npos) contentLength = std::stoul(request.headers.substr(at + 17));
        if (lower.find("\r\nexpect: 100-continue") != std::string::npos) {
            const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(client, go.data(), go.size(), MSG_NOSIGNAL);
        }
        // Part of the body may have come with the headers; the loop reads the rest. If the client
        // stops early, the shorter body is still recorded.
        request.body = data.substr(end + 4);
        while (request.body.size() < contentLength)
            if (!readMore(client, &request.body)) break;
        {
            // Recorded before the answer goes out, so a test that has its reply also finds the
            // request in requests().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(m_status) + " Status\r\n" +
                                   "Content-Type: " + m_contentType + "\r\n" +
                                   "Content-Length: " + std::to_string(m_body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + m_body;
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    int m_status;
    std::string m_body;
    std::string m_contentType;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<CapturedRequest> m_requests;
};

#endif
