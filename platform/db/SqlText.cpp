#include "SqlText.h"

#include "Fb.h"

#include <QHash>

namespace db
{

QString sqlQuote(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

namespace
{

// The accent folding of the database's TRATAACENTOS: each pair is (accented, plain).
constexpr char16_t foldPairs[][2] = { { u'á', u'a' }, { u'à', u'a' }, { u'â', u'a' }, { u'ã', u'a' }, { u'ä', u'a' },
    { u'å', u'a' }, { u'Á', u'A' }, { u'À', u'A' }, { u'Â', u'A' }, { u'Ã', u'A' }, { u'Ä', u'A' }, { u'Å', u'A' },
    { u'ç', u'c' }, { u'Ç', u'C' }, { u'é', u'e' }, { u'è', u'e' }, { u'ê', u'e' }, { u'ë', u'e' }, { u'É', u'E' },
    { u'È', u'E' }, { u'Ê', u'E' }, { u'Ë', u'E' }, { u'í', u'i' }, { u'ì', u'i' }, { u'î', u'i' }, { u'ï', u'i' },
    { u'Í', u'I' }, { u'Ì', u'I' }, { u'Î', u'I' }, { u'Ï', u'I' }, { u'ó', u'o' }, { u'ò', u'o' }, { u'ô', u'o' },
    { u'õ', u'o' }, { u'ö', u'o' }, { u'Ó', u'O' }, { u'Ò', u'O' }, { u'Ô', u'O' }, { u'Õ', u'O' }, { u'Ö', u'O' },
    { u'ú', u'u' }, { u'ù', u'u' }, { u'û', u'u' }, { u'ü', u'u' }, { u'Ú', u'U' }, { u'Ù', u'U' }, { u'Û', u'U' },
    { u'Ü', u'U' }, { u'ñ', u'n' }, { u'Ñ', u'N' }, { u'ý', u'y' }, { u'ÿ', u'y' }, { u'Ý', u'Y' }, { u'Ÿ', u'Y' } };

char16_t fold(char16_t c)
{
    for (const auto& p : foldPairs)
        if (p[0] == c)
            return p[1];
    return c;
}

// CONTAINING's upper case on Windows-1252 texts: ASCII, the Latin-1 letters and the four
// letters of 0x80-0x9F that have a case. ƒ has no upper case in the code page (the engine
// fails on it); here it only matches itself.
char16_t upper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    switch (c) {
    case u'š':
        return u'Š';
    case u'œ':
        return u'Œ';
    case u'ž':
        return u'Ž';
    case u'ÿ':
        return u'Ÿ';
    default:
        return c;
    }
}

// Every character of the code page, grouped by what it compares as.
const QHash<char16_t, QString>& letterClasses()
{
    static const QHash<char16_t, QString> classes = [] {
        QHash<char16_t, QString> out;
        for (int b = 1; b < 256; ++b) {
            const char byte = char(b);
            const QString c = fb::fromWin1252(&byte, 1);
            out[upper(fold(c.at(0).unicode()))] += c;
        }
        return out;
    }();
    return classes;
}

} // namespace

QString accentBlindContaining(const QString& column, const QString& text)
{
    static const QString special = QStringLiteral("[]()|^-+*%_?{}\\");
    QString pattern = QStringLiteral("%");
    for (const QChar ch : text) {
        const QString cls = letterClasses().value(upper(fold(ch.unicode())));
        if (cls.size() > 1)
            pattern += QLatin1Char('[') + cls + QLatin1Char(']');
        else if (special.contains(ch))
            pattern += QLatin1Char('\\') + ch;
        else
            pattern += ch;
    }
    pattern += QLatin1Char('%');
    // A statement's literal holds at most 64 KB: a text that long (far beyond any name) keeps the
    // function, with its own limit and message.
    if (pattern.size() > 30000)
        return QStringLiteral("trataacentos(%1) containing trataacentos(%2)").arg(column, sqlQuote(text));
    return column + QStringLiteral(" similar to ") + sqlQuote(pattern) + QStringLiteral(" escape '\\'");
}

QString withoutClosingOrder(const QString& sql)
{
    // The words outside brackets, quotes and comments, with where they start.
    QStringList words;
    QList<qsizetype> starts;
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        auto skipTo = [&](const QString& end, qsizetype from) {
            const qsizetype j = sql.indexOf(end, from);
            i = j < 0 ? n : j + end.size() - 1;
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            skipTo(QString(c), i + 1); // a doubled quote just opens the text again
        else if (sql.mid(i, 2) == QLatin1String("--"))
            skipTo(QStringLiteral("\n"), i);
        else if (sql.mid(i, 2) == QLatin1String("/*"))
            skipTo(QStringLiteral("*/"), i + 2);
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n
                && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            if (depth == 0) {
                words << sql.mid(i, j - i).toLower();
                starts << i;
            }
            i = j - 1;
        }
    }
    // FIRST and SKIP pick their rows in the statement's order.
    for (qsizetype w = 0; w + 1 < words.size(); ++w)
        if (words[w] == QLatin1String("select")
            && (words[w + 1] == QLatin1String("first") || words[w + 1] == QLatin1String("skip")))
            return sql;
    for (qsizetype w = words.size() - 2; w >= 0; --w) {
        if (words[w] != QLatin1String("order") || words[w + 1] != QLatin1String("by"))
            continue;
        for (qsizetype t = w + 2; t < words.size(); ++t)
            if (words[t] == QLatin1String("rows") || words[t] == QLatin1String("offset")
                || words[t] == QLatin1String("fetch"))
                return sql;
        return sql.left(starts[w]);
    }
    return sql;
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
