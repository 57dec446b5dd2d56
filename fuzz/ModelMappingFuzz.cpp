// Arbitrary bytes as the answer of every endpoint, read as the HTTP client reads them: mapping never
// crashes, a mapping gives either an envelope or an error, and an envelope that maps is written and
// read back to the same values. A general JSON reader (nlohmann::json) checks the decoding: what it
// refuses is refused, and what both read they read alike.
#include "model/InfoResponse.h"
#include "model/LiveResponse.h"
#include "model/MapResponse.h"
#include "model/RouteResponse.h"
#include "model/TokenResponse.h"
#include "model/UserResponse.h"
#include "model/VehiclesResponse.h"
#include "platform/json/JSONDocument.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

const ModelClass kModelClasses[] = {
    APIResponse::modelClass,      TokenResponse::modelClass, UserResponse::modelClass,
    VehiclesResponse::modelClass, LiveResponse::modelClass,  InfoResponse::modelClass,
    MapResponse::modelClass,      RouteResponse::modelClass,
};

void check(bool condition) {
    if (!condition)
        std::abort();
}

template <class Envelope> void page(const std::shared_ptr<APIResponse>& answer) {
    auto received = std::dynamic_pointer_cast<Envelope>(answer);
    check(received != nullptr);
    if (!received->isValidResponse())
        return;
    auto held = Envelope::initForLoading();
    held->nextResult(*received);
    held->nextResult(*received);
    held->onError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The text path as the widget's cache uses it.
    const auto live = LiveResponse::fromJSONString(text);
    check((live.record != nullptr) != (live.error != nullptr));

    const auto decoded = nlohmann::json::parse(text, nullptr, false);
    if (decoded.is_discarded()) {
        check(live.record == nullptr);
        return 0;
    }
    platform::ErrorPtr error;
    const auto document = platform::JSONDocument::parse(text, error);
    // The general reader also takes what the client refuses: nesting beyond the limit, bytes after
    // a NUL.
    if (!document)
        return 0;
    check(document->root().toNlohmann() == decoded);
    for (const auto modelClass : kModelClasses) {
        const auto mapping = modelClass(document->root());
        check((mapping.record != nullptr) != (mapping.error != nullptr));
        if (!mapping.record)
            continue;
        mapping.record->isValidResponse();
        const auto written = mapping.record->toJSON();
        const auto rewritten = platform::JSONDocument::parse(mapping.record->toJSONString(), error);
        check(rewritten != nullptr);
        const auto again = modelClass(rewritten->root());
        check(again.record != nullptr);
        check(again.record->toJSON() == written);
        check(again.record->isValidResponse() == mapping.record->isValidResponse());

        if (modelClass == VehiclesResponse::modelClass)
            page<VehiclesResponse>(mapping.record);
        else if (modelClass == RouteResponse::modelClass)
            page<RouteResponse>(mapping.record);
        else if (modelClass == UserResponse::modelClass)
            page<UserResponse>(mapping.record);
        else if (modelClass == InfoResponse::modelClass)
            page<InfoResponse>(mapping.record);
    }
    return 0;
}
