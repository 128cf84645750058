#pragma once

#include "zel/controls/ZelMetaDataFormatter.hpp"
#include "zel/controls/ZelPlayerControlType.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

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
