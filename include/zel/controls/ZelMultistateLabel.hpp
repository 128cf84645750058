#pragma once

#include "zel/platform/ui/Label.hpp"
#include "zel/session/ZelMediaSessionTypes.hpp"

#include <map>
#include <memory>
#include <string>

namespace zel {

/// Told each time a multistate label changes its output channel, after the text changed.
class ZelMultistateLabelDelegate {
public:
    virtual ~ZelMultistateLabelDelegate() = default;
    /// `multiState(didChangeTo:)` of the design.
    virtual void multiStateDidChangeTo(ZelMediaSessionOutputChannel state) = 0;
};

/// A label whose text follows where the playback's picture and sound go: one text per output
/// channel, the one of the current channel shown. The binding sets the channel; the owner
/// supplies the texts, font and colour. The delegate is held weakly.
class ZelMultistateLabel : public platform::ui::Label {
public:
    static std::shared_ptr<ZelMultistateLabel> create(const platform::ui::Rect& frame = {}) {
        return View::make<ZelMultistateLabel>(frame);
    }

    std::shared_ptr<ZelMultistateLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZelMultistateLabelDelegate>& delegate) {
        delegate_ = delegate;
    }

    ZelMediaSessionOutputChannel multiState() const { return multiState_; }
    /// Another channel shows its text (none when it has none), then tells the delegate; the
    /// current channel again changes nothing.
    void setMultiState(ZelMediaSessionOutputChannel state);

    /// Stores the text of `state`, shown at once when it is the current channel; the delegate
    /// is not told. (`setText(_:forMultiState:)` of the design.)
    void setTextForMultiState(std::string text, ZelMediaSessionOutputChannel state);
    const std::map<ZelMediaSessionOutputChannel, std::string>& textsForStates() const {
        return textsForStates_;
    }

    std::string typeName() const override { return "ZelMultistateLabel"; }

protected:
    friend class platform::ui::View;
    explicit ZelMultistateLabel(const platform::ui::Rect& frame) : Label(frame) {}

private:
    std::map<ZelMediaSessionOutputChannel, std::string> textsForStates_;
    std::weak_ptr<ZelMultistateLabelDelegate> delegate_;
    ZelMediaSessionOutputChannel multiState_ = ZelMediaSessionOutputChannel::avPlayer;
};

} // namespace zel
