// The accent-blind search condition against the database's own folding function: for every
// character of Windows-1252 (each letter in both cases, accented or not) and for whole words,
// both give exactly the same rows.
#include "TestDb.h"
#include "db/Query.h"

#include <QTest>

using namespace testing;

namespace
{
QString win1252Char(int byte)
{
    // Bytes 0x80-0x9F hold a few letters and signs; the rest is Latin-1.
    static const char16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
        0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    if (byte >= 0x80 && byte < 0xA0)
        return high[byte - 0x80] ? QString(QChar(high[byte - 0x80])) : QString();
    return QString(QChar(byte));
}

// ƒ has no upper case in the code page: the engine's case-blind comparison fails on it, so it is
// kept out of the table the old condition has to scan (see fHookWithoutUpperCase).
const QString fHook = QString(QChar(0x0192));
} // namespace

class TestAccentBlind : public QObject
{
    Q_OBJECT
    std::unique_ptr<db::Connection> conn;

    QList<int> ids(const QString& where)
    {
        db::Query q(conn.get());
        q.sql().add(QStringLiteral("select id from grupo where ") + where + QStringLiteral(" order by id"));
        q.open();
        QList<int> out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(QStringLiteral("ID")).asInteger();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        conn = TestDb::connect(TestDb::freshCopy());
        // One row per character of the code page between two letters, then whole names.
        QStringList texts;
        for (int b = 1; b < 256; ++b) {
            const QString c = win1252Char(b);
            if (!c.isEmpty() && c != fHook)
                texts << QStringLiteral("x") + c + QStringLiteral("y") << c;
        }
        texts << QStringLiteral("João Gonçalves") << QStringLiteral("JOAO") << QStringLiteral("joana")
              << QStringLiteral("Maria da Conceição") << QStringLiteral("CONCEIÇÃO PAIXÃO")
              << QStringLiteral("Ana D'Almeida") << QStringLiteral("Ana ") << QStringLiteral("Ana")
              << QStringLiteral("Ana\nSá") << QStringLiteral("  Zoë Ÿvonne ") << QStringLiteral("Æsa Øster Straße")
              << QStringLiteral("Šárka Žofie Œuvre") << QStringLiteral("100% [a_b] (c|d) {e} f+g*h? ^-\\")
              << QStringLiteral("Ñuño Ýñez") << QString();
        for (const QString& t : texts)
            conn->execute(QStringLiteral("insert into grupo (id, descricao) values (0, ?)"),
                { t.isNull() ? QVariant() : QVariant(t) });
    }

    void sameRowsAsTheFoldingFunction_data()
    {
        QTest::addColumn<QString>("text");
        for (int b = 1; b < 256; ++b) {
            const QString c = win1252Char(b);
            if (!c.isEmpty() && c != fHook)
                QTest::addRow("byte %02x", b) << c;
        }
        for (const char* w : { "joão", "JOAO", "conceicao", "CONCEIÇÃO", "ção", "d'alm", "ana ", "a\ns", "zoe yv", "ÿV",
                 "æsa", "straße", "STRASSE", "šár", "ŽOF", "œu", "100%", "[a_b]", "_", "%", "(c|d)", "{e}", "f+g*h?",
                 "^-\\", "\\", "  ", "nuno yn", "ÑUÑO ÝÑ", "x€y", "€" })
            QTest::addRow("%s", w) << QString::fromUtf8(w);
    }
    void sameRowsAsTheFoldingFunction()
    {
        QFETCH(QString, text);
        const QList<int> expected
            = ids(QStringLiteral("trataacentos(descricao) containing trataacentos(") + db::sqlQuote(text) + ")");
        QCOMPARE(ids(db::accentBlindContaining(QStringLiteral("descricao"), text)), expected);
    }

    void emptyTextFindsEveryNamedRow()
    {
        QCOMPARE(ids(db::accentBlindContaining(QStringLiteral("descricao"), QString())),
            ids(QStringLiteral("descricao is not null")));
    }

    // The folding function's case-blind comparison fails outright on a ƒ in any scanned name; the
    // search now finds it as itself instead of failing for every text.
    void fHookWithoutUpperCase()
    {
        conn->execute(
            QStringLiteral("insert into grupo (id, descricao) values (0, ?)"), { QStringLiteral("a") + fHook });
        const int id = conn->scalar(QStringLiteral("select max(id) from grupo")).toInt();
        QCOMPARE(ids(db::accentBlindContaining(QStringLiteral("descricao"), fHook)), QList<int> { id });
        QVERIFY(ids(db::accentBlindContaining(QStringLiteral("descricao"), QStringLiteral("A"))).contains(id));
        conn->execute(QStringLiteral("delete from grupo where id = ?"), { id });
    }

    // A character the database cannot hold is refused as anywhere else, not turned into '?'.
    void textOutsideTheCodePageIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(db::DbError, ids(db::accentBlindContaining(QStringLiteral("descricao"), "ł")));
    }
};

QTEST_GUILESS_MAIN(TestAccentBlind)
#include "tst_accentblind.moc"
