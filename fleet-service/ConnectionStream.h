#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace fleet {

// One request's view of a client connection for the server library: first the bytes read already
// (the request's head, perhaps more), then the socket. Reading ends at a deadline for the whole
// request, so a body sent slowly holds its worker no longer than a head sent slowly would be kept.
class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int fd, std::string buffered, Clock::time_point readDeadline,
                     std::chrono::milliseconds writeTimeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return m_fd; }

    // The bytes read from the socket that the request did not use: the start of the next one.
    std::string leftover() const { return m_buffered.substr(m_offset); }

private:
    bool waitFor(short events, Clock::time_point deadline) const;

    int m_fd;
    std::string m_buffered;
    size_t m_offset = 0;
    Clock::time_point m_readDeadline;
    std::chrono::milliseconds m_writeTimeout;
};

} // namespace fleet
