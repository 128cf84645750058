// The display test support itself: what the window tests and benchmark rely on to see and to
// touch, checked against a plain X window of the test's own.
#include "zel/testing/ChildProcess.hpp"
#include "zel/testing/display/PointerDriver.hpp"
#include "zel/testing/display/WindowManager.hpp"
#include "zel/testing/display/XScreen.hpp"
#include "zel/testing/display/XvfbDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would rewrite GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace zel::test;

namespace {

// Tests the condition before the deadline, so it runs at least once and once more after the last
// sleep. The steady clock keeps the limit independent of changes to the wall clock.
bool pollUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// A plain X client: one window filled with one colour, recording the pointer events it gets.
class PlainWindow {
public:
    // If the connection fails, display_ stays null and window_ stays 0. The methods that talk to
    // the server need an open connection, which open() reports.
    PlainWindow(const std::string& display, ScreenRect rect, unsigned long rgb) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_)
            return;
        const Window root = DefaultRootWindow(display_);
        window_ =
            XCreateSimpleWindow(display_, root, rect.x, rect.y, static_cast<unsigned>(rect.width),
                                static_cast<unsigned>(rect.height), 0, 0, rgb);
        // Xlib takes format 32 properties as an array of long, even where long has 64 bits, so the
        // pid is widened first. The property ties the window to this process for lookups by pid.
        const long pid = getpid();
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        XStoreName(display_, window_, "plain window");
        // Events are chosen before the window is mapped, so none that follow the mapping are
        // missed.
        XSelectInput(display_, window_,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask);
        XMapWindow(display_, window_);
        // Requests wait in Xlib's buffer until flushed. The server handles them in its own time,
        // which is why the tests poll for the window after constructing it.
        XFlush(display_);
    }
    ~PlainWindow() {
        // Closing the connection also destroys the window it created.
        if (display_)
            XCloseDisplay(display_);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    unsigned long id() const { return window_; }
    bool open() const { return display_ != nullptr; }

    // The type is the X event type; x and y are relative to the window's own corner, not to the
    // screen.
    struct Event {
        int type;
        int x;
        int y;
    };
    /// Takes in what the server has sent so far.
    const std::vector<Event>& events() {
        // XPending flushes the output and returns 0 when nothing has come, while XNextEvent would
        // block on an empty queue. Other types, such as Expose, are taken off the queue and
        // dropped. The list only grows, so it holds the pointer events since the window was made.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ButtonPress || event.type == ButtonRelease)
                events_.push_back({event.type, event.xbutton.x, event.xbutton.y});
            else if (event.type == MotionNotify)
                events_.push_back({event.type, event.xmotion.x, event.xmotion.y});
        }
        return events_;
    }
    // Drains the connection through events() first, so it can be polled. An event from earlier in
    // the test counts too.
    bool received(int type) {
        for (const auto& event : events())
            if (event.type == type)
                return true;
        return false;
    }
    // Setting the background paints nothing by itself; clearing the window draws it in the new
    // colour.
    void fill(unsigned long rgb) {
        XSetWindowBackground(display_, window_, rgb);
        XClearWindow(display_, window_);
        XFlush(display_);
    }
    /// Asks the window manager for full screen, as a toolkit does.
    void requestFullscreen() {
        // Zeroed, so the data words not set below are sent as 0. Format 32 makes the receiver read
        // them as data.l.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window_;
        event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] =
            static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
        // The message goes to the root window with the substructure masks, where a window manager
        // listens. With none running nobody acts on it, and the window keeps its size.
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    std::vector<Event> events_;
};

// The same colour in two forms, channels for searching a grabbed image and a packed pixel for
// drawing: 0xF0, 0x80 and 0x10 make 0xF08010. Change both together.
constexpr Rgb kOrange{0xF0, 0x80, 0x10};
constexpr unsigned long kOrangePixel = 0xF08010;

} // namespace

TEST(DisplaySupport, EachServerHasADisplayOfItsOwnAndLeavesNothingBehind) {
    std::string first, second;
    {
        // Both servers run at once in this scope and end with it, so the checks below see what
        // remains after their destructors.
        XvfbDisplay one(640, 480);
        XvfbDisplay two(320, 240);
        first = one.name();
        second = two.name();
        EXPECT_NE(first, second);
        EXPECT_EQ(XScreen(first).bounds(), (ScreenRect{0, 0, 640, 480}));
        EXPECT_EQ(XScreen(second).bounds(), (ScreenRect{0, 0, 320, 240}));
    }
    for (const auto& name : {first, second}) {
        // The first character of the name is the colon: a display called :7 would have the socket
        // X7 and the lock file .X7-lock.
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + name.substr(1))) << name;
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + name.substr(1) + "-lock")) << name;
        EXPECT_THROW(XScreen{name}, std::runtime_error) << name;
    }
}

