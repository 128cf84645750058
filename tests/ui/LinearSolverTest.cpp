/*
 * Exercises a constraint solver for layout through its public calls, with hand-made conflicts as
 * well as systems drawn from fixed random seeds. In each test, constraints go in through
 * addConstraint, updateVariables then publishes the solution into the shared variables, and only
 * after that are variables or constraints checked. The tests rely on copies of a SolverVariable
 * sharing one value, because constraints, local vectors and solvers hold separate copies. Between
 * them they cover removal and re-adding, strict priority levels, refusal of impossible required
 * constraints and redundant equalities.
 */
#include "zel/platform/ui/LinearSolver.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace zel::platform::ui;

namespace {

using R = SolverRelation;

struct RandomSystem {
    std::vector<SolverVariable> variables;
    std::vector<SolverConstraint> constraints;
};

// Every constraint holds at one hidden point, so the whole system is satisfiable whatever the
// priorities, and a correct solver must satisfy every constraint at once.
RandomSystem makeSatisfiableSystem(std::mt19937& rng, int variableCount, int constraintCount) {
    RandomSystem system;
    std::uniform_real_distribution<double> value(-500, 500);
    std::uniform_real_distribution<double> coefficient(-3, 3);
    std::uniform_real_distribution<double> gap(0, 50);
    std::uniform_int_distribution<int> pick(0, variableCount - 1);
    std::uniform_int_distribution<int> termCount(1, 3);
    std::uniform_int_distribution<int> relation(0, 2);
    std::uniform_int_distribution<int> priority(1, 1000);
    // The hidden point has one coordinate for each variable, in the same order. It serves only to
    // build the constraints and is not returned: a solver may settle on another point that
    // satisfies them.
    std::vector<double> hidden;
    for (int i = 0; i < variableCount; ++i) {
        system.variables.emplace_back("v" + std::to_string(i));
        hidden.push_back(value(rng));
    }
    for (int i = 0; i < constraintCount; ++i) {
        LinearExpression e;
        double at = 0;
        for (int t = termCount(rng); t > 0; --t) {
            // The same variable can be picked twice within one expression, so the solver also
            // meets repeated terms that it has to add up.
            int v = pick(rng);
            double c = coefficient(rng);
            e.terms.push_back({system.variables[v], c});
            at += c * hidden[v];
        }
        // The cast depends on the three relations having the values 0 to 2.
        auto r = static_cast<R>(relation(rng));
        // The constant sets the expression's value at the hidden point: 0 for an equality, at or
        // below 0 for lessOrEqual, at or above 0 for greaterOrEqual. With at = 120 and a gap of
        // 30, lessOrEqual gets the constant -150, so the expression is 120 - 150 = -30 there.
        e.constant = -at + (r == R::lessOrEqual      ? -gap(rng)
                            : r == R::greaterOrEqual ? gap(rng)
                                                     : 0);
        // Draws above 600, about two in five, become required; the others keep their number as an
        // optional priority.
        int p = priority(rng);
        system.constraints.emplace_back(e, r, 0.0, p > 600 ? requiredPriority : p);
    }
    return system;
}

void expectAllSatisfied(const std::vector<SolverConstraint>& constraints) {
    for (std::size_t i = 0; i < constraints.size(); ++i)
        EXPECT_TRUE(constraints[i].isSatisfied(1e-5))
            << "constraint " << i << " off by " << constraints[i].expression().value();
}

} // namespace

TEST(LinearSolverTest, RandomSatisfiableSystemsAreSolvedAndStayConsistentUnderEdits) {
    std::mt19937 rng(20260101);
    for (int round = 0; round < 40; ++round) {
        // Sizes vary by round: 12 to 21 variables and 10 to 49 constraints, so later rounds are
        // more tightly constrained.
        auto system = makeSatisfiableSystem(rng, 12 + round % 10, 10 + round);
        LinearSolver solver;
        for (const auto& c : system.constraints)
            solver.addConstraint(c);
        solver.updateVariables();
        SCOPED_TRACE("round " + std::to_string(round));
        expectAllSatisfied(system.constraints);

        std::vector<SolverConstraint> kept, removed;
        // Takes out one constraint in three, starting at a different index by round: 0, 3, 6 in
        // round 0 and 1, 4, 7 in round 1.
        for (std::size_t i = 0; i < system.constraints.size(); ++i)
            (static_cast<int>(i % 3) == round % 3 ? removed : kept)
                .push_back(system.constraints[i]);
        // These are copies of the constraints that were added, so removal works only if the solver
        // treats a copy as the same constraint.
        for (const auto& c : removed)
            solver.removeConstraint(c);
        solver.updateVariables();
        EXPECT_EQ(solver.constraintCount(), kept.size());
        expectAllSatisfied(kept);

        // The removed third now comes after the kept ones, so the full system is reached by
        // another order of insertion than the first time.
        for (const auto& c : removed)
            solver.addConstraint(c);
        solver.updateVariables();
        expectAllSatisfied(system.constraints);
    }
}

