#pragma once

#include "zel/platform/NotificationCenter.hpp"
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Slider.hpp"
#include "zel/platform/ui/View.hpp"

#include <functional>
#include <memory>

namespace zel {

class ZelChromeCastConnection;

/// The volume indicator of the default control layer: an icon and a thin bar that appear when
/// the device's output volume changes and fade away 2.5 s after the last change. Changes are
/// ignored while a cast receiver plays. Whatever thread reports a change, the indicator and its
/// timer are worked on the main loop.
class PlayerVolumeView : public platform::ui::View {
public:
    static constexpr double fadeDuration = 0.33;

    static std::shared_ptr<PlayerVolumeView> create(const platform::ui::Rect& frame = {});
    ~PlayerVolumeView() override;

    /// Seconds the indicator stays after the last change.
    double fadingTimeVolume = 2.5;
    const std::shared_ptr<platform::Timer>& fadingTimerVolume() const { return fadingTimerVolume_; }
    const std::shared_ptr<platform::ui::ProgressView>& progressView() const {
        return progressView_;
    }
    const std::shared_ptr<platform::ui::ImageView>& icon() const { return icon_; }

    /// Asked when the application becomes active: the audio session is activated again only
    /// when it answers true (the owner answers whether its player plays). Unset: never.
    std::function<bool()> shouldReactivateAudioSession;

    /// Drops a pending fade-out; the indicator keeps its current alpha.
    void reset();

    std::string typeName() const override { return "PlayerVolumeView"; }

protected:
    friend class platform::ui::View;
    explicit PlayerVolumeView(const platform::ui::Rect& frame);

private:
    void setUp();
    void setupConstraints();
    void systemVolumeChanged(float volume);
    void updateVolumeIcon(float volume);
    void resetFadingTimerVolume();
    void fadeVolumeTo(double alpha);
    void didBecomeActive();

    std::shared_ptr<platform::Timer> fadingTimerVolume_;
    std::shared_ptr<platform::ui::ProgressView> progressView_;
    std::shared_ptr<platform::ui::ImageView> icon_;
    std::shared_ptr<ZelChromeCastConnection> chromeConnection_;
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_ =
        std::make_unique<platform::rx::DisposeBag>();
    platform::ObserverHandle becomeActiveHandle_;
};

} // namespace zel
