// zelplayer-receiver: a cast receiver on 127.0.0.1 to cast to without a device. It speaks the
// cast channel over TLS with the test certificate (test use only) and, in play mode, plays the
// loaded stream through the GStreamer backend and reports what really plays.
#include "zel/platform/GLibRunLoop.hpp"
#include "zel/platform/av/GstMediaBackend.hpp"
#include "zel/testing/cast/CastReceiverEmulator.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

// GLib's library constructor keeps one 16 KiB block for the life of the process; the full
// unwind lets the suppression see that frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\nleak:gst_structure_free\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

void usage() {
    std::puts("usage: zelplayer-receiver [--port N] [--scripted] [--seconds N] [--silent-media]\n"
              "  --port N        listen on 127.0.0.1:N (default 8009; 0 picks a free port)\n"
              "  --scripted      answer commands without playing (play mode otherwise)\n"
              "  --seconds N     stop after N seconds (default: run until interrupted)\n"
              "  --silent-media  the application answers no media command, LOAD included\n"
              "On stopping it lists the CLOSEs its senders sent and how their connections ended.");
}

} // namespace

int main(int argc, char** argv) {
    zel::test::CastReceiverEmulator::Options options;
    options.port = 8009;
    options.playMode = true;
    double seconds = 0;
    bool silentMedia = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scripted") {
            options.playMode = false;
        } else if (arg == "--silent-media") {
            silentMedia = true;
        } else if ((arg == "--port" || arg == "--seconds") && i + 1 < argc) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            // A port of 0 asks for any free one (the listening line names it); a run of 0 s
            // would end before anything could connect.
            const bool portOK = value >= 0 && value <= 65535 && value == static_cast<int>(value);
            if (end == argv[i] || *end != '\0' || (arg == "--port" ? !portOK : value <= 0)) {
                usage();
                return 2;
            }
            if (arg == "--port")
                options.port = static_cast<std::uint16_t>(value);
            else
                seconds = value;
        } else {
            usage();
            return 2;
        }
    }

    auto loop = zel::platform::GLibRunLoop::create();
    zel::platform::RunLoop::setMain(loop);
    if (options.playMode) {
        // A stand-in device for tests and the demo's cast road: it reports what plays, and
        // keeps quiet while the sender beside it may be heard.
        zel::platform::av::GstMediaBackend::Options media;
        media.audioOutput = zel::platform::av::GstMediaBackend::AudioOutput::none;
        zel::platform::av::MediaBackend::setShared(
            zel::platform::av::GstMediaBackend::create(media));
    }
    int code = 0;
    {
        auto receiver = zel::test::CastReceiverEmulator::start(options);
        if (!receiver) {
            code = 1;
        } else {
            receiver->answersMedia = !silentMedia;
            std::printf("receiver listening on %s (%s mode)\n", receiver->address().c_str(),
                        options.playMode ? "play" : "scripted");
            std::fflush(stdout);
            auto quit = +[](gpointer data) -> gboolean {
                static_cast<zel::platform::GLibRunLoop*>(data)->quit();
                return G_SOURCE_REMOVE;
            };
            for (int signal : {SIGINT, SIGTERM}) {
                GSource* source = g_unix_signal_source_new(signal);
                g_source_set_callback(source, quit, loop.get(), nullptr);
                g_source_attach(source, loop->context());
                g_source_unref(source);
            }
            if (seconds > 0)
                loop->postAfter(seconds, [loop] { loop->quit(); });
            loop->run();
            std::printf("receiver stopping\n");
            for (const auto& message : receiver->received)
                if (message.protocolNamespace == "urn:x-cast:com.google.cast.tp.connection" &&
                    message.type == "CLOSE")
                    std::printf("sender closed %s\n", message.destination.c_str());
            for (const auto& reason : receiver->closeReasons)
                std::printf("sender connection ended: %s\n", reason.c_str());
            receiver->stop();
        }
    }
    zel::platform::av::MediaBackend::setShared(nullptr);
    zel::platform::av::GstMediaBackend::waitForTeardowns(5.0);
    zel::platform::RunLoop::setMain(nullptr);
    return code;
}
