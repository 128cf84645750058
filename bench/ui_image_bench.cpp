// Decoding a 1920x1080 JPEG poster: through the HTTP image loader (scripted reply, decode on
// its queue, pixels handed to an image; no cache), and with gdk-pixbuf alone (bytes to a pixbuf,
// what any program using it pays), in the same run. The two take turns; prints the ratio of
// the medians.
#include "Median.hpp"
#include "zel/platform/Url.hpp"
#include "zel/platform/ui/HttpImageLoader.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"
#include "zel/testing/platform/net/FakeHttpLoader.hpp"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace zel::platform;
using namespace zel::platform::ui;

namespace {

using zel::bench::median;

using Clock = std::chrono::steady_clock;

// A busy test picture, so that the decoder meets real detail rather than flat colour.
std::string poster() {
    auto path = std::filesystem::temp_directory_path() / "zel-bench-poster-1080p.jpg";
    // The picture is made once and found again by later runs, so ffmpeg is needed only while the
    // file is absent.
    if (!std::filesystem::exists(path)) {
        std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                              "testsrc2=size=1920x1080:rate=1 -frames:v 1 -q:v 3 '" +
                              path.string() + "'";
        // A failed command gives an empty string, which DecodeJpeg1080p reports as a skipped
        // benchmark.
        if (std::system(command.c_str()) != 0)
            return {};
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Seconds for each iteration, the same index in both being the same turn. They outlive the
// benchmark function because main() takes their ratio after the run.
std::vector<double> ours, bare;

double throughTheLoader(HttpImageLoader& loader, VirtualRunLoop& loop, const Url& url) {
    auto start = Clock::now();
    ImagePtr image;
    // The callback writes to a local variable, so the loop below has to run before the result is
    // looked at.
    loader.load(nullptr, url, [&](ImagePtr decoded) { image = decoded; });
    loop.runUntilIdle();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!image || image->size().width != 1920)
        std::fprintf(stderr, "the loader decoded no 1920x1080 picture\n");
    return seconds;
}

double withGdkPixbuf(const std::string& bytes) {
    auto start = Clock::now();
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                            nullptr);
    // Closing tells the decoder that no more bytes follow, so the picture is complete when it is
    // fetched; a loader must also be closed before its last reference goes.
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf still belongs to the loader, so its pixels are touched before the unref; a failed
    // decode can give null here.
    benchmark::DoNotOptimize(pixbuf ? gdk_pixbuf_read_pixels(pixbuf) : nullptr);
    g_object_unref(loader);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void DecodeJpeg1080p(benchmark::State& state) {
    const std::string bytes = poster();
    if (bytes.empty()) {
        state.SkipWithError("ffmpeg could not make the poster");
        return;
    }
    auto loop = VirtualRunLoop::create(0.0);
    RunLoop::setMain(loop);
    auto http = std::make_shared<FakeHttpLoader>();
    HttpLoader::setShared(http);
    http->reply("GET", "http://bench.test/poster.jpg", 200, bytes);
    HttpImageLoader loader({20 * 1024 * 1024, 4096 * 4096, 0});
    const Url url = *Url::parse("http://bench.test/poster.jpg");
    for (auto _ : state) {
        // One of each per iteration, so that a slow spell of the machine falls on both medians.
        ours.push_back(throughTheLoader(loader, *loop, url));
        bare.push_back(withGdkPixbuf(bytes));
        // Only the loader's time is reported for the iteration; the bare decode runs inside the
        // loop but is kept out of it.
        state.SetIterationTime(ours.back());
    }
    state.counters["jpeg_kb"] = double(bytes.size()) / 1024;
    state.counters["ours_median_ms"] = median(ours) * 1000;
    state.counters["gdk_pixbuf_median_ms"] = median(bare) * 1000;
    HttpLoader::setShared(nullptr);
    RunLoop::setMain(nullptr);
}
BENCHMARK(DecodeJpeg1080p)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Nothing was measured when the benchmark was skipped or filtered out. Otherwise medians of
    // 0.012 and 0.010 s print as 1.20x.
    if (!bare.empty())
        std::printf("image loader / gdk-pixbuf alone, 1920x1080 JPEG decode (medians): %.2fx\n",
                    median(ours) / median(bare));
    benchmark::Shutdown();
    return 0;
}
