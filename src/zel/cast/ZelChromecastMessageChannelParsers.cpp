/*
 * Turns raw messages of the cast receiver into typed values: a heartbeat into an error, a position
 * report into stream information. Both parsers read the JSON field by field and tolerate absent
 * ones.
 */
#include "zel/cast/ZelChromecastMessageChannelParsers.hpp"

#include "zel/cast/ReceiverJson.hpp"
#include "zel/core/json/JsonRead.hpp"

namespace zel {

using platform::cast::MediaStreamType;

ZelError ZelChromecastMessageChannelParserHeartbeat::parse(const std::vector<std::uint8_t>& data) {
    const auto message = readReceiverMessage(data);
    // A message with "code" 100 becomes the expired session; without a code, or with another one,
    // it falls through to the general error.
    if (jsonread::integerAt(&message, "code") == 100)
        return errorWith(ZelErrorType::chromeCastErrorSessionExpired, std::nullopt, 100);
    return error(ZelErrorType::chromecastError);
}

std::shared_ptr<ZelChromecastStreamPositionInformation>
ZelChromecastMessageChannelParserStreamPositionInformation::parse(
    const std::vector<std::uint8_t>& data) {
    auto info = std::make_shared<ZelChromecastStreamPositionInformation>();
    const auto message = readReceiverMessage(data);
    // Only the exact text "vod" means buffered, so "VOD" counts as live. Without a type the
    // default stays.
    if (const auto type = jsonread::stringAt(&message, "type"))
        info->streamType = *type == "vod" ? MediaStreamType::buffered : MediaStreamType::live;
    if (const auto position = receiverSecondsAt(&message, "currentTime"))
        info->currentStreamPosition = *position;
    if (const auto* details = jsonread::objectAt(&message, "details")) {
        // Depends on the type read above. A live message with start 10 and end 70 gives the range
        // 10 to 70, and a missing bound becomes 0.
        if (info->streamType == MediaStreamType::live) {
            info->seekableRange = ZelChromecastStreamPositionInformation::SeekableRange{
                receiverSecondsAt(details, "start").value_or(0),
                receiverSecondsAt(details, "end").value_or(0)};
        } else if (const auto duration = receiverSecondsAt(details, "duration")) {
            info->streamDuration = *duration;
        }
    }
    if (const auto isBreak = jsonread::boolAt(&message, "isBreak"))
        info->isBreak = *isBreak;
    return info;
}

} // namespace zel
