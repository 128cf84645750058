#include "zel/cast/ZelChromeCast.hpp"

namespace zel {

namespace {
bool setUp = false;
std::optional<std::string> receiverId;
} // namespace

void ZelChromeCast::setupChromeCast(const std::optional<std::string>& applicationID) {
    if (setUp)
        return;
    setUp = true;
    receiverId = applicationID;
}

bool ZelChromeCast::isSetUp() {
    return setUp;
}

std::optional<std::string> ZelChromeCast::applicationID() {
    return receiverId;
}

std::shared_ptr<ZelChromeCastRotationRule> ZelChromeCastRotationRule::shared() {
    static auto rule = std::make_shared<ZelChromeCastRotationRule>();
    return rule;
}

} // namespace zel
