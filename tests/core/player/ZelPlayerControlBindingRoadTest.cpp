/*
 * Takes a host's own controls through the life of one player, from binding to release. A touch on
 * the toggle goes through the binding to the media session, and the session's pause signal returns
 * the same way to change the toggle's state. Release must then break both directions and leave the
 * binding without an owner.
 */
#include "zel/ZelPlayer.hpp"
#include "zel/ZelPlayerBuilder.hpp"
#include "zel/controls/ZelControlBindingPlayerAccess.hpp"
#include "zel/controls/ZelMultistateButton.hpp"
#include "zel/controls/ZelPlayerControlBinder.hpp"
#include "zel/controls/ZelPlayerControlBinding.hpp"
#include "zel/controls/ZelSlider.hpp"
#include "zel/session/ZelMediaSession.hpp"
#include "zel/testing/component/PlayerTestSupport.hpp"
#include "zel/testing/component/ZelPlayerTestPeer.hpp"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::platform;
using zel::test::PlayerTest;

// A host's controls bound to a playing player's binding: wired to the player, its mode and its
// session, they command the session; the player's release unbinds them.
TEST_F(PlayerTest, HostControlsFollowThePlayerAndItsReleaseUnbindsThem) {
    auto player = inlinePlayer(vodConfig());
    player->start();
    // The session comes up during this simulated time, and the checks on the binding below compare
    // against it.
    sim.advance(2.0);
    ASSERT_TRUE(ZelPlayerTestPeer::mediaSession(*player));
    auto binding = ZelPlayerTestPeer::controlBinding(*player);
    EXPECT_EQ(binding->playbackControlable(), ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_EQ(binding->playbackSignals(), ZelPlayerTestPeer::mediaSession(*player));
    EXPECT_EQ(binding->config(), player->config());
    ASSERT_TRUE(binding->player());
    EXPECT_EQ(binding->player()->mode(), ZelPlayerTestPeer::mode(*player));

    auto toggle = ZelMultistateButton::create();
    auto dismiss = ZelMultistateButton::create();
    auto slider = ZelSlider::create({0, 0, 200, 30});
    binding->bindPlayPauseToggle(toggle);
    binding->bindDismissButton(dismiss);
    binding->bindProgressSlider(slider);
    EXPECT_TRUE(dismiss->isHidden()) << "inline players have no dismiss button";
    EXPECT_FALSE(dismiss->isUserInteractionEnabled());
    // No time has passed since binding, so the toggle took the current playback state at once
    // instead of waiting for the next signal.
    ASSERT_EQ(toggle->multiState(), ZelMultistateButtonState::playing);

    toggle->sendActions(ui::touchUpInside);
    sim.advance(0.5);
    EXPECT_EQ(toggle->multiState(), ZelMultistateButtonState::paused)
        << "the pause signal came back through the binding";

    player->release();
    sim.advance(1.0);
    EXPECT_TRUE(binding->binder()->controls().empty());
    EXPECT_TRUE(slider->gestureRecognizers().empty());
    EXPECT_FALSE(binding->playbackControlable());
    // After the reset the test holds no owning reference, so expiry shows that neither the
    // released player nor the controls, all still alive here, keep the binding.
    std::weak_ptr<ZelPlayerControlBinding> weakBinding = binding;
    binding.reset();
    EXPECT_TRUE(weakBinding.expired()) << "the released player let its binding go";
    toggle->sendActions(ui::touchUpInside); // nothing left to reach
}
