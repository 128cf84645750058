#pragma once

#include "zel/layers/ZelPlayerLayer.hpp"
#include "zel/layers/ZelSizeClass.hpp"
#include "zel/platform/ui/View.hpp"

#include <memory>
#include <string>

namespace zel::test {

/// A stackable layer that records what the layer manager hands it.
class RecordingLayer : public platform::ui::View, public ZelPlayerLayer {
public:
    static std::shared_ptr<RecordingLayer> create(std::string name = {}) {
        auto layer = View::make<RecordingLayer>();
        layer->accessibilityIdentifier = std::move(name);
        return layer;
    }
    std::shared_ptr<platform::ui::View> layerView() override { return shared(); }
    std::shared_ptr<ZelSizeClass> playerSizeClass() const override { return sizeClass; }
    void setPlayerSizeClass(std::shared_ptr<ZelSizeClass> value) override {
        // Counts every call, even one that passes the same or a null size class, so repeated
        // hand-outs show up in tests.
        sizeClass = std::move(value);
        ++sizeClassCount;
    }
    void reset() override { ++resetCount; }

    std::shared_ptr<ZelSizeClass> sizeClass;
    int sizeClassCount = 0;
    int resetCount = 0;

protected:
    friend class platform::ui::View;
    RecordingLayer() : View(platform::ui::Rect{}) {}
};

} // namespace zel::test
