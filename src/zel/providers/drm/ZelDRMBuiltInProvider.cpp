#include "zel/providers/drm/ZelDRMBuiltInProvider.hpp"

#include <stdexcept>

namespace zel {

namespace {

// Stands in until the key-server client is built in: every key exchange fails, so a protected
// stream fails to load instead of the session missing its provider.
class ZelDRMProviderUnavailable : public ZelDRMProvider {
public:
    platform::rx::Single<Bytes> certificate() override { return failure(); }
    platform::rx::Single<Bytes> contentKeyContext(const Bytes&) override { return failure(); }

private:
    static platform::rx::Single<Bytes> failure() {
        return platform::rx::Single<Bytes>::error(
            std::make_exception_ptr(std::runtime_error("no key-server provider is built in")));
    }
};

} // namespace

std::shared_ptr<ZelDRMProvider> ZelDRMBuiltInProvider::make(const std::shared_ptr<ZelDRM>&) {
    return std::make_shared<ZelDRMProviderUnavailable>();
}

} // namespace zel
