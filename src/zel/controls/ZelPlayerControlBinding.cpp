#include "zel/controls/ZelPlayerControlBinding.hpp"

#include "zel/session/ZelMediaPlaybackSignals.hpp"

namespace zel {

void ZelPlayerControlBinding::setPlaybackSignals(
    const std::shared_ptr<ZelMediaPlaybackSignals>& signals) {
    if (auto old = playbackSignals_.lock(); old && old != signals)
        old->setDelegate(nullptr);
    playbackSignals_ = signals;
    if (signals)
        signals->setDelegate(observers_);
}

void ZelPlayerControlBinding::reset() {
    colors_.reset();
    shouldUseConfigColors_ = false;
    playbackControlable_.reset();
}

} // namespace zel
