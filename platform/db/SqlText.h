#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db
{

// A text value written into SQL built as text: between single quotes, apostrophes doubled.
QString sqlQuote(const QString& text);

// An accent- and case-blind "column holds text" condition: the rows of
//   TRATAACENTOS(column) CONTAINING TRATAACENTOS('text')
// without calling the function on every row. Each letter of the text becomes the set of letters
// that fold and upper-case to the same one (SIMILAR TO), so the scan runs at the engine's speed.
QString accentBlindContaining(const QString& column, const QString& text);

// Converts what the user typed where a whole number is expected; nullopt-like: ok=false when it is not one.
qint64 parseWholeNumber(const QString& text, bool* ok);

// The statement without its closing ORDER BY, for a count of its rows or a read of some by their
// keys: the order costs the server a sort or a walk of its whole index and changes nothing in
// which rows it gives. The statement as it is when that clause is followed by ROWS, OFFSET or
// FETCH, or the select begins with FIRST or SKIP, which limit the rows in that order.
QString withoutClosingOrder(const QString& sql);

// The SQL of a query, held as lines: a window builds its statement a line at a time (clear(),
// add(), <<), adding a condition or an order where its choices ask for one; text() joins the
// lines with line breaks. onChange runs after every change (a query closes on it).
class SqlLines
{
public:
    void clear();
    void add(const QString& line);
    SqlLines& operator<<(const QString& line)
    {
        add(line);
        return *this;
    }
    void setText(const QString& text);
    QString text() const { return lines_.join('\n'); }
    const QStringList& lines() const { return lines_; }
    int count() const { return int(lines_.size()); }
    QString operator[](int i) const { return lines_.at(i); }
    std::function<void()> onChange;

private:
    void changed()
    {
        if (onChange)
            onChange();
    }
    QStringList lines_;
};

} // namespace db
