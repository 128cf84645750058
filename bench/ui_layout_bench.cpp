// The constraint solver on layouts of the size a full control layer reaches and beyond: a full
// solve of 200- and 1,000-view trees, the incremental pass after one container resize, and the
// measure of a label holding a megabyte of text.
#include "zel/platform/ui/Label.hpp"
#include "zel/platform/ui/View.hpp"
#include "zel/testing/platform/VirtualRunLoop.hpp"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zel::platform;
using namespace zel::platform::ui;

namespace {

// Rows of ten tiles: each tile is pinned to its row and left neighbour, with an aspect ratio,
// an optional width preference and an inequality, so that the solver meets every kind of
// constraint the component uses.
ViewPtr buildLayout(int views) {
    auto root = View::create({0, 0, 1280, 720});
    const int perRow = 10;
    ViewPtr row, previous;
    for (int i = 0; i < views; ++i) {
        if (i % perRow == 0) {
            auto next = View::create();
            next->setTranslatesAutoresizingMaskIntoConstraints(false);
            root->addSubview(next);
            LayoutConstraint::activate({
                next->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 8),
                next->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -8),
                row ? next->topAnchor().constraintEqualTo(row->bottomAnchor(), 4)
                    : next->topAnchor().constraintEqualTo(root->topAnchor(), 8),
                next->heightAnchor().constraintEqualTo(root->heightAnchor(), 0.04),
            });
            row = next;
            previous = nullptr;
            ++i;
            if (i >= views)
                break;
        }
        auto tile = View::create();
        tile->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->addSubview(tile);
        auto preferred = tile->widthAnchor().constraintEqualToConstant(90);
        preferred->setPriority(750);
        LayoutConstraint::activate({
            previous ? tile->leadingAnchor().constraintEqualTo(previous->trailingAnchor(), 6)
                     : tile->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
            tile->topAnchor().constraintEqualTo(row->topAnchor()),
            tile->heightAnchor().constraintEqualTo(tile->widthAnchor(), 0.5625),
            tile->bottomAnchor().constraintLessThanOrEqualTo(row->bottomAnchor()),
            tile->trailingAnchor().constraintLessThanOrEqualTo(row->trailingAnchor()),
            preferred,
        });
        previous = tile;
    }
    return root;
}

int countViews(const View& view) {
    int n = 1;
    for (const auto& s : view.subviews())
        n += countViews(*s);
    return n;
}

} // namespace

static void SolveFromScratch(benchmark::State& state) {
    auto loop = VirtualRunLoop::create(0.0);
    RunLoop::setMain(loop);
    int views = 0;
    for (auto _ : state) {
        auto root = buildLayout(int(state.range(0)));
        root->layoutIfNeeded();
        views = countViews(*root);
        benchmark::DoNotOptimize(root->subviews().back()->frame());
        loop->runUntilIdle();
    }
    state.counters["views"] = views;
    RunLoop::setMain(nullptr);
}
BENCHMARK(SolveFromScratch)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

static void ResizeAndRelayout(benchmark::State& state) {
    auto loop = VirtualRunLoop::create(0.0);
    RunLoop::setMain(loop);
    auto root = buildLayout(int(state.range(0)));
    root->layoutIfNeeded();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        root->setFrame({0, 0, wide ? 1400.0 : 1280.0, 720});
        root->layoutIfNeeded();
        benchmark::DoNotOptimize(root->subviews().back()->frame());
    }
    loop->runUntilIdle();
    root.reset();
    RunLoop::setMain(nullptr);
}
BENCHMARK(ResizeAndRelayout)->Arg(200)->Unit(benchmark::kMillisecond);

// A label given a megabyte of text measures it from scratch: as one line (its natural width)
// and wrapped without a line limit at 300 points (every line break).
static void MeasureMegabyteLabel(benchmark::State& state) {
    auto loop = VirtualRunLoop::create(0.0);
    RunLoop::setMain(loop);
    const std::string words = "The final of the season live from the river stadium ";
    std::string text;
    while (text.size() < 1'000'000)
        text += words;
    auto label = Label::create();
    label->setFont(Font::namedOrSystem("RobotoCondensed-Bold", 20));
    label->setNumberOfLines(int(state.range(0)));
    Size size;
    for (auto _ : state) {
        label->setText(text);
        size = label->intrinsicContentSizeForWidth(300);
        benchmark::DoNotOptimize(size);
    }
    state.counters["height"] = size.height;
    label.reset();
    loop->runUntilIdle();
    RunLoop::setMain(nullptr);
}
BENCHMARK(MeasureMegabyteLabel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
