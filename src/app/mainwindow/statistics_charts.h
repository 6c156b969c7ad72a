#pragma once
// The two small charts of the question-statistics view (Qt Charts):
//  - OptionSharesChart: for one question, each option's share (percent) of
//    the upper and of the lower group;
//  - TotalsHistogram: the totals of the examinees who sat in bins of the key's
//    band width, with the grade limits drawn as vertical lines.

#include <array>
#include <vector>

#include <QChartView>
#include <QString>
#include <QStringList>

#include "grading/item_statistics.h"

namespace tallyon::app {

class OptionSharesChart : public QChartView {
    Q_OBJECT
public:
    explicit OptionSharesChart(QWidget* parent = nullptr);

    // `options` bars per group (A, B, ...); an empty question clears the chart.
    void show(const QuestionStatistics* question, int groupSize, int options, const QString& title,
              const QString& upperName, const QString& lowerName);
};

class TotalsHistogram : public QChartView {
    Q_OBJECT
public:
    explicit TotalsHistogram(QWidget* parent = nullptr);

    // `limitNames` name the excellent, good, medium and pass limits.
    void show(const std::vector<double>& totals, int binWidth, const std::array<double, 4>& limits,
              const QStringList& limitNames, const QString& title, const QString& countName);
};

} // namespace tallyon::app
