#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel::platform::ui {

/// A variable of the linear solver. Copies share one value; the solver writes it on
/// `updateVariables()`.
class SolverVariable {
public:
    SolverVariable();
    explicit SolverVariable(std::string name);

    double value() const { return data_->value; }
    void setValue(double value) { data_->value = value; }
    const std::string& name() const { return data_->name; }
    std::uint64_t id() const { return data_->id; }

    friend bool operator==(const SolverVariable& a, const SolverVariable& b) {
        return a.data_ == b.data_;
    }

private:
    struct Data {
        std::string name;
        std::uint64_t id;
        double value = 0;
    };
    std::shared_ptr<Data> data_;
};

struct SolverTerm {
    SolverVariable variable;
    double coefficient = 1;
};

/// Σ coefficient × variable + constant.
struct LinearExpression {
    std::vector<SolverTerm> terms;
    double constant = 0;

    LinearExpression() = default;
    LinearExpression(double c) : constant(c) {}
    LinearExpression(const SolverVariable& v) : terms{{v, 1}} {}

    double value() const;
};

LinearExpression operator*(double k, LinearExpression e);
LinearExpression operator+(LinearExpression a, const LinearExpression& b);
LinearExpression operator-(LinearExpression a, const LinearExpression& b);

enum class SolverRelation { lessOrEqual, equal, greaterOrEqual };

/// Priorities run from 1 to 1000; 1000 is required, everything below is optimised
/// lexicographically: no amount of error at a lower priority outweighs a higher one.
constexpr int requiredPriority = 1000;

/// `expression relation 0` with a priority. Copies share identity, so a copy removes the
/// constraint that the original added.
class SolverConstraint {
public:
    SolverConstraint(LinearExpression expression, SolverRelation relation);
    /// `lhs relation rhs`.
    SolverConstraint(const LinearExpression& lhs, SolverRelation relation,
                     const LinearExpression& rhs, int priority = requiredPriority);

    const LinearExpression& expression() const { return data_->expression; }
    SolverRelation relation() const { return data_->relation; }
    int priority() const { return data_->priority; }
    bool isRequired() const { return data_->priority >= requiredPriority; }
    /// True when the current variable values satisfy it within `tolerance`.
    bool isSatisfied(double tolerance = 1e-6) const;

    friend bool operator==(const SolverConstraint& a, const SolverConstraint& b) {
        return a.data_ == b.data_;
    }
    std::size_t hash() const { return std::hash<const void*>()(data_.get()); }

private:
    struct Data {
        LinearExpression expression;
        SolverRelation relation;
        int priority;
    };
    std::shared_ptr<Data> data_;
};

struct UnsatisfiableConstraintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct UnknownConstraintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// An incremental simplex solver after the Cassowary algorithm: the tableau stays in solved
/// form between edits, so adding or removing one constraint costs a few pivots, not a solve.
/// Required constraints are hard; optional ones add their error to the objective at their
/// priority level. Edits only keep the tableau feasible; the objective is optimised once, when
/// the values are next read, so constraints added together cost one optimisation.
class LinearSolver {
public:
    LinearSolver();
    ~LinearSolver();
    LinearSolver(const LinearSolver&) = delete;
    LinearSolver& operator=(const LinearSolver&) = delete;

    /// Throws UnsatisfiableConstraintError, leaving the solver as it was, when a required
    /// constraint cannot hold together with the required ones already added.
    void addConstraint(const SolverConstraint& constraint);
    /// Throws UnknownConstraintError when it was not added.
    void removeConstraint(const SolverConstraint& constraint);
    bool hasConstraint(const SolverConstraint& constraint) const;
    std::size_t constraintCount() const;

    /// Optimises what the edits since the last call left, then writes the solution into the
    /// variables.
    void updateVariables();

    /// Number of pivots since creation; tests use it to see that edits stay incremental.
    std::uint64_t pivotCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zel::platform::ui
