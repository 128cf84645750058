// Baselines for the foundation's hot paths, so later changes can see regressions.
#include "zel/platform/Timer.hpp"
#include "zel/platform/rx/Rx.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zel::platform;

// One relay, ten subscribers, a million values: the shape of the position reports fanning
// out to the session's observers and the control binding.
static void RelayFanOut(benchmark::State& state) {
    const int subscribers = 10;
    const int values = static_cast<int>(state.range(0));
    for (auto _ : state) {
        rx::ValueRelay<int> relay(0);
        rx::DisposeBag bag;
        std::vector<long long> sums(subscribers, 0);
        for (int i = 0; i < subscribers; ++i)
            bag.insert(relay.asObservable().subscribe([&sums, i](const int& v) { sums[i] += v; }));
        for (int v = 0; v < values; ++v)
            relay.accept(v);
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * values * subscribers);
}
BENCHMARK(RelayFanOut)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Scheduling and firing one-shot timers on the virtual loop.
static void VirtualTimerScheduling(benchmark::State& state) {
    const int timers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto loop = VirtualRunLoop::create(0.0);
        int fired = 0;
        for (int i = 0; i < timers; ++i)
            loop->scheduleTimer(0.001 * (i % 1000), false, [&fired](Timer&) { ++fired; });
        loop->advance(2.0);
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * timers);
}
BENCHMARK(VirtualTimerScheduling)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A repeating 0.1 s timer over an hour of virtual time: the position-report cadence.
static void VirtualRepeatingTimer(benchmark::State& state) {
    for (auto _ : state) {
        auto loop = VirtualRunLoop::create(0.0);
        int fired = 0;
        auto timer = loop->scheduleTimer(0.1, true, [&fired](Timer&) { ++fired; });
        loop->advance(3600.0);
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(VirtualRepeatingTimer)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
