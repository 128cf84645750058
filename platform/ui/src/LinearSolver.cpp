/*
 * Keeps a simplex tableau of linear constraints that are added and removed one at a time, and
 * finds variable values that meet the required ones and miss the optional ones as little as
 * possible, higher priorities first. Adding turns a constraint into a row over the current
 * parametric symbols, solves it for one symbol and substitutes that everywhere; if no symbol fits,
 * a first simplex phase decides whether the constraint can hold. An accepted constraint leaves a
 * tag through which removal later undoes its effect. Edits only mark the objective as not optimal,
 * so values are current only after updateVariables.
 */
#include "zel/platform/ui/LinearSolver.hpp"

#include "SparseRow.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace zel::platform::ui {

using namespace solver;

namespace {

std::atomic<std::uint64_t> nextVariableId{1};

// The objective: one row per priority level, compared from the highest level down.
using Objective = std::map<int, SparseRow, std::greater<int>>;

// What removal needs to know about an added constraint. The marker is a slack, dummy or error
// symbol created for this constraint alone; `other` is the second symbol of an optional constraint
// and stays 0 for a required one. The priority names the objective level that holds its error
// symbols.
struct Tag {
    Symbol marker = 0;
    Symbol other = 0;
    int priority = requiredPriority;
};

} // namespace

SolverVariable::SolverVariable() : SolverVariable(std::string()) {}
SolverVariable::SolverVariable(std::string name)
    : data_(std::make_shared<Data>(Data{std::move(name), nextVariableId++, 0})) {}

// Reads the values last written to the variables, so the result lags behind edits until
// updateVariables runs.
double LinearExpression::value() const {
    double v = constant;
    for (const auto& t : terms)
        v += t.coefficient * t.variable.value();
    return v;
}

LinearExpression operator*(double k, LinearExpression e) {
    for (auto& t : e.terms)
        t.coefficient *= k;
    e.constant *= k;
    return e;
}
// Terms are appended and not merged: x - x keeps two terms with coefficients 1 and -1, which
// cancel when summed.
LinearExpression operator+(LinearExpression a, const LinearExpression& b) {
    a.terms.insert(a.terms.end(), b.terms.begin(), b.terms.end());
    a.constant += b.constant;
    return a;
}
LinearExpression operator-(LinearExpression a, const LinearExpression& b) {
    return std::move(a) + (-1.0) * b;
}

SolverConstraint::SolverConstraint(LinearExpression expression, SolverRelation relation)
    : data_(std::make_shared<Data>(Data{std::move(expression), relation, requiredPriority})) {}

// Moves everything to the left side, so `right <= 300` is stored as `right - 300 <= 0`. The
// priority is clamped to at least 1, so even a caller passing 0 gets a constraint that takes part
// in the objective.
SolverConstraint::SolverConstraint(const LinearExpression& lhs, SolverRelation relation,
                                   const LinearExpression& rhs, int priority)
    : data_(std::make_shared<Data>(
          Data{lhs - rhs, relation, std::clamp(priority, 1, requiredPriority)})) {}

// Tests the stored left side against zero. With a tolerance of 0.01, a value of 0.005 still
// satisfies `<= 0`, while 0.02 does not; a NaN value satisfies no relation.
bool SolverConstraint::isSatisfied(double tolerance) const {
    double v = data_->expression.value();
    switch (data_->relation) {
    case SolverRelation::lessOrEqual:
        return v <= tolerance;
    case SolverRelation::greaterOrEqual:
        return v >= -tolerance;
    case SolverRelation::equal:
        return std::fabs(v) <= tolerance;
    }
    return false;
}

struct ConstraintHash {
    std::size_t operator()(const SolverConstraint& c) const { return c.hash(); }
};

