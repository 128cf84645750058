#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace zel::platform::av {

/// Codes of media failures. They mirror the error codes of the mobile media framework the
/// component was first written against, so that its error table applies unchanged.
namespace MediaErrorCode {
inline constexpr std::int64_t unknown = -11800;
inline constexpr std::int64_t outOfMemory = -11801;
inline constexpr std::int64_t decodeFailed = -11821;
inline constexpr std::int64_t fileFormatNotRecognized = -11828;
inline constexpr std::int64_t fileFailedToParse = -11829;
inline constexpr std::int64_t contentIsProtected = -11831;
inline constexpr std::int64_t decoderNotFound = -11833;
inline constexpr std::int64_t contentIsNotAuthorized = -11835;
inline constexpr std::int64_t failedToLoadMediaData = -11849;
inline constexpr std::int64_t serverIncorrectlyConfigured = -11850;
inline constexpr std::int64_t failedToParse = -11853;
inline constexpr std::int64_t formatUnsupported = -11864;
inline constexpr std::int64_t noLongerPlayable = -11867;
} // namespace MediaErrorCode

/// A failure of an asset, an item or a content-key request.
struct MediaError {
    MediaError() = default;
    MediaError(std::int64_t code, std::string description, std::string technicalDetail = {})
        : code(code), description(std::move(description)),
          technicalDetail(std::move(technicalDetail)) {}

    std::int64_t code = MediaErrorCode::unknown;
    std::string description;
    /// Where the failure came from in the backend ("souphttpsrc0: Not Found"); for logs.
    std::string technicalDetail;

    friend bool operator==(const MediaError& a, const MediaError& b) {
        return a.code == b.code && a.description == b.description;
    }
};

/// Thrown by calls that fail synchronously (content-key request data).
class MediaException : public std::runtime_error {
public:
    explicit MediaException(MediaError error)
        : std::runtime_error(error.description), error_(std::move(error)) {}
    const MediaError& error() const { return error_; }

private:
    MediaError error_;
};

} // namespace zel::platform::av
