/*
 * A bar-chart widget on a QChartView: every setter and setData stores its value in a member and
 * calls rebuild. rebuild deletes the old series, axes and value-label items, then builds them
 * again from the members: category order (reversed if asked), grouped series or one stacked set
 * per category, a value axis sized in round steps for amounts or whole steps for counts, and one
 * label item per category. placeValueLabels positions those items from the plot area after each
 * rebuild, whenever the plot area changes, and around render.
 */
#include "BarChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace charts
{

namespace
{

// Decimals a printf-style tick format shows ("%.0f" and "%d" none, "%.2f" two; "%f" six).
int tickDecimals(const QString& format)
{
    // Group 1 takes the precision digits and group 2 the conversion letter of the first
    // conversion: "%.2f" gives 2, "%f" has no precision and gives 6, "%.f" has an empty but
    // present precision and gives 0, "%d" gives 0.
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*\\d*(?:\\.(\\d*))?([a-zA-Z])"));
    const QRegularExpressionMatch m = conversion.match(format);
    if (!m.hasMatch())
        return 0;
    if (QStringLiteral("fFeEgG").contains(m.captured(2)))
        return m.captured(1).isNull() ? 6 : m.captured(1).toInt();
    return 0;
}

} // namespace

BarChart::BarChart(QWidget* parent)
    : QWidget(parent)
{
    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setAnimationOptions(QChart::NoAnimation);
    // The view takes the chart, so the chart lives as long as the view.
    view_ = new QChartView(chart, this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Value labels follow the plot area, e.g. when the widget is resized.
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeValueLabels(); });
    // An empty build at the start, so the axes and series exist before any data.
    rebuild();
}

QChart* BarChart::chart() const
{
    return view_->chart();
}

QColor BarChart::colour(int n)
{
    static const QColor palette[] = { QColor(0x4F, 0x81, 0xBD), QColor(0xC0, 0x50, 0x4D), QColor(0x9B, 0xBB, 0x59),
        QColor(0x80, 0x64, 0xA2), QColor(0x4B, 0xAC, 0xC6), QColor(0xF7, 0x96, 0x46), QColor(0x2C, 0x4D, 0x75),
        QColor(0x77, 0x2C, 0x2A), QColor(0x5F, 0x75, 0x30), QColor(0x4D, 0x3B, 0x62) };
    const int size = int(sizeof palette / sizeof palette[0]);
    // The double modulo keeps negative indexes in the palette: with 10 colours, n = -1 gives 9 and
    // n = 12 gives 2.
    return palette[((n % size) + size) % size];
}

void BarChart::setOrientation(Orientation o)
{
    orientation_ = o;
    rebuild();
}

void BarChart::setReverseCategories(bool on)
{
    reverse_ = on;
    rebuild();
}

void BarChart::setColourByCategory(bool on)
{
    byCategory_ = on;
    rebuild();
}

void BarChart::setLegendVisible(bool on, Qt::Alignment alignment)
{
    legend_ = on;
    legendAlign_ = alignment;
    rebuild();
}

void BarChart::setSeriesTitles(const QStringList& titles)
{
    titles_ = titles;
    rebuild();
}

void BarChart::setValueAxisVisible(bool on)
{
    valueAxisVisible_ = on;
    rebuild();
}

void BarChart::setCategoryFont(const QFont& font)
{
    labelFont_ = font;
    rebuild();
}

void BarChart::setAmountAxis(const QString& title, const QString& tickFormat)
{
    amounts_ = true;
    axisTitle_ = title;
    tickFormat_ = tickFormat;
    rebuild();
}

void BarChart::setValueLabels(std::function<QString(double)> format)
{
    valueFormat_ = std::move(format);
    rebuild();
}

QStringList BarChart::valueLabels() const
{
    QStringList out;
    // The items were made in category order, so the texts come back in data order.
    for (const QGraphicsSimpleTextItem* i : valueItems_)
        out << i->text();
    return out;
}