/// The tableau keeps, besides its rows, a column index: for every parametric symbol the rows
/// it appears in. Substituting a new basic symbol, and choosing the row that leaves the basis,
/// then touch only the rows concerned instead of every row, which is what keeps a tree of a
/// thousand views cheap to build. The objective is optimised once before the values are read,
/// not after every edit, so a tree built from scratch is added in bulk.
class LinearSolver::Impl {
public:
    // `uses` counts terms of accepted constraints, so a variable named twice in one expression
    // counts twice. It is still 0 while a constraint's first row is being built, which is how a
    // refused constraint's new variables are recognised.
    struct VariableEntry {
        SolverVariable variable;
        Symbol symbol = 0;
        int uses = 0;
    };
    // Reads `basic = row.constant + sum of the cells`. Parametric symbols stand at zero, so the
    // constant is the basic symbol's current value; for a restricted symbol it has to stay at or
    // above zero, up to rounding.
    struct TableauRow {
        SparseRow row;
        Symbol basic = 0; // 0: a free slot
    };
    static constexpr std::uint32_t noSlot = std::numeric_limits<std::uint32_t>::max();
    // What the tableau knows of one symbol, by serial. `column` lists the slots of the rows
    // it may appear in: entries go stale when its cell cancels out; they are filtered on use,
    // and `live` (the true count) bounds how many may pile up.
    struct SymbolInfo {
        std::vector<std::uint32_t> column;
        std::uint32_t live = 0;
        std::uint32_t basicSlot = noSlot;
    };

    // Slot numbers are stored in columns and in basicSlot, so rows are never shifted: a removed
    // row leaves its slot free for reuse. Adding a slot may reallocate the vector and invalidate
    // references into it.
    std::vector<TableauRow> slots;
    std::vector<std::uint32_t> freeSlots;
    // Serials of removed constraints' symbols are reused, so the table stays as large as the
    // tableau however long the solver lives.
    std::vector<SymbolInfo> symbols = std::vector<SymbolInfo>(1);
    std::vector<std::uint64_t> freeSerials;
    Objective objective;
    // Set only during the first phase of adding a row. It makes substitute rewrite the temporary
    // objective along with the real one.
    Objective* artificial = nullptr;
    std::unordered_map<SolverConstraint, Tag, ConstraintHash> constraints;
    std::unordered_map<std::uint64_t, VariableEntry> variables;
    std::uint64_t pivots = 0;
    // Cleared by an edit and set once the objective has been minimised, so repeated reads without
    // edits cost no pivots.
    bool optimal = true;

    // The serial sits above the two low bits, which hold the kind. Serial 0 is taken by the
    // table's initial entry, so symbol 0 can mean "none". Growing the table invalidates references
    // obtained from info().
    Symbol newSymbol(SymbolKind kind) {
        std::uint64_t serial;
        if (!freeSerials.empty()) {
            serial = freeSerials.back();
            freeSerials.pop_back();
        } else {
            serial = symbols.size();
            symbols.emplace_back();
        }
        return makeSymbol(serial, kind);
    }
    SymbolInfo& info(Symbol s) { return symbols[s >> 2]; }
    const SymbolInfo& info(Symbol s) const { return symbols[s >> 2]; }

    // Once `s` is in no row, no objective and no basis.
    void release(Symbol s) {
        auto& i = info(s);
        i.column = {};
        i.live = 0;
        i.basicSlot = noSlot;
        freeSerials.push_back(s >> 2);
    }

    // Registers a variable on first sight as an external symbol. The entry stores the handle so
    // that updateVariables can write the result back.
    Symbol symbolFor(const SolverVariable& v) {
        auto [it, added] = variables.try_emplace(v.id());
        if (added) {
            it->second.variable = v;
            it->second.symbol = newSymbol(SymbolKind::external);
        }
        return it->second.symbol;
    }

    const SparseRow* basicRow(Symbol s) const {
        auto slot = info(s).basicSlot;
        return slot == noSlot ? nullptr : &slots[slot].row;
    }

    // ---- the column index

    void noteCell(std::uint32_t slot, Symbol s, bool present) {
        auto& i = info(s);
        if (present) {
            i.column.push_back(slot);
            ++i.live;
            return;
        }
        // The count is unsigned; going below zero would wrap to a huge number and stop the column
        // from ever being compacted.
        if (i.live == 0)
            return;
        if (--i.live == 0)
            i.column.clear();
        else if (i.column.size() > 2 * std::size_t(i.live) + 8)
            i.column = liveSlots(s, std::move(i.column));
    }

