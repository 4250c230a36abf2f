#include "SqlText.h"

namespace db
{

QString sqlQuote(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

qint64 parseWholeNumber(const QString& text, bool* ok)
{
    bool good = false;
    const qint64 v = text.trimmed().toLongLong(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

void SqlLines::clear()
{
    lines_.clear();
    changed();
}

void SqlLines::add(const QString& line)
{
    lines_ << line;
    changed();
}

void SqlLines::setText(const QString& text)
{
    lines_ = text.split('\n');
    changed();
}

} // namespace db
