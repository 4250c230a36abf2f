#pragma once

// A bar chart over a small table of numbers: categories along one axis, one bar per series in
// each category. The windows fill it from their in-memory tables after every count.

#include <QFont>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QAbstractBarSeries;
class QBarCategoryAxis;
class QValueAxis;
class QGraphicsSimpleTextItem;
class QPainter;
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
    // Amounts instead of counts: the value axis takes round steps of any size its tick labels
    // can show (whole ones for whole amounts), its title, and its tick labels as `tickFormat`
    // (printf style, e.g. "%.0f").
    void setAmountAxis(const QString& title, const QString& tickFormat = QStringLiteral("%.0f"));
    // Each bar's value written just past its end, as `format` gives it (works with colours by
    // category too, where the series' own labels cannot lie outside the bars).
    void setValueLabels(std::function<QString(double)> format);
    QStringList valueLabels() const; // the texts drawn, in data order (for checks)

    // Draws the chart into `target` of a painter (a printer's page).
    void render(QPainter& painter, const QRectF& target);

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
    void placeValueLabels();
    QChartView* view_;
    Orientation orientation_ = Orientation::Columns;
    bool reverse_ = false;
    bool byCategory_ = false;
    bool legend_ = true;
    bool barLabels_ = false;
    bool valueAxisVisible_ = true;
    std::optional<QFont> labelFont_;
    bool amounts_ = false;
    QString axisTitle_;
    QString tickFormat_ = QStringLiteral("%d");
    std::function<QString(double)> valueFormat_;
    QList<QGraphicsSimpleTextItem*> valueItems_;
    Qt::Alignment legendAlign_ = Qt::AlignBottom;
    QStringList titles_;
    QStringList categories_;
    QVector<QVector<double>> values_;
};

} // namespace charts
