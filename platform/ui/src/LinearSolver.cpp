#include "zel/platform/ui/LinearSolver.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace zel::platform::ui {

namespace {

std::atomic<std::uint64_t> nextVariableId{1};

constexpr double epsilon = 1e-8;
bool nearZero(double v) {
    return std::fabs(v) < epsilon;
}

// Slack and error symbols are restricted to non-negative values; dummies mark required
// equalities and never enter the basis during optimisation.
enum class SymbolKind { external, slack, error, dummy };

struct Symbol {
    std::uint64_t id = 0;
    SymbolKind kind = SymbolKind::external;
    bool valid() const { return id != 0; }
    bool restricted() const { return kind != SymbolKind::external; }
    friend bool operator<(const Symbol& a, const Symbol& b) { return a.id < b.id; }
    friend bool operator==(const Symbol& a, const Symbol& b) { return a.id == b.id; }
};

// In the tableau a row reads `basic = constant + Σ cells`; while a constraint is being added
// it reads `0 = constant + Σ cells`.
struct Row {
    std::map<Symbol, double> cells;
    double constant = 0;

    double coefficient(Symbol s) const {
        auto found = cells.find(s);
        return found == cells.end() ? 0.0 : found->second;
    }
    void insert(Symbol s, double c) {
        auto [it, added] = cells.try_emplace(s, c);
        if (!added)
            it->second += c;
        if (nearZero(it->second))
            cells.erase(it);
    }
    void insertRow(const Row& other, double c) {
        constant += other.constant * c;
        for (const auto& [s, v] : other.cells)
            insert(s, v * c);
    }
    void negate() {
        constant = -constant;
        for (auto& [s, v] : cells)
            v = -v;
    }
    // From `0 = constant + c·s + rest` to `s = -(constant + rest)/c`.
    void solveFor(Symbol s) {
        double c = cells.at(s);
        cells.erase(s);
        double k = -1.0 / c;
        constant *= k;
        for (auto& [sym, v] : cells)
            v *= k;
    }
    // From `lhs = …` to `rhs = …`.
    void solveFor(Symbol lhs, Symbol rhs) {
        insert(lhs, -1.0);
        solveFor(rhs);
    }
    void substitute(Symbol s, const Row& row) {
        auto found = cells.find(s);
        if (found == cells.end())
            return;
        double c = found->second;
        cells.erase(found);
        insertRow(row, c);
    }
};

// The objective: one row per priority level, compared from the highest level down.
using Objective = std::map<int, Row, std::greater<int>>;

struct Tag {
    Symbol marker;
    Symbol other;
    int priority = requiredPriority;
};

} // namespace

SolverVariable::SolverVariable() : SolverVariable(std::string()) {}
SolverVariable::SolverVariable(std::string name)
    : data_(std::make_shared<Data>(Data{std::move(name), nextVariableId++, 0})) {}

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

SolverConstraint::SolverConstraint(const LinearExpression& lhs, SolverRelation relation,
                                   const LinearExpression& rhs, int priority)
    : data_(std::make_shared<Data>(
          Data{lhs - rhs, relation, std::clamp(priority, 1, requiredPriority)})) {}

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

class LinearSolver::Impl {
public:
    struct VariableEntry {
        SolverVariable variable;
        Symbol symbol;
        int uses = 0;
    };

    std::map<Symbol, Row> rows;
    Objective objective;
    Objective* artificial = nullptr;
    std::unordered_map<SolverConstraint, Tag, ConstraintHash> constraints;
    std::unordered_map<std::uint64_t, VariableEntry> variables;
    std::uint64_t nextSymbol = 1;
    std::uint64_t pivots = 0;

    Symbol makeSymbol(SymbolKind kind) { return Symbol{nextSymbol++, kind}; }

    Symbol symbolFor(const SolverVariable& v) {
        auto [it, added] = variables.try_emplace(v.id());
        if (added) {
            it->second.variable = v;
            it->second.symbol = makeSymbol(SymbolKind::external);
        }
        return it->second.symbol;
    }

