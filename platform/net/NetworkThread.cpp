/*
 * Runs every HTTP transfer of the client on one background thread that drives libcurl's multi
 * interface. Other threads only post closures, through post, startTransfer or cancelTransfer. On
 * each pass the thread takes the queue, runs the closures and advances curl. It then completes
 * finished, expired or cancelled transfers and runs tickers, before sleeping in curl_multi_poll on
 * curl's sockets, an eventfd that post writes to, and any watched descriptors. Each running
 * request owns a Transfer keyed by its easy handle; complete is the one exit that builds the
 * result, runs the serializer, frees the transfer and recycles the handle.
 */
#include "platform/net/NetworkThread.h"

#include "platform/foundation/RunLoop.h"
#include "platform/json/JSONDocument.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/URLError.h"

#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform {

// Per-request state held in m_transfers. The curl callbacks receive it as their context pointer,
// so it must live while its handle is in the multi handle.
struct NetworkThread::Transfer {
    std::shared_ptr<HTTPRequestOperation> operation;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string received;
    HTTPHeaderFields responseHeaders;
    // The largest body taken: the client's limit or the request's own lower one.
    size_t maximumBody = NetworkThread::kMaximumBodySize;
    // Set by onBody when the limit is crossed, so a curl write error can be reported as too much
    // data.
    bool sizeExceeded = false;
    // Whether the one-time reservation from the announced length has been made.
    bool bodySized = false;
    // Refreshed by every header line, body chunk or progress change; the idle deadline counts from
    // it.
    std::chrono::steady_clock::time_point lastActivity;
    std::chrono::steady_clock::duration idleLimit{};
    // The whole exchange must end by then, however steadily bytes arrive.
    std::chrono::steady_clock::time_point resourceDeadline;
    // The last progress counts seen, so only real movement refreshes lastActivity.
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    // curl writes its error text here, and the buffer lives as long as the transfer.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Frees the header list the handle pointed to; complete takes the handle out of the multi
    // handle before the transfer is erased.
    ~Transfer() {
        if (headers)
            curl_slist_free_all(headers);
    }
    void touch() { lastActivity = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point deadline() const {
        // Whichever comes first. For example, a 60 s idle limit last touched 10 s ago ends in 50
        // s, but a resource deadline 20 s away makes it 20 s.
        return std::min(lastActivity + idleLimit, resourceDeadline);
    }
};

namespace {

// Easy handles kept for reuse by release; any beyond this are freed.
constexpr size_t kIdleHandlesKept = 16;
constexpr long kMaximumRedirects = 16;
// Connections open at once to one host; further transfers wait for one of them.
constexpr long kMaximumConnectionsPerHost = 6;

// Header lines arrive with their line end, which is stripped along with surrounding blanks and
// tabs.
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<NetworkThread::Transfer*>(context);
    const size_t length = size * count;
    transfer.touch();
    std::string_view line(data, length);
    // Returning the full length keeps curl going; any other value would abort the transfer.
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer begins (after an interim answer or a redirect): its fields alone count.
        transfer.responseHeaders.clear();
        return length;
    }
    const size_t colon = line.find(':');
    // Lines without a colon, such as the blank end line, or starting with one are skipped.
    // Repeated names stay as separate entries.
    if (colon != std::string_view::npos && colon > 0)
        transfer.responseHeaders.emplace_back(trimmed(line.substr(0, colon)),
                                              trimmed(line.substr(colon + 1)));
    return length;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<NetworkThread::Transfer*>(context);
    const size_t length = size * count;
    transfer.touch();
    std::string& body = transfer.received;
    // Returning 0 makes curl fail with CURLE_WRITE_ERROR, which errorCodeFor turns into the
    // too-large error through sizeExceeded. For example, with a limit of 1000 and 900 bytes held,
    // a 200-byte chunk gives 1100 > 1000 and is refused.
    if (body.size() + length > transfer.maximumBody) {
        transfer.sizeExceeded = true;
        return 0;
    }
    if (!transfer.bodySized) {
        // Room for the announced body at once, instead of growing (and copying) it step by step.
        transfer.bodySized = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // An unknown length reads as -1 and zero leaves nothing to reserve. An announced size
        // above the limit reserves only up to the limit.
        if (announced > 0)
            body.reserve(std::min<size_t>(static_cast<size_t>(announced), transfer.maximumBody) +
                         JSONDocument::kPadding);
    }
    // Spare room behind the body lets the JSON decoder read it where it lies.
    const size_t needed = body.size() + length + JSONDocument::kPadding;
    // Capacity at least doubles, but never past the limit plus padding. That cap never falls below
    // needed, because the check above keeps body and chunk within the limit.
    if (body.capacity() < needed)
        body.reserve(
            std::min(std::max(needed, body.capacity() * 2), transfer.maximumBody + JSONDocument::kPadding));
    body.append(data, length);
    return length;
}

