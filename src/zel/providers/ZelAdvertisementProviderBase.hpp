#pragma once

#include "zel/providers/ZelAdvertisementProvider.hpp"

namespace zel {

/// The provider of a video whose ad client nobody registered: it supports no item, so the
/// video plays without ads, and it ends every slot at once.
class ZelAdvertisementProviderBase : public ZelAdvertisementProvider {
public:
    static constexpr ZelAdvertisementClient client = ZelAdvertisementClient::ima;

    ZelAdvertisementState state() const override { return ZelAdvertisementState::playback; }
    std::shared_ptr<ZelAdvertisementProviderDelegate> delegate() const override {
        return delegate_.lock();
    }
    void setDelegate(const std::shared_ptr<ZelAdvertisementProviderDelegate>& delegate) override {
        delegate_ = delegate;
    }
    std::shared_ptr<ZelAdLayer> adLayer() const override { return adLayer_; }
    void setAdLayer(std::shared_ptr<ZelAdLayer> adLayer) override { adLayer_ = std::move(adLayer); }

    /// Reports the end of the slot with the given items at once; the completion is neither
    /// kept nor called, and no slot start is reported.
    void request(const std::vector<ZelAdvertisementItem>& adItems,
                 Completion onCompletion) override;
    /// Reports the end of a slot with no items.
    void stop() override;
    bool isAdTypeSupported(std::string_view) const override { return false; }
    /// Drops the delegate and the ad layer.
    void close() override;

private:
    std::weak_ptr<ZelAdvertisementProviderDelegate> delegate_;
    std::shared_ptr<ZelAdLayer> adLayer_;
};

} // namespace zel
