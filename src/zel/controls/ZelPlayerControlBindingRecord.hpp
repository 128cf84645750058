#pragma once

#include "zel/config/MetaData.hpp"
#include "zel/controls/ZelPlayerControlType.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

/// A host's filling of a metadata view from the video's metadata.
using ZelMetaDataFormatter = std::function<void(const std::shared_ptr<platform::ui::View>& view,
                                                const ZelPlayerConfigMetaData& metaData)>;

/// What the binder keeps for one bound control, and what the view modifier gets back when it
/// asks for the controls of some kinds. The control is held strongly: a bound control lives
/// at least as long as its binding.
struct ZelPlayerControlBindingRecord {
    ZelPlayerControlType type;
    std::shared_ptr<platform::ui::View> control;
    /// Only metadata views have one.
    ZelMetaDataFormatter customFormatter;
    /// Absent for kinds that subscribe to nothing.
    std::optional<std::vector<platform::rx::DisposablePtr>> disposables;
};

} // namespace zel