// Returning 0 lets the transfer go on; the total arguments are unused.
int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& transfer = *static_cast<NetworkThread::Transfer*>(context);
    if (downloaded != transfer.downloaded || uploaded != transfer.uploaded) {
        transfer.downloaded = downloaded;
        transfer.uploaded = uploaded;
        transfer.touch();
    }
    return 0;
}

// A write error means too large only when onBody refused the data. A failed connection means no
// internet only when the OS reported the network unreachable or down.
int64_t errorCodeFor(CURLcode code, long osErrno, bool sizeExceeded) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return kURLErrorTimedOut;
    case CURLE_URL_MALFORMAT:
        return kURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kURLErrorUnsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ENETUNREACH || osErrno == ENETDOWN)
            return kURLErrorNotConnectedToInternet;
        return kURLErrorCannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return kURLErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
        return kURLErrorHTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return kURLErrorCannotDecodeRawData;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kURLErrorCannotParseResponse;
    case CURLE_FILESIZE_EXCEEDED:
        return kURLErrorDataLengthExceedsMaximum;
    case CURLE_WRITE_ERROR:
        return sizeExceeded ? kURLErrorDataLengthExceedsMaximum : kURLErrorUnknown;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CLIENTCERT:
        return kURLErrorSecureConnectionFailed;
    default:
        return kURLErrorUnknown;
    }
}

// The HTTP method and body of the request in the transfer library's terms.
void configureMethod(CURL* easy, const URLRequest& request) {
    const std::string& method = request.HTTPMethod();
    const auto& body = request.HTTPBody();
    // A GET with a body falls through and is sent as a custom "GET" carrying that body.
    if (method == "GET" && !body) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "HEAD") {
        // HEAD never sends a body, even when one is set.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    if (method == "POST")
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
    else
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    // CURLOPT_POSTFIELDS keeps the pointer without copying, so the body must outlive the transfer.
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    } else if (method == "POST" || method == "PUT" || method == "PATCH") {
        // No body: still say so with a length of zero, as servers expect of these methods.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
}

curl_slist* headerList(const URLRequest& request) {
    curl_slist* list = nullptr;
    // On allocation failure the partial list is freed before throwing, so begin's catch has
    // nothing left to free.
    auto append = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = grown;
    };
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        // "Name;" is how the library sends a field with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    const bool sendsBody = request.HTTPBody() || request.HTTPMethod() == "POST" ||
                           request.HTTPMethod() == "PUT" || request.HTTPMethod() == "PATCH";
    // The library would otherwise add a form content type of its own and an "Expect" field.
    if (sendsBody && !request.valueForHTTPHeaderField("Content-Type"))
        append("Content-Type:");
    // Added to every request, with or without a body.
    append("Expect:");
    return list;
}

} // namespace

NetworkThread& NetworkThread::shared() {
    // Never destroyed, so the atexit handler and late callers can still reach it.
    static NeverDestroyed<NetworkThread> thread;
    return thread.get();
}

NetworkThread::NetworkThread() : m_ownerProcess(getpid()) {
    // What the thread touches is made first; its thread is stopped at exit before they go.
    RunLoop::main();
    NetworkActivityIndicatorManager::sharedManager();
    NetworkReachabilityManager::sharedManager();

    // A failure throws out of the constructor, so this first use of shared() throws, and a later
    // call tries again.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw std::runtime_error("the transfer library could not start");
    m_multi = curl_multi_init();
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!m_multi || m_wakeFd < 0)
        throw std::runtime_error("the transfer library could not start");
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaximumConnectionsPerHost);
    m_thread = std::thread([this] { run(); });
    // At process exit the thread is stopped and joined, so it no longer runs while the process
    // tears down.
    std::atexit([] { shared().stop(); });
}

