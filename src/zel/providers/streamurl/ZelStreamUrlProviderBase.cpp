/*
 * Yields the stream URL that the input itself carries under "streamUrl", with no request. The
 * answer or error is given during the subscription: a missing or non-text value and a text that
 * does not parse as a URL get different error kinds. The first of these describes the input by its
 * keys and value kinds.
 */
#include "zel/providers/ZelStreamUrlProviderBase.hpp"

#include "zel/ZelError.hpp"

#include <string>

namespace zel {

namespace {

constexpr std::string_view streamUrlKey = "streamUrl";

// What is left after the six tests is taken to be an object, so a new JSON kind would need its own
// test before the last return.
std::string_view kindName(const JsonValue& value) {
    if (value.isNull())
        return "null";
    if (value.isBool())
        return "Bool";
    if (value.isInteger())
        return "Int";
    if (value.isDouble())
        return "Double";
    if (value.isString())
        return "String";
    if (value.isArray())
        return "Array";
    return "Dictionary";
}

// Keys with the kinds of their values only: the input of other providers may carry
// credentials, and this text reaches the error overlay.
std::string describe(const JsonObject& data) {
    // An input with the number 5 under "streamUrl" reads ["streamUrl": Int]; an empty input reads
    // [].
    std::string text = "[";
    bool first = true;
    for (const auto& [key, value] : data) {
        if (!first)
            text += ", ";
        first = false;
        text += "\"" + key + "\": ";
        text += kindName(value);
    }
    return text + "]";
}

} // namespace

platform::rx::Single<platform::Url> ZelStreamUrlProviderBase::streamUrl(const JsonObject& data) {
    // The closure keeps its own copy of the input, as the subscription may come after the caller's
    // object is gone.
    return platform::rx::Single<platform::Url>::create(
        [data](platform::rx::SingleObserver<platform::Url> observer) {
            auto it = data.find(streamUrlKey);
            const std::string* text = it != data.end() ? it->second.get<std::string>() : nullptr;
            if (text == nullptr) {
                observer.error(std::make_exception_ptr(errorWith(
                    ZelErrorType::streamUrlProviderUnexpectedInputType, std::nullopt, std::nullopt,
                    "Input Data:" + describe(data) + " does not include expected Type for key " +
                        std::string(streamUrlKey) + ": " + "String")));
            } else if (auto url = platform::Url::parse(*text)) {
                observer.success(*url);
            } else {
                observer.error(std::make_exception_ptr(errorWith(
                    ZelErrorType::streamUrlProviderErrorProvidingStreamUrl, std::nullopt,
                    std::nullopt, "StreamUrl cannot be created from given Input: " + *text)));
            }
            return platform::rx::emptyDisposable();
        });
}

} // namespace zel
