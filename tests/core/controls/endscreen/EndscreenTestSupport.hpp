/*
 * Shared helpers for the endscreen tests: one builds a player configuration with a filled-in
 * endscreen, the other is a delegate that logs chosen items. A test attaches the delegate to the
 * configuration's endscreen itself, as endscreenConfig leaves it unset.
 */
#pragma once

#include "zel/config/ZelEndscreen.hpp"
#include "zel/config/ZelPlayerConfig.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zel::test {

/// Writes each chosen video as "select <id>".
class RecordingEndscreenDelegate : public ZelEndscreenDelegate {
public:
    explicit RecordingEndscreenDelegate(std::shared_ptr<std::vector<std::string>> log)
        : log(std::move(log)) {}
    void endscreenDidSelectItem(ZelEndscreen&, const ZelEndscreenItem& item) override {
        log->push_back("select " + std::to_string(item.id));
    }
    // Shared with the test, which can put its own entries in the same list and so check their
    // order against the selections.
    std::shared_ptr<std::vector<std::string>> log;
};

/// A video with a title and picture whose endscreen offers `related` (ids; each with the
/// picture "https://img.example/<id>.jpg" and the title "Video <id>").
inline std::shared_ptr<ZelPlayerConfig> endscreenConfig(const std::vector<std::int64_t>& related,
                                                        bool countdown = false,
                                                        double countdownTime = 10.0) {
    auto config = ZelPlayerConfig::create("https://cdn.example/final.m3u8");
    ZelPlayerConfig::MetaData metaData;
    metaData.title = "Final: Team A vs Team B";
    metaData.image = "https://img.example/final.jpg";
    config->setMetaData(metaData);
    auto endscreen = config->endscreen();
    endscreen->isEnabled = true;
    endscreen->isCountdownEnabled = countdown;
    endscreen->countdown = countdownTime;
    // Without ids the optional list stays unset, which differs from a list that is present but
    // empty.
    if (!related.empty()) {
        endscreen->related.emplace();
        // Order and repeats are kept, so {5, 6, 5, 7} yields four items.
        for (auto id : related)
            endscreen->related->push_back(
                ZelEndscreenItem{id, "Video " + std::to_string(id), std::nullopt,
                                 "https://img.example/" + std::to_string(id) + ".jpg"});
    }
    return config;
}

} // namespace zel::test
