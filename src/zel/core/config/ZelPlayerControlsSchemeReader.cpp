/*
 * Starts from a default scheme and overwrites the fields for which the document yields a value.
 */
#include "zel/core/config/ZelPlayerControlsSchemeReader.hpp"

#include "zel/core/json/JsonRead.hpp"

namespace zel {

std::shared_ptr<ZelPlayerControlsScheme> readPlayerControlsScheme(const nlohmann::json* root) {
    using namespace jsonread;
    auto scheme = std::make_shared<ZelPlayerControlsScheme>();
    auto& s = *scheme;
    // The fallback is the field's own current value, so the defaults are defined in
    // ZelPlayerControlsScheme alone and a change there takes effect here.
    s.seekBehindButtonEnabled =
        boolAt(root, "enableSeekBehind").value_or(s.seekBehindButtonEnabled);
    s.seekForwardButtonEnabled =
        boolAt(root, "enableSeekForward").value_or(s.seekForwardButtonEnabled);
    s.seekButtonSeconds = integerAt(root, "seekButtonSeconds").value_or(s.seekButtonSeconds);
    s.isProgressSliderEnabled =
        boolAt(root, "enableProgressBar").value_or(s.isProgressSliderEnabled);
    s.timeLabelsEnabled = boolAt(root, "enableTime").value_or(s.timeLabelsEnabled);
    return scheme;
}

} // namespace zel
