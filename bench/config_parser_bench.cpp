// Parse time of the sample configuration document against a bare JSON parse of the same bytes.
// The goal is under twice the bare parse: the readers must stay a thin layer over the decoder.
#include "zel/config/ZelPlayerConfig.hpp"
#include "zel/core/config/ZelPlayerConfigParser.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::uint8_t> sampleBytes() {
    std::ifstream in(ZEL_EXAMPLES_DIR "/sample-config.json");
    std::stringstream text;
    text << in.rdbuf();
    auto s = text.str();
    return {s.begin(), s.end()};
}

const std::vector<std::uint8_t>& sample() {
    static const auto bytes = sampleBytes();
    return bytes;
}

void BareJsonParse(benchmark::State& state) {
    for (auto _ : state) {
        auto json = nlohmann::json::parse(sample().begin(), sample().end(), nullptr, false);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BareJsonParse);

void ConfigParse(benchmark::State& state) {
    zel::ZelPlayerConfigParser parser(zel::platform::Url::parse("https://c.example/c.json"));
    for (auto _ : state) {
        auto config = parser.parse(sample());
        benchmark::DoNotOptimize(config);
    }
}
BENCHMARK(ConfigParse);

} // namespace

// Prints the ratio of the two after the usual table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Collect : benchmark::ConsoleReporter {
        double bare = 0, config = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const auto& run : runs) {
                if (run.benchmark_name() == "BareJsonParse")
                    bare = run.GetAdjustedRealTime();
                if (run.benchmark_name() == "ConfigParse")
                    config = run.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.bare > 0)
        std::printf("configuration parse / bare JSON parse: %.2fx\n",
                    reporter.config / reporter.bare);
    benchmark::Shutdown();
    return 0;
}
