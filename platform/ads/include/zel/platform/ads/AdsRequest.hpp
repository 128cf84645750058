#pragma once

#include "zel/platform/ads/AdDisplayContainer.hpp"
#include "zel/platform/ads/ContentPlayhead.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zel::platform::ads {

/// One request for ads: where to fetch them, where to show them, and where the content
/// stands. Requests are compared by identity: the loader reports the request it answers.
struct AdsRequest {
    std::optional<std::string> adTagUrl;
    std::shared_ptr<AdDisplayContainer> displayContainer;
    std::weak_ptr<ContentPlayhead> contentPlayhead;
};

} // namespace zel::platform::ads
