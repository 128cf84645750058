/*
 * Checks how a cast connection turns the cast library's device, session and media events into
 * delegate calls, and how it reads the current cast state. The tests drive a simulated receiver,
 * `tv`, then mostly let the simulation run until idle and compare the names a recording delegate
 * collected, in exact order. The event and state tables install a new simulated library for each
 * row, so rows are independent. The casting edge table keeps one connection throughout, because
 * its result depends on the statuses that came before. The rest covers start-up, late or replaced
 * delegates, and release.
 */
#include "CastTestSupport.hpp"

#include "zel/cast/ZelChromeCastLibraryConnection.hpp"

#include <functional>

using namespace zel;
using namespace zel::platform::cast;
using zel::test::CastTest;
using zel::test::RecordingConnectionDelegate;

namespace {

class ConnectionTest : public CastTest {
protected:
    // Base classes are constructed before members, so casting is already started when this
    // initialiser runs, and `make` can return the library's connection.
    std::shared_ptr<ZelChromeCastConnection> connection = ZelChromeCastConnection::make();
    std::shared_ptr<RecordingConnectionDelegate> delegate =
        std::make_shared<RecordingConnectionDelegate>();
};

} // namespace

TEST_F(ConnectionTest, StartingCastingUsesTheApplicationAndInstallsTheLibraryConnection) {
    const auto& options = sim.cast().setUpOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->discoveryCriteria.applicationID, "APP");
    EXPECT_TRUE(options->physicalVolumeButtonsWillControlDeviceVolume);
    EXPECT_TRUE(CastContext::sharedInstance()->discoveryManager().isDiscoveryActive());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZelChromeCastLibraryConnection>(connection));
    // A second start-up with another ID is ignored, so the options read afterwards still carry the
    // first one.
    ZelChromeCast::setupChromeCast("OTHER");
    EXPECT_EQ(sim.cast().setUpOptions()->discoveryCriteria.applicationID, "APP") << "once";
}

TEST(ChromeCastStartUpTest, WithoutAnIdTheDefaultReceiverAndWithoutALibraryNothing) {
    {
        zel::test::SimPlatform sim;
        ZelChromeCast::setupChromeCast(std::nullopt);
        EXPECT_EQ(sim.cast().setUpOptions()->discoveryCriteria.applicationID,
                  defaultMediaReceiverApplicationID);
        // The connection maker is static and is not tied to this block's platform. It is cleared
        // so that `make` in the second half cannot return a connection of the library set up here.
        ZelChromeCastConnection::setMaker(nullptr);
    }
    zel::test::SimPlatform sim;
    CastLibrary::setShared(nullptr);
    EXPECT_FALSE(ZelChromeCast::sharedInstance()->castButton({}, {})) << "before start-up";
    ZelChromeCast::setupChromeCast("APP");
    EXPECT_FALSE(CastContext::isSharedInstanceInitialized());
    // Without a library `make` still returns an object, so callers need no null check. It is a
    // different connection type, and it reports the unavailable state.
    auto connection = ZelChromeCastConnection::make();
    EXPECT_FALSE(std::dynamic_pointer_cast<ZelChromeCastLibraryConnection>(connection));
    EXPECT_EQ(connection->castState(), ZelCastState::unaivalable);
}

TEST_F(ConnectionTest, CastButtonsAfterStartUpCarryTheirDialog) {
    bool made = false;
    // The maker returns a null dialog, which is enough here because the test calls the maker
    // itself and does not tap the button.
    auto button = ZelChromeCast::sharedInstance()->castButton({0, 0, 44, 44}, [&] {
        made = true;
        return std::shared_ptr<ZelChromeCastDialogController>();
    });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size.width, 44);
    ASSERT_TRUE(button->dialog());
    button->dialog()();
    EXPECT_TRUE(made);
    EXPECT_EQ(button->castState(), CastState::notConnected);
}