void NetworkThread::stop() {
    // A forked child inherits this object but not its thread, so only the process that made it
    // stops and joins it.
    if (getpid() != m_ownerProcess)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock that takePostedWork and maySleep read, so the loop sees it on its
        // next pass.
        m_stopping = true;
    }
    const uint64_t one = 1;
    // Written whether or not the thread sleeps; a wake-up found while busy costs only one extra
    // pass.
    [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}

void NetworkThread::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        wake = m_sleeping;
        // Cleared here so further posts before the thread wakes do not write again.
        m_sleeping = false;
    }
    // One wake-up, and only for a thread that sleeps: a busy one finds the work before it sleeps.
    if (wake) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_wakeFd, &one, sizeof one);
    }
}

void NetworkThread::startTransfer(std::shared_ptr<HTTPRequestOperation> operation) {
    // The closure keeps the operation alive until begin takes it over.
    post([this, operation = std::move(operation)] { begin(operation); });
}

void NetworkThread::cancelTransfer(std::shared_ptr<HTTPRequestOperation> operation) {
    post([this, operation = std::move(operation)] { cancel(operation); });
}

// m_watches and m_tickers are touched without the lock, so these are called on the network thread,
// as the reachability manager does.
void NetworkThread::watchDescriptor(int fd, std::function<void()> onReadable) {
    m_watches.push_back({fd, std::move(onReadable)});
}

void NetworkThread::addTicker(double intervalSeconds, std::function<void()> onTick) {
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(intervalSeconds));
    // The first tick comes one interval after adding, not at once.
    m_tickers.push_back({interval, std::chrono::steady_clock::now() + interval, std::move(onTick)});
}

bool NetworkThread::takePostedWork(std::deque<std::function<void()>>& work) {
    std::lock_guard lock(m_mutex);
    // Once stopping, queued work is left unrun and the loop ends.
    if (m_stopping)
        return false;
    // The whole queue is taken at once, so posts made while the jobs run wait for the next pass.
    work.swap(m_work);
    return true;
}

// Checked under the same lock as post. A post either lands before this check, and the thread loops
// again, or sees m_sleeping and writes the eventfd.
bool NetworkThread::maySleep() {
    std::lock_guard lock(m_mutex);
    if (m_stopping || !m_work.empty())
        return false;
    m_sleeping = true;
    return true;
}