TEST(DisplaySupport, TheScreenIsReadBackWhereAWindowDrewIt) {
    XvfbDisplay display(640, 480);
    XScreen screen(display.name());
    PlainWindow window(display.name(), {100, 50, 200, 120}, kOrangePixel);
    ASSERT_TRUE(window.open());
    ASSERT_TRUE(pollUntil([&] { return screen.windowRect(window.id()).has_value(); }));
    EXPECT_EQ(screen.windowsOf(getpid()), std::vector<unsigned long>{window.id()});
    EXPECT_EQ(screen.windowNamed("plain window"), window.id());
    EXPECT_EQ(*screen.windowRect(window.id()), (ScreenRect{100, 50, 200, 120}));

    ScreenImage image;
    // A mapped window need not be painted yet. The last grab stays in image, so the checks after
    // the wait look at the very picture that satisfied it.
    ASSERT_TRUE(pollUntil([&] {
        image = screen.grab();
        return image.find(kOrange, 0).has_value();
    }));
    const auto region = image.find(kOrange, 0);
    EXPECT_EQ(region->bounds, (ScreenRect{100, 50, 200, 120}));
    // The count equals the area of the bounds, 24000 pixels, so the rectangle is filled without
    // gaps.
    EXPECT_EQ(region->pixels, 200 * 120);
    EXPECT_DOUBLE_EQ(image.fraction(kOrange, 0, {100, 50, 100, 120}), 1.0);
    // This area runs from x 0 to 200 and the window starts at 100, so half of it is orange.
    EXPECT_DOUBLE_EQ(image.fraction(kOrange, 0, {0, 50, 200, 120}), 0.5);
    // A part of the screen, clipped to it.
    const auto corner = screen.grab({600, 440, 100, 100});
    // Starting at 600, 440 on a 640 by 480 screen, only 40 by 40 of the requested 100 by 100
    // remain.
    EXPECT_EQ(corner.area(), (ScreenRect{600, 440, 40, 40}));
    EXPECT_FALSE(corner.find(kOrange, 0));
    // A change of the picture, and only a change, is seen.
    const auto before = screen.grab({90, 40, 20, 20});
    EXPECT_FALSE(screen.grab({90, 40, 20, 20}).differs(before, 0));
    window.fill(0x10F080);
    // The new colour differs by at least 112 in each channel, far above the tolerance of 8.
    // Polled, because the fill reaches the screen asynchronously.
    EXPECT_TRUE(pollUntil([&] { return screen.grab({90, 40, 20, 20}).differs(before, 8); }));
}

TEST(DisplaySupport, ClicksAndDragsArriveAsRealPointerEvents) {
    XvfbDisplay display(640, 480);
    XScreen screen(display.name());
    PlainWindow window(display.name(), {100, 50, 200, 120}, kOrangePixel);
    ASSERT_TRUE(pollUntil([&] { return screen.windowRect(window.id()).has_value(); }));
    PointerDriver pointer(display.name());

    auto click = pointer.click(150, 80);
    ASSERT_TRUE(click->waitForExit(10.0));
    EXPECT_EQ(click->exitCode(), 0);
    // The exit of the clicking process does not mean that its events have reached this connection.
    // The release comes after the press, so waiting for it is enough for both.
    ASSERT_TRUE(pollUntil([&] { return window.received(ButtonRelease); }));
    // The press and the release where the pointer went, in window coordinates.
    std::vector<PlainWindow::Event> buttons;
    for (const auto& event : window.events())
        if (event.type != MotionNotify)
            buttons.push_back(event);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].type, ButtonPress);
    // Screen position 150, 80 less the window's corner at 100, 50 gives 50, 30.
    EXPECT_EQ(buttons[0].x, 50);
    EXPECT_EQ(buttons[0].y, 30);
    EXPECT_EQ(buttons[1].type, ButtonRelease);

    // The first window ends at x 300 and y 170, so the two do not overlap and the drag falls on
    // this one alone.
    PlainWindow other(display.name(), {320, 240, 300, 200}, kOrangePixel);
    ASSERT_TRUE(pollUntil([&] { return screen.windowRect(other.id()).has_value(); }));
    auto drag = pointer.drag(330, 300, 530, 300, 4);
    ASSERT_TRUE(drag->waitForExit(10.0));
    ASSERT_TRUE(pollUntil([&] { return other.received(ButtonRelease); }));
    // Pressed at the start, moved while pressed, released at the end.
    std::vector<PlainWindow::Event> dragged;
    // Motions before the press come from moving to the start and are skipped; from the press on
    // everything is kept in order.
    for (const auto& event : other.events())
        if (event.type == ButtonPress || !dragged.empty())
            dragged.push_back(event);
    ASSERT_GE(dragged.size(), 2u);
    EXPECT_EQ(dragged.front().type, ButtonPress);
    // The window's corner is at 320, 240, so the start at 330, 300 becomes 10, 60 and the end at
    // 530, 300 becomes 210, 60.
    EXPECT_EQ(dragged.front().x, 10);
    EXPECT_EQ(dragged.front().y, 60);
    int motions = 0;
    for (const auto& event : dragged)
        motions += event.type == MotionNotify;
    EXPECT_GE(motions, 4);
    EXPECT_EQ(dragged.back().type, ButtonRelease);
    EXPECT_EQ(dragged.back().x, 210);
    EXPECT_EQ(dragged.back().y, 60);
}

