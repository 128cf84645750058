#pragma once

#include <memory>
#include <vector>

namespace zel {

/// A condition for autorotation; true when the interface may rotate now.
class ZelPlayerRotationRule {
public:
    virtual ~ZelPlayerRotationRule() = default;
    virtual bool execute() = 0;
};

/// The host's rotation object: the interface may rotate only while every rule allows it.
class ZelPlayerRotation {
public:
    using RulePtr = std::shared_ptr<ZelPlayerRotationRule>;

    explicit ZelPlayerRotation(std::vector<RulePtr> rules = {}) : rules_(std::move(rules)) {}
    static std::shared_ptr<ZelPlayerRotation> create(std::vector<RulePtr> rules = {}) {
        return std::make_shared<ZelPlayerRotation>(std::move(rules));
    }

    void add(RulePtr rule) { rules_.push_back(std::move(rule)); }
    void add(const std::vector<RulePtr>& rules) {
        rules_.insert(rules_.end(), rules.begin(), rules.end());
    }
    void removeRules() { rules_.clear(); }

    /// Asks the rules in order and stops at the first refusal; no rules: true.
    bool shouldRotate() const;

    // For the component: a mode takes its own rule away when it is released, and a rule
    // shared by all players (the cast rule) is held once.
    void remove(const RulePtr& rule);
    void addOnce(const RulePtr& rule);
    const std::vector<RulePtr>& rules() const { return rules_; }

private:
    std::vector<RulePtr> rules_;
};

} // namespace zel
