#pragma once

#include "zel/platform/cast/sender/CastFrame.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GCancellable GCancellable;
typedef struct _GIOStream GIOStream;
typedef struct _GMainContext GMainContext;

namespace zel::platform {
class Timer;
}

namespace zel::platform::cast::sender {

/// One cast channel connection over TLS, on the main loop's GLib context: frames in and out.
/// The sender connects with `connect`; a receiver (the emulator) adopts what it accepted.
/// Handlers run on the main loop, never during the call that caused them; after `close()` or
/// the destructor none runs again.
class CastSocket : public std::enable_shared_from_this<CastSocket> {
public:
    struct Handlers {
        std::function<void(CastWireMessage)> message;
        /// The connection ended by itself: the peer closed it, a read or write failed, or a
        /// frame was malformed. `reason` is for the log.
        std::function<void(const std::string& reason)> closed;
    };

    /// TCP to `host:port`, then a TLS handshake. `connected` runs once it is done;
    /// `closed` runs instead when it fails or takes longer than `timeoutSeconds`.
    static std::shared_ptr<CastSocket> connect(const std::string& host, std::uint16_t port,
                                               double timeoutSeconds, Handlers handlers,
                                               std::function<void()> connected);
    /// Reads and writes `stream` (a TLS connection a server accepted); takes a reference.
    static std::shared_ptr<CastSocket> adopt(GIOStream* stream, Handlers handlers);

    ~CastSocket();
    CastSocket(const CastSocket&) = delete;
    CastSocket& operator=(const CastSocket&) = delete;

    /// Queues one message; false when the connection is not open or the message breaks the
    /// frame limits.
    bool send(const CastWireMessage& message);
    /// Queues bytes as they are (a test receiver sends broken frames with it).
    bool sendRaw(std::vector<std::uint8_t> bytes);
    /// Ends the connection without calling `closed`.
    void close();
    /// Ends the connection once what is queued has been written (or writing failed), with the
    /// TLS goodbye so that the peer reads the end of the stream; the socket keeps itself alive
    /// until then. No handler runs any more.
    void closeWhenSent();
    bool isOpen() const { return stream_ != nullptr && !closed_; }

    /// The GLib context of the main loop (the default context when the main loop is not a
    /// GLib one). GIO delivers an operation's completion on the context that was the
    /// thread's default when it started, so every operation starts inside a `ContextScope`.
    static GMainContext* mainContext();
    class ContextScope {
    public:
        ContextScope();
        ~ContextScope();
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;

    private:
        GMainContext* context_;
    };
    /// GIO operations started and not yet completed, over all sockets; a test lets the loop
    /// run until it is 0 so that nothing is left behind.
    static int pendingOperations();

private:
    struct Operation;
    CastSocket(Handlers handlers);
    void start(GIOStream* stream);
    void readNext();
    void writeNext();
    void fail(const std::string& reason);
    /// Closes the TLS stream (its goodbye to the peer, then the socket), bounded in time.
    void shutDown();
    void shutDownDone();
    void closeSocket();
    void onRead(long bytes, const std::string& error, const std::uint8_t* data);
    void onWritten(bool ok, const std::string& error);

    static void connectDone(void* source, void* result, void* op);
    static void handshakeDone(void* source, void* result, void* op);
    static void readDone(void* source, void* result, void* op);
    static void writeDone(void* source, void* result, void* op);
    static void shutDownClosed(void* source, void* result, void* op);

    Handlers handlers_;
    std::function<void()> connected_;
    GIOStream* stream_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    CastFrameReader reader_;
    std::deque<std::vector<std::uint8_t>> outgoing_;
    bool writing_ = false;
    bool closed_ = false;
    std::shared_ptr<CastSocket> lingering_;
    std::string host_;
    std::shared_ptr<Timer> connectTimer_;
    bool shuttingDown_ = false;
    GCancellable* shutdownCancellable_ = nullptr;
    std::shared_ptr<Timer> shutdownTimer_;
};

} // namespace zel::platform::cast::sender