void NetworkThread::run() {
    std::deque<std::function<void()>> work;
    std::vector<curl_waitfd> descriptors;
    for (;;) {
        if (!takePostedWork(work))
            return;
        for (auto& job : work)
            job();
        work.clear();

        int running = 0;
        // Drives every transfer as far as it can go without blocking; the running count is unused.
        curl_multi_perform(m_multi, &running);
        collectFinished();
        expireTransfers();
        runDueTickers();
        // New work or a stop request skips the poll and loops at once.
        if (!maySleep())
            continue;

        descriptors.clear();
        // The eventfd is always first, so descriptor i belongs to m_watches[i - 1].
        descriptors.push_back({m_wakeFd, CURL_WAIT_POLLIN, 0});
        for (const auto& watch : m_watches)
            descriptors.push_back({watch.fd, CURL_WAIT_POLLIN, 0});
        // Sleeps until curl's sockets, the eventfd or a watch become readable, or until
        // waitMilliseconds has passed.
        curl_multi_poll(m_multi, descriptors.data(), static_cast<unsigned>(descriptors.size()),
                        waitMilliseconds(), nullptr);
        {
            std::lock_guard lock(m_mutex);
            // Cleared so post does not write for a thread that is already awake.
            m_sleeping = false;
        }
        if (descriptors[0].revents) {
            uint64_t count = 0;
            // Reading resets the eventfd counter, so the next poll blocks again.
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        for (size_t i = 1; i < descriptors.size(); ++i) {
            if (descriptors[i].revents)
                m_watches[i - 1].onReadable();
        }
    }
}

void NetworkThread::runDueTickers() {
    const auto now = std::chrono::steady_clock::now();
    // A late ticker fires once and is rescheduled from now, so missed intervals are not made up.
    for (auto& ticker : m_tickers) {
        if (now >= ticker.next) {
            ticker.next = now + ticker.interval;
            ticker.onTick();
        }
    }
}

int NetworkThread::waitMilliseconds() {
    using namespace std::chrono;
    // curl reports -1 when it has no timer of its own.
    long curlTimeout = -1;
    curl_multi_timeout(m_multi, &curlTimeout);
    // Nothing due: sleep until woken.
    long wait = curlTimeout < 0 ? std::numeric_limits<int>::max() : curlTimeout;
    const auto now = steady_clock::now();
    auto consider = [&](steady_clock::time_point due) {
        // Rounded up so the thread does not wake early and spin: 2.3 ms left waits 3 ms, and a
        // past deadline waits 0.
        const long until = due <= now ? 0L : static_cast<long>(ceil<milliseconds>(due - now).count());
        wait = std::min(wait, until);
    };
    for (const auto& [easy, transfer] : m_transfers)
        consider(transfer->deadline());
    for (const auto& ticker : m_tickers)
        consider(ticker.next);
    // Clamped to the int that curl_multi_poll takes.
    return static_cast<int>(std::min<long>(wait, std::numeric_limits<int>::max()));
}

void NetworkThread::begin(const std::shared_ptr<HTTPRequestOperation>& operation) {
    // Cancelled before it began: it finishes at once as cancelled, without touching curl.
    if (operation->cancelRequested()) {
        HTTPRequestOperation::Result result;
        result.error = makeURLError(kURLErrorCancelled);
        result.cancelled = true;
        operation->finish(std::move(result));
        return;
    }
    const URLRequest& request = operation->request();
    CURL* easy = nullptr;
    // Reuses a reset handle when one is idle. A fresh one from curl_easy_init may be null, which
    // is handled below.
    if (!m_idleHandles.empty()) {
        easy = m_idleHandles.back();
        m_idleHandles.pop_back();
    } else {
        easy = curl_easy_init();
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->operation = operation;
    transfer->easy = easy;
    // A length of zero or less means the request sets no limit of its own; otherwise the lower of
    // the two applies.
    if (operation->maximumResponseLength() > 0)
        transfer->maximumBody = std::min(operation->maximumResponseLength(), kMaximumBodySize);
    // The request's time-out is the idle limit, restarted by each sign of activity.
    transfer->idleLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(request.timeoutInterval()));
    transfer->touch();
    // The whole-exchange limit counts from now, whatever the activity.
    transfer->resourceDeadline =
        transfer->lastActivity +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(HTTPRequestOperation::resourceTimeoutInterval()));
    try {
        // A null handle and a header-list failure both end as an unknown error.
        if (!easy)
            throw std::bad_alloc();
        transfer->headers = headerList(request);
    } catch (const std::exception&) {
        HTTPRequestOperation::Result result;
        result.error = makeURLError(kURLErrorUnknown);
        // A handle that was obtained goes back to the idle pool.
        if (easy)
            release(easy);
        operation->finish(std::move(result));
        return;
    }

    curl_easy_setopt(easy, CURLOPT_URL, request.url().absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only http and https are allowed, also after redirects, so a redirect cannot lead to another
    // scheme.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaximumRedirects);
    // An empty string asks for every encoding curl supports, so onBody sees the body already
    // decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    // All three callbacks get the transfer; its address stays fixed because a unique_ptr holds it.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    // Progress callbacks are off by default; turning them on lets upload progress count as
    // activity.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    // An answer announced as too large is refused before its body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maximumBody));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max(1.0, request.timeoutInterval() * 1000.0)));
    // Lets the handle lead back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    configureMethod(easy, request);

    if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        HTTPRequestOperation::Result result;
        result.error = makeURLError(kURLErrorUnknown);
        release(easy);
        operation->finish(std::move(result));
        return;
    }
    // Both maps are filled only after the handle is added, so a failed add leaves nothing in them.
    m_handleOfOperation[operation.get()] = easy;
    m_transfers.emplace(easy, std::move(transfer));
}

void NetworkThread::cancel(const std::shared_ptr<HTTPRequestOperation>& operation) {
    auto it = m_handleOfOperation.find(operation.get());
    if (it == m_handleOfOperation.end())
        return; // Not begun yet (it will end as cancelled when it begins) or ended already.
    // Ends the transfer at once with CURLE_OK, so the cancel code alone decides the error.
    complete(*m_transfers.at(it->second), CURLE_OK, kURLErrorCancelled);
}

