/*
 * Draws the two statistics charts with Qt Charts. Each show call builds a new QChart through
 * NewChart, which puts it in the view and deletes the previous one, so repeated calls never pile
 * up series. The option chart plots each option's upper and lower group counts as percentages of
 * the group size. The histogram counts totals into bins of the band width and draws them as one
 * stepped area on a value axis. Four dashed vertical lines then mark the grade limits at their
 * exact scores.
 */
#include "mainwindow/statistics_charts.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

namespace tallyon::app {

namespace {

const QColor kUpperColour(46, 125, 50);
const QColor kLowerColour(198, 40, 40);
const QColor kTotalsColour(66, 133, 244);
// Excellent, good, medium, pass.
const QColor kLimitColours[4] = {QColor(46, 125, 50), QColor(0, 131, 143), QColor(239, 108, 0), QColor(198, 40, 40)};

QChart* NewChart(QChartView* view)
{
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont title = chart->titleFont();
    // The title takes the view's font size, in bold.
    title.setPointSizeF(view->font().pointSizeF());
    title.setBold(true);
    chart->setTitleFont(title);
    QChart* old = view->chart();
    // The view gives up the old chart without deleting it, so it is deleted here after the swap.
    view->setChart(chart);
    delete old;
    return chart;
}

} // namespace

OptionSharesChart::OptionSharesChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("ChartOptionShares"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(240, 180);
}

void OptionSharesChart::show(const QuestionStatistics* question, int groupSize, int options, const QString& title,
                             const QString& upperName, const QString& lowerName)
{
    QChart* chart = NewChart(this);
    chart->setTitle(title);
    // With no question or an empty group only the title is shown, which also avoids dividing by
    // zero.
    if (!question || groupSize <= 0)
        return;
    auto* upper = new QBarSet(upperName);
    auto* lower = new QBarSet(lowerName);
    upper->setColor(kUpperColour);
    lower->setColor(kLowerColour);
    QStringList categories;
    for (int k = 1; k <= options; ++k) {
        // `options` must not exceed the question's option count. Example: 12 of a group of 40
        // chose the option, so the bar is 30%.
        const OptionStatistics& o = question->options[static_cast<std::size_t>(k - 1)];
        *upper << 100.0 * o.upper / groupSize;
        *lower << 100.0 * o.lower / groupSize;
        categories << QString(QChar(u'A' + k - 1));
    }
    auto* series = new QBarSeries;
    series->append(upper);
    series->append(lower);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    auto* y = new QValueAxis;
    y->setRange(0, 100);
    y->setTickCount(5);
    y->setLabelFormat(QStringLiteral("%d%%"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

TotalsHistogram::TotalsHistogram(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("ChartTotals"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(240, 180);
}

void TotalsHistogram::show(const std::vector<double>& totals, int binWidth, const std::array<double, 4>& limits,
                           const QStringList& limitNames, const QString& title, const QString& countName)
{
    QChart* chart = NewChart(this);
    chart->setTitle(title);
    // A band width below 1 is treated as 1, so the divisions below are never by zero.
    const double width = std::max(1, binWidth);
    double highest = 0;
    for (double t : totals)
        highest = std::max(highest, t);
    for (double limit : limits)
        highest = std::max(highest, limit);
    // The limits count toward the highest value so their lines fall inside the axis. Example:
    // highest 87, width 10 gives floor(8.7) + 1 = 9 bins and an axis of 0..90; a highest of
    // exactly 90 gives 10 bins.
    const int bins = static_cast<int>(std::floor(highest / width)) + 1;
    std::vector<int> counts(static_cast<std::size_t>(bins), 0);
    // Negative totals are left out of every bin.
    for (double t : totals)
        if (t >= 0)
            ++counts[static_cast<std::size_t>(std::min(bins - 1, static_cast<int>(std::floor(t / width))))];
    // At least 1, so the count axis keeps a height even when no total was counted.
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));

    // The bars as one stepped outline over the value axis, so the limits can
    // stand at their exact scores.
    auto* outline = new QLineSeries;
    auto* base = new QLineSeries;
    // Each bin adds four points: up at its lower edge, across at its count, and down at its upper
    // edge. Example: bin 2, width 10, count 5 gives (20,0), (20,5), (30,5), (30,0). The base runs
    // along zero beneath it.
    for (int b = 0; b < bins; ++b) {
        const double from = b * width, to = (b + 1) * width;
        outline->append(from, 0);
        outline->append(from, counts[static_cast<std::size_t>(b)]);
        outline->append(to, counts[static_cast<std::size_t>(b)]);
        outline->append(to, 0);
        base->append(from, 0);
        base->append(to, 0);
    }
    auto* bars = new QAreaSeries(outline, base);
    // The area series draws its two lines but does not own them.
    outline->setParent(bars);
    base->setParent(bars);
    bars->setName(countName);
    bars->setColor(kTotalsColour.lighter(130));
    bars->setBorderColor(kTotalsColour.darker(120));
    chart->addSeries(bars);
    // The bars need no legend; the limits are listed beside the plot, where
    // their names have room in every language.
    for (QLegendMarker* marker : chart->legend()->markers(bars))
        marker->setVisible(false);
    chart->legend()->setAlignment(Qt::AlignRight);
    QFont small = chart->legend()->font();
    // The legend font is one point smaller than the view's, but never below 7 points.
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 1));
    chart->legend()->setFont(small);

    auto* x = new QValueAxis;
    x->setRange(0, bins * width);
    x->setLabelFormat(QStringLiteral("%g"));
    // Five steps along the scores at most, so the labels stay legible in a
    // narrow chart.
    x->setTickCount(std::min(bins, 5) + 1);
    x->applyNiceNumbers();
    auto* y = new QValueAxis;
    // One count of headroom above the tallest bar.
    y->setRange(0, most + 1);
    y->setLabelFormat(QStringLiteral("%d"));
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);

    for (std::size_t i = 0; i < limits.size(); ++i) {
        auto* line = new QLineSeries;
        // The name is the limit's name and its score, e.g. "Pass 60"; the name is empty when fewer
        // than four names are given.
        line->setName(QStringLiteral("%1 %2").arg(i < static_cast<std::size_t>(limitNames.size()) ? limitNames[static_cast<qsizetype>(i)] : QString())
                          .arg(limits[i]));
        line->append(limits[i], 0);
        // Reads y->max() after applyNiceNumbers, so the line reaches the top of the adjusted axis.
        line->append(limits[i], y->max());
        QPen pen(kLimitColours[i]);
        pen.setWidth(2);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
}

} // namespace tallyon::app
