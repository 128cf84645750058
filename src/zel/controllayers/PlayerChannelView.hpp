#pragma once

#include "zel/platform/ui/Button.hpp"
#include "zel/platform/ui/Label.hpp"

#include <memory>

namespace zel {

/// A tile's state, shown by the tint of its icon: light grey, white, the system blue.
enum class PlayerChannelState { unAvailable, available, connected };

platform::ui::Color tint(PlayerChannelState state);

class PlayerChannelView;

class PlayerChannelViewDelegate {
public:
    virtual ~PlayerChannelViewDelegate() = default;
    virtual void didSelect(PlayerChannelView& playerChannelView) = 0;
};

/// One round tile of the output-channel chooser: an icon on a black disc, its name below.
/// A tap on the disc or the icon reaches the delegate unless the tile is unavailable.
class PlayerChannelView : public platform::ui::View {
public:
    static std::shared_ptr<PlayerChannelView>
    create(std::shared_ptr<platform::ui::Button> actionButton, const std::string& name);

    const std::shared_ptr<platform::ui::Button>& actionButton() const { return actionButton_; }
    PlayerChannelState state() const { return state_; }
    /// Recolours the icon. Main loop only.
    void setState(PlayerChannelState state);
    std::weak_ptr<PlayerChannelViewDelegate> delegate;
    const std::shared_ptr<platform::ui::Label>& channelLabel() const { return channelLabel_; }
    const std::shared_ptr<platform::ui::Button>& backgroundView() const { return backgroundView_; }

    void didClick(platform::ui::Control& button);
    void layoutSubviews() override;
    std::string typeName() const override { return "PlayerChannelView"; }

protected:
    friend class platform::ui::View;
    explicit PlayerChannelView(std::shared_ptr<platform::ui::Button> actionButton);

private:
    void setUp(const std::string& name);
    void setupBackgroundView();
    void setupChannelLabel(const std::string& name);
    void setupConstraints();

    const std::shared_ptr<platform::ui::Button> actionButton_;
    PlayerChannelState state_ = PlayerChannelState::unAvailable;
    const std::shared_ptr<platform::ui::Label> channelLabel_;
    const std::shared_ptr<platform::ui::Button> backgroundView_;
};

} // namespace zel
