#pragma once

#include "zel/session/ZelMediaAudioTrack.hpp"

#include <string>

namespace zel {

/// One choice of a settings list: the name shown on its tag and whether it is the one in
/// force. The identifier says which choice it is to the list's owner; the list never reads it.
class ZelSettingsOptionModel {
public:
    virtual ~ZelSettingsOptionModel() = default;
    virtual std::string displayName() const = 0;
    virtual void setDisplayName(std::string name) = 0;
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual std::string identifier() const = 0;
    virtual void setIdentifier(std::string identifier) = 0;
};

/// An audio track as a settings option, through the track's own fields of the same names.
class ZelMediaAudioTrackOption : public ZelSettingsOptionModel {
public:
    explicit ZelMediaAudioTrackOption(ZelMediaAudioTrack track) : track_(std::move(track)) {}

    const ZelMediaAudioTrack& track() const { return track_; }

    std::string displayName() const override { return track_.displayName; }
    void setDisplayName(std::string name) override { track_.displayName = std::move(name); }
    bool isSelected() const override { return track_.isSelected; }
    void setSelected(bool selected) override { track_.isSelected = selected; }
    std::string identifier() const override { return track_.identifier; }
    void setIdentifier(std::string identifier) override {
        track_.identifier = std::move(identifier);
    }

private:
    ZelMediaAudioTrack track_;
};

} // namespace zel
