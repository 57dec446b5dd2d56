/*
 * Fetches service answers with libcurl, with content decoding turned off, to check on the wire
 * which answers come gzip-compressed. It also checks that one kept connection serves repeated
 * requests. The FleetEncoding fixture keeps one curl handle from SetUp to TearDown, and fetch()
 * sets its headers and callbacks for each request. The header callback captures Content-Encoding
 * and the write callback keeps the raw body, which gunzipped() inflates for comparison with the
 * plain answer.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

#include <curl/curl.h>
#include <zlib.h>

#include <cctype>
#include <optional>
#include <string>

namespace {

// One answer as it came over the wire, body bytes undecoded.
struct WireAnswer {
    long status = 0;
    std::string contentEncoding;
    std::string body;
};

// Write callback: appends the bytes to the std::string behind out and reports all of them taken,
// because curl stops the transfer if a write callback returns fewer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Header callback, called once per header line. If the line starts with content-encoding: in any
// letter case, its value replaces what out held, with leading spaces and trailing CR, LF and
// spaces stripped. Every line is reported fully taken.
size_t collectEncoding(char* data, size_t size, size_t count, void* out) {
    const std::string line(data, size * count);
    const std::string name = "content-encoding:";
    std::string lower;
    for (char c : line.substr(0, name.size()))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == name) {
        std::string value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' '))
            value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        *static_cast<std::string*>(out) = value;
    }
    return size * count;
}

// Inflates a gzip stream; window bits 15 + 16 tell zlib to expect the gzip wrapper. Output is
// drained 16 KiB at a time while inflate returns Z_OK. Only Z_STREAM_END counts as success, so
// truncated or corrupt input yields nullopt.
std::optional<std::string> gunzipped(const std::string& bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::nullopt;
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

class FleetEncoding : public FleetServiceFixture {
protected:
    // The base SetUp runs first so that token() has a service to ask; the handle is released
    // before the base TearDown runs.
    void SetUp() override {
        FleetServiceFixture::SetUp();
        m_curl = curl_easy_init();
        m_bearer = "Authorization: Bearer " + token();
    }
    void TearDown() override {
        curl_easy_cleanup(m_curl);
        FleetServiceFixture::TearDown();
    }

    // A GET on the fixture's one kept handle; nothing stands for "no Accept-Encoding at all".
    WireAnswer fetch(const std::string& target, const std::optional<std::string>& acceptEncoding,
                     long* newConnections = nullptr) {
        WireAnswer answer;
        const std::string url = m_server->baseURL() + target;
        // Reusing m_curl across calls lets the connection stay open, and CURLINFO_NUM_CONNECTS
        // then gives the number of new connections this transfer opened. A header name with
        // nothing after the colon makes curl send no Accept-Encoding at all.
        curl_slist* headers = curl_slist_append(nullptr, m_bearer.c_str());
        const std::string accept =
            acceptEncoding ? "Accept-Encoding: " + *acceptEncoding : "Accept-Encoding:";
        headers = curl_slist_append(headers, accept.c_str());
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        // With decoding off, body and contentEncoding hold exactly what the server sent.
        curl_easy_setopt(m_curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, collectEncoding);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &answer.contentEncoding);
        EXPECT_EQ(curl_easy_perform(m_curl), CURLE_OK);
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &answer.status);
        if (newConnections)
            curl_easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, newConnections);
        curl_slist_free_all(headers);
        return answer;
    }

    CURL* m_curl = nullptr;
    std::string m_bearer;
};

// Large answers go gzip-compressed to a client that takes gzip; small ones, and any answer to a
// client that does not take it, go as they are.
TEST_F(FleetEncoding, largeAnswersAreGzippedForClientsThatTakeIt) {
    const std::string map = "/map?date=2026-12-11&vehid=1001";
    const std::string live = "/live?vehid=1001";
    const WireAnswer plainMap = fetch(map, std::nullopt);
    ASSERT_EQ(plainMap.status, 200);
    // The plain map must be at least 1400 bytes, making it a large answer for the cases below, and
    // it must carry no Content-Encoding.
    ASSERT_GE(plainMap.body.size(), 1400u);
    EXPECT_EQ(plainMap.contentEncoding, "");

    struct Case {
        std::string target;
        std::optional<std::string> acceptEncoding;
        bool gzipped;
    };
    // A q of 0 refuses gzip even when another coding is also named. The small live answer must
    // stay plain even when gzip is asked for.
    const Case cases[] = {
        {map, "deflate, gzip, br, zstd", true},
        {map, "x-gzip", true},
        {map, "*", true},
        {map, "gzip;q=0.5", true},
        {map, "gzip;q=0, br", false},
        {map, "br", false},
        {map, "identity", false},
        {live, "gzip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " with " + c.acceptEncoding.value_or("nothing"));
        const WireAnswer answer = fetch(c.target, c.acceptEncoding);
        EXPECT_EQ(answer.status, 200);
        const WireAnswer plain = c.target == map ? plainMap : fetch(c.target, std::nullopt);
        if (c.gzipped) {
            EXPECT_EQ(answer.contentEncoding, "gzip");
            // A gzipped answer must be under a third of the plain size and must inflate back to
            // exactly the plain bytes.
            EXPECT_LT(answer.body.size(), plain.body.size() / 3);
            EXPECT_EQ(gunzipped(answer.body), plain.body);
        } else {
            EXPECT_EQ(answer.contentEncoding, "");
            EXPECT_EQ(answer.body, plain.body);
        }
    }
}

// Fifty gzip-accepting requests on the one handle must together open just one connection.
TEST_F(FleetEncoding, oneConnectionServesManyRequests) {
    long connections = 0;
    for (int i = 0; i < 50; ++i) {
        long opened = 0;
        EXPECT_EQ(fetch("/live?vehid=1001", "gzip", &opened).status, 200);
        connections += opened;
    }
    EXPECT_EQ(connections, 1);
}

} // namespace
