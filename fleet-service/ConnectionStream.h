#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace fleet {

// One request's view of a client connection for the server library: the request's bytes, gathered
// whole before a worker is given it, then the end. So reading never waits on the client, and what
// the library reads is exactly the request the front framed, whatever its body.
class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int fd, std::string request, std::chrono::milliseconds writeTimeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return m_fd; }

private:
    bool waitFor(short events, Clock::time_point deadline) const;

    int m_fd;
    std::string m_request;
    size_t m_offset = 0;
    std::chrono::milliseconds m_writeTimeout;
};

} // namespace fleet
