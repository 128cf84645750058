/*
 * Shows the text stored for the current output channel and reports a change of channel to a weakly
 * held delegate.
 */
#include "zel/controls/ZelMultistateLabel.hpp"

namespace zel {

void ZelMultistateLabel::setMultiState(ZelMediaSessionOutputChannel state) {
    if (state == multiState_)
        return;
    multiState_ = state;
    auto found = textsForStates_.find(state);
    setText(found == textsForStates_.end() ? std::nullopt : std::optional(found->second));
    // Told last, so the delegate finds the new state and text in place.
    if (auto delegate = delegate_.lock())
        delegate->multiStateDidChangeTo(state);
}

void ZelMultistateLabel::setTextForMultiState(std::string text,
                                              ZelMediaSessionOutputChannel state) {
    textsForStates_[state] = text;
    if (state == multiState_)
        setText(std::move(text));
}

} // namespace zel
