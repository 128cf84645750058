/*
 * Gathers a video's descriptive fields from two sources: title, date and image come as arguments,
 * the remaining texts from a JSON object, through one table of keys and members.
 */
#include "zel/core/config/MetaDataReader.hpp"

#include "zel/core/config/IsoDateFormatters.hpp"
#include "zel/core/json/JsonRead.hpp"

#include <utility>

namespace zel {

ZelPlayerConfigMetaData readMetaData(const std::optional<std::string>& title,
                                     const std::optional<std::string>& dateString,
                                     const std::optional<std::string>& image,
                                     const nlohmann::json* metaInformation) {
    using jsonread::stringAt;
    ZelPlayerConfigMetaData metaData;
    // The object decides for everything: when it is missing or not an object, the title, date and
    // image passed in are dropped as well.
    if (metaInformation == nullptr || !metaInformation->is_object()) {
        return metaData;
    }
    metaData.title = title;
    metaData.image = image;
    // A date that no pattern can read leaves the field empty and does not stop the rest.
    if (dateString) {
        metaData.date = dateFromIsoFormatters(*dateString);
    }
    // Pairs each key with a pointer to the member it fills, so a further text needs only a new row
    // here.
    const std::pair<const char*, std::optional<std::string> ZelPlayerConfigMetaData::*> texts[] = {
        {"sports", &ZelPlayerConfigMetaData::sports},
        {"organisation", &ZelPlayerConfigMetaData::organisation},
        {"liga", &ZelPlayerConfigMetaData::liga},
        {"competition", &ZelPlayerConfigMetaData::competition},
        {"season", &ZelPlayerConfigMetaData::season},
        {"pool", &ZelPlayerConfigMetaData::pool},
        {"round", &ZelPlayerConfigMetaData::round},
        {"court", &ZelPlayerConfigMetaData::court},
        {"gender", &ZelPlayerConfigMetaData::gender},
        {"stage", &ZelPlayerConfigMetaData::stage},
        {"division", &ZelPlayerConfigMetaData::division},
        {"mediatyp", &ZelPlayerConfigMetaData::mediatyp},
        {"commentator", &ZelPlayerConfigMetaData::commentator},
        {"teamA", &ZelPlayerConfigMetaData::teamA},
        {"teamB", &ZelPlayerConfigMetaData::teamB},
    };
    for (const auto& [key, field] : texts) {
        metaData.*field = stringAt(metaInformation, key);
    }
    return metaData;
}

} // namespace zel