    Row createRow(const SolverConstraint& constraint, Tag& tag) {
        const auto& expr = constraint.expression();
        Row row;
        row.constant = expr.constant;
        for (const auto& term : expr.terms) {
            if (nearZero(term.coefficient))
                continue;
            Symbol s = symbolFor(term.variable);
            auto basic = rows.find(s);
            if (basic != rows.end())
                row.insertRow(basic->second, term.coefficient);
            else
                row.insert(s, term.coefficient);
        }
        tag.priority = constraint.priority();
        bool required = constraint.isRequired();
        switch (constraint.relation()) {
        case SolverRelation::lessOrEqual:
        case SolverRelation::greaterOrEqual: {
            double sign = constraint.relation() == SolverRelation::lessOrEqual ? 1.0 : -1.0;
            tag.marker = makeSymbol(SymbolKind::slack);
            row.insert(tag.marker, sign);
            if (!required) {
                tag.other = makeSymbol(SymbolKind::error);
                row.insert(tag.other, -sign);
                objective[tag.priority].insert(tag.other, 1.0);
            }
            break;
        }
        case SolverRelation::equal:
            if (required) {
                tag.marker = makeSymbol(SymbolKind::dummy);
                row.insert(tag.marker, 1.0);
            } else {
                tag.marker = makeSymbol(SymbolKind::error);
                tag.other = makeSymbol(SymbolKind::error);
                row.insert(tag.marker, -1.0);
                row.insert(tag.other, 1.0);
                auto& level = objective[tag.priority];
                level.insert(tag.marker, 1.0);
                level.insert(tag.other, 1.0);
            }
            break;
        }
        if (row.constant < 0)
            row.negate();
        return row;
    }

    static Symbol chooseSubject(const Row& row, const Tag& tag) {
        for (const auto& [s, c] : row.cells)
            if (s.kind == SymbolKind::external)
                return s;
        if ((tag.marker.kind == SymbolKind::slack || tag.marker.kind == SymbolKind::error) &&
            row.coefficient(tag.marker) < 0)
            return tag.marker;
        if (tag.other.valid() && row.coefficient(tag.other) < 0)
            return tag.other;
        return {};
    }

    static bool allDummies(const Row& row) {
        for (const auto& [s, c] : row.cells)
            if (s.kind != SymbolKind::dummy)
                return false;
        return true;
    }

    void substitute(Symbol s, const Row& row) {
        for (auto& [basic, r] : rows)
            r.substitute(s, row);
        for (auto& [level, r] : objective)
            r.substitute(s, row);
        if (artificial)
            for (auto& [level, r] : *artificial)
                r.substitute(s, row);
    }

    void pivot(Symbol leaving, Symbol entering) {
        auto node = rows.extract(leaving);
        Row row = std::move(node.mapped());
        row.solveFor(leaving, entering);
        substitute(entering, row);
        rows.emplace(entering, std::move(row));
        ++pivots;
    }

    // The non-dummy symbol whose objective coefficient is lexicographically negative, lowest
    // id first so that the simplex cannot cycle.
    static Symbol enteringSymbol(const Objective& obj) {
        std::map<Symbol, bool> decided; // symbol → negative
        for (const auto& [level, row] : obj)
            for (const auto& [s, c] : row.cells)
                if (!nearZero(c))
                    decided.try_emplace(s, c < 0);
        for (const auto& [s, negative] : decided)
            if (negative && s.kind != SymbolKind::dummy)
                return s;
        return {};
    }

    Symbol leavingSymbol(Symbol entering) const {
        double best = std::numeric_limits<double>::infinity();
        Symbol found;
        for (const auto& [basic, row] : rows) {
            if (!basic.restricted())
                continue;
            double c = row.coefficient(entering);
            if (c < 0) {
                double ratio = -row.constant / c;
                if (ratio < best - epsilon) {
                    best = ratio;
                    found = basic;
                }
            }
        }
        return found;
    }

    void optimize(Objective& obj) {
        for (;;) {
            Symbol entering = enteringSymbol(obj);
            if (!entering.valid())
                return;
            Symbol leaving = leavingSymbol(entering);
            if (!leaving.valid())
                throw std::logic_error("linear solver: unbounded objective");
            pivot(leaving, entering);
        }
    }

    bool addWithArtificialVariable(const Row& row) {
        Symbol art = makeSymbol(SymbolKind::slack);
        rows.emplace(art, row);
        Objective phase;
        phase[0] = row;
        artificial = &phase;
        optimize(phase);
        artificial = nullptr;
        bool success = nearZero(phase[0].constant);

        auto basic = rows.find(art);
        if (basic != rows.end()) {
            Row artRow = std::move(basic->second);
            rows.erase(basic);
            if (!success || artRow.cells.empty())
                return success;
            Symbol entering;
            for (const auto& [s, c] : artRow.cells)
                if (s.kind == SymbolKind::slack || s.kind == SymbolKind::error) {
                    entering = s;
                    break;
                }
            if (!entering.valid())
                entering = artRow.cells.begin()->first;
            artRow.solveFor(art, entering);
            substitute(entering, artRow);
            rows.emplace(entering, std::move(artRow));
            ++pivots;
        }
        for (auto& [b, r] : rows)
            r.cells.erase(art);
        for (auto& [level, r] : objective)
            r.cells.erase(art);
        return success;
    }

