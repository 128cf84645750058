/*
 * Inspects an X display over one Xlib connection held for the object's life: it copies pixels from
 * the root window, finds windows by process or title, reads their position and state, and asks
 * them to close. Both searches walk the window tree from the root and read properties through one
 * helper, which gives an empty list for anything absent or of an unexpected type. Since the
 * constructor replaces Xlib's error handler for the whole process, a request on a vanished window
 * comes back as a failure that the methods turn into an empty or false result.
 */
#include "zel/testing/display/XScreen.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <stdexcept>

namespace zel::test {

namespace {

// A window can go between two requests: its errors are answers, not reasons to exit (Xlib's
// default handler ends the process).
int ignoreErrors(Display*, XErrorEvent*) {
    // Xlib ignores this value; callers learn of a failure from the result of the request itself.
    return 0;
}

/// A property's items, freed on return; nothing when absent or of another format.
template <typename Item>
std::vector<Item> property(Display* display, Window window, const char* name, Atom type) {
    // True means look up without creating: a name that no client has interned cannot be a property
    // of any window, so None ends the search early.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Item> items;
    // The length of 1024 counts 32-bit units, so at most 1024 longs or 4096 characters are read
    // and a longer property is cut there.
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data) {
        // A call on a property of another type, or on an absent one, still returns Success, so the
        // reported type has to be compared as well.
        if (actualType == type && format == 32) {
            // Xlib hands 32-bit items as longs.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                items.push_back(static_cast<Item>(values[i]));
        } else if (actualType == type && format == 8) {
            for (unsigned long i = 0; i < count; ++i)
                items.push_back(static_cast<Item>(data[i]));
        }
        // Xlib allocated the buffer, so it is freed even when its type or format was not accepted.
        XFree(data);
    }
    return items;
}

// Visits a window before its children, depth first. If a window vanishes before its children are
// queried, that branch is skipped and the walk goes on with its siblings.
template <typename Visit> void eachWindow(Display* display, Window window, const Visit& visit) {
    visit(window);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        eachWindow(display, children[i], visit);
    if (children)
        XFree(children);
}

// Counts the zero bits below a colour mask: 0xFF0000 gives 16 and 0x0000FF gives 0. The test for a
// zero mask is what lets the loop end when no bit is set.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

XScreen::XScreen(const std::string& displayName) {
    // Set before the connection opens, and left in place by the destructor, so it also covers
    // other connections in this process.
    XSetErrorHandler(ignoreErrors);
    display_ = XOpenDisplay(displayName.c_str());
    if (!display_)
        throw std::runtime_error("cannot open X display " + displayName);
}

XScreen::~XScreen() {
    if (display_)
        XCloseDisplay(display_);
}

ScreenRect XScreen::bounds() const {
    const int screen = DefaultScreen(display_);
    return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

ScreenImage XScreen::grab(const ScreenRect& wanted) const {
    // XGetImage fails when the rectangle leaves the root window, so the request is clipped first.
    // The image is returned with the clipped area, which can be smaller than the one asked for.
    const auto area = wanted.intersected(bounds());
    if (area.width == 0 || area.height == 0)
        return {};
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                              static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask),
              bs = shiftOf(image->blue_mask);
    std::vector<Rgb> pixels(static_cast<std::size_t>(area.width) * area.height);
    // A 24-bit screen comes as 32-bit little-endian words: read them directly, which is what
    // keeps a whole-window look cheap. Anything else goes through Xlib pixel by pixel.
    const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height; ++y) {
        // Rows are found by bytes_per_line rather than by width, because a row can end in padding.
        const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                          static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < area.width; ++x) {
            unsigned long pixel = 0;
            if (words) {
                const auto* p = row + 4 * x;
                // Bytes 10 20 30 00 (hex) become 0x00302010, from which a red mask of 0xFF0000
                // takes 0x30. The last byte is widened before its shift so that it cannot reach
                // the sign bit of an int.
                pixel =
                    p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
            } else {
                pixel = XGetPixel(image, x, y);
            }
            pixels[static_cast<std::size_t>(y) * area.width + x] = {
                static_cast<std::uint8_t>((pixel & image->red_mask) >> rs),
                static_cast<std::uint8_t>((pixel & image->green_mask) >> gs),
                static_cast<std::uint8_t>((pixel & image->blue_mask) >> bs)};
        }
    }
    XDestroyImage(image);
    return {area, std::move(pixels)};
}

std::vector<unsigned long> XScreen::windowsOf(pid_t pid) const {
    std::vector<unsigned long> found;
    // A process can own several windows; each one carrying its pid is collected, in tree order.
    // Windows without the property are passed over.
    eachWindow(display_, DefaultRootWindow(display_), [&](Window window) {
        const auto pids = property<long>(display_, window, "_NET_WM_PID", XA_CARDINAL);
        if (!pids.empty() && pids.front() == pid)
            found.push_back(window);
    });
    return found;
}

std::optional<unsigned long> XScreen::windowNamed(const std::string& title) const {
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    std::optional<unsigned long> found;
    eachWindow(display_, DefaultRootWindow(display_), [&](Window window) {
        // The walk has no early stop, so after the first match the remaining visits return here
        // without asking for titles.
        if (found)
            return;
        // The UTF-8 title takes precedence; the older WM_NAME is read only when that one is absent
        // or empty.
        auto name = property<char>(display_, window, "_NET_WM_NAME", utf8);
        if (name.empty())
            name = property<char>(display_, window, "WM_NAME", XA_STRING);
        if (std::string(name.begin(), name.end()) == title)
            found = window;
    });
    return found;
}

std::optional<ScreenRect> XScreen::windowRect(unsigned long window) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The x and y in the attributes are relative to the parent, which can be a window manager's
    // frame. Translating the window's own origin to the root gives screen coordinates.
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return std::nullopt;
    return ScreenRect{x, y, attributes.width, attributes.height};
}

bool XScreen::isFullscreen(unsigned long window) const {
    // If nobody has interned this atom, no window can carry the state, so the property need not be
    // read.
    const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", True);
    if (fullscreen == None)
        return false;
    for (auto atom : property<Atom>(display_, window, "_NET_WM_STATE", XA_ATOM))
        if (atom == fullscreen)
            return true;
    return false;
}

void XScreen::requestClose(unsigned long window) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides what to do, so the window may still exist when this method
    // returns.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the message could stay in Xlib's output buffer.
    XFlush(display_);
}

bool XScreen::windowManagerRunning() const {
    const auto checks = property<Window>(display_, DefaultRootWindow(display_),
                                         "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (checks.empty())
        return false;
    XWindowAttributes attributes{};
    // The root property can outlive the manager that set it. Asking for the attributes of the
    // window it names tells a live manager from a leftover value.
    return XGetWindowAttributes(display_, checks.front(), &attributes) != 0;
}

} // namespace zel::test
