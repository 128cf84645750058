#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zel::platform::ui::solver {

constexpr double epsilon = 1e-8;
inline bool nearZero(double v) {
    return std::fabs(v) < epsilon;
}

// Slack and error symbols are restricted to non-negative values; dummies mark required
// equalities and never enter the basis during optimisation. The kind lives in the low bits of
// the id, so ids order symbols by creation whatever their kind.
enum class SymbolKind : std::uint64_t { external = 0, slack = 1, error = 2, dummy = 3 };

using Symbol = std::uint64_t; // 0: none

inline Symbol makeSymbol(std::uint64_t serial, SymbolKind kind) {
    return serial << 2 | static_cast<std::uint64_t>(kind);
}
inline SymbolKind kindOf(Symbol s) {
    return static_cast<SymbolKind>(s & 3);
}
inline bool isRestricted(Symbol s) {
    return kindOf(s) != SymbolKind::external;
}

struct Cell {
    Symbol symbol;
    double coefficient;
};

/// `basic = constant + Σ cells` in the tableau; `0 = constant + Σ cells` while a constraint is
/// being added. Cells stay sorted by symbol: rows of a layout hold a handful of cells, so a
/// flat vector beats any tree, and merging two rows is one linear pass.
struct SparseRow {
    std::vector<Cell> cells;
    double constant = 0;

    const Cell* find(Symbol s) const {
        auto it = std::lower_bound(cells.begin(), cells.end(), s,
                                   [](const Cell& c, Symbol x) { return c.symbol < x; });
        return it != cells.end() && it->symbol == s ? &*it : nullptr;
    }
    double coefficient(Symbol s) const {
        const Cell* c = find(s);
        return c ? c->coefficient : 0.0;
    }

    /// Adds `c` to the cell of `s`; `changed(symbol, present)` hears of a cell that appears
    /// or cancels out.
    template <class Changed> void add(Symbol s, double c, Changed&& changed) {
        auto it = std::lower_bound(cells.begin(), cells.end(), s,
                                   [](const Cell& cell, Symbol x) { return cell.symbol < x; });
        if (it != cells.end() && it->symbol == s) {
            it->coefficient += c;
            if (nearZero(it->coefficient)) {
                cells.erase(it);
                changed(s, false);
            }
            return;
        }
        if (nearZero(c))
            return;
        cells.insert(it, Cell{s, c});
        changed(s, true);
    }
    void add(Symbol s, double c) {
        add(s, c, [](Symbol, bool) {});
    }

    /// Removes the cell of `s`, returning its coefficient (0 when absent).
    double take(Symbol s) {
        auto it = std::lower_bound(cells.begin(), cells.end(), s,
                                   [](const Cell& c, Symbol x) { return c.symbol < x; });
        if (it == cells.end() || it->symbol != s)
            return 0.0;
        double c = it->coefficient;
        cells.erase(it);
        return c;
    }

    /// this += k × other, merged in place from the back so that a row reuses its storage.
    template <class Changed> void addScaled(const SparseRow& other, double k, Changed&& changed) {
        constant += other.constant * k;
        const auto& add = other.cells;
        if (add.empty())
            return;
        std::ptrdiff_t i = std::ptrdiff_t(cells.size()) - 1;
        std::ptrdiff_t j = std::ptrdiff_t(add.size()) - 1;
        cells.resize(cells.size() + add.size());
        std::ptrdiff_t w = std::ptrdiff_t(cells.size()) - 1;
        // Each step consumes at least one cell and writes at most one, so `w` never passes an
        // unread cell of this row.
        while (j >= 0) {
            const Cell& b = add[std::size_t(j)];
            if (i >= 0 && cells[std::size_t(i)].symbol > b.symbol) {
                cells[std::size_t(w--)] = cells[std::size_t(i--)];
            } else if (i >= 0 && cells[std::size_t(i)].symbol == b.symbol) {
                double v = cells[std::size_t(i)].coefficient + b.coefficient * k;
                if (nearZero(v))
                    changed(b.symbol, false);
                else
                    cells[std::size_t(w--)] = {b.symbol, v};
                --i;
                --j;
            } else {
                double v = b.coefficient * k;
                if (!nearZero(v)) {
                    cells[std::size_t(w--)] = {b.symbol, v};
                    changed(b.symbol, true);
                }
                --j;
            }
        }
        // Cancelled cells left a gap between the untouched head and the merged tail.
        auto head = std::size_t(i + 1);
        auto tail = std::size_t(w + 1);
        if (tail != head) {
            std::copy(cells.begin() + std::ptrdiff_t(tail), cells.end(),
                      cells.begin() + std::ptrdiff_t(head));
            cells.resize(cells.size() - (tail - head));
        }
    }
    void addScaled(const SparseRow& other, double k) {
        addScaled(other, k, [](Symbol, bool) {});
    }

    void negate() {
        constant = -constant;
        for (auto& c : cells)
            c.coefficient = -c.coefficient;
    }
    /// From `0 = constant + c·s + rest` to `s = -(constant + rest)/c`; `s` must be present.
    void solveFor(Symbol s) {
        double c = take(s);
        double k = -1.0 / c;
        constant *= k;
        for (auto& cell : cells)
            cell.coefficient *= k;
    }
};

} // namespace zel::platform::ui::solver
