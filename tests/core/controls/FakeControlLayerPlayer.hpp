/*
 * Stands in for the player behind a control layer: its getters return the public fields a test
 * fills in, and its commands are counted or listed for checking afterwards.
 */
#pragma once

#include "zel/controls/ZelControlLayerPlayerAccess.hpp"

#include <memory>
#include <vector>

namespace zel::test {

/// A control layer's player without a player: hands out what a test sets and records the
/// commands it receives.
class FakeControlLayerPlayer : public ZelControlLayerPlayerAccess {
public:
    std::shared_ptr<ZelPlayerMode> mode() const override { return mode_; }
    void release() override { ++releases; }
    std::shared_ptr<ZelLayerManager> layerManager() const override { return layerManager_; }
    std::shared_ptr<ZelMediaSession> mediaSession() const override { return session_; }
    std::shared_ptr<ZelPlayerConfig> config() const override { return config_; }
    std::shared_ptr<ZelPlayerControlBinding> controlBinding() const override { return binding_; }
    void seekBy(double seconds) override { seeks.push_back(seconds); }
    // Records the feature before answering, so refused requests are listed too, in call order and
    // with repeats.
    bool requestAccess(ZelFeatureType feature) const override {
        accessRequests.push_back(feature);
        return grantsAccess;
    }

    // These pointers are null until a test sets them.
    std::shared_ptr<ZelPlayerMode> mode_;
    std::shared_ptr<ZelLayerManager> layerManager_;
    std::shared_ptr<ZelMediaSession> session_;
    std::shared_ptr<ZelPlayerConfig> config_;
    std::shared_ptr<ZelPlayerControlBinding> binding_;
    bool grantsAccess = true;

    int releases = 0;
    std::vector<double> seeks;
    // Mutable because requestAccess() is const and still has to record.
    mutable std::vector<ZelFeatureType> accessRequests;
};

} // namespace zel::test