    auto noter(std::uint32_t slot) {
        return [this, slot](Symbol s, bool present) { noteCell(slot, s, present); };
    }

    // The distinct slots of `candidates` whose row holds `s`, in slot order.
    std::vector<std::uint32_t> liveSlots(Symbol s, std::vector<std::uint32_t> candidates) const {
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        std::erase_if(candidates, [&](std::uint32_t slot) {
            return slots[slot].basic == 0 || !slots[slot].row.find(s);
        });
        return candidates;
    }

    std::vector<std::uint32_t> rowsHolding(Symbol s) const { return liveSlots(s, info(s).column); }

    // The row must already be written in parametric symbols only, and `basic` must no longer occur
    // in other rows; callers substitute it first.
    std::uint32_t insertRow(Symbol basic, SparseRow row) {
        std::uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = std::uint32_t(slots.size());
            slots.emplace_back();
        }
        auto& entry = slots[slot];
        entry.row = std::move(row);
        entry.basic = basic;
        info(basic).basicSlot = slot;
        for (const auto& cell : entry.row.cells)
            noteCell(slot, cell.symbol, true);
        return slot;
    }

    SparseRow removeRow(std::uint32_t slot) {
        auto& entry = slots[slot];
        // Other symbols' columns may keep this slot number even after the slot is reused, which is
        // why readers check that the row really holds the symbol.
        for (const auto& cell : entry.row.cells)
            noteCell(slot, cell.symbol, false);
        info(entry.basic).basicSlot = noSlot;
        entry.basic = 0;
        freeSlots.push_back(slot);
        return std::move(entry.row);
    }

    // The slots `s` may appear in, leaving it in none.
    std::vector<std::uint32_t> takeColumn(Symbol s) {
        auto& i = info(s);
        i.live = 0;
        return std::exchange(i.column, {});
    }

    // Drops `s` from the tableau and the objective: its row when it is basic, else its cells.
    // Only for a symbol whose value no longer matters.
    void eraseEverywhere(Symbol s) {
        if (auto slot = info(s).basicSlot; slot != noSlot)
            removeRow(slot);
        for (auto slot : takeColumn(s))
            if (slots[slot].basic != 0)
                slots[slot].row.take(s);
        // The objective has no column index, so its levels are searched directly.
        for (auto& [level, row] : objective)
            row.take(s);
    }

    // ---- Cassowary

    SparseRow createRow(const SolverConstraint& constraint, Tag& tag) {
        const auto& expr = constraint.expression();
        SparseRow row;
        row.constant = expr.constant;
        for (const auto& term : expr.terms) {
            if (nearZero(term.coefficient))
                continue;
            Symbol s = symbolFor(term.variable);
            // A basic symbol is replaced by its row, since a tableau row may refer to parametric
            // symbols only.
            if (const SparseRow* basic = basicRow(s))
                row.addScaled(*basic, term.coefficient);
            else
                row.add(s, term.coefficient);
        }
        tag.priority = constraint.priority();
        bool required = constraint.isRequired();
        switch (constraint.relation()) {
        case SolverRelation::lessOrEqual:
        case SolverRelation::greaterOrEqual: {
            // `e <= 0` becomes `e + slack = 0` and `e >= 0` becomes `e - slack = 0`, with slack at
            // or above zero. For an optional constraint the error symbol has the opposite sign and
            // absorbs the violation, at a cost of 1 per unit on its priority level.
            double sign = constraint.relation() == SolverRelation::lessOrEqual ? 1.0 : -1.0;
            tag.marker = newSymbol(SymbolKind::slack);
            row.add(tag.marker, sign);
            if (!required) {
                tag.other = newSymbol(SymbolKind::error);
                row.add(tag.other, -sign);
                objective[tag.priority].add(tag.other, 1.0);
            }
            break;
        }
        case SolverRelation::equal:
            if (required) {
                // The dummy is held at zero and never chosen to enter the basis by the optimiser,
                // so the equality stays exact; it exists only to trace the constraint for removal.
                tag.marker = newSymbol(SymbolKind::dummy);
                row.add(tag.marker, 1.0);
            } else {
                tag.marker = newSymbol(SymbolKind::error);
                tag.other = newSymbol(SymbolKind::error);
                // The marker measures how far the expression is above zero and `other` how far
                // below. With both costing 1, the objective charges the absolute deviation: a
                // value of -8 is met by `other` = 8.
                row.add(tag.marker, -1.0);
                row.add(tag.other, 1.0);
                auto& level = objective[tag.priority];
                level.add(tag.marker, 1.0);
                level.add(tag.other, 1.0);
            }
            break;
        }
        // With a constant at or above zero, solving for a restricted symbol that has a negative
        // coefficient gives it a starting value that is not negative.
        if (row.constant < 0)
            row.negate();
        return row;
    }

    // Picks a symbol the row can be solved for without a simplex phase. An external one is best
    // because it may take either sign; otherwise one of the constraint's new symbols with a
    // negative coefficient will do. An optional constraint gets its two symbols with opposite
    // signs, so it always finds one, and 0 can be returned only for a required constraint.
    static Symbol chooseSubject(const SparseRow& row, const Tag& tag) {
        for (const auto& cell : row.cells)
            if (kindOf(cell.symbol) == SymbolKind::external)
                return cell.symbol;
        auto marker = kindOf(tag.marker);
        if ((marker == SymbolKind::slack || marker == SymbolKind::error) &&
            row.coefficient(tag.marker) < 0)
            return tag.marker;
        if (tag.other && row.coefficient(tag.other) < 0)
            return tag.other;
        return 0;
    }

    static bool allDummies(const SparseRow& row) {
        return std::all_of(row.cells.begin(), row.cells.end(),
                           [](const Cell& c) { return kindOf(c.symbol) == SymbolKind::dummy; });
    }

    // Replaces the parametric `s` by `row` (which reads `s = …`) in the tableau and objectives.
    void substitute(Symbol s, const SparseRow& row) {
        // Once `s` is basic it belongs in no column. Outdated or repeated slot numbers do no harm:
        // a free slot is skipped, and a row without the symbol yields a coefficient of 0.
        for (auto slot : takeColumn(s)) {
            auto& target = slots[slot];
            if (target.basic == 0)
                continue;
            double c = target.row.take(s);
            if (c != 0)
                target.row.addScaled(row, c, noter(slot));
        }
        for (auto& [level, r] : objective)
            if (double c = r.take(s); c != 0)
                r.addScaled(row, c);
        if (artificial)
            for (auto& [level, r] : *artificial)
                if (double c = r.take(s); c != 0)
                    r.addScaled(row, c);
    }

    // Swaps the row's basic symbol with `entering`. For example `a = 30 - 2e` becomes `0 = 30 - 2e
    // - a` and then `e = 15 - 0.5a`, which is substituted into the other rows and the objectives.
    // The row must hold `entering`.
    void pivot(std::uint32_t slot, Symbol entering) {
        auto& entry = slots[slot];
        Symbol leaving = entry.basic;
        entry.row.add(leaving, -1.0, noter(slot));
        noteCell(slot, entering, false);
        entry.row.solveFor(entering);
        info(leaving).basicSlot = noSlot;
        info(entering).basicSlot = slot;
        entry.basic = entering;
        substitute(entering, entry.row);
        ++pivots;
    }

    // The non-dummy symbol whose objective coefficient is lexicographically negative, lowest
    // id first so that the simplex cannot cycle. The levels are walked side by side in symbol
    // order, and the walk stops at the first such symbol.
    static Symbol enteringSymbol(const Objective& obj) {
        struct Cursor {
            std::vector<Cell>::const_iterator at, end;
        };
        std::vector<Cursor> cursors;
        cursors.reserve(obj.size());
        for (const auto& [level, row] : obj)
            if (!row.cells.empty())
                cursors.push_back({row.cells.begin(), row.cells.end()});
        for (;;) {
            Symbol next = std::numeric_limits<Symbol>::max();
            for (const auto& c : cursors)
                if (c.at != c.end)
                    next = std::min(next, c.at->symbol);
            if (next == std::numeric_limits<Symbol>::max())
                return 0;
            std::optional<bool> negative;
            for (auto& c : cursors) {
                if (c.at == c.end || c.at->symbol != next)
                    continue;
                // The highest level with a coefficient that is not near zero decides alone.
                // Nothing at level 1000, -1 at 750 and +5 at 250 counts as negative, because a
                // gain at 750 outweighs any loss at 250.
                if (!negative && !nearZero(c.at->coefficient))
                    negative = c.at->coefficient < 0;
                ++c.at;
            }
            if (negative.value_or(false) && kindOf(next) != SymbolKind::dummy)
                return next;
        }
    }

    // Finds the row that first stops the entering symbol from growing. In `a = 30 - 2e`, a reaches
    // zero at e = 15, so the ratio is 15; the smallest ratio wins, as a larger step would push
    // that row's symbol below zero. Unrestricted symbols and rows that grow with `entering` set no
    // limit.
    std::optional<std::uint32_t> leavingSlot(Symbol entering) const {
        struct Candidate {
            Symbol basic;
            std::uint32_t slot;
            double ratio;
        };
        std::vector<Candidate> candidates;
        for (auto slot : rowsHolding(entering)) {
            const auto& entry = slots[slot];
            if (!isRestricted(entry.basic))
                continue;
            double c = entry.row.coefficient(entering);
            if (c < 0)
                candidates.push_back({entry.basic, slot, -entry.row.constant / c});
        }
        // Ties within epsilon go to the lowest basic symbol.
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.basic < b.basic; });
        double best = std::numeric_limits<double>::infinity();
        std::optional<std::uint32_t> found;
        for (const auto& c : candidates)
            if (c.ratio < best - epsilon) {
                best = c.ratio;
                found = c.slot;
            }
        return found;
    }

    // Ends when no symbol can lower the objective. `obj` must be the solver's own objective or the
    // one `artificial` points to, because the loop progresses only through the rewriting that
    // pivot does in substitute.
    void optimize(Objective& obj) {
        for (;;) {
            Symbol entering = enteringSymbol(obj);
            if (!entering)
                return;
            auto leaving = leavingSlot(entering);
            if (!leaving)
                throw std::logic_error("linear solver: unbounded objective");
            pivot(*leaving, entering);
        }
    }

    // Adds a required row that has no usable subject. An artificial symbol is made equal to the
    // row and then minimised: if it reaches zero, the constraint can hold along with the others.
    // If it stays positive, its row is removed and false is returned, but the pivots made so far
    // remain, so the caller still has to clear out the marker.
    bool addWithArtificialVariable(const SparseRow& row) {
        Symbol art = newSymbol(SymbolKind::slack);
        insertRow(art, row);
        Objective phase;
        phase[0] = row;
        artificial = &phase;
        optimize(phase);
        artificial = nullptr;
        bool success = nearZero(phase[0].constant);

        if (auto slot = info(art).basicSlot; slot != noSlot) {
            SparseRow artRow = removeRow(slot);
            // An empty row after success means the constraint is implied by the rest, so there is
            // nothing left to keep.
            if (!success || artRow.cells.empty()) {
                release(art);
                return success;
            }
            // The artificial symbol is basic at zero, so exchanging it for another symbol changes
            // no value. Slack and error symbols are preferred, and a dummy becomes basic only if
            // the row offers nothing else.
            Symbol entering = 0;
            for (const auto& cell : artRow.cells)
                if (kindOf(cell.symbol) == SymbolKind::slack ||
                    kindOf(cell.symbol) == SymbolKind::error) {
                    entering = cell.symbol;
                    break;
                }
            if (!entering)
                entering = artRow.cells.front().symbol;
            artRow.add(art, -1.0);
            artRow.solveFor(entering);
            substitute(entering, artRow);
            insertRow(entering, std::move(artRow));
            ++pivots;
        }
        // By now the artificial symbol is parametric and zero, so dropping its cells leaves the
        // values unchanged.
        eraseEverywhere(art);
        release(art);
        return success;
    }

    // Subtracts the cost of 1 that createRow added. If the symbol has since become basic, the
    // objective holds its row in its place, so that row is subtracted; this must therefore run
    // before the tableau loses the symbol.
    void dropObjectiveError(Symbol s, int priority) {
        auto& level = objective[priority];
        if (const SparseRow* basic = basicRow(s))
            level.addScaled(*basic, -1.0);
        else
            level.add(s, -1.0);
    }

    // Chooses the row to give up so that the remaining restricted symbols stay at or above zero.
    // Falling rows come first, then rising ones, each by smallest ratio, and unrestricted rows
    // last. For `a = 10 - 2m` and `b = 3 + m`, a is chosen with ratio 5 although b has ratio 3,
    // since the groups are not compared.
    std::optional<std::uint32_t> markerLeavingSlot(Symbol marker) const {
        struct Candidate {
            Symbol basic;
            std::uint32_t slot;
            double coefficient, constant;
        };
        std::vector<Candidate> candidates;
        for (auto slot : rowsHolding(marker)) {
            const auto& entry = slots[slot];
            candidates.push_back(
                {entry.basic, slot, entry.row.coefficient(marker), entry.row.constant});
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.basic < b.basic; });
        double r1 = std::numeric_limits<double>::infinity();
        double r2 = r1;
        std::optional<std::uint32_t> first, second, third;
        for (const auto& c : candidates) {
            if (!isRestricted(c.basic)) {
                third = c.slot;
            } else if (c.coefficient < 0) {
                double ratio = -c.constant / c.coefficient;
                if (ratio < r1) {
                    r1 = ratio;
                    first = c.slot;
                }
            } else {
                double ratio = c.constant / c.coefficient;
                if (ratio < r2) {
                    r2 = ratio;
                    second = c.slot;
                }
            }
        }
        return first ? first : second ? second : third;
    }

    // Takes the constraint whose marker this is out of the tableau: its row goes, with the
    // marker pivoted into it first when it is parametric.
    void removeMarker(Symbol marker) {
        if (auto slot = info(marker).basicSlot; slot != noSlot) {
            removeRow(slot);
        } else if (auto leaving = markerLeavingSlot(marker)) {
            Symbol leavingSymbol = slots[*leaving].basic;
            SparseRow row = removeRow(*leaving);
            row.add(leavingSymbol, -1.0);
            // The row now expresses the marker and is substituted but never inserted again, so the
            // tableau loses one row and with it the constraint.
            row.solveFor(marker);
            substitute(marker, row);
            ++pivots;
        }
    }

    // Adjusts the use counts and forgets variables that no constraint needs. A delta of 0 only
    // clears variables that a refused constraint had just registered.
    void retainVariables(const SolverConstraint& c, int delta) {
        for (const auto& term : c.expression().terms) {
            auto found = variables.find(term.variable.id());
            // Also reached when an earlier term of the same expression has already erased the
            // variable.
            if (found == variables.end())
                continue;
            found->second.uses += delta;
            if (found->second.uses > 0)
                continue;
            Symbol s = found->second.symbol;
            bool inObjective = std::any_of(objective.begin(), objective.end(),
                                           [s](const auto& level) { return level.second.find(s); });
            if (auto slot = info(s).basicSlot; slot != noSlot) {
                removeRow(slot);
            } else if (info(s).live > 0) {
                // An unused variable that other rows still mention keeps its entry, as dropping
                // its cells here could change their meaning.
                continue;
            }
            variables.erase(found);
            // While the objective still mentions the symbol, its serial is held back; reuse would
            // give that old cell to an unrelated symbol.
            if (!inObjective)
                release(s);
        }
    }
};

