/*
 * Turns the constraints of a view tree into linear ones, lets a solver work out the items'
 * variables and writes the frames back. solve() gathers the tree's constraints and the items they
 * touch, adds what the items' own state implies, and compares both with what the solver already
 * holds, so unchanged ones stay. Views whose height depends on their width are measured again at
 * the solved width, within three rounds. apply() stores the frames; fittingSize() runs the same
 * solve on a temporary engine and reads only the root's size.
 */
#include "LayoutEngine.hpp"

#include "LayoutItemVariables.hpp"

#include "zel/platform/Log.hpp"
#include "zel/platform/ui/View.hpp"

#include <cmath>
#include <set>

namespace zel::platform::ui {

namespace {

// Together with the item this is the key of an implied constraint, so an item has at most one of
// each kind. The fixed kinds pin a frame; the min and max kinds come from an intrinsic size.
enum GeneratedKind {
    fixedX,
    fixedY,
    fixedWidth,
    fixedHeight,
    minWidth,
    maxWidth,
    minHeight,
    maxHeight
};

using R = SolverRelation;

void logUnsatisfiable(const std::string& what) {
    LogSink::shared()->write(
        LogEntry{"zel.platform.ui", "layout", LogLevel::error,
                 "Unable to simultaneously satisfy constraints; breaking " + what});
}

// Rounds to a millionth, so that solver noise such as 99.9999999997 becomes 100 and does not pass
// for a change.
double snap(double v) {
    return std::round(v * 1e6) / 1e6;
}

// Positions, unlike sizes, depend on where the container lies, so translate has to tell them
// apart.
bool isXPosition(LayoutAttribute a) {
    return a == LayoutAttribute::left || a == LayoutAttribute::right ||
           a == LayoutAttribute::leading || a == LayoutAttribute::trailing ||
           a == LayoutAttribute::centerX;
}
bool isYPosition(LayoutAttribute a) {
    return a == LayoutAttribute::top || a == LayoutAttribute::bottom ||
           a == LayoutAttribute::centerY;
}

SolverRelation toSolver(LayoutRelation r) {
    switch (r) {
    case LayoutRelation::lessThanOrEqual:
        return R::lessOrEqual;
    case LayoutRelation::greaterThanOrEqual:
        return R::greaterOrEqual;
    default:
        return R::equal;
    }
}

void collect(View& view, std::vector<LayoutConstraintPtr>& out) {
    out.insert(out.end(), view.constraints().begin(), view.constraints().end());
    for (const auto& sub : view.subviews())
        collect(*sub, out);
}

} // namespace

// The signature holds the numbers by which solve() compares entries: when key and signature match,
// the constraint already in the solver stays and the new one is dropped.
void LayoutEngine::want(std::map<GeneratedKey, Generated>& desired, LayoutItem& item, int kind,
                        SolverConstraint constraint, std::vector<double> signature) {
    desired.emplace(GeneratedKey{&item, kind},
                    Generated{item.weak_from_this(), std::move(constraint), std::move(signature)});
}

// Item variables share one coordinate space for the whole tree, while a constraint speaks in its
// container's coordinates, so the offset is taken off both sides. It matters with a multiplier: in
// a container at 100 with bounds origin 0, left == 2 * centerX with the centre at 150 means 2 *
// 50, which puts the left edge at 200, not 300.
SolverConstraint LayoutEngine::translate(const LayoutConstraint& c) const {
    auto container = c.container();
    auto offset = [&](LayoutAttribute a) -> LinearExpression {
        if (!container)
            return 0.0;
        const auto& v = container->variables();
        if (isXPosition(a))
            return LinearExpression(v.minX) - container->bounds().origin.x;
        if (isYPosition(a))
            return LinearExpression(v.minY) - container->bounds().origin.y;
        return 0.0;
    };
    auto first = c.firstItem();
    auto second = c.secondItem();
    // The first item is used unchecked; solve() has already dropped constraints whose items are
    // gone.
    LinearExpression lhs = first->expression(c.firstAttribute()) - offset(c.firstAttribute());
    LinearExpression rhs = c.constant();
    if (second)
        rhs = c.multiplier() *
                  (second->expression(c.secondAttribute()) - offset(c.secondAttribute())) +
              c.constant();
    return SolverConstraint(lhs, toSolver(c.relation()), rhs, c.priority());
}

void LayoutEngine::addGenerated(Generated& entry, const LayoutItem& item) {
    try {
        solver_.addConstraint(entry.constraint);
        // Set only once the solver has taken the constraint, so that solve() does not later ask it
        // to remove one it refused.
        entry.added = true;
    } catch (const UnsatisfiableConstraintError&) {
        logUnsatisfiable("the autoresizing frame of " + item.layoutDescription());
    }
}

void LayoutEngine::addUser(User& entry) {
    try {
        solver_.addConstraint(entry.solverConstraint);
        entry.added = true;
    } catch (const UnsatisfiableConstraintError&) {
        // Reported once until the constraint changes, which clears the flag. The refused entry
        // stays in user_, so later passes do not try it again while its revision is the same.
        if (!entry.constraint->reportedUnsatisfiable) {
            entry.constraint->reportedUnsatisfiable = true;
            logUnsatisfiable(entry.constraint->description());
        }
    }
}

void LayoutEngine::solve() {
    // Cleared first, because the safe area check at the end may set it again.
    dirty_ = false;
    std::vector<LayoutConstraintPtr> active;
    collect(root_, active);

    std::set<LayoutItem*> itemSet;
    std::vector<LayoutItem*> items;
    // Adds the item and its ancestors up to the root, since a position is expressed through the
    // parent's variables. The climb ends early at an item already in the set, whose ancestors are
    // in it too. Null is accepted and adds nothing.
    auto include = [&](LayoutItem* item) {
        while (item && itemSet.insert(item).second) {
            items.push_back(item);
            if (item == &root_)
                break;
            item = item->layoutParent();
        }
    };
    std::vector<LayoutConstraintPtr> live;
    for (const auto& c : active) {
        auto first = c->firstItem();
        auto second = c->secondItem();
        // A constraint with a destroyed item stays on its view's list but does not reach the
        // solver.
        if (!first || (c->secondAttribute() != LayoutAttribute::notAnAttribute && !second))
            continue;
        include(first.get());
        include(second.get());
        live.push_back(c);
    }
    // With no live constraints but entries left from an earlier pass, the work goes on, because
    // those still have to leave the solver.
    if (live.empty() && user_.empty() && generated_.empty())
        return;

    // A new height can change a width, which changes the height again; the limit ends such a back
    // and forth.
    for (int round = 0; round < 3; ++round) {
        std::map<GeneratedKey, Generated> desired;
        for (auto* item : items) {
            const auto& iv = item->variables();
            if (auto* view = dynamic_cast<View*>(item)) {
                View* parent = view->superview_;
                if (fitting_ && view == &root_) {
                    // As small as what is inside allows.
                    want(desired, *item, fixedX, {iv.minX, R::equal, 0.0}, {0});
                    want(desired, *item, fixedY, {iv.minY, R::equal, 0.0}, {0});
                    // The pull towards zero is weaker than required constraints: a required child
                    // width of 80 with required gaps of 10 on either side leaves the root at 100.
                    want(desired, *item, fixedWidth,
                         {iv.width, R::equal, 0.0, LayoutPriority::fittingSizeLevel}, {0});
                    want(desired, *item, fixedHeight,
                         {iv.height, R::equal, 0.0, LayoutPriority::fittingSizeLevel}, {0});
                    continue;
                }
                // The frames of these views are input: they are pinned as they stand, and apply()
                // does not write them.
                if (view == &root_ || view->translatesMask_) {
                    Rect b = view->bounds();
                    Point c = view->center();
                    // The frame is kept as centre and size, so the edge is half a size back:
                    // centre 50 and width 30 give 35.
                    double x = c.x - b.width() / 2, y = c.y - b.height() / 2;
                    LinearExpression px = 0.0, py = 0.0;
                    if (parent) {
                        px = LinearExpression(parent->variables().minX) - parent->bounds().origin.x;
                        py = LinearExpression(parent->variables().minY) - parent->bounds().origin.y;
                    }
                    want(desired, *item, fixedX, {iv.minX, R::equal, px + x}, {x});
                    want(desired, *item, fixedY, {iv.minY, R::equal, py + y}, {y});
                    want(desired, *item, fixedWidth, {iv.width, R::equal, b.width()}, {b.width()});
                    want(desired, *item, fixedHeight, {iv.height, R::equal, b.height()},
                         {b.height()});
                    continue;
                }
                Size size = view->intrinsicContentSize();
                if (view->hasWidthDependentHeight()) {
                    // The hint is the width solved in an earlier round or pass. Before there is
                    // one, the plain intrinsic size has to do.
                    auto hint = widthHints_.find(item);
                    if (hint != widthHints_.end())
                        size = view->intrinsicContentSizeForWidth(hint->second);
                }
                // A negative size means none on this axis and adds nothing. Otherwise a width of
                // 80 becomes two constraints, at least 80 at the compression resistance and at
                // most 80 at the hugging priority, so that squeezing and stretching can each give
                // way on their own.
                if (size.width >= 0) {
                    int cr = view->contentCompressionResistancePriority(LayoutAxis::horizontal);
                    int hug = view->contentHuggingPriority(LayoutAxis::horizontal);
                    want(desired, *item, minWidth, {iv.width, R::greaterOrEqual, size.width, cr},
                         {size.width, double(cr)});
                    want(desired, *item, maxWidth, {iv.width, R::lessOrEqual, size.width, hug},
                         {size.width, double(hug)});
                }
                if (size.height >= 0) {
                    int cr = view->contentCompressionResistancePriority(LayoutAxis::vertical);
                    int hug = view->contentHuggingPriority(LayoutAxis::vertical);
                    want(desired, *item, minHeight, {iv.height, R::greaterOrEqual, size.height, cr},
                         {size.height, double(cr)});
                    want(desired, *item, maxHeight, {iv.height, R::lessOrEqual, size.height, hug},
                         {size.height, double(hug)});
                }
            } else if (auto* guide = dynamic_cast<LayoutGuide*>(item)) {
                View* owner = guide->owningView();
                // A custom guide is placed by the constraints on it alone. The other kinds follow
                // their owner less the insets: 20 left and 16 right make the guide 36 narrower and
                // start it at 20.
                if (!owner || guide->kind() == LayoutGuide::Kind::custom)
                    continue;
                EdgeInsets in = guide->kind() == LayoutGuide::Kind::safeArea
                                    ? owner->safeAreaInsets()
                                    : owner->layoutMargins();
                const auto& ov = owner->variables();
                want(desired, *item, fixedX, {iv.minX, R::equal, ov.minX + in.left}, {in.left});
                want(desired, *item, fixedY, {iv.minY, R::equal, ov.minY + in.top}, {in.top});
                want(desired, *item, fixedWidth,
                     {iv.width, R::equal, ov.width - (in.left + in.right)}, {in.left + in.right});
                want(desired, *item, fixedHeight,
                     {iv.height, R::equal, ov.height - (in.top + in.bottom)}, {in.top + in.bottom});
            }
        }

        // Remove what went away or changed, then add, generated first so that a conflicting
        // user constraint is the one that breaks.
        for (auto it = generated_.begin(); it != generated_.end();) {
            auto want = desired.find(it->first);
            // The key is an address, which a new item may reuse after the old one was destroyed;
            // the expired check keeps the old entry from being taken for the new item's.
            bool keep = want != desired.end() && !it->second.item.expired() &&
                        want->second.signature == it->second.signature;
            if (keep) {
                // What is left in desired after this loop is exactly what has to be added.
                desired.erase(want);
                ++it;
                continue;
            }
            // Removal comes before any adding: a required width of 100 still in the solver would
            // make the new required width of 120 fail.
            if (it->second.added)
                solver_.removeConstraint(it->second.constraint);
            it = generated_.erase(it);
        }
        std::set<const LayoutConstraint*> liveSet;
        for (const auto& c : live)
            liveSet.insert(c.get());
        for (auto it = user_.begin(); it != user_.end();) {
            // A constraint with a new revision is dropped here and translated afresh below, under
            // the same key.
            bool keep = liveSet.count(it->first) &&
                        it->second.revision == it->second.constraint->revision();
            if (keep) {
                ++it;
                continue;
            }
            if (it->second.added)
                solver_.removeConstraint(it->second.solverConstraint);
            it = user_.erase(it);
        }
        for (auto& [key, entry] : desired) {
            auto& stored = generated_.emplace(key, std::move(entry)).first->second;
            addGenerated(stored, *key.first);
        }
        for (const auto& c : live) {
            if (user_.count(c.get()))
                continue;
            auto& stored =
                user_.emplace(c.get(), User{c, translate(*c), c->revision()}).first->second;
            addUser(stored);
        }
        solver_.updateVariables();

        // Wrapping text is measured again at the width it was given.
        bool remeasure = false;
        for (auto* item : items) {
            auto* view = dynamic_cast<View*>(item);
            if (!view || view->translatesMask_ || !view->hasWidthDependentHeight())
                continue;
            // Compared after rounding, so that noise does not cost another round.
            double width = snap(item->variables().width.value());
            // An existing hint is left in place here, so old and new width can be compared. A
            // first width of 200 asks for another round; if that gives 200 again, the loop ends.
            auto [hint, added] = widthHints_.try_emplace(item, width);
            if (added || hint->second != width) {
                hint->second = width;
                remeasure = true;
            }
        }
        if (!remeasure)
            break;
    }
    // A fitting solve only answers a question, so the views keep their frames.
    if (fitting_)
        return;
    apply(items);
    // Safe areas inherited from above follow the frames just written; when one moved, the
    // next pass solves again with it.
    for (auto* item : items) {
        auto* guide = dynamic_cast<LayoutGuide*>(item);
        if (!guide || guide->kind() != LayoutGuide::Kind::safeArea || !guide->owningView())
            continue;
        // Read after apply(), so these insets already reflect the new frames.
        EdgeInsets in = guide->owningView()->safeAreaInsets();
        auto found = generated_.find({item, fixedX});
        std::vector<double> used =
            found == generated_.end() ? std::vector<double>{} : found->second.signature;
        auto width = generated_.find({item, fixedWidth});
        auto height = generated_.find({item, fixedHeight});
        auto top = generated_.find({item, fixedY});
        // The signatures recorded the insets this solve used: top 20 and bottom 34 were stored as
        // 20 under fixedY and 54 under fixedHeight. Left and top with the two sums settle all four
        // sides. A missing entry counts as a difference.
        bool same = !used.empty() && used[0] == in.left && width != generated_.end() &&
                    width->second.signature[0] == in.left + in.right && top != generated_.end() &&
                    top->second.signature[0] == in.top && height != generated_.end() &&
                    height->second.signature[0] == in.top + in.bottom;
        if (!same)
            dirty_ = true;
    }
}

Size LayoutEngine::fittingSize(View& root) {
    const auto& vars = root.variables();
    for (auto v : {vars.width, vars.height})
        v.setValue(0); // what is left when nothing constrains the root
    // A fresh engine has an empty solver, so the pull towards zero does not mix with the
    // constraints of the engine that lays the tree out. The variables belong to the items, though,
    // and hold the fitting result afterwards.
    LayoutEngine engine(root);
    engine.fitting_ = true;
    engine.solve();
    const auto& v = root.variables();
    return {std::max(0.0, snap(v.width.value())), std::max(0.0, snap(v.height.value()))};
}

void LayoutEngine::apply(const std::vector<LayoutItem*>& items) {
    for (auto* item : items) {
        const auto& v = item->variables();
        double w = snap(v.width.value()), h = snap(v.height.value());
        if (auto* guide = dynamic_cast<LayoutGuide*>(item)) {
            View* owner = guide->owningView();
            if (!owner)
                continue;
            const auto& ov = owner->variables();
            // Solved positions are in the tree's shared space and have to be brought into the
            // owner's: an edge at 130 in an owner at 100 whose bounds start at 20 becomes 50.
            guide->layoutFrame_ = {
                snap(v.minX.value() - ov.minX.value() + owner->bounds().origin.x),
                snap(v.minY.value() - ov.minY.value() + owner->bounds().origin.y), w, h};
            continue;
        }
        auto* view = static_cast<View*>(item);
        View* parent = view->superview_;
        // These frames went into the solver as fixed values, so there is nothing to write back.
        if (view == &root_ || view->translatesMask_ || !parent)
            continue;
        const auto& pv = parent->variables();
        double x = snap(v.minX.value() - pv.minX.value() + parent->bounds().origin.x);
        double y = snap(v.minY.value() - pv.minY.value() + parent->bounds().origin.y);
        // Only the size is replaced. The bounds origin stays, since the positions of the subviews
        // are counted from it.
        Rect bounds = view->bounds();
        // Constraints can solve to a negative size, which is stored as zero.
        bounds.size = {std::max(0.0, w), std::max(0.0, h)};
        view->setBounds(bounds);
        // Views are placed by their centre: an edge at 50 with a width of 30 gives 65.
        view->setCenter({snap(x + w / 2), snap(y + h / 2)});
    }
}

} // namespace zel::platform::ui
