#pragma once

namespace zel {

/// `inline` is a C++ keyword, hence `inline_`.
enum class ZelPlayerModeState { fullscreen, inline_ };

inline const char* toString(ZelPlayerModeState state) {
    return state == ZelPlayerModeState::fullscreen ? "fullscreen" : "inline";
}

} // namespace zel
