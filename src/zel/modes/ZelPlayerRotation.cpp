#include "zel/modes/ZelPlayerRotation.hpp"

#include <algorithm>

namespace zel {

bool ZelPlayerRotation::shouldRotate() const {
    // A copy: a rule may change the list while it is asked.
    auto rules = rules_;
    for (const auto& rule : rules)
        if (rule && !rule->execute())
            return false;
    return true;
}

void ZelPlayerRotation::remove(const RulePtr& rule) {
    std::erase(rules_, rule);
}

void ZelPlayerRotation::addOnce(const RulePtr& rule) {
    if (std::find(rules_.begin(), rules_.end(), rule) == rules_.end())
        rules_.push_back(rule);
}

} // namespace zel
