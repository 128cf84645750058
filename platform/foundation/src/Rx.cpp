#include "zel/platform/RunLoop.hpp"
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Scheduler.hpp"

#include <atomic>

namespace zel::platform::rx {

namespace {
class NoDisposable final : public Disposable {
public:
    void dispose() override {}
    bool isDisposed() const override { return false; }
};
} // namespace

DisposablePtr emptyDisposable() {
    return std::make_shared<NoDisposable>();
}

DisposablePtr makeDisposable(std::function<void()> action) {
    return std::make_shared<ActionDisposable>(std::move(action));
}

SchedulerPtr MainScheduler::instance() {
    static SchedulerPtr shared = std::make_shared<MainScheduler>();
    return shared;
}

void MainScheduler::schedule(std::function<void()> work) {
    // On the loop thread with nothing of ours queued, run at once (as the platform's main
    // scheduler does); otherwise queue behind what is waiting, so order is kept.
    static std::atomic<int> queued{0};
    auto loop = RunLoop::main();
    if (loop->isLoopThread() && queued.fetch_add(1) == 0) {
        work();
        --queued;
        return;
    }
    if (!loop->isLoopThread())
        ++queued;
    loop->post([work = std::move(work)] {
        work();
        --queued;
    });
}

} // namespace zel::platform::rx
