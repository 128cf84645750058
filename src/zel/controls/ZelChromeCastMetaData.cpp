/*
 * Translates the video record to cast metadata and back. Both directions loop over one table that
 * pairs each key with a pointer to its member, so a text field added to the table, with the array
 * size raised, is carried both ways. The date is no text field and is handled separately in each
 * direction.
 */
#include "zel/controls/ZelChromeCastMetaData.hpp"

#include "zel/platform/DateFormat.hpp"

#include <array>
#include <utility>

namespace zel {

namespace {

using Meta = ZelPlayerConfigMetaData;
using TextField = std::optional<std::string> Meta::*;

/// Every text field with its key, in the order of the record.
constexpr std::array<std::pair<std::string_view, TextField>, 17> textFields{{
    {Meta::kTitle, &Meta::title},
    {Meta::kSports, &Meta::sports},
    {Meta::kOrganisation, &Meta::organisation},
    {Meta::kImage, &Meta::image},
    {Meta::kLiga, &Meta::liga},
    {Meta::kCompetition, &Meta::competition},
    {Meta::kSeason, &Meta::season},
    {Meta::kPool, &Meta::pool},
    {Meta::kRound, &Meta::round},
    {Meta::kCourt, &Meta::court},
    {Meta::kGender, &Meta::gender},
    {Meta::kStage, &Meta::stage},
    {Meta::kDivision, &Meta::division},
    {Meta::kMediatyp, &Meta::mediatyp},
    {Meta::kCommentator, &Meta::commentator},
    {Meta::kTeamA, &Meta::teamA},
    {Meta::kTeamB, &Meta::teamB},
}};

/// The internet date-time the receiver is sent: whole seconds, "Z" or an offset.
constexpr std::string_view datePattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";

} // namespace

platform::cast::MediaMetadata asChromeMetaData(const ZelPlayerConfigMetaData& metaData) {
    platform::cast::MediaMetadata metadata(platform::cast::MediaMetadataType::generic);
    metadata.setString(platform::cast::MediaMetadata::titleKey, metaData.title.value_or(""));
    metadata.setString(platform::cast::MediaMetadata::subtitleKey,
                       metaData.competition.value_or(""));
    // Text that does not parse as a URL adds no image, but it is still sent under the image's own
    // key by the loop below.
    if (metaData.image)
        if (auto url = platform::Url::parse(*metaData.image))
            metadata.addImage({*url, 0, 0});
    // An unset field and an empty one look the same to the receiver, so a round trip does not
    // preserve the difference.
    for (const auto& [key, field] : textFields)
        metadata.setString(key, (metaData.*field).value_or(""));
    if (metaData.date)
        metadata.setString(Meta::kDate, platform::iso8601String(*metaData.date));
    return metadata;
}

ZelPlayerConfigMetaData metaDataFromChromeMetaData(const platform::cast::MediaMetadata* metadata) {
    ZelPlayerConfigMetaData metaData;
    if (!metadata)
        return metaData;
    for (const auto& [key, field] : textFields)
        metaData.*field = metadata->string(key);
    // Reading relies on datePattern while writing uses iso8601String(), so the two have to agree
    // on a form such as 2024-05-01T18:30:00Z. A missing key reaches the parser as empty text.
    metaData.date = platform::parseDate(metadata->string(Meta::kDate).value_or(""), datePattern);
    return metaData;
}

} // namespace zel