LinearSolver::LinearSolver() : impl_(std::make_unique<Impl>()) {}
LinearSolver::~LinearSolver() = default;

void LinearSolver::addConstraint(const SolverConstraint& constraint) {
    auto& d = *impl_;
    // Adding a constraint that is already present does nothing, so one removal is enough to take
    // it out.
    if (d.constraints.count(constraint))
        return;
    Tag tag;
    SparseRow row = d.createRow(constraint, tag);
    Symbol subject = Impl::chooseSubject(row, tag);
    auto refuse = [&] {
        // Only required constraints fail, and they leave nothing in the objective; the first
        // phase may have pivoted the marker into the tableau, which must not keep the
        // constraint in part.
        d.removeMarker(tag.marker);
        d.eraseEverywhere(tag.marker);
        d.release(tag.marker);
        d.retainVariables(constraint, 0);
        throw UnsatisfiableConstraintError("required constraint conflicts with others");
    };
    // A row of dummies alone leaves no freedom. After a required `width = 100`, adding it again
    // gives constant 0 and is kept as redundant, with its marker as subject; adding `width = 120`
    // gives constant 20 and is refused.
    if (!subject && Impl::allDummies(row)) {
        if (!nearZero(row.constant))
            refuse();
        subject = tag.marker;
    }
    if (!subject) {
        if (!d.addWithArtificialVariable(row))
            refuse();
    } else {
        row.solveFor(subject);
        // The subject is replaced in the existing rows and objective before its own row goes in,
        // since insertRow takes the row over and expects the symbol to be gone elsewhere.
        d.substitute(subject, row);
        d.insertRow(subject, std::move(row));
    }
    d.constraints.emplace(constraint, tag);
    // Counted only after acceptance, so a refused constraint leaves no uses behind.
    for (const auto& term : constraint.expression().terms)
        if (auto found = d.variables.find(term.variable.id()); found != d.variables.end())
            ++found->second.uses;
    d.optimal = false;
}

