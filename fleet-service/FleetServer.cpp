/*
 * Runs the demo fleet's HTTP service. A ConnectionFront accepts connections and hands each request
 * to RequestServer, the server library's request handling, where every route leads to handle().
 * handle() answers admin paths from loopback only and service paths through the endpoints. Before
 * that, it takes any matching test fault, which may delay the answer, replace it, rewrite its
 * error or cut the connection short. It then gzips large answers for clients that accept gzip,
 * records the request in the journal and logs it. start() wires the front to the library, and
 * stop() ends fault waits before stopping the front.
 */
#include "fleet-service/FleetServer.h"

#include "fleet-service/ConnectionFront.h"
#include "fleet-service/ConnectionStream.h"
#include "fleet-service/FleetAnswers.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>

namespace fleet {

namespace {

// One MiB, used as the request body limit both in the library and in the front.
constexpr size_t kMaxRequestBody = 1 << 20;
// Longer paths are cut in the log and marked with "...".
constexpr size_t kMaxLoggedPath = 200;
// Smaller answers travel in one packet anyway: compressing them gains nothing and costs time.
constexpr size_t kCompressFrom = 1400;

// Whether the request's Accept-Encoding takes gzip ("gzip", "x-gzip" or "*", not with q=0).
bool acceptsGzip(const std::string& acceptEncoding) {
    // Walks the comma-separated items. For "deflate, gzip;q=0.5", the second item gives coding
    // "gzip" and weight "0.5", so the result is true. An empty header gives one empty item and
    // false.
    size_t start = 0;
    while (start <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', start);
        if (end == std::string::npos)
            end = acceptEncoding.size();
        std::string item;
        // Spaces and tabs are dropped and letters lowered, so "GZip ; Q=0" is read as "gzip;q=0".
        for (char c : acceptEncoding.substr(start, end - start)) {
            if (c != ' ' && c != '\t')
                item += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const size_t semicolon = item.find(';');
        const std::string coding = item.substr(0, semicolon);
        if (coding == "gzip" || coding == "x-gzip" || coding == "*") {
            const std::string parameters = semicolon == std::string::npos ? "" : item.substr(semicolon);
            const size_t q = parameters.find(";q=");
            if (q == std::string::npos)
                return true;
            const std::string weight = parameters.substr(q + 3);
            // A weight made only of zeros and dots, such as "0" or "0.000", refuses gzip, and so
            // does an empty weight. Any other digit accepts it.
            return weight.find_first_not_of("0.") != std::string::npos && !weight.empty();
        }
        // After the last item, end equals the size, so start moves past it and the loop stops.
        start = end + 1;
    }
    return false;
}

// The body in gzip form at the fastest level: JSON shrinks several times even so.
std::optional<std::string> gzipped(const std::string& body) {
    z_stream stream{};
    // A window of 15 plus 16 asks zlib for a gzip header and trailer instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can end the
    // stream. Any result other than Z_STREAM_END means no compressed body.
    std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

bool isLoopback(const std::string& address) {
    // Matches IPv4 loopback 127.x, IPv6 ::1, and IPv4 loopback mapped into IPv6 as ::ffff:127.x.
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 400:
        return "Bad request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not found";
    case 405:
        return "Method not allowed";
    case 408:
        return "Request timeout";
    case 413:
        return "Payload too large";
    case 429:
        return "Too many requests";
    case 431:
        return "Request header fields too large";
    case 500:
        return "Internal server error";
    case 501:
        return "Not implemented";
    case 502:
        return "Bad gateway";
    case 503:
        return "Service unavailable";
    case 504:
        return "Gateway timeout";
    default:
        // Covers codes without a phrase of their own: 302 gives "OK" and 418 gives "Error".
        return status < 400 ? "OK" : "Error";
    }
}

// The query of a request target ("/map?vehid=1&date=2026-12-14"), decoded like a form.
std::multimap<std::string, std::string> queryOf(const std::string& target) {
    std::multimap<std::string, std::string> query;
    const size_t mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    // A multimap keeps repeated keys, so "?vehid=1&vehid=2" yields both values.
    for (auto& [key, value] : ServiceEndpoints::decodeForm(target.substr(mark + 1)))
        query.emplace(key, value);
    return query;
}

// Puts the fault's code (and description) into the "error" of a written answer.
void rewriteError(Answer& answer, const Fault& fault) {
    // The body is parsed without exceptions. A body that does not parse, or is not a JSON object,
    // is left unchanged.
    auto value = nlohmann::json::parse(answer.body, nullptr, false);
    if (!value.is_object())
        return;
    // A missing or non-object "error" is replaced by an empty object before the code goes in.
    if (!value.contains("error") || !value["error"].is_object())
        value["error"] = nlohmann::json::object();
    value["error"]["code"] = *fault.errorCode;
    if (fault.errorDescription)
        value["error"]["description"] = *fault.errorDescription;
    // The replace handler writes invalid UTF-8 as replacement characters instead of throwing.
    answer.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A path as it may appear in the log: no control characters, not too long.
std::string loggable(const std::string& path) {
    std::string out;
    for (char c : path.substr(0, kMaxLoggedPath))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (path.size() > kMaxLoggedPath)
        out += "...";
    return out;
}

} // namespace

// The server library's request handling (parsing, routing, writing the answer), given a connection
// by the front one request at a time.
class FleetServer::RequestServer : public httplib::Server {
public:
    // Serves the request whose head the stream holds; true when the connection may carry another.
    bool serve(httplib::Stream& stream, bool last) {
        bool closedByClient = false;
        // The library sets closedByClient when the client ended the connection, and the front must
        // not then wait for another request.
        return process_request(stream, last, closedByClient, nullptr) && !closedByClient;
    }
    // The library stops writing an answer's body once its listening socket is gone. The front
    // listens, so the library is told of the front's socket while it serves.
    void setListeningSocket(int fd) { svr_sock_ = fd < 0 ? INVALID_SOCKET : fd; }
};

// The endpoints get a function rather than a fixed time, so each answer reads the clock as it is
// built.
FleetServer::FleetServer(FleetSettings settings, LogSink log)
    : m_settings(std::move(settings)), m_log(std::move(log)),
      m_fleet(m_settings.seed, m_settings.vehicleCount),
      m_sessions(m_settings.userName, m_settings.password, m_settings.sessionsFile), m_clock(m_settings.now),
      m_endpoints(m_fleet, m_sessions, [this] { return m_clock.now(); }),
      m_admin(m_faults, m_journal, m_clock) {}

FleetServer::~FleetServer() {
    stop();
}

std::string FleetServer::baseURL() const {
    const bool ipv6 = m_settings.host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + m_settings.host + "]" : m_settings.host) + ":" + std::to_string(m_port);
}

bool FleetServer::start(std::string& error) {
    // m_server marks a started server. After a failed start it is reset, so start() can be tried
    // again.
    if (m_server) {
        error = "already started";
        return false;
    }
    m_server = std::make_unique<RequestServer>();
    // What the answers announce; the front keeps to it.
    m_server->set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(m_settings.keepAliveIdle).count());
    m_server->set_keep_alive_max_count(static_cast<size_t>(m_settings.requestsPerConnection));
    m_server->set_payload_max_length(kMaxRequestBody);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // Every path, also one whose decoded form holds a line break.
    const std::string everyPath = R"([\s\S]*)";
    // The same handler serves all six methods on every path, so all routing happens inside
    // handle().
    m_server->Get(everyPath, handler);
    m_server->Post(everyPath, handler);
    m_server->Put(everyPath, handler);
    m_server->Delete(everyPath, handler);
    m_server->Patch(everyPath, handler);
    m_server->Options(everyPath, handler);
    // An exception thrown while handling becomes a 500 carrying the service's failure envelope.
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content(FleetAnswers::failure(500, "Internal server error"), "application/json");
        });

    ConnectionLimits limits;
    limits.backlog = m_settings.backlog;
    limits.idleWait = m_settings.keepAliveIdle;
    limits.headDeadline = m_settings.headerDeadline;
    limits.headBytes = m_settings.headerBytes;
    limits.headLines = m_settings.headerLines;
    limits.bodyBytes = kMaxRequestBody;
    limits.requestsPerConnection = static_cast<size_t>(m_settings.requestsPerConnection);
    limits.threads = m_settings.threads;
    // The front calls serve() for each request on a connection, and calls refusal() for the raw
    // answer to requests it turns away itself.
    m_front = std::make_unique<ConnectionFront>(
        limits, [this](ConnectionStream& stream, bool last) { return m_server->serve(stream, last); },
        [this](int status) { return refusal(status); });
    if (!m_front->start(m_settings.host, m_settings.port, error)) {
        m_front.reset();
        m_server.reset();
        return false;
    }
    // The port is read back from the front, which holds the bound socket, rather than taken from
    // the settings.
    m_port = m_front->port();
    m_server->setListeningSocket(m_front->listeningSocket());
    return true;
}

