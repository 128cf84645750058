#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

/// What the viewer is told about a video: title, event date, image and the descriptive texts
/// of a sports event. A value; `ZelPlayerConfig::MetaData` names this type.
struct ZelPlayerConfigMetaData {
    std::optional<std::string> title;
    std::optional<std::string> sports;
    std::optional<std::string> organisation;
    std::optional<std::chrono::system_clock::time_point> date;
    std::optional<std::string> image; // URL text
    std::optional<std::string> liga;
    std::optional<std::string> competition;
    std::optional<std::string> season;
    std::optional<std::string> pool;
    std::optional<std::string> round;
    std::optional<std::string> court;
    std::optional<std::string> gender;
    std::optional<std::string> stage;
    std::optional<std::string> division;
    std::optional<std::string> mediatyp;
    std::optional<std::string> commentator;
    std::optional<std::string> teamA;
    std::optional<std::string> teamB;

    // Names of the fields as custom metadata of a cast receiver.
    static constexpr std::string_view kTitle = "kTitle";
    static constexpr std::string_view kSports = "kSports";
    static constexpr std::string_view kOrganisation = "kOrganisation";
    static constexpr std::string_view kDate = "kDate";
    static constexpr std::string_view kImage = "kImage";
    static constexpr std::string_view kLiga = "kLiga";
    static constexpr std::string_view kCompetition = "kCompetition";
    static constexpr std::string_view kSeason = "kSeason";
    static constexpr std::string_view kPool = "kPool";
    static constexpr std::string_view kRound = "kRound";
    static constexpr std::string_view kCourt = "kCourt";
    static constexpr std::string_view kGender = "kGender";
    static constexpr std::string_view kStage = "kStage";
    static constexpr std::string_view kDivision = "kDivision";
    static constexpr std::string_view kMediatyp = "kMediatyp";
    static constexpr std::string_view kCommentator = "kCommentator";
    static constexpr std::string_view kTeamA = "kTeamA";
    static constexpr std::string_view kTeamB = "kTeamB";
};

} // namespace zel
