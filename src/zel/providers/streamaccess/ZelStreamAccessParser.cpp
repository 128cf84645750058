#include "zel/providers/streamaccess/ZelStreamAccessParser.hpp"

#include "zel/ZelError.hpp"
#include "zel/core/json/JsonRead.hpp"
#include "zel/providers/streamaccess/HttpUrl.hpp"

#include <nlohmann/json.hpp>

namespace zel {

namespace {

using jsonread::Json;

/// JSON of any top-level kind (a bare number or text too), or a discarded value.
Json readJson(const std::vector<std::uint8_t>& data) {
    return Json::parse(data.begin(), data.end(), nullptr, false);
}

/// The token endpoint may come scheme-relative ("//cdn.example/token"); it is asked over
/// https. A text with a scheme, and "//" further in, stay as they are.
std::string withSchemeForRelative(std::string text) {
    if (text.rfind("//", 0) == 0)
        text.insert(0, "https:");
    return text;
}

/// A reply's code selects an error kind only within the stream-access range.
std::optional<ZelErrorType> streamAccessErrorType(std::int64_t code) {
    if ((code < 200 || code > 210) && code != 220)
        return std::nullopt;
    return zelErrorTypeFromRawValue(code);
}

} // namespace

ZelStreamAccess ZelStreamAccessParser::parse(const std::vector<std::uint8_t>& data) {
    const auto json = readJson(data);
    if (!json.is_object())
        throw ZelParseError::unexpectedFormatException();
    return parseJsonObject(json);
}

ZelStreamAccess ZelStreamAccessParser::parseJsonObject(const nlohmann::json& object) {
    ZelStreamAccess reply;
    reply.code = jsonread::integerAt(&object, "code");
    reply.status = jsonread::stringAt(&object, "status");
    reply.message = jsonread::stringAt(&object, "message");
    const Json* data = jsonread::objectAt(&object, "data");
    if (!data)
        return reply;
    if (auto endpoints = jsonread::stringArrayAt(data, "stream-access")) {
        // Once the token endpoint is named, the stream is not read, even when the endpoint
        // turns out to be no URL.
        const std::string first = endpoints->empty() ? std::string() : endpoints->front();
        reply.akamaiStreamAccessUrl = parseHttpUrl(withSchemeForRelative(first));
        return reply;
    }
    if (auto stream = jsonread::stringAt(data, "stream")) {
        reply.streamUrl = parseHttpUrl(*stream);
        return reply;
    }
    if (auto hls = jsonread::stringAt(jsonread::objectAt(data, "stream"), "hls"))
        reply.streamUrl = parseHttpUrl(*hls);
    return reply;
}

std::exception_ptr
ZelStreamAccessParser::composeError(const std::optional<ZelHttpResponse>&,
                                    const std::optional<std::vector<std::uint8_t>>& data,
                                    const std::optional<std::string>&) {
    const auto json = data ? readJson(*data) : Json(Json::value_t::discarded);
    if (!json.is_object())
        return std::make_exception_ptr(error(ZelErrorType::streamAccessError));
    const auto reply = parseJsonObject(json);
    const auto type = (reply.code ? streamAccessErrorType(*reply.code) : std::nullopt)
                          .value_or(ZelErrorType::streamAccessLoadError);
    return std::make_exception_ptr(
        errorWith(type, reply.message, reply.code.value_or(rawValue(type))));
}

} // namespace zel
