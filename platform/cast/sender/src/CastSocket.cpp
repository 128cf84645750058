/*
 * Carries framed cast messages over one connection with GIO's asynchronous calls. A socket from
 * connect() passes through connectDone() and handshakeDone() before it reads; one from adopt()
 * begins reading on the stream it is given. From then on readNext(), readDone() and onRead() form
 * one loop, while writeNext(), writeDone() and onWritten() drain the queue one frame at a time.
 * Each asynchronous call owns an Operation that refers to the socket weakly, so a callback first
 * checks that the socket still exists. The connection ends through fail(), close() or, once the
 * queued frames are out, closeWhenSent().
 */
#include "zel/platform/cast/sender/CastSocket.hpp"

#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/Timer.hpp"

#include <gio/gio.h>

#include <atomic>
#include <utility>

namespace zel::platform::cast::sender {

namespace {

std::atomic<int> pendingCount{0};
constexpr std::size_t readChunk = 16 * 1024;

// Takes ownership of the error: the text is copied before the free, so callers must not touch the
// error afterwards. A null error gives "unknown error".
std::string messageOf(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

// Receivers present self-signed certificates made for the device, not for a name or address
// a sender could check, so the chain and the identity are not verified. What is checked: the
// handshake completes and the certificate is within its validity period and not flagged as
// revoked, insecure or unreadable by the TLS library.
gboolean acceptReceiverCertificate(GTlsConnection*, GTlsCertificate*, GTlsCertificateFlags errors,
                                   gpointer) {
    const auto tolerated =
        static_cast<unsigned>(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY);
    return (static_cast<unsigned>(errors) & ~tolerated) == 0 ? TRUE : FALSE;
}

} // namespace

// State of one asynchronous call, passed to GIO as user data and deleted by the matching callback.
// It owns the buffer because GIO keeps using those bytes even if the socket is destroyed
// meanwhile.
struct CastSocket::Operation {
    std::weak_ptr<CastSocket> owner;
    std::vector<std::uint8_t> data;
    GSocketClient* client = nullptr;
    Operation(std::weak_ptr<CastSocket> o) : owner(std::move(o)) { ++pendingCount; }
    ~Operation() {
        if (client)
            g_object_unref(client);
        --pendingCount;
    }
};

GMainContext* CastSocket::mainContext() {
    if (auto loop = std::dynamic_pointer_cast<GLibRunLoop>(RunLoop::main()))
        return loop->context();
    return g_main_context_default();
}

// GIO delivers a result to the context that is the thread's default when the call starts. Each
// asynchronous call is therefore started inside such a scope, which brings its callback to the
// main loop. Push and pop must pair up on the same thread.
CastSocket::ContextScope::ContextScope() : context_(mainContext()) {
    g_main_context_push_thread_default(context_);
}

CastSocket::ContextScope::~ContextScope() {
    g_main_context_pop_thread_default(context_);
}

// Counts the live operations of all sockets together, including cancelled ones whose callbacks
// have not run yet.
int CastSocket::pendingOperations() {
    return pendingCount.load();
}

CastSocket::CastSocket(Handlers handlers) : handlers_(std::move(handlers)) {
    cancellable_ = g_cancellable_new();
}

CastSocket::~CastSocket() {
    if (connectTimer_)
        connectTimer_->invalidate();
    if (shutdownTimer_)
        shutdownTimer_->invalidate();
    // Cancelled operations still call back later; they find their weak owner expired and only
    // clean up.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (shutdownCancellable_) {
        g_cancellable_cancel(shutdownCancellable_);
        g_object_unref(shutdownCancellable_);
    }
    // Operations still under way hold their own references to the stream; the connection
    // closes when the last one lets go.
    if (stream_)
        g_object_unref(stream_);
}

// Returns before any outcome is known. The timer and the operation hold the socket weakly, so the
// caller must keep the returned pointer or the attempt is dropped. A non-empty connected_ marks
// the phase before the handshake has succeeded.
std::shared_ptr<CastSocket> CastSocket::connect(const std::string& host, std::uint16_t port,
                                                double timeoutSeconds, Handlers handlers,
                                                std::function<void()> connected) {
    std::shared_ptr<CastSocket> socket(new CastSocket(std::move(handlers)));
    socket->connected_ = std::move(connected);
    socket->host_ = host;
    if (!g_tls_backend_supports_tls(g_tls_backend_get_default())) {
        // Reported on the loop like every other outcome.
        RunLoop::main()->post([weak = std::weak_ptr<CastSocket>(socket)] {
            if (auto self = weak.lock())
                self->fail("no TLS support (is glib-networking installed?)");
        });
        return socket;
    }
    std::weak_ptr<CastSocket> weak = socket;
    // One time limit covers both the connection and the TLS handshake; handshakeDone() stops the
    // timer.
    socket->connectTimer_ = RunLoop::main()->scheduleTimer(timeoutSeconds, false, [weak](Timer&) {
        if (auto self = weak.lock())
            self->fail("connection timed out");
    });
    ContextScope scope;
    auto* op = new Operation(socket);
    op->client = g_socket_client_new();
    GSocketConnectable* address = g_network_address_new(host.c_str(), port);
    g_socket_client_connect_async(op->client, address, socket->cancellable_,
                                  reinterpret_cast<GAsyncReadyCallback>(&CastSocket::connectDone),
                                  op);
    g_object_unref(address);
    return socket;
}

std::shared_ptr<CastSocket> CastSocket::adopt(GIOStream* stream, Handlers handlers) {
    std::shared_ptr<CastSocket> socket(new CastSocket(std::move(handlers)));
    // The extra reference belongs to the socket, and the caller keeps its own. No handshake is
    // started here and connected_ stays empty, so frames can be written at once.
    socket->start(G_IO_STREAM(g_object_ref(stream)));
    return socket;
}

void CastSocket::connectDone(void* source, void* result, void* data) {
    std::unique_ptr<Operation> op(static_cast<Operation*>(data));
    GError* error = nullptr;
    // The finish call comes before the owner check because its connection or error has to be
    // collected and released even when nobody wants it any more.
    GSocketConnection* connection =
        g_socket_client_connect_finish(G_SOCKET_CLIENT(source), G_ASYNC_RESULT(result), &error);
    auto self = op->owner.lock();
    if (!self || self->closed_) {
        if (connection)
            g_object_unref(connection);
        if (error)
            g_error_free(error);
        return;
    }
    if (!connection) {
        self->fail("cannot connect: " + messageOf(error));
        return;
    }
    // The identity only tells TLS which host is meant. It is not dialled, hence port 0.
    GSocketConnectable* identity = g_network_address_new(self->host_.c_str(), 0);
    GIOStream* tls = g_tls_client_connection_new(G_IO_STREAM(connection), identity, &error);
    g_object_unref(identity);
    // The TLS object holds its own reference to the connection. If making it failed, this drops
    // the last one.
    g_object_unref(connection);
    if (!tls) {
        self->fail("cannot start TLS: " + messageOf(error));
        return;
    }
    // Connected before the handshake starts, since the signal is emitted during it.
    g_signal_connect(tls, "accept-certificate", G_CALLBACK(acceptReceiverCertificate), nullptr);
    self->stream_ = tls;
    ContextScope scope;
    auto* next = new Operation(self);
    g_tls_connection_handshake_async(
        G_TLS_CONNECTION(tls), G_PRIORITY_DEFAULT, self->cancellable_,
        reinterpret_cast<GAsyncReadyCallback>(&CastSocket::handshakeDone), next);
}

void CastSocket::handshakeDone(void* source, void* result, void* data) {
    std::unique_ptr<Operation> op(static_cast<Operation*>(data));
    GError* error = nullptr;
    const bool ok =
        g_tls_connection_handshake_finish(G_TLS_CONNECTION(source), G_ASYNC_RESULT(result), &error);
    auto self = op->owner.lock();
    if (!self || self->closed_) {
        if (error)
            g_error_free(error);
        return;
    }
    if (!ok) {
        self->fail("TLS handshake failed: " + messageOf(error));
        return;
    }
    if (self->connectTimer_) {
        self->connectTimer_->invalidate();
        self->connectTimer_.reset();
    }
    self->readNext();
    self->writeNext();
    // connected_ is emptied before the call, so the callback runs at most once and a frame sent
    // from inside it is not held back by writeNext().
    if (auto connected = std::exchange(self->connected_, nullptr))
        connected();
}

void CastSocket::start(GIOStream* stream) {
    stream_ = stream;
    readNext();
}

// Starts a single read. The next one starts only after onRead() has handed out the messages of
// this one, so messages keep their order and reads never overlap.
void CastSocket::readNext() {
    if (closed_ || !stream_)
        return;
    ContextScope scope;
    auto* op = new Operation(weak_from_this());
    op->data.resize(readChunk);
    g_input_stream_read_async(g_io_stream_get_input_stream(stream_), op->data.data(),
                              op->data.size(), G_PRIORITY_DEFAULT, cancellable_,
                              reinterpret_cast<GAsyncReadyCallback>(&CastSocket::readDone), op);
}

void CastSocket::readDone(void* source, void* result, void* data) {
    std::unique_ptr<Operation> op(static_cast<Operation*>(data));
    GError* error = nullptr;
    const gssize bytes =
        g_input_stream_read_finish(G_INPUT_STREAM(source), G_ASYNC_RESULT(result), &error);
    auto self = op->owner.lock();
    if (!self || self->closed_) {
        if (error)
            g_error_free(error);
        return;
    }
    const std::string why = bytes < 0 ? messageOf(error) : std::string();
    // The buffer belongs to the operation, so onRead() has to finish with the bytes before this
    // function returns.
    self->onRead(static_cast<long>(bytes), why, op->data.data());
}

void CastSocket::onRead(long bytes, const std::string& error, const std::uint8_t* data) {
    if (bytes < 0) {
        fail("read failed: " + error);
        return;
    }
    // A read of zero bytes is the end of the stream, not an empty chunk.
    if (bytes == 0) {
        fail("closed by the peer");
        return;
    }
    std::vector<CastWireMessage> messages;
    const bool ok = reader_.feed(data, static_cast<std::size_t>(bytes), messages);
    // A handler may drop the last outside reference to the socket; this one keeps the members
    // valid until the loop is done.
    auto self = shared_from_this();
    for (auto& message : messages) {
        // A handler may close the socket. With three messages in one chunk and a close during the
        // first, the other two are discarded.
        if (closed_)
            return;
        // Tested for each message because closeWhenSent() drops the handlers without setting
        // closed_.
        if (handlers_.message)
            handlers_.message(std::move(message));
    }
    if (closed_)
        return;
    // Checked after the loop, so messages completed ahead of the malformed frame are still
    // delivered.
    if (!ok) {
        fail("malformed frame: " + reader_.error());
        return;
    }
    readNext();
}

// True means that the frame was queued, not that it reached the peer; a later write error arrives
// through the closed handler. A message that cannot be encoded gives false and leaves the
// connection as it was.
bool CastSocket::send(const CastWireMessage& message) {
    auto frame = encodeCastFrame(message);
    if (!frame)
        return false;
    return sendRaw(std::move(*frame));
}

bool CastSocket::sendRaw(std::vector<std::uint8_t> bytes) {
    // Without a stream, frames are accepted only while a connection attempt is under way.
    if (closed_ || (!stream_ && !connected_))
        return false;
    outgoing_.push_back(std::move(bytes));
    writeNext();
    return true;
}

void CastSocket::writeNext() {
    // An output stream allows one pending operation, so a second frame waits for onWritten().
    // While connected_ is set the handshake is not finished and frames stay in the queue.
    if (closed_ || writing_ || outgoing_.empty() || !stream_ || connected_)
        return;
    writing_ = true;
    ContextScope scope;
    auto* op = new Operation(weak_from_this());
    // Moved into the operation so that the bytes stay in place until the write returns, whatever
    // happens to the queue.
    op->data = std::move(outgoing_.front());
    outgoing_.pop_front();
    g_output_stream_write_all_async(g_io_stream_get_output_stream(stream_), op->data.data(),
                                    op->data.size(), G_PRIORITY_DEFAULT, cancellable_,
                                    reinterpret_cast<GAsyncReadyCallback>(&CastSocket::writeDone),
                                    op);
}

void CastSocket::writeDone(void* source, void* result, void* data) {
    std::unique_ptr<Operation> op(static_cast<Operation*>(data));
    GError* error = nullptr;
    const bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source),
                                                     G_ASYNC_RESULT(result), nullptr, &error);
    auto self = op->owner.lock();
    if (!self || self->closed_) {
        if (error)
            g_error_free(error);
        return;
    }
    self->onWritten(ok, ok ? std::string() : messageOf(error));
}