TEST(DisplaySupport, FullScreenNeedsTheWindowManager) {
    XvfbDisplay display(640, 480);
    XScreen screen(display.name());
    {
        PlainWindow alone(display.name(), {10, 10, 100, 100}, kOrangePixel);
        ASSERT_TRUE(pollUntil([&] { return screen.windowRect(alone.id()).has_value(); }));
        alone.requestFullscreen();
        // That something does not happen cannot be polled for, so the request gets a fixed time in
        // which it could have taken effect.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(screen.windowManagerRunning());
        EXPECT_FALSE(screen.isFullscreen(alone.id()));
    }
    WindowManager manager(display.name());
    // Checked without polling, so the manager has to be running by the time its constructor
    // returns.
    EXPECT_TRUE(screen.windowManagerRunning());
    PlainWindow managed(display.name(), {10, 10, 100, 100}, kOrangePixel);
    ASSERT_TRUE(pollUntil([&] { return screen.windowRect(managed.id()).has_value(); }));
    managed.requestFullscreen();
    // The state and the new geometry may arrive at different moments, so both must hold in the
    // same poll.
    EXPECT_TRUE(pollUntil([&] {
        return screen.isFullscreen(managed.id()) &&
               screen.windowRect(managed.id()) == ScreenRect{0, 0, 640, 480};
    }));
}

TEST(DisplaySupport, ChildProcessesAreBoundedAndReaped) {
    // A program that cannot be started is reported by the constructor, not by a later exit code.
    EXPECT_THROW(ChildProcess({.argv = {"zel-no-such-program"}}), std::runtime_error);

    // One that ignores SIGTERM is killed after the grace period.
    ChildProcess stubborn(
        {.argv = {"sh", "-c", "trap '' TERM; echo ready; sleep 30"}, .readOutput = true});
    // The shell prints this only after setting the trap. Stopping it earlier could end it by
    // SIGTERM and never reach the kill.
    ASSERT_EQ(stubborn.readLine(5.0), "ready");
    const auto start = std::chrono::steady_clock::now();
    stubborn.stop(0.2);
    // The bound lies well above the 0.2 s of grace and well below the 30 s of sleep, so it tells a
    // kill from a natural end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(stubborn.running());
    // A child killed by a signal has no exit status of its own, and -1 stands for that here.
    EXPECT_EQ(stubborn.exitCode(), -1);

    // It sees our environment with the changes, and none of our descriptors.
    setenv("ZEL_DISPLAY_SUPPORT_KEPT", "yes", 1);
    setenv("ZEL_DISPLAY_SUPPORT_GONE", "yes", 1);
    ChildProcess shell(
        {.argv = {"sh", "-c",
                  "echo $ZEL_DISPLAY_SUPPORT_KEPT $ZEL_DISPLAY_SUPPORT_GONE "
                  "$ZEL_DISPLAY_SUPPORT_NEW; ls /proc/self/fd | wc -l; "
                  "read line; echo got $line"},
         .environment = {{"ZEL_DISPLAY_SUPPORT_GONE", ""}, {"ZEL_DISPLAY_SUPPORT_NEW", "new"}},
         .readOutput = true,
         .writeInput = true});
    // The variables are unquoted in the script, so one that is empty or unset leaves no word
    // behind in the line.
    EXPECT_EQ(shell.readLine(5.0), "yes new");
    // stdin, stdout, stderr and the one ls reads.
    EXPECT_EQ(shell.readLine(5.0), "4");
    // The shell waits in its read until this line arrives, which keeps it alive through the checks
    // above.
    EXPECT_TRUE(shell.write("hello\n"));
    EXPECT_EQ(shell.readLine(5.0), "got hello");
    EXPECT_TRUE(shell.waitForExit(5.0));
    EXPECT_EQ(shell.exitCode(), 0);
    // The output has ended with the process, so there is no line to return.
    EXPECT_FALSE(shell.readLine(0.1));
    // Writing to a program that is gone fails without a signal.
    EXPECT_FALSE(shell.write("more\n"));
}
