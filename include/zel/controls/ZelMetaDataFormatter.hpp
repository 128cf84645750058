#pragma once

#include "zel/config/MetaData.hpp"

#include <functional>
#include <memory>

namespace zel {

namespace platform::ui {
class View;
}

/// A host's filling of a metadata view from the video's metadata.
using ZelMetaDataFormatter = std::function<void(const std::shared_ptr<platform::ui::View>& view,
                                                const ZelPlayerConfigMetaData& metaData)>;

} // namespace zel