void CastSocket::onWritten(bool ok, const std::string& error) {
    // Cleared first, or the writeNext() below would return without sending the next frame.
    writing_ = false;
    if (!ok) {
        fail("write failed: " + error);
        return;
    }
    // closeWhenSent() was called while frames were still going out, and this was the last of them.
    if (lingering_ && outgoing_.empty()) {
        shutDown();
        return;
    }
    writeNext();
}

void CastSocket::closeWhenSent() {
    if (closed_)
        return;
    // From here on the former user hears nothing more, neither messages nor the close.
    handlers_ = {};
    // Before the handshake is done no frame can have been written, so there is nothing to wait for
    // and queued frames are dropped.
    if (connected_ || !stream_) {
        close();
        return;
    }
    // The socket owns itself until the goodbye is over, so the caller may let go of it right away.
    // shutDownDone() or close() breaks this cycle.
    lingering_ = shared_from_this();
    if (!writing_ && outgoing_.empty())
        shutDown();
}

void CastSocket::shutDown() {
    // The TLS layer says goodbye before the socket closes, so that the peer reads the end of
    // the stream and not a broken connection; a goodbye that cannot be written within a
    // second is given up.
    closed_ = true;
    shuttingDown_ = true;
    outgoing_.clear();
    // The pending read returns cancelled and is ignored; the close waits for it.
    g_cancellable_cancel(cancellable_);
    // The close needs a cancellable of its own: the one for reads and writes has just been
    // cancelled and would cancel the close as well.
    shutdownCancellable_ = g_cancellable_new();
    std::weak_ptr<CastSocket> weak = weak_from_this();
    shutdownTimer_ = RunLoop::main()->scheduleTimer(1.0, false, [weak](Timer&) {
        if (auto self = weak.lock())
            self->shutDownDone();
    });
    ContextScope scope;
    auto* op = new Operation(weak);
    g_io_stream_close_async(stream_, G_PRIORITY_DEFAULT, shutdownCancellable_,
                            reinterpret_cast<GAsyncReadyCallback>(&CastSocket::shutDownClosed), op);
}

