#pragma once

#include "zel/platform/Url.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zel::platform::cast {

/// The kinds of metadata the cast protocol knows; the raw values are the protocol's.
enum class MediaMetadataType { generic = 0, movie = 1, tvShow = 2, musicTrack = 3, photo = 4 };

/// An image of the media, as the receiver and the sender's interface may show it. A size of
/// 0 by 0 means unknown.
struct WebImage {
    Url url;
    int width = 0;
    int height = 0;
    friend bool operator==(const WebImage&, const WebImage&) = default;
};

/// Descriptive values of a media item under text keys (the protocol's own keys and any of the
/// application's), and its images. A value.
class MediaMetadata {
public:
    using Value = std::variant<std::string, std::int64_t, double>;

    /// The protocol's keys for the title and the subtitle.
    static constexpr std::string_view titleKey = "title";
    static constexpr std::string_view subtitleKey = "subtitle";

    explicit MediaMetadata(MediaMetadataType type = MediaMetadataType::generic) : type_(type) {}

    MediaMetadataType type() const { return type_; }

    /// A key holds one value; setting it again replaces the value and its type.
    void setString(std::string_view key, std::string value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void remove(std::string_view key);

    /// None when the key is missing or holds another type.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    bool contains(std::string_view key) const;
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

    const std::vector<WebImage>& images() const { return images_; }
    void addImage(WebImage image) { images_.push_back(std::move(image)); }
    void removeAllImages() { images_.clear(); }

    friend bool operator==(const MediaMetadata&, const MediaMetadata&) = default;

private:
    MediaMetadataType type_;
    std::map<std::string, Value, std::less<>> values_;
    std::vector<WebImage> images_;
};

} // namespace zel::platform::cast
