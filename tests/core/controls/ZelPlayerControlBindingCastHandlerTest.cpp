/*
 * Follows the cast handler through simulated sessions: views are recorded in the handler at once
 * but bound to the media controller only while a session is connected. Labels and image views are
 * filled by the controller from the receiver's status; metadata views instead get a callback with
 * a record the handler rebuilds. Statuses and session changes arrive asynchronously, so the
 * simulation must run until idle before results are read. The records outlast a session, which
 * lets the handler bind again at the next one.
 */
#include "../cast/CastTestSupport.hpp"

#include "zel/controls/ZelChromeCastMetaData.hpp"
#include "zel/controls/ZelPlayerControlBindingCastHandler.hpp"
#include "zel/platform/DateFormat.hpp"
#include "zel/platform/ui/ImageView.hpp"
#include "zel/platform/ui/Label.hpp"
#include "zel/testing/platform/ui/ImmediateImageLoader.hpp"

using namespace zel;
using namespace zel::platform;
using zel::test::CastTest;

namespace {

class CastHandlerTest : public CastTest {
protected:
    // Member initialisers run before this body, so the loader already exists when it is made the
    // shared one.
    CastHandlerTest() { ui::ImageLoader::setShared(images); }
    ~CastHandlerTest() override { ui::ImageLoader::setShared(nullptr); }

    /// The receiver plays a video whose metadata the sender wrote.
    void play(const ZelPlayerConfigMetaData& metaData) {
        cast::MediaInformation media;
        // The metadata travels in the cast form, so whatever the handler reports has been
        // converted there and back.
        media.metadata = asChromeMetaData(metaData);
        auto s = status(1);
        s.mediaInformation = media;
        tv->sendStatus(s);
        sim.runUntilIdle();
    }

    std::shared_ptr<ui::ImmediateImageLoader> images = std::make_shared<ui::ImmediateImageLoader>();
    std::shared_ptr<ZelPlayerControlBindingCastHandler> handler =
        ZelPlayerControlBindingCastHandler::create();
    std::shared_ptr<ui::Label> title = ui::Label::create();
    std::shared_ptr<ui::Label> subtitle = ui::Label::create();
    std::shared_ptr<ui::ImageView> thumbnail = ui::ImageView::create();
};

ZelPlayerConfigMetaData finalMatch() {
    ZelPlayerConfigMetaData m;
    m.title = "Final";
    m.competition = "Cup";
    m.image = "https://img.example.com/final.png";
    // The parse result is dereferenced unchecked, so the text must remain a valid date.
    m.date = *platform::parseIso8601("2024-05-04T18:30:00Z");
    return m;
}

} // namespace

TEST_F(CastHandlerTest, BindsAtOnceWhileConnectedElseAtTheNextSessionStart) {
    struct Row {
        const char* name;
        bool connectedFirst;
    };
    for (const auto& row : {Row{"not connected", false}, Row{"connected", true}}) {
        SCOPED_TRACE(row.name);
        auto library = cast::SimCastLibrary::install();
        ZelChromeCast::setupChromeCast("APP");
        tv = library->addDevice("tv", "Living room");
        sim.runUntilIdle();
        // Made after the new library and its setup, so that each row's handler works with that
        // row's library and not the one of an earlier round.
        handler = ZelPlayerControlBindingCastHandler::create();
        if (row.connectedFirst)
            connect();
        handler->bindTitleLabel(title);
        handler->bindSubtitleLabel(subtitle);
        handler->bindThumbNailImageView(thumbnail);
        const auto& media = *handler->chromeMediaController();
        EXPECT_EQ(media.boundViewCount(), row.connectedFirst ? 3u : 0u);
        if (!row.connectedFirst)
            connect();
        play(finalMatch());
        EXPECT_EQ(media.boundViewCount(), 3u);
        EXPECT_EQ(title->text(), "Final");
        EXPECT_EQ(subtitle->text(), "Cup");
        EXPECT_EQ(images->requests().back(), "https://img.example.com/final.png");
        EXPECT_EQ(handler->controls().size(), 3u);
        // Clears both sides: the handler's records and the three views bound to the controller.
        handler->unbindAll();
        EXPECT_TRUE(handler->controls().empty());
        EXPECT_EQ(media.boundViewCount(), 0u);
    }
}