void CastSocket::shutDownClosed(void* source, void* result, void* data) {
    std::unique_ptr<Operation> op(static_cast<Operation*>(data));
    g_io_stream_close_finish(G_IO_STREAM(source), G_ASYNC_RESULT(result), nullptr);
    if (auto self = op->owner.lock())
        self->shutDownDone();
}

// Reached from the finished close, from the one-second timer or from close(), whichever comes
// first; the flag turns later arrivals into no-ops.
void CastSocket::shutDownDone() {
    if (!shuttingDown_)
        return;
    shuttingDown_ = false;
    if (shutdownTimer_) {
        shutdownTimer_->invalidate();
        shutdownTimer_.reset();
    }
    g_cancellable_cancel(shutdownCancellable_);
    closeSocket();
    // Giving up the self-reference can destroy the socket when keep goes out of scope, so this has
    // to stay the last step.
    auto keep = std::move(lingering_);
}

void CastSocket::fail(const std::string& reason) {
    if (closed_)
        return;
    // Keeps the socket alive through the handler, which may release it. The handler runs after
    // close(), so it sees a closed socket, and the exchange lets it run only once.
    auto self = shared_from_this();
    close();
    if (auto closed = std::exchange(handlers_.closed, nullptr))
        closed(reason);
}

void CastSocket::close() {
    // A close during the goodbye cuts it short instead of waiting for the timer. closed_ is
    // already set by then, so this test has to come before the next one.
    if (shuttingDown_) {
        shutDownDone();
        return;
    }
    if (closed_)
        return;
    closed_ = true;
    auto keep = std::move(lingering_);
    // The handshake runs on a thread of the TLS library: cancelling is enough there.
    const bool handshaking = connected_ != nullptr;
    connected_ = nullptr;
    outgoing_.clear();
    if (connectTimer_) {
        connectTimer_->invalidate();
        connectTimer_.reset();
    }
    g_cancellable_cancel(cancellable_);
    if (!handshaking)
        closeSocket();
}

void CastSocket::closeSocket() {
    if (stream_) {
        // The socket closes now so that the peer hears of it at once; the TLS object goes when
        // its cancelled operations have returned.
        if (GSocketConnection* base = nullptr; G_IS_TLS_CONNECTION(stream_)) {
            GIOStream* inner = nullptr;
            // Reading the property yields a new reference, which is why inner is released below,
            // while the GSocket is only borrowed. stream_ itself is kept until the destructor.
            g_object_get(stream_, "base-io-stream", &inner, nullptr);
            base = inner && G_IS_SOCKET_CONNECTION(inner) ? G_SOCKET_CONNECTION(inner) : nullptr;
            if (base)
                g_socket_close(g_socket_connection_get_socket(base), nullptr);
            if (inner)
                g_object_unref(inner);
        } else if (G_IS_SOCKET_CONNECTION(stream_)) {
            g_socket_close(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream_)), nullptr);
        }
    }
}

} // namespace zel::platform::cast::sender