void NetworkThread::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = m_transfers.find(message->easy_handle);
        // A handle already completed by a cancel or an expiry is gone from m_transfers and is
        // skipped.
        if (it != m_transfers.end())
            complete(*it->second, message->data.result, std::nullopt);
    }
}

void NetworkThread::expireTransfers() {
    const auto now = std::chrono::steady_clock::now();
    // Collected first, because complete erases from m_transfers and would break this iteration.
    std::vector<Transfer*> expired;
    for (const auto& [easy, transfer] : m_transfers) {
        if (now >= transfer->deadline())
            expired.push_back(transfer.get());
    }
    for (Transfer* transfer : expired)
        complete(*transfer, CURLE_OK, kURLErrorTimedOut);
}

void NetworkThread::complete(Transfer& transfer, int curlCode, std::optional<int64_t> failure) {
    CURL* easy = transfer.easy;
    const auto code = static_cast<CURLcode>(curlCode);
    HTTPRequestOperation::Result result;
    long status = 0;
    // A status of 0 means no status line arrived.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    const URLRequest& request = transfer.operation->request();
    // A timed-out exchange ends as one that got no answer: what arrived of it is incomplete, and the
    // time-out is what its caller must hear of.
    const bool timedOut = failure == kURLErrorTimedOut;
    // A received answer builds a response even next to a curl failure or a cancel; a time-out does
    // not.
    if (status > 0 && !timedOut) {
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::optional<URL> redirected;
        // Only a changed URL is parsed; when parsing fails, the request's URL is used.
        if (effective && request.url().absoluteString() != effective)
            redirected = URL::URLWithString(effective);
        result.response = std::make_shared<const HTTPURLResponse>(
            redirected ? *redirected : request.url(), status, std::move(transfer.responseHeaders));
        std::string& body = transfer.received;
        // sizeExceeded catches limits crossed while streaming; CURLE_FILESIZE_EXCEEDED catches
        // sizes announced in advance.
        if (transfer.sizeExceeded || code == CURLE_FILESIZE_EXCEEDED) {
            // An answer too large to accept is not kept, neither whole nor in part.
            std::string().swap(body);
        } else if (body.capacity() - body.size() >= JSONDocument::kPadding) {
            // Settled bytes behind the body for the decoder to read past its end.
            const size_t size = body.size();
            // The resize shrinks the size but keeps the capacity, so the zeros stay behind the
            // body's end.
            body.append(JSONDocument::kPadding, '\0');
            body.resize(size);
        }
        result.data = std::make_shared<const std::string>(std::move(body));
    }
    // The order decides which error wins: a cancel or time-out, then curl's error, then no answer
    // at all. Only a clean exchange reaches the serializer.
    if (failure) {
        result.error = makeURLError(*failure);
        result.cancelled = *failure == kURLErrorCancelled;
    } else if (code != CURLE_OK) {
        result.error = makeURLError(errorCodeFor(code, osErrno, transfer.sizeExceeded));
    } else if (!result.response) {
        result.error = makeURLError(kURLErrorCannotParseResponse);
    } else {
        const auto& serializer = transfer.operation->responseSerializer();
        ErrorPtr error;
        // The serializer may set an error and still give an object.
        result.responseObject = serializer->responseObjectForResponse(*result.response, result.data, error);
        result.error = std::move(error);
    }

    // Moved out first, because erasing the transfer destroys its fields.
    auto operation = std::move(transfer.operation);
    m_handleOfOperation.erase(operation.get());
    // Taken out of the multi handle before the handle is reset or freed.
    curl_multi_remove_handle(m_multi, easy);
    m_transfers.erase(easy); // transfer is gone from here on
    release(easy);
    // Called last, after all bookkeeping, so whatever it triggers finds this transfer gone.
    operation->finish(std::move(result));
}

void NetworkThread::release(void* handle) {
    CURL* easy = static_cast<CURL*>(handle);
    // Beyond kIdleHandlesKept the handle is freed.
    if (m_idleHandles.size() >= kIdleHandlesKept) {
        curl_easy_cleanup(easy);
        return;
    }
    // Reset clears every option, including the callbacks' pointer to the erased transfer, before
    // the handle is reused.
    curl_easy_reset(easy);
    m_idleHandles.push_back(easy);
}

} // namespace platform
