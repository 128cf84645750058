/*
 * Checks that a label shows the text stored for its current output channel and tells a delegate
 * about channel changes. A recording delegate reads the label back during the callback, which
 * makes the order of text change and notification visible. Storing a text never notifies; only a
 * move to a different channel does. The label does not keep its delegate alive, so a test must
 * hold the shared pointer for as long as it wants calls.
 */
#include "zel/controls/ZelMultistateLabel.hpp"
#include "zel/testing/SimPlatform.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace zel;
using Channel = ZelMediaSessionOutputChannel;

namespace {

// Records each change with the text the label showed when it was told.
class RecordingDelegate : public ZelMultistateLabelDelegate {
public:
    // The label is kept as a raw pointer and read in the callback, so it must outlive the
    // notifications.
    explicit RecordingDelegate(const ZelMultistateLabel* label) : label(label) {}
    void multiStateDidChangeTo(Channel state) override { calls.push_back({state, label->text()}); }
    struct Call {
        Channel state;
        std::optional<std::string> textSeen;
    };
    const ZelMultistateLabel* label;
    std::vector<Call> calls;
};

} // namespace

TEST(ZelMultistateLabelTest, TextFollowsTheChannelAndTheDelegateHearsEachChangeAfterIt) {
    zel::test::SimPlatform sim;
    auto label = ZelMultistateLabel::create();
    auto delegate = std::make_shared<RecordingDelegate>(label.get());
    label->setDelegate(delegate);

    // Each step: what happens, the text shown, the number of delegate calls so far.
    struct Step {
        const char* what;
        std::function<void()> act;
        Channel state;
        std::optional<std::string> text;
        std::size_t calls;
    };
    // Rows run on one label and the call count is cumulative. It stays at 0 through the repeated
    // channel and both stored texts, rises to 1 and 2 with the next two switches, stays at 2 for
    // the replaced text and ends at 3.
    const Step steps[] = {
        {"fresh", [] {}, Channel::avPlayer, std::nullopt, 0},
        {"same channel again", [&] { label->setMultiState(Channel::avPlayer); }, Channel::avPlayer,
         std::nullopt, 0},
        {"text of another channel",
         [&] { label->setTextForMultiState("On AirPlay", Channel::airPlay); }, Channel::avPlayer,
         std::nullopt, 0},
        {"text of the current channel",
         [&] { label->setTextForMultiState("Here", Channel::avPlayer); }, Channel::avPlayer, "Here",
         0},
        {"to airPlay", [&] { label->setMultiState(Channel::airPlay); }, Channel::airPlay,
         "On AirPlay", 1},
        {"to a channel without text", [&] { label->setMultiState(Channel::chromeCast); },
         Channel::chromeCast, std::nullopt, 2},
        {"text replaced while current",
         [&] { label->setTextForMultiState("Casting", Channel::chromeCast); }, Channel::chromeCast,
         "Casting", 2},
        {"back to airPlay", [&] { label->setMultiState(Channel::airPlay); }, Channel::airPlay,
         "On AirPlay", 3},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(label->multiState(), step.state) << step.what;
        EXPECT_EQ(label->text(), step.text) << step.what;
        EXPECT_EQ(delegate->calls.size(), step.calls) << step.what;
    }
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(delegate->calls.size(), 3u);
    EXPECT_EQ(delegate->calls[1].state, Channel::chromeCast);
    // "Casting" was stored only after this switch, so the label had no text when the delegate was
    // told.
    EXPECT_EQ(delegate->calls[1].textSeen, std::nullopt);
    EXPECT_EQ(delegate->calls[2].state, Channel::airPlay);
    EXPECT_EQ(delegate->calls[2].textSeen, "On AirPlay") << "the text changes first";
}

TEST(ZelMultistateLabelTest, HoldsItsDelegateWeakly) {
    zel::test::SimPlatform sim;
    auto label = ZelMultistateLabel::create();
    auto delegate = std::make_shared<RecordingDelegate>(label.get());
    std::weak_ptr<RecordingDelegate> weak = delegate;
    label->setDelegate(delegate);
    // This was the last strong reference, so the weak pointer expires only if the label added none
    // of its own.
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(label->delegate(), nullptr);
    label->setTextForMultiState("Casting", Channel::chromeCast);
    label->setMultiState(Channel::chromeCast); // nobody to tell, and no crash
    EXPECT_EQ(label->text(), "Casting");
}