TEST_F(ConnectionTest, LibraryEventTable) {
    // `before` brings the receiver into the starting state and its events are thrown away. Only
    // what `event` causes is compared with `expected`, so both missing and extra calls fail a row.
    struct Row {
        const char* name;
        std::function<void()> before;
        std::function<void()> event;
        std::vector<std::string> expected;
    };
    // This sends a status with a non-zero media session ID, which is what makes the connection
    // count as casting. It does not connect, so rows call `connect` first.
    auto playing = [&] {
        tv->sendStatus(status(1));
        sim.runUntilIdle();
    };
    auto connected = [&] { connect(); };
    auto suspended = [&] {
        connect();
        tv->suspendSession();
        sim.runUntilIdle();
    };
    const CastError lost{CastErrorCode::disconnected, "lost"};
    // The lambdas capture this variable by reference while it is still null. It is filled in by
    // the loop, so each row acts on its own library.
    std::shared_ptr<SimCastLibrary> library;
    // The rows differ in small ways that matter. Ending from the sender announces
    // `castSessionWillEnd`, while an end from the receiver does not. A suspension gives
    // `castSessionDidEnd` without `sessionDidEnd`, and a failed start gives `sessionDidEnd` alone.
    // `castingEnded` appears only where media was playing.
    const std::vector<Row> rows = {
        {"device inserted",
         {},
         [&] { library->addDevice("kitchen", "Kitchen"); },
         {"castDeviceFound kitchen"}},
        {"device removed", {}, [&] { library->removeDevice("tv"); }, {"castDeviceLost tv"}},
        {"session started",
         {},
         [&] { connection->connectWith(tv->device()); },
         {"sessionDidStart", "castSessionDidStart"}},
        {"session failed to start",
         [&] { tv->script.connectError = lost; },
         [&] { connection->connectWith(tv->device()); },
         {"sessionDidEnd"}},
        {"session ended by the sender",
         connected,
         [&] { connection->disconnect(); },
         {"castSessionWillEnd", "sessionDidEnd", "castSessionDidEnd"}},
        {"session ended with an error",
         connected,
         [&] { tv->endSession(lost); },
         {"sessionDidEnd", "castSessionDidEnd"}},
        {"ended while casting",
         [&] {
             connect();
             playing();
         },
         [&] { tv->endSession(); },
         {"sessionDidEnd", "castSessionDidEnd", "castingEnded"}},
        {"suspended while not casting",
         connected,
         [&] { tv->suspendSession(); },
         {"castSessionDidEnd"}},
        {"suspended while casting",
         [&] {
             connect();
             playing();
         },
         [&] { tv->suspendSession(); },
         {"castSessionDidEnd", "castingEnded"}},
        {"resumed", suspended, [&] { tv->resumeSession(); }, {"castSessionDidStart"}},
        {"media status", connected, [&] { tv->sendStatus(status(0)); }, {"mediaStatus 0"}},
        {"media status none", connected, [&] { tv->sendStatus(std::nullopt); }, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row on a library of its own, with "tv" discovered.
        library = SimCastLibrary::install();
        // The library was just replaced, so start-up has to run again, and before `make`, for the
        // connection to belong to the new library.
        ZelChromeCast::setupChromeCast("APP");
        tv = library->addDevice("tv", "Living room");
        sim.runUntilIdle();
        connection = ZelChromeCastConnection::make();
        connection->setDelegate(delegate);
        if (row.before)
            row.before();
        // The delegate is shared by all rows, so this drops the calls of the previous row as well
        // as those made by this row's `before`.
        delegate->events.clear();
        row.event();
        sim.runUntilIdle();
        EXPECT_EQ(delegate->events, row.expected);
    }
}

TEST_F(ConnectionTest, CastingEdgeTable) {
    using Reason = MediaPlayerIdleReason;
    struct Step {
        std::int64_t mediaSessionID;
        Reason reason;
        std::vector<std::string> expected;
    };
    // Casting starts at the first status with a non-zero ID that is not idle for a finished or
    // cancelled reason, and is reported once. After ID 1 starts it, neither ID 0 nor the cancelled
    // ID 2 ends it. The finished ID 2 does, which shows that casting was still on until then. A
    // second finished status adds nothing, and ID 3 starts casting again even with the interrupted
    // reason.
    const std::vector<Step> steps = {
        {0, Reason::none, {"mediaStatus 0"}},
        {0, Reason::finished, {"mediaStatus 0"}}, // finished while not casting
        {1, Reason::none, {"mediaStatus 1", "castingStarted"}},
        {1, Reason::none, {"mediaStatus 1"}}, // once
        {0, Reason::none, {"mediaStatus 0"}},
        {2, Reason::cancelled, {"mediaStatus 2"}},
        {2, Reason::finished, {"mediaStatus 2", "castingEnded"}},
        {2, Reason::finished, {"mediaStatus 2"}},
        {3, Reason::interrupted, {"mediaStatus 3", "castingStarted"}},
    };
    connection->setDelegate(delegate);
    connect();
    // The steps share one connection and must stay in this order. For example, the first finished
    // ID 2 gives `castingEnded` only because ID 1 started casting earlier.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mediaSessionID);
        delegate->events.clear();
        tv->sendStatus(status(step.mediaSessionID, step.reason));
        sim.runUntilIdle();
        EXPECT_EQ(delegate->events, step.expected);
    }
}

TEST_F(ConnectionTest, CastStateMapping) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        ZelCastState expected;
    };
    std::shared_ptr<SimCastLibrary> library;
    const std::vector<Row> rows = {
        {"devices, no session", [] {}, ZelCastState::disconnected},
        {"no devices", [&] { library->removeDevice("tv"); }, ZelCastState::unaivalable},
        {"connecting",
         [&] {
             // An unanswered connect request leaves the session half open, which holds the state
             // at connecting.
             tv->script.answersConnect = false;
             manager().startSession(tv->device());
         },
         ZelCastState::connecting},
        {"connected", [&] { connect(); }, ZelCastState::connected},
        {"disconnecting",
         [&] {
             connect();
             // The delayed end is still pending after `runUntilIdle`, so the state can be seen as
             // disconnecting.
             tv->script.endDelay = 5;
             manager().endSession();
         },
         ZelCastState::disconnecting},
        {"connected, but the library reports no devices",
         [&] {
             // A live session does not outweigh the library's own report. With no devices
             // available, the result is unavailable although a session is connected.
             connect();
             library->forceCastState(CastState::noDevicesAvailable);
         },
         ZelCastState::unaivalable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        library = SimCastLibrary::install();
        ZelChromeCast::setupChromeCast("APP");
        tv = library->addDevice("tv", "Living room");
        sim.runUntilIdle();
        row.arrange();
        sim.runUntilIdle();
        // The connection is made only after the arrangement and has seen none of its events, so
        // the state must come from the library's present condition.
        EXPECT_EQ(ZelChromeCastConnection::make()->castState(), row.expected);
    }
}