void FleetServer::stop() {
    if (!m_front)
        return;
    // Fault waits end first, so answers held by a delay stop waiting before the front is stopped.
    m_faults.shutdown();
    // Marks the listening socket as gone, so answers still being written end while the front
    // stops.
    m_server->setListeningSocket(-1);
    m_front->stop();
}

std::string FleetServer::refusal(int status) const {
    const std::string phrase = reasonPhrase(status);
    if (m_settings.logRequests)
        log(LocalMoment::fromSystemClock().text() + " refused " + std::to_string(status) + " " + phrase);
    const std::string body = FleetAnswers::failure(status, phrase);
    // The answer is a complete HTTP/1.1 response as raw text, because the front writes it itself.
    // Its Connection: close tells the client that nothing more goes on this connection.
    return "HTTP/1.1 " + std::to_string(status) + " " + phrase +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void FleetServer::log(const std::string& line) const {
    // One mutex serves all handler threads, so lines from concurrent requests do not interleave.
    std::lock_guard lock(m_logMutex);
    if (m_log) {
        m_log(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        // Flushed at once, so each line appears without waiting for the stream's buffer.
        std::fflush(stderr);
    }
}

void FleetServer::handle(const httplib::Request& request, httplib::Response& response) {
    const auto started = std::chrono::steady_clock::now();
    const std::string& method = request.method;
    const std::string& path = request.path;

    Answer answer;
    bool journaled = true;
    bool authorized = false;
    std::optional<Fault> fault;
    // Admin paths are served only when the settings enable them; otherwise they reach the service
    // endpoints like any other path. Admin requests are kept out of the journal.
    if (m_settings.admin && AdminEndpoints::isAdminPath(path)) {
        journaled = false;
        if (isLoopback(request.remote_addr))
            answer = m_admin.answer(method, path, request.body);
        else
            answer = Answer{403, R"({"problem":"the admin paths answer only on loopback"})"};
    } else {
        ServiceRequest serviceRequest{method, path, queryOf(request.target), request.body,
                                      request.get_header_value("Authorization")};
        // The wait's result is ignored: a wait cut short by a clear, a release or a shutdown
        // simply lets the answer go on.
        if (const auto taken = m_faults.take(method, path)) {
            fault = taken->fault;
            m_faults.wait(*taken);
        }
        // A status or a body replaces the real answer entirely. A fault that has only a delay, a
        // close or an errorCode lets the endpoints answer.
        if (fault && (fault->status || fault->body)) {
            answer.status = fault->status.value_or(200);
            // Without a body, the status gets a failure envelope, so 503 gives code 503 with
            // "Service unavailable". Without a status, the body goes out with 200.
            answer.body = fault->body ? *fault->body
                                      : FleetAnswers::failure(answer.status, reasonPhrase(answer.status));
            answer.contentType = fault->contentType;
            // The endpoints are skipped here, so the journal's authorized flag is read directly
            // from the session.
            authorized = m_sessions.isLive(ServiceEndpoints::bearerToken(serviceRequest.authorization));
        } else {
            answer = m_endpoints.answer(serviceRequest, authorized);
            if (fault && fault->errorCode)
                rewriteError(answer, *fault);
        }
    }

    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);
    // Closing applies to faked answers and real ones alike.
    const bool close = fault && fault->close;
    if (close) {
        // Promise the whole body, send only its beginning, then give up the connection.
        const size_t sent =
            std::min(fault->closeAfterBytes.value_or(answer.body.size() / 2), answer.body.size());
        // When sent covers the whole body, one byte more is promised. For example, sending all of
        // a 1000-byte body promises 1001, so the client still sees an answer cut short.
        const size_t promised = sent < answer.body.size() ? answer.body.size() : sent + 1;
        response.set_content_provider(
            promised, answer.contentType,
            [body = answer.body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                // The first sent bytes are written on the first call only, and returning false
                // stops the library from writing the rest of this answer.
                if (offset == 0 && sent > 0)
                    sink.write(body.data(), sent);
                return false;
            });
    } else {
        std::string body = std::move(answer.body);
        // Pictures come compressed already.
        const bool compressible = answer.contentType.rfind("image/", 0) != 0;
        if (compressible && body.size() >= kCompressFrom &&
            acceptsGzip(request.get_header_value("Accept-Encoding"))) {
            if (auto compressed = gzipped(body)) {
                body = std::move(*compressed);
                response.set_header("Content-Encoding", "gzip");
            }
            // Vary is set whenever compression was considered, even if gzip failed, because the
            // answer depends on Accept-Encoding.
            response.set_header("Vary", "Accept-Encoding");
        }
        // An empty body or an empty content type goes straight into the response body, with
        // Content-Type set only when one is given.
        if (answer.contentType.empty() || body.empty()) {
            response.body = std::move(body);
            if (!answer.contentType.empty())
                response.set_header("Content-Type", answer.contentType);
        } else {
            // Handed over as provided content, which the server library sends as it is: it would
            // otherwise compress every JSON answer itself, whatever its size, with brotli.
            const size_t length = body.size();
            response.set_content_provider(
                length, answer.contentType,
                [body = std::move(body)](size_t offset, size_t wanted, httplib::DataSink& sink) {
                    // Writes from the offset the library asks for, and no more than both the
                    // amount it wants and what remains.
                    sink.write(body.data() + offset, std::min(wanted, body.size() - offset));
                    return true;
                });
        }
    }

    if (journaled) {
        JournalEntry entry;
        entry.method = method;
        entry.path = path;
        for (const auto& [key, value] : queryOf(request.target))
            entry.query.emplace(key, value);
        entry.authorized = authorized;
        entry.status = answer.status;
        // 0 marks a request without a fault; fault ids start at 1.
        entry.faultId = fault ? fault->id : 0;
        m_journal.record(std::move(entry));
    }
    if (m_settings.logRequests) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        char timing[32];
        // The elapsed time gets one decimal place, so 12.34 ms is logged as "12.3 ms".
        std::snprintf(timing, sizeof timing, "%.1f ms", ms);
        std::string line = LocalMoment::fromSystemClock().text() + " " + loggable(method) + " " +
                           loggable(path) + " " + std::to_string(answer.status) + " " + timing;
        // A faulted answer's log line names the fault and says whether the connection was cut.
        if (fault)
            line += " fault " + std::to_string(fault->id) + (close ? " closed" : "");
        log(line);
    }
}

} // namespace fleet
