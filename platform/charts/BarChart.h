#pragma once

// A bar chart over a small table of numbers: categories along one axis, one bar per series in
// each category. The windows fill it from their in-memory tables after every count.

#include <QFont>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QAbstractBarSeries;
class QBarCategoryAxis;
class QValueAxis;
QT_END_NAMESPACE

namespace charts
{

class BarChart : public QWidget
{
    Q_OBJECT
public:
    enum class Orientation { Columns, Bars }; // upright columns, or horizontal bars

    explicit BarChart(QWidget* parent = nullptr);

    void setOrientation(Orientation o);
    // Categories drawn in reverse order along their axis (the first one last).
    void setReverseCategories(bool on);
    // With one series, each category gets a colour of its own (instead of one colour per series).
    void setColourByCategory(bool on);
    // Legend shown at `alignment` (Qt::AlignBottom, ...); hidden with setLegendVisible(false).
    void setLegendVisible(bool on, Qt::Alignment alignment = Qt::AlignBottom);
    void setSeriesTitles(const QStringList& titles);
    void setBarLabelsVisible(bool on);
    // The value axis with its numbers (a small chart may show the numbers on the bars instead).
    void setValueAxisVisible(bool on);
    void setCategoryFont(const QFont& font);

    // values[s][c]: series s, category c. Draws the chart again.
    void setData(const QStringList& categories, const QVector<QVector<double>>& values);
    void clearData() { setData({}, {}); }

    // What is drawn now (for the windows' own checks and for tests): categories in data order,
    // and as they lie along the axis from its origin.
    QStringList categories() const { return categories_; }
    QStringList axisCategories() const;
    QStringList seriesTitles() const { return titles_; }
    double value(int series, int category) const;
    QChart* chart() const;
    QChartView* view() const { return view_; }
    bool legendVisible() const { return legend_; }
    bool reverseCategories() const { return reverse_; }

    // The palette the bars take their colours from, in order.
    static QColor colour(int n);

private:
    void rebuild();
    QChartView* view_;
    Orientation orientation_ = Orientation::Columns;
    bool reverse_ = false;
    bool byCategory_ = false;
    bool legend_ = true;
    bool barLabels_ = false;
    bool valueAxisVisible_ = true;
    std::optional<QFont> labelFont_;
    Qt::Alignment legendAlign_ = Qt::AlignBottom;
    QStringList titles_;
    QStringList categories_;
    QVector<QVector<double>> values_;
};

} // namespace charts