TEST_F(ConnectionTest, ANewDelegateLearnsOfTheRunningSessionOnce) {
    connection->setDelegate(delegate);
    EXPECT_TRUE(delegate->events.empty()) << "no session";
    connect();
    auto other = std::make_shared<RecordingConnectionDelegate>();
    // Setting a delegate during a session tells it at once, without running the simulation. It
    // gets `sessionDidStart` alone, without the `castSessionDidStart` that accompanies a real
    // start.
    connection->setDelegate(other);
    EXPECT_EQ(other->events, std::vector<std::string>{"sessionDidStart"});
    connection->setDelegate(nullptr);
    EXPECT_EQ(other->events.size(), 1u);
    // The session ends while no delegate is set, so neither of the earlier delegates may record
    // anything.
    tv->endSession();
    sim.runUntilIdle();
    EXPECT_EQ(other->events.size(), 1u) << "replaced delegates hear nothing more";
}

TEST_F(ConnectionTest, AConnectionMadeWhileTheReceiverPlaysReportsTheCastingStart) {
    // A widget made during a cast must learn of it, although no new status may come.
    connect();
    tv->sendStatus(status(4));
    sim.runUntilIdle();
    // This connection is made after the status arrived, so it has to find the running media by
    // itself.
    auto late = ZelChromeCastConnection::make();
    EXPECT_TRUE(late->isCurrentlyCasting());
    late->setDelegate(delegate);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"sessionDidStart", "castingStarted"}));
    delegate->events.clear();
    // Repeating the same status does not announce the start a second time. Finishing the media
    // sends one more status for ID 4, which accounts for the two `mediaStatus 4` entries before
    // `castingEnded`.
    tv->sendStatus(status(4));
    tv->finishMedia();
    sim.runUntilIdle();
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"mediaStatus 4", "mediaStatus 4", "castingEnded"}));
}

TEST_F(ConnectionTest, JoiningRunningMediaStartsCastingForAnEarlierConnection) {
    connection->setDelegate(delegate);
    // The status is put in place before connecting, so the media is already running when the
    // session begins and no later status is needed to start casting.
    tv->status = status(9);
    connect();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"sessionDidStart", "castSessionDidStart",
                                                          "mediaStatus 9", "castingStarted"}));
}

TEST_F(ConnectionTest, NameCastingAndDisconnecting) {
    EXPECT_FALSE(connection->friendlyName());
    EXPECT_FALSE(connection->isCurrentlyCasting());
    // A refused request shows in the return value at once. That differs from a connect error,
    // which is reported to the delegate later.
    tv->script.refusesSessions = true;
    EXPECT_FALSE(connection->connectWith(tv->device()));
    tv->script.refusesSessions = false;
    // True means only that the request was accepted. The session and its friendly name exist after
    // the simulation has run.
    EXPECT_TRUE(connection->connectWith(tv->device()));
    sim.runUntilIdle();
    EXPECT_EQ(connection->friendlyName(), "Living room");
    EXPECT_FALSE(connection->isCurrentlyCasting()) << "no media status yet";
    tv->sendStatus(status(0));
    sim.runUntilIdle();
    EXPECT_FALSE(connection->isCurrentlyCasting());
    tv->sendStatus(status(1));
    sim.runUntilIdle();
    EXPECT_TRUE(connection->isCurrentlyCasting());

    // A plain disconnect ends only the session and sends the receiver no command.
    // `disconnectAndStopCasting`, used on the second session, sends exactly one `stopCasting`.
    connection->disconnect();
    sim.runUntilIdle();
    EXPECT_EQ(connection->castState(), ZelCastState::disconnected);
    EXPECT_TRUE(tv->commands.empty()) << "the receiver keeps playing";
    connection->connectWith(tv->device());
    sim.runUntilIdle();
    connection->disconnectAndStopCasting();
    sim.runUntilIdle();
    EXPECT_EQ(tv->commands, std::vector<std::string>{"stopCasting"});
    // Disconnecting once more, with no session left, must simply return.
    connection->disconnect();
}

TEST_F(ConnectionTest, AReleasedConnectionIsNeverCalled) {
    std::weak_ptr<ZelChromeCastConnection> weak = connection;
    connection->setDelegate(delegate);
    connection.reset();
    // Expiring right after the reset proves that the fixture was the sole owner, so neither the
    // library nor the delegate keeps a connection alive.
    EXPECT_TRUE(weak.expired());
    // A listener left behind in the library would be called during this connect and the status
    // after it, and the delegate would record it.
    connect();
    tv->sendStatus(status(1));
    sim.runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
}
