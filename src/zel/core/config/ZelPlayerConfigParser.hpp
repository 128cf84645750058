#pragma once

#include "zel/core/request/ZelParser.hpp"
#include "zel/platform/Url.hpp"

#include <memory>
#include <optional>

namespace zel {

class ZelPlayerConfig;

/// Turns the bytes of a configuration document into a new configuration. The only failure is
/// a document whose root is not a JSON object (`ZelParseError`); every other defect falls back
/// to a default. Addresses inside the document may only be http or https: any other is read
/// as absent, so a downloaded document can never point the player at a local file.
class ZelPlayerConfigParser : public ZelParser<std::shared_ptr<ZelPlayerConfig>> {
public:
    explicit ZelPlayerConfigParser(std::optional<platform::Url> configPath)
        : configPath_(std::move(configPath)) {}

    std::shared_ptr<ZelPlayerConfig> parse(const std::vector<std::uint8_t>& data) override;

private:
    std::optional<platform::Url> configPath_;
};

} // namespace zel
