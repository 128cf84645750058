/*
 * Turns a control kind into its text name by using the kind's raw number as an index into a fixed
 * table.
 */
#include "zel/controls/ZelPlayerControlType.hpp"

#include <iterator>

namespace zel {

const char* toString(ZelPlayerControlType type) {
    // The position is the only link to the enum: PLAY_BUTTON is 0 and METADATA_VIEW is 22. A kind
    // added or moved in the enum needs the same change at the same place here, or the names after
    // it shift.
    static constexpr const char* names[] = {"PLAY_BUTTON",
                                            "PAUSE_BUTTON",
                                            "PLAY_PAUSE_TOGGLE_BUTTON",
                                            "DURATION_LABEL",
                                            "ELAPSED_TIME_LABEL",
                                            "REMAINING_TIME_LABEL",
                                            "LIVESTREAM_OFFSET_LABEL",
                                            "FULLSCREEN_TOGGLE_BUTTON",
                                            "DISMISS_BUTTON",
                                            "LIVE_BUTTON",
                                            "PROGRESS_SLIDER",
                                            "PROGRESS_VIEW",
                                            "SEEK_BACK_BUTTON",
                                            "SEEK_FORWARD_BUTTON",
                                            "LOADING_VIEW",
                                            "MUTE_BUTTON",
                                            "VOLUME_SLIDER",
                                            "CHROME_CAST_BUTTON",
                                            "THUMBNAIL_IMAGE_VIEW",
                                            "TITLE_LABEL",
                                            "SUBTITLE_LABEL",
                                            "OUTPUT_LABEL",
                                            "METADATA_VIEW"};
    // A number outside the table, such as -1 or 23, gives an empty string and not null, so callers
    // can print the result without a check. The strings are literals and need no freeing.
    int raw = rawValue(type);
    return raw >= 0 && raw < int(std::size(names)) ? names[raw] : "";
}

} // namespace zel
