#pragma once

#include "zel/platform/ui/Geometry.hpp"
#include "zel/platform/ui/LayoutConstraint.hpp"
#include "zel/platform/ui/LinearSolver.hpp"

#include <map>
#include <memory>
#include <vector>

namespace zel::platform::ui {

class View;
class LayoutItem;

/// Solves the constraints of one view tree. It keeps the solver between passes and only adds
/// and removes what changed, so a layout pass after one edit costs a few pivots.
class LayoutEngine {
public:
    explicit LayoutEngine(View& root) : root_(root) {}

    /// The smallest size the constraints inside `root` allow it, its own frame set aside.
    /// Solves in a separate solver and writes no frame.
    static Size fittingSize(View& root);

    void markDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    /// Brings the solver up to date and writes frames of constrained views and guides.
    void solve();

private:
    struct Generated {
        std::weak_ptr<LayoutItem> item;
        SolverConstraint constraint;
        std::vector<double> signature;
        bool added = false;
    };
    struct User {
        LayoutConstraintPtr constraint;
        SolverConstraint solverConstraint;
        std::uint64_t revision = 0;
        bool added = false;
    };
    using GeneratedKey = std::pair<const LayoutItem*, int>;

    void want(std::map<GeneratedKey, Generated>& desired, LayoutItem& item, int kind,
              SolverConstraint constraint, std::vector<double> signature);
    void addGenerated(Generated& entry, const LayoutItem& item);
    void addUser(User& entry);
    SolverConstraint translate(const LayoutConstraint& c) const;
    void apply(const std::vector<LayoutItem*>& items);

    View& root_;
    LinearSolver solver_;
    std::map<GeneratedKey, Generated> generated_;
    std::map<const LayoutConstraint*, User> user_;
    std::map<const LayoutItem*, double> widthHints_;
    bool dirty_ = true;
    bool fitting_ = false;
};

} // namespace zel::platform::ui