void BarChart::render(QPainter& painter, const QRectF& target)
{
    QGraphicsScene* scene = chart()->scene();
    const QRectF source = chart()->sceneBoundingRect();
    // The chart laid out at the page's proportions, then drawn scaled into the target.
    const QSizeF before = chart()->size();
    QSizeF size = target.size();
    // The width becomes the chart's own width, at least 400, at the target's proportions; a height
    // under 200 is raised to 200. Example: target 1000×100 and chart width 500 give 500×50, then
    // 2000×200.
    size.scale(std::max(before.width(), 400.0), 10000, Qt::KeepAspectRatio);
    if (size.height() < 200)
        size.scale(10000, 200, Qt::KeepAspectRatio);
    chart()->resize(size);
    placeValueLabels();
    scene->render(&painter, target, QRectF(source.topLeft(), size), Qt::KeepAspectRatio);
    chart()->resize(before);
    // The chart goes back to its on-screen size and its labels with it.
    placeValueLabels();
}

void BarChart::placeValueLabels()
{
    if (valueItems_.isEmpty())
        return;
    QAbstractBarSeries* series = nullptr;
    // Labels are placed against the first bar series found; without one they stay where they are.
    for (QAbstractSeries* s : chart()->series())
        if ((series = qobject_cast<QAbstractBarSeries*>(s)))
            break;
    if (!series)
        return;
    const bool bars = orientation_ == Orientation::Bars;
    for (int k = 0; k < valueItems_.size(); ++k) {
        QGraphicsSimpleTextItem* item = valueItems_[k];
        // The category's place along its axis (categories drawn reversed when asked).
        const int at = reverse_ ? int(categories_.size()) - 1 - k : k;
        // Labels always show series 0's value, as rebuild makes them.
        const double v = value(0, k);
        const QPointF end = chart()->mapToPosition(bars ? QPointF(v, at) : QPointF(at, v), series);
        const QRectF r = item->boundingRect();
        // Bars: 4 px past the bar's end and centred on it; columns: centred above the top with a 2
        // px gap.
        item->setPos(bars ? QPointF(end.x() + 4, end.y() - r.height() / 2)
                          : QPointF(end.x() - r.width() / 2, end.y() - r.height() - 2));
    }
}

void BarChart::setBarLabelsVisible(bool on)
{
    barLabels_ = on;
    rebuild();
}

void BarChart::setData(const QStringList& categories, const QVector<QVector<double>>& values)
{
    categories_ = categories;
    values_ = values;
    rebuild();
}

double BarChart::value(int series, int category) const
{
    // Out-of-range indexes give 0, so series or categories without numbers draw as empty bars.
    if (series < 0 || series >= values_.size() || category < 0 || category >= values_[series].size())
        return 0;
    return values_[series][category];
}

QStringList BarChart::axisCategories() const
{
    for (QAbstractAxis* a : chart()->axes())
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a))
            return c->categories();
    return {};
}