TEST(LinearSolverTest, HigherPrioritiesWinOutright) {
    SolverVariable x("x"), y("y");
    LinearSolver solver;
    // Three errors at a lower level never outweigh one at the level above.
    solver.addConstraint({x, R::equal, 0.0, 500});
    // A plain weighted sum would fail here: x = 0 costs 3 × 499 × 100 = 149700, while x = 100
    // costs just 500 × 100 = 50000. The levels must be compared strictly, which gives x = 0.
    for (int i = 0; i < 3; ++i)
        solver.addConstraint({x, R::equal, 100.0, 499});
    // A required inequality caps an optional preference.
    solver.addConstraint({y, R::greaterOrEqual, 100.0, 999});
    // With no priority given the constraint is required, so y stops at 50, the allowed value
    // nearest to 100.
    solver.addConstraint({y, R::lessOrEqual, 50.0});
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 0);
    EXPECT_DOUBLE_EQ(y.value(), 50);
}

TEST(LinearSolverTest, ConflictingRequiredConstraintIsRefusedAndSolverKeepsWorking) {
    SolverVariable x("x"), w("w");
    LinearSolver solver;
    SolverConstraint ten(x, R::equal, 10.0);
    SolverConstraint twenty(x, R::equal, 20.0);
    SolverConstraint sum(x + w, R::equal, 30.0);
    SolverConstraint wideW(w, R::greaterOrEqual, 25.0);
    solver.addConstraint(ten);
    solver.addConstraint(sum);
    // The first refusal is a direct clash with ten. The second follows only through sum: x = 10
    // leaves w = 30 - 10 = 20, which is below 25.
    EXPECT_THROW(solver.addConstraint(twenty), UnsatisfiableConstraintError);
    EXPECT_THROW(solver.addConstraint(wideW), UnsatisfiableConstraintError);
    EXPECT_FALSE(solver.hasConstraint(twenty));
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 10);
    EXPECT_DOUBLE_EQ(w.value(), 20);

    // The order matters: twenty can be accepted only once ten is gone. The sum constraint stays in
    // force and moves w to 30 - 20 = 10.
    solver.removeConstraint(ten);
    solver.addConstraint(twenty);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 20);
    EXPECT_DOUBLE_EQ(w.value(), 10);
    EXPECT_THROW(solver.removeConstraint(ten), UnknownConstraintError);
}

TEST(LinearSolverTest, RedundantRequiredEqualitiesAreAcceptedAndRemovable) {
    SolverVariable a("a"), b("b");
    LinearSolver solver;
    // Both constraints state a - b = 5, so the second adds no information, yet it has to be
    // recorded as a constraint of its own.
    SolverConstraint first(a, R::equal, b + 5.0);
    SolverConstraint again(a - b, R::equal, 5.0);
    solver.addConstraint(first);
    solver.addConstraint(again);
    solver.addConstraint({b, R::equal, 1.0});
    // With the first form gone the second must still bind a to b, giving a = 1 + 5 = 6.
    solver.removeConstraint(first);
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(a.value(), 6);
    // Now nothing ties a to b. If a trace of the equality were left, a = 2 would clash with b = 1
    // and be refused.
    solver.removeConstraint(again);
    solver.addConstraint({a, R::equal, 2.0});
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(a.value(), 2);
}

TEST(LinearSolverTest, RefusedConstraintsLeaveNoTrace) {
    // Required constraints around no common point: some are refused. With a target for every
    // variable at its own priority the optimum is unique, so a solver that saw the refused
    // constraints must end where one that saw only the accepted ones ends.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coefficient(-3, 3);
    std::uniform_real_distribution<double> constant(-200, 200);
    std::uniform_int_distribution<int> relation(0, 2);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<SolverVariable> vars;
        for (int i = 0; i < 6; ++i)
            vars.emplace_back("v" + std::to_string(i));
        std::uniform_int_distribution<int> pick(0, int(vars.size()) - 1);
        LinearSolver all;
        std::vector<SolverConstraint> accepted;
        int refused = 0;
        for (int i = 0; i < 14; ++i) {
            // Both picks may hit the same variable, which leaves a constraint on that variable
            // alone.
            LinearExpression e = coefficient(rng) * LinearExpression(vars[pick(rng)]) +
                                 coefficient(rng) * LinearExpression(vars[pick(rng)]);
            e.constant = constant(rng);
            SolverConstraint c(e, static_cast<R>(relation(rng)), 0.0);
            try {
                all.addConstraint(c);
                // Reached only when addConstraint did not throw, so accepted holds just what the
                // solver took, in order.
                accepted.push_back(c);
            } catch (const UnsatisfiableConstraintError&) {
                ++refused;
            }
        }
        LinearSolver clean;
        for (const auto& c : accepted)
            clean.addConstraint(c);
        for (std::size_t i = 0; i < vars.size(); ++i) {
            // Priorities run 900, 890 and so on down to 850. None is required, so targets that
            // cannot be met are missed rather than refused, and one object goes to both solvers so
            // that they share the random constant.
            SolverConstraint target(vars[i], R::equal, constant(rng), int(900 - 10 * i));
            all.addConstraint(target);
            clean.addConstraint(target);
        }
        // Both solvers write to the same variables, so the values from clean are copied out before
        // all overwrites them.
        clean.updateVariables();
        std::vector<double> expected;
        for (const auto& v : vars)
            expected.push_back(v.value());
        all.updateVariables();
        for (std::size_t i = 0; i < vars.size(); ++i)
            EXPECT_NEAR(vars[i].value(), expected[i], 1e-6)
                << "v" << i << ", " << refused << " refused";
    }
}
