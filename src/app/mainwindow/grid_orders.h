#pragma once
// The order the main window's grids show their rows in. The workbench numbers
// cards by grading-list row and examinees by merged row; which row a grid
// shows where, and how a header click rearranges them, is the window's.
//
// Each order follows its table by itself: rows appended to the grading list
// go to the end of the grid, and a table whose rows were removed or replaced
// (a card deleted, a results set loaded, an analysis pass) starts again in
// its natural order (list order, rank order, question order).

#include <cstdint>
#include <vector>

#include "shell/core_api.h"

namespace tallyon::app {

// The direction shared by the header sorts of the grading, results and
// item-analysis grids: every header click on any of them reverses it. It
// starts descending, so the first click sorts ascending.
class SharedSortDirection {
public:
    // Reverses the direction and returns the new one (true: descending).
    bool reverse() { return m_descending = !m_descending; }
    bool descending() const { return m_descending; }

private:
    bool m_descending = true;
};

// Grading grid: grid row r (1..G) shows list row listRow(r).
class GradingGridOrder {
public:
    // `list` outlives the order.
    explicit GradingGridOrder(const GradingList& list) : m_list(list) {}

    int listRow(int gridRow) const; // 0 out of range
    int gridRow(int listRow) const; // 0 when not shown
    // The list rows in grid order.
    const std::vector<int>& rows() const;
    // Sorts by list column 1..20 (see SortedGradingRows).
    void sortBy(int column, bool descending);
    // The order every run, delete and camera session ends with.
    void sortByStatus() { sortBy(kStatusColumn, false); }

private:
    void follow() const;

    const GradingList& m_list;
    mutable std::vector<int> m_order; // grid row r at index r-1
    mutable std::uint64_t m_layout = 0;
};

// Results grid: grid row p (1..N) shows merged row mergedRow(p), the rank
// order until a header click sorts it.
class ResultsGridOrder {
public:
    explicit ResultsGridOrder(const MergedResults& results) : m_results(results) {}

    int mergedRow(int gridRow) const; // 0 out of range
    // Sorts by merged column 1..20 (see SortMergedRows); equal keys keep the
    // order shown before.
    void sortBy(int column, bool descending);

private:
    void follow() const;

    const MergedResults& m_results;
    mutable std::vector<int> m_order;
    mutable std::uint64_t m_layout = 0;
    mutable bool m_followed = false;
};

// Item-analysis grid: grid row i (1..Q) shows question question(i), the key's
// order until a header click sorts it; every analysis pass starts again.
class QuestionGridOrder {
public:
    QuestionGridOrder(const AnswerKey& key, const MergedResults& results) : m_key(key), m_results(results) {}

    int question(int gridRow) const; // 0 out of range
    int count() const { return m_key.questionCount; }
    // Grid column 0 question, 1 answer, 2 score value, 3 score rate, 4..10 A..G.
    void sortBy(int column, bool descending);

private:
    void follow() const;

    const AnswerKey& m_key;
    const MergedResults& m_results;
    mutable std::vector<int> m_order;
    mutable std::uint64_t m_layout = 0;
    mutable bool m_followed = false;
};

} // namespace tallyon::app