void BarChart::rebuild()
{
    QChart* c = chart();
    // Label items are deleted first; removeAxis hands each axis back to the caller, so it is
    // deleted here, while removeAllSeries deletes the series itself.
    qDeleteAll(valueItems_);
    valueItems_.clear();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }

    const bool bars = orientation_ == Orientation::Bars;
    // Categories in the order they are drawn along the axis (a bar category axis cannot be
    // reversed by itself). Colours stay with their category.
    QVector<int> order;
    for (int k = 0; k < categories_.size(); ++k)
        order << k;
    if (reverse_)
        std::reverse(order.begin(), order.end());
    QStringList drawn;
    for (int k : order)
        drawn << categories_[k];
    // At least one series per row of values; without colours by category also one per title, so
    // two titles and no data give two series of zeros.
    const int seriesCount = std::max<int>(int(values_.size()), byCategory_ ? 1 : int(titles_.size()));
    QAbstractBarSeries* series = nullptr;
    double top = 0;

    // Colours by category with more than one row of values fall back to ordinary grouped series.
    if (byCategory_ && seriesCount == 1) {
        // One set per category, stacked so that each category still shows one bar, in its own colour.
        series = bars ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                      : static_cast<QAbstractBarSeries*>(new QStackedBarSeries);
        for (int k = 0; k < categories_.size(); ++k) {
            auto* set = new QBarSet(categories_[k]);
            set->setColor(colour(k));
            for (int j : order)
                *set << (j == k ? value(0, k) : 0.0);
            top = std::max(top, value(0, k));
            series->append(set);
        }
    } else {
        series = bars ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                      : static_cast<QAbstractBarSeries*>(new QBarSeries);
        for (int s = 0; s < seriesCount; ++s) {
            // Sets past the titles get an empty title; colours follow the series index.
            auto* set = new QBarSet(s < titles_.size() ? titles_[s] : QString());
            set->setColor(colour(s));
            for (int k : order) {
                *set << value(s, k);
                top = std::max(top, value(s, k));
            }
            series->append(set);
        }
    }
    series->setLabelsVisible(barLabels_);
    c->addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(drawn);
    auto* valueAxis = new QValueAxis;
    c->addAxis(categoryAxis, bars ? Qt::AlignLeft : Qt::AlignBottom);
    c->addAxis(valueAxis, bars ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    // Adding applies the chart's theme and attaching takes the series' own range: the axes are
    // set up afterwards.
    if (labelFont_)
        categoryAxis->setLabelsFont(*labelFont_);
    categoryAxis->setTruncateLabels(false); // names are read whole, even when they run wide
    valueAxis->setLabelFormat(tickFormat_);
    valueAxis->setMinorTickCount(0);
    if (amounts_) {
        // Amounts: a round step (1, 2, 2.5 or 5 times a power of ten) and room past the longest
        // bar for its label. The step is a whole number of the finest unit the tick labels show,
        // and of 1 when every amount is whole: a finer one would repeat or round a label.
        bool whole = true;
        for (const QVector<double>& series : values_)
            for (double v : series)
                whole = whole && v == std::floor(v);
        const double unit = whole ? 1.0 : std::pow(10.0, -tickDecimals(tickFormat_));
        // Twenty per cent more room when value labels are written past the bars, and never less
        // than 1.
        const double span = std::max(top * (valueFormat_ ? 1.2 : 1.0), 1.0);
        const double want = std::max(span / 5.0, unit);
        const double power = std::pow(10.0, std::floor(std::log10(want)));
        double step = power * 10;
        for (double m : { 1.0, 2.0, 2.5, 5.0, 10.0 }) {
            const double units = power * m / unit;
            // Example: top 37, whole amounts, with value labels: span 44.4, want 8.88, power 1; 1,
            // 2, 2.5 and 5 are too small, so the step is 10 and the axis runs 0 to 50 in 6 ticks.
            // With want 2.2 and unit 1, 2.5 is skipped as not whole and 5 is taken.
            if (power * m >= want && std::abs(units - std::round(units)) < 1e-9) {
                step = power * m;
                break;
            }
        }
        // The small margin keeps an exact multiple from adding a tick: span 50 with step 10 gives
        // 5 ticks, not 6.
        const int ticks = std::max(1, int(std::ceil(span / step - 1e-9)));
        valueAxis->setRange(0, step * ticks);
        valueAxis->setTickCount(ticks + 1);
        valueAxis->setTitleText(axisTitle_);
    } else {
        // Whole numbers of bookings: a top that divides into whole ticks.
        const int ceiling = std::max(1, int(std::ceil(top)));
        const int step = std::max(1, int(std::ceil(ceiling / 5.0)));
        const int ticks = int(std::ceil(double(ceiling) / step));
        valueAxis->setRange(0, step * ticks);
        valueAxis->setTickCount(ticks + 1);
    }
    valueAxis->setVisible(valueAxisVisible_);
    // One label per category, from series 0, made as a child of the chart so it draws in the
    // chart's scene.
    if (valueFormat_ && seriesCount >= 1)
        for (int k = 0; k < categories_.size(); ++k) {
            auto* item = new QGraphicsSimpleTextItem(valueFormat_(value(0, k)), c);
            if (labelFont_)
                item->setFont(*labelFont_);
            valueItems_ << item;
        }
    placeValueLabels();

    // The alignment is applied only while the legend is shown.
    c->legend()->setVisible(legend_);
    if (legend_)
        c->legend()->setAlignment(legendAlign_);
}

} // namespace charts