void LinearSolver::removeConstraint(const SolverConstraint& constraint) {
    auto& d = *impl_;
    auto found = d.constraints.find(constraint);
    if (found == d.constraints.end())
        throw UnknownConstraintError("constraint was not added");
    // Copied because erasing the map entry destroys the original, and the symbols are needed
    // below.
    Tag tag = found->second;
    d.constraints.erase(found);

    // Costs go first, while the rows of basic error symbols still exist to be subtracted. A slack
    // or dummy marker never had a cost.
    if (kindOf(tag.marker) == SymbolKind::error)
        d.dropObjectiveError(tag.marker, tag.priority);
    if (tag.other)
        d.dropObjectiveError(tag.other, tag.priority);

    d.removeMarker(tag.marker);
    // The marker is gone from the tableau now. An error symbol of an optional constraint may
    // still sit in rows at no cost; it is pinned at zero so that rows carry no dead cells.
    for (Symbol s : {tag.marker, tag.other})
        if (s) {
            d.eraseEverywhere(s);
            d.release(s);
        }
    d.retainVariables(constraint, -1);
    d.optimal = false;
}

bool LinearSolver::hasConstraint(const SolverConstraint& constraint) const {
    return impl_->constraints.count(constraint) > 0;
}

std::size_t LinearSolver::constraintCount() const {
    return impl_->constraints.size();
}

// Minimises the objective if needed and then writes each known variable. A parametric variable
// gets 0, which is also what a variable left undetermined by its constraints ends up with. If
// optimisation throws, no values are written and the next call tries again.
void LinearSolver::updateVariables() {
    auto& d = *impl_;
    if (!d.optimal) {
        d.optimize(d.objective);
        d.optimal = true;
    }
    for (auto& [id, entry] : d.variables) {
        const SparseRow* row = d.basicRow(entry.symbol);
        entry.variable.setValue(row ? row->constant : 0.0);
    }
}

std::uint64_t LinearSolver::pivotCount() const {
    return impl_->pivots;
}

} // namespace zel::platform::ui
