#pragma once

#include "zel/core/listeners/ZelErrorListener.hpp"
#include "zel/platform/rx/ValueRelay.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace zel {

namespace platform::av {
class MediaPlayer;
}
namespace platform::rx {
class DisposeBag;
}

/// Watches the local channel's media player and publishes its first failure as a media-session
/// error (codes 1001 to 1038, or 1050). After publishing it watches nothing more.
class AVPlayerErrorListener : public ZelErrorListener {
public:
    explicit AVPlayerErrorListener(std::shared_ptr<platform::av::MediaPlayer> player);
    ~AVPlayerErrorListener() override;

    platform::rx::Observable<std::optional<ZelError>> errorObservable() const override {
        return errorRelay_.asObservable();
    }

    /// The error for a media-framework error code, with the platform's own description as
    /// technical line.
    static ZelError errorFor(std::int64_t code, const std::string& technicalDescription);

private:
    void addStateObserver();
    void playerStatusFailed();

    std::shared_ptr<platform::av::MediaPlayer> player_;
    platform::rx::ValueRelay<std::optional<ZelError>> errorRelay_{std::nullopt};
    std::unique_ptr<platform::rx::DisposeBag> disposeBag_;
};

} // namespace zel