    void dropObjectiveError(Symbol s, int priority) {
        auto& level = objective[priority];
        auto basic = rows.find(s);
        if (basic != rows.end())
            level.insertRow(basic->second, -1.0);
        else
            level.insert(s, -1.0);
    }

    Symbol markerLeavingRow(Symbol marker) const {
        double r1 = std::numeric_limits<double>::infinity();
        double r2 = r1;
        Symbol first, second, third;
        for (const auto& [basic, row] : rows) {
            double c = row.coefficient(marker);
            if (c == 0)
                continue;
            if (!basic.restricted()) {
                third = basic;
            } else if (c < 0) {
                double ratio = -row.constant / c;
                if (ratio < r1) {
                    r1 = ratio;
                    first = basic;
                }
            } else {
                double ratio = row.constant / c;
                if (ratio < r2) {
                    r2 = ratio;
                    second = basic;
                }
            }
        }
        return first.valid() ? first : second.valid() ? second : third;
    }

    void retainVariables(const SolverConstraint& c, int delta) {
        for (const auto& term : c.expression().terms) {
            auto found = variables.find(term.variable.id());
            if (found == variables.end())
                continue;
            found->second.uses += delta;
            if (found->second.uses > 0)
                continue;
            Symbol s = found->second.symbol;
            if (rows.erase(s) > 0) {
                variables.erase(found);
                continue;
            }
            bool referenced = false;
            for (const auto& [b, r] : rows)
                if (r.cells.count(s)) {
                    referenced = true;
                    break;
                }
            if (!referenced)
                variables.erase(found);
        }
    }
};

LinearSolver::LinearSolver() : impl_(std::make_unique<Impl>()) {}
LinearSolver::~LinearSolver() = default;

void LinearSolver::addConstraint(const SolverConstraint& constraint) {
    auto& d = *impl_;
    if (d.constraints.count(constraint))
        return;
    Tag tag;
    Row row = d.createRow(constraint, tag);
    Symbol subject = Impl::chooseSubject(row, tag);
    if (!subject.valid() && Impl::allDummies(row)) {
        if (!nearZero(row.constant))
            throw UnsatisfiableConstraintError("required constraint conflicts with others");
        subject = tag.marker;
    }
    if (!subject.valid()) {
        if (!d.addWithArtificialVariable(row))
            throw UnsatisfiableConstraintError("required constraint conflicts with others");
    } else {
        row.solveFor(subject);
        d.substitute(subject, row);
        d.rows.emplace(subject, std::move(row));
    }
    d.constraints.emplace(constraint, tag);
    for (const auto& term : constraint.expression().terms)
        if (auto found = d.variables.find(term.variable.id()); found != d.variables.end())
            ++found->second.uses;
    d.optimize(d.objective);
}

void LinearSolver::removeConstraint(const SolverConstraint& constraint) {
    auto& d = *impl_;
    auto found = d.constraints.find(constraint);
    if (found == d.constraints.end())
        throw UnknownConstraintError("constraint was not added");
    Tag tag = found->second;
    d.constraints.erase(found);

    if (tag.marker.kind == SymbolKind::error)
        d.dropObjectiveError(tag.marker, tag.priority);
    if (tag.other.valid())
        d.dropObjectiveError(tag.other, tag.priority);

    if (d.rows.erase(tag.marker) == 0) {
        Symbol leaving = d.markerLeavingRow(tag.marker);
        if (leaving.valid()) {
            auto node = d.rows.extract(leaving);
            Row row = std::move(node.mapped());
            row.solveFor(leaving, tag.marker);
            d.substitute(tag.marker, row);
            ++d.pivots;
        }
    }
    d.retainVariables(constraint, -1);
    d.optimize(d.objective);
}

bool LinearSolver::hasConstraint(const SolverConstraint& constraint) const {
    return impl_->constraints.count(constraint) > 0;
}

std::size_t LinearSolver::constraintCount() const {
    return impl_->constraints.size();
}

void LinearSolver::updateVariables() {
    for (auto& [id, entry] : impl_->variables) {
        auto row = impl_->rows.find(entry.symbol);
        entry.variable.setValue(row == impl_->rows.end() ? 0.0 : row->second.constant);
    }
}

std::uint64_t LinearSolver::pivotCount() const {
    return impl_->pivots;
}

} // namespace zel::platform::ui
