/*
 * Translates between the JSON payloads of cast messages and plain structs. Incoming text passes a
 * nesting check and a parse that does not throw; small typed readers then pick out the fields,
 * treating a missing or mistyped one as absent. An unusable payload gives an empty result, while a
 * bad field inside a usable one falls back to a default or is left out. Outgoing messages are
 * built as JSON objects and turned into text by one shared `dump`. Nothing is kept between calls:
 * the caller supplies the request ids and the previous media status.
 */
#include "CastProtocol.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace zel::platform::cast::sender::protocol {

using nlohmann::json;

namespace {

// Sixteen open brackets pass, the seventeenth is refused.
constexpr int maxDepth = 16;

/// Nesting deeper than any cast message has is refused before parsing.
bool shallowEnough(const std::string& text) {
    // Brackets count only outside string literals: {"a":"[["} has depth 1. The escape flag keeps
    // an escaped quote from ending the string early. Balance is left to the parser, which refuses
    // unbalanced text.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

std::optional<json> parseObject(const std::string& text) {
    if (!shallowEnough(text))
        return std::nullopt;
    // With exceptions turned off, a syntax error comes back as a discarded value instead of a
    // throw.
    auto value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

std::optional<std::string> text(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    auto value = found->get<std::string>();
    // The limit is in bytes. If it falls after the second byte of E2 82 AC, the loop drops 82 and
    // the last test drops E2. A whole multi-byte character that ends exactly at the cut goes as
    // well.
    if (value.size() > maxReceiverText) {
        value.resize(maxReceiverText);
        // Never leave half a UTF-8 sequence at the cut.
        while (!value.empty() && (static_cast<unsigned char>(value.back()) & 0xC0) == 0x80)
            value.pop_back();
        if (!value.empty() && (static_cast<unsigned char>(value.back()) & 0x80))
            value.pop_back();
    }
    return value;
}

// Takes integers and floats alike. Negative values within the limit pass, so callers that want
// none clamp or test for themselves.
std::optional<double> number(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value) || std::fabs(value) > maxReceiverSeconds)
        return std::nullopt;
    return value;
}

// Accepts a whole value in either notation: 5 and 5.0 both read as 5, while 5.5 and the string "5"
// count as absent.
std::optional<std::int64_t> wholeNumber(const json& object, const char* key, std::int64_t low,
                                        std::int64_t high) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    if (found->is_number_integer()) {
        if (found->is_number_unsigned()) {
            const auto value = found->get<std::uint64_t>();
            // Compared as unsigned, because a value above the signed 64-bit range would turn
            // negative in the cast. `high` must not be negative for this to hold.
            if (value > static_cast<std::uint64_t>(high))
                return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        const auto value = found->get<std::int64_t>();
        return value < low || value > high ? std::nullopt : std::optional(value);
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // The range is tested before the cast, as converting a double that does not fit the
        // integer type is undefined.
        if (!std::isfinite(value) || value != std::floor(value) ||
            value < static_cast<double>(low) || value > static_cast<double>(high))
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<bool> flag(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

// The pointer leads into `object` and is good only as long as that lives. The readers below keep
// the parsed value in a local until they are done.
const json* member(const json& object, const char* key, bool wantArray = false) {
    const auto found = object.find(key);
    if (found == object.end())
        return nullptr;
    if (wantArray ? !found->is_array() : !found->is_object())
        return nullptr;
    return &*found;
}

float volumeLevel(double level) {
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

// Matches exactly, case included. Callers pass an empty text for a missing field, which ends as
// `unknown`.
MediaPlayerState playerStateOf(const std::string& state) {
    if (state == "IDLE")
        return MediaPlayerState::idle;
    if (state == "PLAYING")
        return MediaPlayerState::playing;
    if (state == "PAUSED")
        return MediaPlayerState::paused;
    if (state == "BUFFERING")
        return MediaPlayerState::buffering;
    if (state == "LOADING")
        return MediaPlayerState::loading;
    return MediaPlayerState::unknown;
}

// A missing reason and an unfamiliar one both read as `none`.
MediaPlayerIdleReason idleReasonOf(const std::string& reason) {
    if (reason == "FINISHED")
        return MediaPlayerIdleReason::finished;
    if (reason == "CANCELLED")
        return MediaPlayerIdleReason::cancelled;
    if (reason == "INTERRUPTED")
        return MediaPlayerIdleReason::interrupted;
    if (reason == "ERROR")
        return MediaPlayerIdleReason::error;
    return MediaPlayerIdleReason::none;
}

std::string_view streamTypeName(MediaStreamType type) {
    // Without a default case a compiler can warn when an enumerator is added and not handled.
    switch (type) {
    case MediaStreamType::buffered:
        return "BUFFERED";
    case MediaStreamType::live:
        return "LIVE";
    case MediaStreamType::none:
        return "NONE";
    case MediaStreamType::unknown:
        break;
    }
    return "UNKNOWN";
}

MediaStreamType streamTypeOf(const std::string& name) {
    if (name == "BUFFERED")
        return MediaStreamType::buffered;
    if (name == "LIVE")
        return MediaStreamType::live;
    if (name == "NONE")
        return MediaStreamType::none;
    return MediaStreamType::unknown;
}

/// A JSON text the application gave, as a value; none when it is not JSON. Invalid UTF-8 in
/// it is replaced so that encoding never throws.
std::optional<json> customValue(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    auto value = json::parse(*text, nullptr, false);
    // Malformed text is dropped silently: the message goes out without its custom data.
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Gives JSON text, not the bare value: a string abc comes back with its quotes, so that
// `customValue` can parse it again. An explicit null counts as absent.
std::optional<std::string> customText(const json& object) {
    const auto found = object.find("customData");
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return found->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes compact text. Invalid UTF-8 becomes the replacement character; the library's default
// handler would throw.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json metadataJson(const MediaMetadata& metadata) {
    json out = json::object();
    out["metadataType"] = static_cast<int>(metadata.type());
    for (const auto& [key, value] : metadata.values()) {
        // Both names are filled from typed members in this function, so a stored value under
        // either must not replace them.
        if (key == "metadataType" || key == "images")
            continue;
        // Before C++20 a lambda may not capture a structured binding, hence the plain reference.
        const std::string& name = key;
        std::visit([&out, &name](const auto& v) { out[name] = v; }, value);
    }
    if (!metadata.images().empty()) {
        json images = json::array();
        for (const auto& image : metadata.images()) {
            json entry = {{"url", image.url.absoluteString()}};
            // The size goes out as a pair or not at all. `readMetadata` stores 0 for a missing
            // side, which ends up here as no size.
            if (image.width > 0 && image.height > 0) {
                entry["width"] = image.width;
                entry["height"] = image.height;
            }
            images.push_back(std::move(entry));
        }
        out["images"] = std::move(images);
    }
    return out;
}

MediaMetadata readMetadata(const json& object) {
    // The range guards the enum cast: a type of 7, or none at all, reads as 0.
    const auto type = wholeNumber(object, "metadataType", 0, 4).value_or(0);
    MediaMetadata metadata(static_cast<MediaMetadataType>(type));
    std::size_t kept = 0;
    for (const auto& [key, value] : object.items()) {
        // `++kept` stands last so that reserved and overlong keys do not use up the 64 places. A
        // value of an unsupported kind, such as an array, does use one.
        if (key == "metadataType" || key == "images" || key.size() > 64 || ++kept > 64)
            continue;
        if (value.is_string()) {
            if (auto t = text(object, key.c_str()))
                metadata.setString(key, *t);
        } else if (value.is_number_integer()) {
            // Beyond 2^53 in either direction a double no longer holds every whole number. A
            // larger integer is dropped here and does not fall through to the floating-point
            // branch.
            if (auto n = wholeNumber(object, key.c_str(), -(std::int64_t{1} << 53),
                                     std::int64_t{1} << 53))
                metadata.setInteger(key, *n);
        } else if (value.is_number()) {
            if (auto n = number(object, key.c_str()))
                metadata.setDouble(key, *n);
        }
    }
    if (const auto* images = member(object, "images", true)) {
        for (const auto& image : *images) {
            // Counts the images kept, so entries without a usable URL do not use up the sixteen
            // places.
            if (!image.is_object() || metadata.images().size() >= 16)
                continue;
            const auto url = text(image, "url");
            auto parsed = url ? Url::parse(*url) : std::nullopt;
            if (!parsed)
                continue;
            WebImage web{*parsed, 0, 0};
            web.width = static_cast<int>(wholeNumber(image, "width", 0, 100000).value_or(0));
            web.height = static_cast<int>(wholeNumber(image, "height", 0, 100000).value_or(0));
            metadata.addImage(std::move(web));
        }
    }
    return metadata;
}

MediaInformation readMedia(const json& object) {
    MediaInformation information;
    information.contentID = text(object, "contentId").value_or("");
    // The content id stands in for the URL only when no `contentUrl` text was sent. The id need
    // not be a URL; if it does not parse, `contentURL` stays empty.
    if (auto url = text(object, "contentUrl"))
        information.contentURL = Url::parse(*url);
    else if (!information.contentID.empty())
        information.contentURL = Url::parse(information.contentID);
    information.streamType = streamTypeOf(text(object, "streamType").value_or(""));
    information.contentType = text(object, "contentType").value_or("");
    if (const auto* metadata = member(object, "metadata"))
        information.metadata = readMetadata(*metadata);
    // A negative duration is ignored, which leaves the struct's own default in place.
    if (auto duration = number(object, "duration"); duration && *duration >= 0)
        information.streamDuration = *duration;
    information.customData = customText(object);
    return information;
}

} // namespace

// `valid` is set last, so each early return hands back an envelope marked invalid. A message with
// a type but no usable request id is still valid, with id 0.
Envelope readEnvelope(const std::string& payload) {
    Envelope envelope;
    const auto object = parseObject(payload);
    if (!object)
        return envelope;
    auto type = text(*object, "type");
    // An overlong type is refused, not cut, since a shortened one could match a different type.
    if (!type || type->size() > 64)
        return envelope;
    envelope.type = std::move(*type);
    envelope.requestID =
        wholeNumber(*object, "requestId", 0, std::numeric_limits<std::int32_t>::max()).value_or(0);
    envelope.valid = true;
    return envelope;
}

std::optional<ReceiverStatus> readReceiverStatus(const std::string& payload) {
    const auto object = parseObject(payload);
    // No `status` object means no result, while a status without applications gives an empty list.
    // Callers can tell an unreadable message from an idle receiver.
    const json* status = object ? member(*object, "status") : nullptr;
    if (!status)
        return std::nullopt;
    ReceiverStatus out;
    if (const auto* applications = member(*status, "applications", true)) {
        for (const auto& entry : *applications) {
            if (!entry.is_object() || out.applications.size() >= 16)
                continue;
            Application application;
            application.appID = text(entry, "appId").value_or("");
            application.sessionID = text(entry, "sessionId").value_or("");
            application.transportID = text(entry, "transportId").value_or("");
            application.displayName = text(entry, "displayName").value_or("");
            // A transport id becomes a frame's destination: it must fit in one.
            if (application.transportID.size() > 128)
                application.transportID.clear();
            // An application whose transport id was cleared is still listed; only its address is
            // gone. A shortened id would have named another endpoint.
            out.applications.push_back(std::move(application));
        }
    }
    // Level and mute are read apart. Either may stay empty, which is distinct from a level of 0 or
    // a mute of false.
    if (const auto* volume = member(*status, "volume")) {
        if (auto level = number(*volume, "level"))
            out.volume = volumeLevel(*level);
        out.muted = flag(*volume, "muted");
    }
    return out;
}

std::optional<std::vector<MediaStatus>>
readMediaStatus(const std::string& payload, const std::optional<MediaStatus>& previous) {
    const auto object = parseObject(payload);
    const json* entries = object ? member(*object, "status", true) : nullptr;
    if (!entries)
        return std::nullopt;
    std::vector<MediaStatus> out;
    for (const auto& entry : *entries) {
        if (!entry.is_object() || out.size() >= 4)
            continue;
        MediaStatus status;
        status.mediaSessionID =
            wholeNumber(entry, "mediaSessionId", 1, std::numeric_limits<std::int32_t>::max())
                .value_or(0);
        // Zero marks a missing or unusable id, and a sent 0 ends here too. Skipped entries do not
        // count toward the four that are kept.
        if (status.mediaSessionID == 0)
            continue;
        status.playerState = playerStateOf(text(entry, "playerState").value_or(""));
        status.idleReason = idleReasonOf(text(entry, "idleReason").value_or(""));
        // If session 7 sent its media once and its next status has none, the earlier information
        // is copied over. A status for session 8 would not inherit it. Media that is present
        // replaces the old information whole, without merging fields.
        if (const auto* media = member(entry, "media"))
            status.mediaInformation = readMedia(*media);
        else if (previous && previous->mediaSessionID == status.mediaSessionID)
            status.mediaInformation = previous->mediaInformation;
        // A missing position reads as 0 and a negative one is raised to 0. A missing rate reads as
        // 1, normal speed.
        status.streamPosition = std::max(0.0, number(entry, "currentTime").value_or(0));
        status.playbackRate = number(entry, "playbackRate").value_or(1);
        if (const auto* volume = member(entry, "volume")) {
            status.volume = volumeLevel(number(*volume, "level").value_or(1));
            status.isMuted = flag(*volume, "muted").value_or(false);
        }
        status.customData = customText(entry);
        out.push_back(std::move(status));
    }
    return out;
}

// An unusable payload and a missing reason both give an empty text.
std::string readReason(const std::string& payload) {
    const auto object = parseObject(payload);
    if (!object)
        return {};
    auto reason = text(*object, "reason").value_or("");
    if (reason.size() > 256)
        reason.resize(256);
    return reason;
}

std::string simpleMessage(std::string_view type) {
    // The library takes a brace list of pairs that start with a string as an object, so the inner
    // braces matter here and in the builders below.
    return dump(json{{"type", type}});
}

std::string requestMessage(std::string_view type, std::int64_t requestID) {
    return dump(json{{"type", type}, {"requestId", requestID}});
}

std::string launchMessage(std::int64_t requestID, const std::string& appID) {
    return dump(json{{"type", "LAUNCH"}, {"requestId", requestID}, {"appId", appID}});
}

std::string stopApplicationMessage(std::int64_t requestID, const std::string& sessionID) {
    return dump(json{{"type", "STOP"}, {"requestId", requestID}, {"sessionId", sessionID}});
}

// Only the given parts are written: muting alone sends {"muted":true} as the volume, with no level
// that could change the loudness.
std::string receiverVolumeMessage(std::int64_t requestID, std::optional<float> level,
                                  std::optional<bool> muted) {
    json volume = json::object();
    if (level)
        volume["level"] = std::clamp(*level, 0.0f, 1.0f);
    if (muted)
        volume["muted"] = *muted;
    return dump(json{{"type", "SET_VOLUME"}, {"requestId", requestID}, {"volume", volume}});
}

std::string loadMessage(std::int64_t requestID, const MediaInformation& information,
                        const MediaLoadOptions& options) {
    json media = json::object();
    // With no content id the URL fills both fields. This mirrors `readMedia`, which tries the id
    // as a URL when none was sent.
    media["contentId"] = information.contentID.empty() && information.contentURL
                             ? information.contentURL->absoluteString()
                             : information.contentID;
    if (information.contentURL)
        media["contentUrl"] = information.contentURL->absoluteString();
    media["streamType"] = streamTypeName(information.streamType);
    media["contentType"] = information.contentType;
    if (information.metadata)
        media["metadata"] = metadataJson(*information.metadata);
    // JSON has no infinity or NaN, and the library would write null for them, so such a duration
    // is left out, as is a negative one.
    if (information.streamDuration >= 0 && std::isfinite(information.streamDuration))
        media["duration"] = information.streamDuration;
    if (auto custom = customValue(information.customData))
        media["customData"] = std::move(*custom);
    json load = {{"type", "LOAD"},
                 {"requestId", requestID},
                 {"media", std::move(media)},
                 {"autoplay", options.autoplay}};
    // A start of -3 is sent as 0. With no finite position the field is left out, and the choice of
    // start falls to the receiver.
    if (options.playPosition && std::isfinite(*options.playPosition))
        load["currentTime"] = std::max(0.0, *options.playPosition);
    if (std::isfinite(options.playbackRate) && options.playbackRate > 0)
        load["playbackRate"] = options.playbackRate;
    if (options.credentials)
        load["credentials"] = *options.credentials;
    if (auto custom = customValue(options.customData))
        load["customData"] = std::move(*custom);
    return dump(load);
}

std::string mediaCommandMessage(std::string_view type, std::int64_t requestID,
                                std::int64_t mediaSessionID) {
    return dump(json{{"type", type}, {"requestId", requestID}, {"mediaSessionId", mediaSessionID}});
}

std::string seekMessage(std::int64_t requestID, std::int64_t mediaSessionID,
                        const MediaSeekOptions& options, double currentPosition) {
    json seek = {{"type", "SEEK"}, {"requestId", requestID}, {"mediaSessionId", mediaSessionID}};
    // A relative seek of -45 from position 30 gives -15, which is sent as 0. There is no upper
    // bound, as the duration is not known here. Without a finite interval no position is sent, and
    // the message can still carry a resume state.
    if (options.interval && std::isfinite(*options.interval)) {
        const double target =
            options.relative ? currentPosition + *options.interval : *options.interval;
        seek["currentTime"] = std::max(0.0, target);
    }
    // Resume states other than these two add no field.
    if (options.resumeState == MediaResumeState::play)
        seek["resumeState"] = "PLAYBACK_START";
    else if (options.resumeState == MediaResumeState::pause)
        seek["resumeState"] = "PLAYBACK_PAUSE";
    if (auto custom = customValue(options.customData))
        seek["customData"] = std::move(*custom);
    return dump(seek);
}

// Shares its type text with `receiverVolumeMessage`; within the payload, the media session id is
// what sets the two apart.
std::string mediaVolumeMessage(std::int64_t requestID, std::int64_t mediaSessionID,
                               std::optional<float> level, std::optional<bool> muted) {
    json volume = json::object();
    if (level)
        volume["level"] = std::clamp(*level, 0.0f, 1.0f);
    if (muted)
        volume["muted"] = *muted;
    return dump(json{{"type", "SET_VOLUME"},
                     {"requestId", requestID},
                     {"mediaSessionId", mediaSessionID},
                     {"volume", volume}});
}

} // namespace zel::platform::cast::sender::protocol