TEST_F(CastHandlerTest, ViewsAreUnboundBeforeASessionEndsAndBoundAgainAtTheNext) {
    handler->bindTitleLabel(title);
    handler->bindTitleLabel(title);
    EXPECT_EQ(handler->controls().size(), 2u) << "recorded twice";
    connect();
    EXPECT_TRUE(handler->chromeMediaController()->isBound(title.get()));
    // The controller loses the view, but the handler's records stay; without them the second
    // connect would have nothing to bind.
    manager().endSession();
    sim.runUntilIdle();
    EXPECT_FALSE(handler->chromeMediaController()->isBound(title.get()));
    connect();
    EXPECT_TRUE(handler->chromeMediaController()->isBound(title.get()));
}

TEST_F(CastHandlerTest, MetadataViewsGetTheRecordRebuiltFromEveryStatus) {
    std::vector<ZelPlayerConfigMetaData> seen;
    auto view = ui::View::create();
    handler->bindMetaDataView(
        view, [&](const std::shared_ptr<ui::View>& v, const ZelPlayerConfigMetaData& m) {
            EXPECT_EQ(v, view);
            seen.push_back(m);
        });
    // The callback runs during the bind, before any session, with a record whose fields are unset.
    ASSERT_EQ(seen.size(), 1u) << "at once";
    EXPECT_FALSE(seen[0].title);
    EXPECT_FALSE(seen[0].date);

    connect();
    play(finalMatch());
    // One call came from the bind and one from the status; connecting alone added none.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Final");
    EXPECT_EQ(seen[1].teamA, "") << "none on the sender is the empty text back";
    EXPECT_EQ(seen[1].date, finalMatch().date);
    EXPECT_EQ(handler->metaData().competition, "Cup");

    // A date the formatter cannot read, then a status without media information.
    cast::MediaInformation media;
    media.metadata = asChromeMetaData(finalMatch());
    // Only the date is spoilt: the record must still arrive with its title, and just the date
    // unset.
    media.metadata->setString(ZelPlayerConfigMetaData::kDate, "Saturday");
    auto s = status(1);
    s.mediaInformation = media;
    tv->sendStatus(s);
    // Both statuses are sent before the simulation runs, and each still gets its own callback,
    // taking the count from 2 to 4. The one without media yields an empty record, not the previous
    // one.
    tv->sendStatus(status(1));
    sim.runUntilIdle();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].title, "Final");
    EXPECT_FALSE(seen[2].date);
    EXPECT_FALSE(seen[3].title);

    // Unbound views hear nothing; views never bound are only unbound from the controller.
    handler->unbind({view, thumbnail});
    play(finalMatch());
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(CastHandlerTest, ResetForgetsTheViewsButKeepsFollowing) {
    std::vector<std::string> seen;
    handler->bindMetaDataView(ui::View::create(),
                              [&](auto&, const auto& m) { seen.push_back(m.title.value_or("-")); });
    handler->bindTitleLabel(title);
    connect();
    handler->reset();
    EXPECT_TRUE(handler->controls().empty());
    EXPECT_EQ(handler->chromeMediaController()->boundViewCount(), 0u);
    play(finalMatch());
    // The single entry dates from the bind, when there was no title; the status sent after the
    // reset no longer reaches this callback.
    EXPECT_EQ(seen, std::vector<std::string>{"-"});
    EXPECT_EQ(handler->metaData().title, "Final") << "still the controller's delegate";
    EXPECT_FALSE(title->text());
}
