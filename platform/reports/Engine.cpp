// Lays a report's design out in pages: bands in their order on the design page, data bands once
// per row, groups opened and closed as their conditions change, page breaks with page header
// and footer, stretching texts, aggregates per group, page or report.

#include "Expression.h"
#include "Prepared.h"
#include "Render.h"
#include "db/Query.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace reports
{

namespace
{

using db::isNull;
using db::isNumber;

QString plainNumber(double d)
{
    // Past 2^63 a double holds no whole number of ours exactly and its digits beyond the 15th are
    // noise of its binary form: it prints as a spreadsheet shows it, 15 digits and then zeros.
    if (std::isfinite(d) && std::abs(d) >= 0x1p63) {
        const QString e = QString::number(d, 'e', 14); // "9.22337203700025e+18"
        return e.section(QLatin1Char('e'), 0, 0).remove(QLatin1Char('.'))
            + QString(e.section(QLatin1Char('e'), 1).toInt() - 14, QLatin1Char('0'));
    }
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString defaultText(const QVariant& v)
{
    if (isNull(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

QString groupDigits(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char('.');
        out += digits[i];
    }
    return out;
}

// The most decimals a format prints: 17 significant digits tell every double from its
// neighbours, so past them a value of 0,1 or more (money, measures, counts) shows only the
// digits of its binary fraction, never more of what it holds.
constexpr int maxDecimals = std::numeric_limits<double>::max_digits10;

QString fixed(double d, int decimals, bool thousands)
{
    decimals = std::min(decimals, maxDecimals);
    QString s = QString::number(std::abs(d), 'f', decimals);
    QString whole = s.section(QLatin1Char('.'), 0, 0);
    const QString frac = s.section(QLatin1Char('.'), 1);
    if (thousands)
        whole = groupDigits(whole);
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char(',') + frac;
    const bool negative = d < 0 && QString(out).remove(QRegularExpression(QStringLiteral("[0,.]"))).size() > 0;
    return negative ? QLatin1Char('-') + out : out;
}

// Delphi's Format ("%2.2f", "%d", "%n", "%m", "%g") and FormatFloat ("#,##0.00") masks.
QString formatNumber(const QVariant& v, const QString& format)
{
    const double d = v.toDouble();
    if (format.startsWith(QLatin1Char('%'))) {
        static const QRegularExpression re(
            QStringLiteral("^%-?(\\d*)(?:\\.(\\d+))?([dfnmge])$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(format.trimmed());
        if (m.hasMatch()) {
            const QChar kind = m.captured(3).toLower()[0];
            bool fits = true;
            int prec = m.captured(2).isEmpty() ? 2 : m.captured(2).toInt(&fits);
            if (!fits || prec > maxDecimals) // more digits than an int holds, or than the value
                prec = maxDecimals;
            switch (kind.toLatin1()) {
            case 'd':
                // A whole number prints as it is: a double holds 53 bits of its 64.
                if (v.typeId() == QMetaType::ULongLong)
                    return QString::number(v.toULongLong());
                if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
                    return QString::number(v.toLongLong());
                if (!(std::abs(d) < 0x1p63)) // past what a whole number of 64 bits holds
                    return plainNumber(std::round(d));
                return QString::number(qint64(std::llround(d)));
            case 'f':
                return fixed(d, prec, false);
            case 'n':
                return fixed(d, prec, true);
            case 'm':
                return fixed(d, prec, true) + QStringLiteral(" €");
            case 'e':
                return QString::number(d, 'e', prec).replace(QLatin1Char('.'), QLatin1Char(','));
            default:
                return plainNumber(d);
            }
        }
        return plainNumber(d);
    }
    const QString mask = format.section(QLatin1Char(';'), 0, 0);
    const int dot = int(mask.indexOf(QLatin1Char('.')));
    int decimals = 0;
    if (dot >= 0)
        for (int i = dot + 1; i < mask.size() && (mask[i] == QLatin1Char('0') || mask[i] == QLatin1Char('#')); ++i)
            ++decimals;
    const bool thousands = mask.left(dot < 0 ? mask.size() : dot).contains(QLatin1Char(','));
    QString out = fixed(d, decimals, thousands);
    // Optional decimals (#) drop their trailing zeros.
    if (dot >= 0 && mask.mid(dot + 1).startsWith(QLatin1Char('#'))) {
        while (out.endsWith(QLatin1Char('0')) && out.contains(QLatin1Char(',')))
            out.chop(1);
        if (out.endsWith(QLatin1Char(',')))
            out.chop(1);
    }
    if (mask.startsWith(QLatin1Char('#')) && out.startsWith(QLatin1String("0")) && !mask.contains(QLatin1Char('0')))
        out = out.mid(1);
    // Text around the mask ("0.00 €").
    int lead = 0;
    while (lead < mask.size() && !QStringLiteral("#0,.").contains(mask[lead]))
        ++lead;
    int trail = int(mask.size());
    while (trail > lead && !QStringLiteral("#0,.").contains(mask[trail - 1]))
        --trail;
    return mask.left(lead).remove(QLatin1Char('"')) + out + mask.mid(trail).remove(QLatin1Char('"'));
}

// Delphi's date masks (dd/mm/yyyy hh:nn) in Qt's terms.
QString qtDateMask(const QString& f)
{
    QString out;
    bool afterHour = false;
    int i = 0;
    const auto run = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i].toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(f.indexOf(f[i], i + 1));
            const QString lit = f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            out += QLatin1Char('\'') + QString(lit).replace(QLatin1String("'"), QLatin1String("''"))
                + QLatin1Char('\'');
            i = end < 0 ? int(f.size()) : end + 1;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        const int n = run(c);
        if (c == QLatin1Char('y')) {
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else if (c == QLatin1Char('m')) {
            if (afterHour && n <= 2)
                out += QString(n, QLatin1Char('m'));
            else
                out += QString(std::min(n, 4), QLatin1Char('M'));
        } else if (c == QLatin1Char('d')) {
            out += QString(std::min(n, 4), QLatin1Char('d'));
        } else if (c == QLatin1Char('h')) {
            out += QString(std::min(n, 2), QLatin1Char('h'));
        } else if (c == QLatin1Char('n')) {
            out += QString(std::min(n, 2), QLatin1Char('m'));
        } else if (c == QLatin1Char('s')) {
            out += QString(std::min(n, 2), QLatin1Char('s'));
        } else if (c == QLatin1Char('z')) {
            out += QStringLiteral("zzz");
        } else if (c.isLetter()) {
            out += QLatin1Char('\'') + f.mid(i, n) + QLatin1Char('\'');
        } else {
            out += f.mid(i, n);
        }
        if (c.isLetter())
            afterHour = c == QLatin1Char('h');
        i += n;
    }
    return out;
}

QString formatValue(const QVariant& v, const ReportObject& o)
{
    if (isNull(v))
        return {};
    if (o.hideZeros && isNumber(v) && v.toDouble() == 0)
        return {};
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    switch (o.formatKind) {
    case FormatKind::Numeric:
        if (isNumber(v) && !o.format.isEmpty())
            return formatNumber(v, o.format);
        break;
    case FormatKind::DateTime:
        if (o.format.isEmpty())
            break;
        if (v.typeId() == QMetaType::QDate)
            return pt.toString(v.toDate().startOfDay(), qtDateMask(o.format));
        if (v.typeId() == QMetaType::QDateTime)
            return pt.toString(v.toDateTime(), qtDateMask(o.format));
        if (v.typeId() == QMetaType::QTime)
            return pt.toString(v.toTime(), qtDateMask(o.format));
        break;
    case FormatKind::Boolean: {
        const QStringList texts = o.format.split(QLatin1Char(','));
        const bool on = isNumber(v) ? v.toDouble() != 0 : v.toBool();
        return texts.value(on ? 1 : 0);
    }
    case FormatKind::Text:
        break;
    }
    return defaultText(v);
}

struct CObject {
    const ReportObject* o = nullptr;
    QList<Segment> segments; // Text with expressions
    QList<QList<Segment>> runSegments; // the template's own rich text: each run, in order
    NodePtr field; // bound to a field
};

struct CBand {
    const Band* b = nullptr;
    QList<CObject> objects;
    NodePtr condition;
    DataSet* dataSet = nullptr;
    CBand* master = nullptr; // group footers: the data band of their group
};

struct Block {
    CBand* master = nullptr;
    QList<CBand*> headers; // outermost first
    QList<CBand*> footers; // same order as headers, null where a group has no footer
    int rows() const { return master->dataSet ? master->dataSet->rowCount() : master->b->rowCount; }
};

// The bands of one design page by their part in its layout.
struct DesignBands {
    CBand *title = nullptr, *pageHeader = nullptr, *pageFooter = nullptr, *summary = nullptr;
    QList<Block> blocks;
};

class Engine
{
public:
    explicit Engine(Report& r)
        : r_(r)
        , src_(r.sourceName().isEmpty() ? QStringLiteral("(sem nome)") : r.sourceName())
    {
    }

    PreparedReport run()
    {
        if (r_.pages().isEmpty())
            fail(QString(), QStringLiteral("o relatório não tem páginas."));
        for (const QString& name : r_.dataSetNames())
            if (DataSet* ds = r_.dataSet(name))
                ds->beginReport();
        now_ = QDateTime::currentDateTime();
        clock_.start();
        compile();
        checkWholeRun();
        layOut();
        if (usesTotal_) {
            totalPages_ = int(out_.pages.size());
            layOut();
        }
        out_.steps = runSteps_;
        out_.title = r_.title().isEmpty() ? QFileInfo(r_.sourceName()).completeBaseName() : r_.title();
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const QString& object, const QString& what) const
    {
        if (object.isEmpty())
            throw ReportError(QStringLiteral("Relatório \"%1\": %2").arg(src_, what));
        throw ReportError(QStringLiteral("Relatório \"%1\", objecto \"%2\": %3").arg(src_, object, what));
    }

    // ------------------------------------------------------------ compile and check names

    static const QSet<QString>& builtins()
    {
        static const QSet<QString> names = { QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("NOW"),
            QStringLiteral("PAGE"), QStringLiteral("PAGE#"), QStringLiteral("TOTALPAGES"),
            QStringLiteral("TOTALPAGES#"), QStringLiteral("LINE"), QStringLiteral("LINE#") };
        return names;
    }

    // Checks the names of a tree against what is offered. Returns how deep the tree nests, a
    // template variable's name reaching down through its own expression; `above` is how many
    // levels stand above the tree where it is used, so a chain of variables is held to
    // maxExpressionDepth as a whole (evaluating it goes as deep).
    int resolve(const NodePtr& root, const QString& object, int above = 0)
    {
        if (!root)
            return 0;
        if (above >= maxExpressionDepth)
            tooDeep(object);
        Node& n = *root;
        int height = 1;
        switch (n.op) {
        case Node::Field:
            n.dataSet = r_.dataSet(n.a);
            if (!n.dataSet)
                fail(object, QStringLiteral("o conjunto de dados \"%1\" não está disponível.").arg(n.a));
            n.fieldIndex = n.dataSet->fieldIndex(n.b);
            if (n.fieldIndex < 0 && n.dataSet->fieldNames().isEmpty())
                fail(object, QStringLiteral("o conjunto de dados \"%1\" não está aberto.").arg(n.a));
            if (n.fieldIndex < 0)
                fail(object, QStringLiteral("o campo \"%1\" não existe no conjunto de dados \"%2\".").arg(n.b, n.a));
            break;
        case Node::Name: {
            const QString upper = n.a.toUpper();
            const auto var = r_.variables().constFind(upper);
            if (var != r_.variables().constEnd()) {
                if (!var->isValue) // its expression, one level below the name
                    height = 1 + templateVariable(upper, object, above + 1);
            } else if (builtins().contains(upper)) {
                if (upper.startsWith(QLatin1String("TOTALPAGES")))
                    usesTotal_ = true;
            } else if (r_.dataSet(n.a)) {
                fail(object, QStringLiteral("falta o campo do conjunto de dados \"%1\".").arg(n.a));
            } else {
                fail(object, QStringLiteral("a variável \"%1\" não existe.").arg(n.a));
            }
            break;
        }
        case Node::Count:
        case Node::Sum:
            if (!dataBands_.contains(n.a.toUpper()))
                fail(object, QStringLiteral("a banda de dados \"%1\" não existe.").arg(n.a));
            break;
        default:
            break;
        }
        const int below = std::max(resolve(n.left, object, above + 1), resolve(n.right, object, above + 1));
        return std::max(height, 1 + below);
    }

    // Refuses a chain of template variables nested past maxExpressionDepth, naming the
    // expression of the innermost variable reached.
    [[noreturn]] void tooDeep(const QString& object) const
    {
        const QString name = chain_.isEmpty() ? QString() : chain_.last();
        const QString expression = r_.variables().value(name).expression;
        fail(object,
            QStringLiteral("a expressão não se avalia: %1, na variável \"%2\"")
                .arg(tooDeepReason(expression), r_.variableNames().value(name, name)));
    }

    // Parses and checks a template variable once; returns how deep its expression nests, which
    // stands `above` levels down where it is used.
    int templateVariable(const QString& upper, const QString& object, int above)
    {
        if (variableTrees_.contains(upper)) {
            const int height = variableHeights_.value(upper);
            if (above + height > maxExpressionDepth) {
                chain_.append(upper);
                tooDeep(object);
            }
            return height;
        }
        if (resolving_.contains(upper))
            fail(object, QStringLiteral("a variável \"%1\" refere-se a si própria.").arg(upper));
        resolving_.insert(upper);
        chain_.append(upper);
        const QString expression = r_.variables().value(upper).expression;
        NodePtr tree;
        if (expression.trimmed().isEmpty()) {
            tree = std::make_shared<Node>();
            tree->literal = QString();
        } else {
            tree = parse(expression, object, false);
        }
        const int height = resolve(tree, object, above);
        chain_.removeLast();
        resolving_.remove(upper);
        variableTrees_.insert(upper, tree);
        variableHeights_.insert(upper, height);
        return height;
    }

    NodePtr parse(const QString& text, const QString& object, bool brackets)
    {
        QString t = text.trimmed();
        if (brackets && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            t = t.mid(1, t.size() - 2);
        try {
            return parseExpression(t);
        } catch (const TooDeep& e) {
            fail(object, QStringLiteral("a expressão não se avalia: %1").arg(QString::fromUtf8(e.what())));
        } catch (const std::invalid_argument& e) {
            fail(object, QStringLiteral("a expressão não se avalia (%1): %2").arg(QString::fromUtf8(e.what()), text));
        }
    }

    // A text of the template with its [expressions], checked against what is offered.
    QList<Segment> segments(const ReportObject& o, const QString& text)
    {
        QList<Segment> out;
        if (!o.allowExpressions)
            return { { text, nullptr } };
        try {
            out = parseText(text, QStringLiteral("["), QStringLiteral("]"));
        } catch (const std::invalid_argument& e) {
            fail(o.name, QStringLiteral("a expressão não se avalia: %1").arg(QString::fromUtf8(e.what())));
        }
        for (const Segment& s : out)
            resolve(s.expression, o.name);
        return out;
    }

    void compile()
    {
        cpages_.clear();
        dataBands_.clear();
        for (const Page& p : r_.pages())
            for (const Band& b : p.bands)
                if (b.kind == Band::MasterData)
                    dataBands_.insert(b.name.toUpper());
        for (const Page& p : r_.pages()) {
            std::vector<CBand> bands;
            for (const Band& b : p.bands) {
                CBand cb;
                cb.b = &b;
                if (b.kind == Band::MasterData && !b.dataSet.isEmpty()) {
                    cb.dataSet = r_.dataSet(b.dataSet);
                    if (!cb.dataSet)
                        fail(b.name, QStringLiteral("o conjunto de dados \"%1\" não está disponível.").arg(b.dataSet));
                }
                if (b.kind == Band::GroupHeader) {
                    cb.condition = parse(b.condition, b.name, true);
                    resolve(cb.condition, b.name);
                }
                for (const ReportObject& o : b.objects) {
                    CObject co;
                    co.o = &o;
                    if (!o.dataField.isEmpty()) {
                        co.field = std::make_shared<Node>();
                        co.field->op = Node::Field;
                        co.field->a = o.dataSet;
                        co.field->b = o.dataField;
                        resolve(co.field, o.name);
                    } else if (o.kind == ReportObject::Text) {
                        co.segments = segments(o, o.text);
                    } else if (o.kind == ReportObject::RichText) {
                        for (const richtext::Paragraph& p : o.rich.paragraphs)
                            for (const richtext::Run& run : p.runs)
                                co.runSegments.append(segments(o, run.text));
                    }
                    cb.objects.append(co);
                }
                bands.push_back(cb);
            }
            std::stable_sort(
                bands.begin(), bands.end(), [](const CBand& a, const CBand& b) { return a.b->top < b.b->top; });
            cpages_.push_back(std::move(bands));
        }
        // Aggregates name data bands; remember them for the ranges.
        for (std::vector<CBand>& bands : cpages_)
            for (CBand& cb : bands)
                if (cb.b->kind == Band::MasterData)
                    masters_.insert(cb.b->name.toUpper(), &cb);
        designs_.clear();
        for (std::vector<CBand>& bands : cpages_)
            designs_.push_back(designBands(bands));
    }

    DesignBands designBands(std::vector<CBand>& bands) const
    {
        DesignBands d;
        QList<CBand*> pendingHeaders;
        for (CBand& cb : bands) {
            switch (cb.b->kind) {
            case Band::ReportTitle:
                d.title = d.title ? d.title : &cb;
                break;
            case Band::PageHeader:
                d.pageHeader = d.pageHeader ? d.pageHeader : &cb;
                break;
            case Band::PageFooter:
                d.pageFooter = d.pageFooter ? d.pageFooter : &cb;
                break;
            case Band::ReportSummary:
                d.summary = d.summary ? d.summary : &cb;
                break;
            case Band::GroupHeader:
                pendingHeaders.append(&cb);
                break;
            case Band::MasterData: {
                Block block;
                block.master = &cb;
                block.headers = pendingHeaders;
                block.footers = QList<CBand*>(pendingHeaders.size(), nullptr);
                pendingHeaders.clear();
                d.blocks.append(block);
                break;
            }
            case Band::GroupFooter: {
                // The innermost group of the data band above that has no footer yet.
                Block* block = d.blocks.isEmpty() ? nullptr : &d.blocks.last();
                int slot = -1;
                if (block)
                    for (int i = int(block->headers.size()) - 1; i >= 0 && slot < 0; --i)
                        if (!block->footers[i])
                            slot = i;
                if (slot < 0)
                    fail(cb.b->name, QStringLiteral("o rodapé de grupo não tem cabeçalho de grupo acima dele."));
                block->footers[slot] = &cb;
                cb.master = block->master;
                break;
            }
            }
        }
        if (!pendingHeaders.isEmpty())
            fail(pendingHeaders.first()->b->name,
                QStringLiteral("o cabeçalho de grupo não tem banda de dados abaixo dele."));
        return d;
    }

    // ------------------------------------------------------------ evaluation

    // One expression's value, held to maxEvaluationSteps steps: variables that each use the next
    // twice, or sums of sums, double their cost at each level and would otherwise run on without
    // end within the nesting allowed.
    QVariant eval(const NodePtr& n, const QString& object)
    {
        if (evalDepth_ == 0)
            steps_ = 0;
        if (++steps_ > maxEvaluationSteps)
            fail(object, QStringLiteral("a expressão não se calcula em menos de %1 passos.").arg(maxEvaluationSteps));
        if (++runSteps_ % 4096 == 0)
            checkTime(object);
        ++evalDepth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave { evalDepth_ };
        return evalStep(n, object);
    }

    [[noreturn]] void tooLong(const QString& object) const
    {
        fail(object, QStringLiteral("o relatório não se calcula em menos de %1 minutos.").arg(maxRunMinutes));
    }

    void checkTime(const QString& object) const
    {
        if (clock_.hasExpired(maxRunMinutes * 60000))
            tooLong(object);
    }

    [[noreturn]] void tooManyItems(const QString& object) const
    {
        fail(object, QStringLiteral("o relatório passa o máximo de %1 objectos e páginas impressos.").arg(maxRunItems));
    }

    // The steps every evaluation of an expression takes at the least: each of its nodes once, a
    // template variable's expression wherever its name stands, nothing for the terms of a sum
    // (over no rows they cost nothing). Held to just past maxEvaluationSteps, where an expression
    // is refused on its own.
    long long leastSteps(const Node* n)
    {
        if (!n)
            return 0;
        long long steps = 1;
        if (n->op == Node::Name) {
            const QString upper = n->a.toUpper();
            const auto var = r_.variables().constFind(upper);
            if (var != r_.variables().constEnd() && !var->isValue) {
                auto known = variableSteps_.constFind(upper);
                if (known == variableSteps_.constEnd())
                    known = variableSteps_.insert(upper, leastSteps(variableTrees_.value(upper).get()));
                steps += *known;
            }
        } else if (n->op != Node::Sum) {
            steps += leastSteps(n->left.get()) + leastSteps(n->right.get());
        }
        return std::min(steps, maxEvaluationSteps + 1);
    }

    // Calls f with each expression printing a band evaluates (null for a literal piece of text).
    template <typename F> static void forEachExpression(const CBand& cb, F f)
    {
        for (const CObject& co : cb.objects) {
            const ReportObject::Kind kind = co.o->kind;
            if (co.field
                && (kind == ReportObject::Text || kind == ReportObject::RichText || kind == ReportObject::Picture))
                f(co.field);
            else if (!co.field && kind == ReportObject::Text)
                for (const Segment& segment : co.segments)
                    f(segment.expression);
            else if (!co.field && kind == ReportObject::RichText)
                for (const QList<Segment>& run : co.runSegments)
                    for (const Segment& segment : run)
                        f(segment.expression);
        }
    }

    // The steps printing a band takes at the least; -1 when one of its expressions may be
    // refused on its own, which then names that expression.
    long long leastSteps(const CBand& cb)
    {
        const auto known = bandSteps_.constFind(&cb);
        if (known != bandSteps_.constEnd())
            return *known;
        long long steps = 0;
        forEachExpression(cb, [&](const NodePtr& n) {
            const long long least = leastSteps(n.get());
            if (least > maxEvaluationSteps || steps < 0)
                steps = -1;
            else
                steps += least;
        });
        bandSteps_.insert(&cb, steps);
        return steps;
    }

    // The steps each row of `master` takes at the least in the sums over it that an expression
    // holds, not those within the terms of a sum nor those of template variables: a variable's
    // sum is shared by every band that uses it, and may go on from the total another one kept.
    long long rowSteps(const Node* n, const CBand* master)
    {
        if (!n)
            return 0;
        if (n->op == Node::Sum)
            return masters_.value(n->a.toUpper()) == master ? leastSteps(n->left.get()) : 0;
        return std::min(rowSteps(n->left.get(), master) + rowSteps(n->right.get(), master), maxEvaluationSteps + 1);
    }

    long long rowSteps(const CBand& cb, const CBand* master)
    {
        long long steps = 0;
        forEachExpression(cb, [&](const NodePtr& n) { steps = saturated(steps + rowSteps(n.get(), master)); });
        return steps;
    }

    // ------------------------------------------------------------ the whole run told before it starts

    // What a run takes at the least, and the bands that take the most of it.
    struct Cost {
        long long steps = 0, items = 0;
        const CBand *slowest = nullptr, *largest = nullptr;
        long long slowestSteps = -1, largestItems = -1;

        // A band printed `times` times, `steps` steps and `items` items each time.
        void add(const CBand* cb, long long times, long long steps, long long items)
        {
            const long long s = product(times, steps), i = product(times, items);
            this->steps = saturated(this->steps + s);
            this->items = saturated(this->items + i);
            if (cb && s > slowestSteps)
                slowest = cb, slowestSteps = s;
            if (cb && i > largestItems)
                largest = cb, largestItems = i;
        }
    };

    // Sums of counts stay well within 64 bits: each term is held to this.
    static constexpr long long countCap = 1LL << 60;
    static long long saturated(long long n) { return std::min(n, countCap); }
    static long long product(long long a, long long b) { return a > 0 && b > countCap / a ? countCap : a * b; }

    // The pages a design page takes at the least: its rows, each band as high as its design at
    // the least, on pages that hold no more than the paper less the bands each page opens with
    // and closes with.
    static long long leastPages(const Page& page, const DesignBands& d)
    {
        const auto height = [](const CBand* cb, bool prints) { return cb && prints ? cb->b->height : 0.0; };
        const double body = (page.paperHeight - page.topMargin - page.bottomMargin) * unitsPerMm;
        const double later = body - height(d.pageHeader, true) - height(d.pageFooter, true);
        const double first = body - height(d.title, true)
            - height(d.pageHeader, d.pageHeader && d.pageHeader->b->printOnFirstPage)
            - height(d.pageFooter, d.pageFooter && d.pageFooter->b->printOnFirstPage);
        const double room = std::max(first, later) + 0.01;
        long long pages = 1;
        for (const Block& block : d.blocks) {
            const long long n = block.rows();
            const double h = block.master->b->height;
            if (n <= 0)
                continue;
            if (block.master->b->startNewPage)
                pages = std::max(pages, n);
            if (h > 0 && room > 0) {
                const long long perPage = std::max(1LL, (long long)std::min(room / h, double(countCap)));
                pages = std::max(pages, (n + perPage - 1) / perPage);
            }
        }
        return pages;
    }

    // The least a design page's bands take: each data band's rows, the sums of footers over the
    // rows of their bands, the page header and footer on each page and the pages themselves.
    void addLeastCost(const Page& page, const DesignBands& d, Cost& cost)
    {
        const auto steps = [&](const CBand* cb) { return std::max(0LL, leastSteps(*cb)); };
        const auto items = [](const CBand* cb) { return (long long)cb->objects.size(); };
        const long long pages = leastPages(page, d);
        cost.add(nullptr, pages, 0, 1);
        if (d.title)
            cost.add(d.title, 1, steps(d.title), items(d.title));
        if (const CBand* h = d.pageHeader)
            cost.add(h, pages - (h->b->printOnFirstPage ? 0 : 1), steps(h), items(h));
        const CBand* f = d.pageFooter;
        const bool footerOnEveryPage = f && f->b->printOnFirstPage && f->b->printOnLastPage;
        if (f)
            cost.add(f, std::max(0LL, pages - (f->b->printOnFirstPage ? 0 : 1) - (f->b->printOnLastPage ? 0 : 1)),
                steps(f), items(f));
        if (d.summary)
            cost.add(d.summary, 1, steps(d.summary), items(d.summary));
        for (const Block& block : d.blocks) {
            const long long n = block.rows();
            if (n <= 0)
                continue;
            const CBand* m = block.master;
            cost.add(m, n, steps(m), items(m));
            // Each footer sums the rows of its group (of its page, of the report) over them all.
            for (const CBand* footer : block.footers)
                if (footer)
                    cost.add(footer, n, rowSteps(*footer, m), 0);
            if (footerOnEveryPage)
                cost.add(f, n, rowSteps(*f, m), 0);
            if (d.summary)
                cost.add(d.summary, n, rowSteps(*d.summary, m), 0);
            // Each group opens at least once; the outermost condition is evaluated on every row.
            for (const CBand* header : block.headers)
                cost.add(header, 1, steps(header), items(header));
            for (const CBand* footer : block.footers)
                if (footer)
                    cost.add(footer, 1, steps(footer), items(footer));
            if (!block.headers.isEmpty())
                cost.add(
                    block.headers.first(), n, std::max(0LL, leastSteps(block.headers.first()->condition.get())), 0);
        }
    }

    // A run past its bounds that can be told before it starts is refused then, not after the wait.
    void checkWholeRun()
    {
        Cost cost;
        for (std::size_t pi = 0; pi < designs_.size(); ++pi)
            addLeastCost(r_.pages()[int(pi)], designs_[pi], cost);
        // A page count lays the report out twice.
        const long long steps = usesTotal_ ? saturated(2 * cost.steps) : cost.steps;
        const auto name = [](const CBand* cb) { return cb ? cb->b->name : QString(); };
        if (steps > maxRunSteps)
            tooLong(name(cost.slowest));
        if (cost.items > maxRunItems)
            tooManyItems(name(cost.largest));
    }

    QVariant evalStep(const NodePtr& n, const QString& object)
    {
        switch (n->op) {
        case Node::Literal:
            return n->literal;
        case Node::Field:
            return n->dataSet->value(row_.value(n->dataSet, 0), n->fieldIndex);
        case Node::Name: {
            const QString upper = n->a.toUpper();
            const auto var = r_.variables().constFind(upper);
            if (var != r_.variables().constEnd()) {
                if (var->isValue)
                    return var->value;
                if (evaluating_.contains(upper))
                    fail(object, QStringLiteral("a variável \"%1\" refere-se a si própria.").arg(n->a));
                evaluating_.insert(upper);
                const QVariant v = eval(variableTrees_.value(upper), object);
                evaluating_.remove(upper);
                return v;
            }
            if (upper == QLatin1String("DATE"))
                return now_.date();
            if (upper == QLatin1String("TIME"))
                return now_.time();
            if (upper == QLatin1String("NOW"))
                return now_;
            if (upper.startsWith(QLatin1String("PAGE")))
                return pageNo_;
            if (upper.startsWith(QLatin1String("TOTALPAGES")))
                return totalPages_ > 0 ? totalPages_ : pageNo_;
            if (upper == QLatin1String("LINE"))
                return line_;
            return lineAll_;
        }
        case Node::Negate: {
            const QVariant v = eval(n->left, object);
            if (isNull(v))
                return v;
            if (!isNumber(v))
                fail(object, QStringLiteral("não é um número: %1").arg(defaultText(v)));
            if (v.typeId() == QMetaType::Double)
                return -v.toDouble();
            // The lowest whole number has no opposite in 64 bits: carried as a double.
            const qint64 x = v.toLongLong();
            return x == std::numeric_limits<qint64>::min() ? QVariant(-double(x)) : QVariant(-x);
        }
        case Node::Binary:
            return binary(n->binary, eval(n->left, object), eval(n->right, object), object);
        case Node::Count: {
            const auto [first, last] = range(n->a);
            return qMax(0, last - first + 1);
        }
        case Node::Sum: {
            CBand* m = masters_.value(n->a.toUpper());
            const auto [first, last] = range(n->a);
            QVariant total = 0;
            int from = first;
            // A sum whose terms depend on their row alone goes on from where it was last left
            // over the same first row: the rows printed since cost one evaluation each.
            // Its terms evaluate no sum, so `kept` stays where it is while they do; a range of no
            // rows (a page footer before the band's first row) leaves it as it is.
            Running* const kept = last >= first && sumOfRows(*n, m->dataSet) ? &running_[{ n.get(), first }] : nullptr;
            if (kept && kept->next >= first && kept->next <= last + 1) {
                total = kept->total;
                from = kept->next;
            }
            const int saved = m->dataSet ? row_.value(m->dataSet, 0) : 0;
            for (int r = from; r <= last; ++r) {
                if (m->dataSet)
                    row_[m->dataSet] = r;
                const QVariant v = eval(n->left, object);
                if (!isNull(v))
                    total = binary(QLatin1Char('+'), total, v, object);
            }
            if (m->dataSet)
                row_[m->dataSet] = saved;
            if (kept)
                *kept = { std::max(first, last + 1), total };
            return total;
        }
        }
        return {};
    }

    // Whether the terms of a sum depend on nothing but the row of its data band's dataset (its
    // fields, literals, values, the report's date and time, template variables made of these),
    // so a row's term is the same whenever it is evaluated.
    bool sumOfRows(const Node& sum, const DataSet* dataSet)
    {
        const auto known = sumOfRows_.constFind(&sum);
        if (known != sumOfRows_.constEnd())
            return *known;
        const bool rowOnly = dependsOnRowOnly(sum.left.get(), dataSet);
        sumOfRows_.insert(&sum, rowOnly);
        return rowOnly;
    }

    bool dependsOnRowOnly(const Node* n, const DataSet* dataSet)
    {
        if (!n)
            return true;
        switch (n->op) {
        case Node::Field:
            return dataSet && n->dataSet == dataSet;
        case Node::Name: {
            const QString upper = n->a.toUpper();
            const auto var = r_.variables().constFind(upper);
            if (var == r_.variables().constEnd())
                return upper == QLatin1String("DATE") || upper == QLatin1String("TIME")
                    || upper == QLatin1String("NOW");
            if (var->isValue)
                return true;
            const std::pair key { upper, dataSet };
            const auto known = variablesOfRows_.constFind(key);
            if (known != variablesOfRows_.constEnd())
                return *known;
            const bool rowOnly = dependsOnRowOnly(variableTrees_.value(upper).get(), dataSet);
            variablesOfRows_.insert(key, rowOnly);
            return rowOnly;
        }
        case Node::Count:
        case Node::Sum:
            return false;
        default:
            return dependsOnRowOnly(n->left.get(), dataSet) && dependsOnRowOnly(n->right.get(), dataSet);
        }
    }

    QVariant binary(QChar op, const QVariant& a, const QVariant& b, const QString& object)
    {
        if (op == QLatin1Char('+') && (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
            return defaultText(a) + defaultText(b);
        if (isNull(a) || isNull(b)) {
            if (op == QLatin1Char('+'))
                return isNull(a) ? b : a;
            return {};
        }
        if (!isNumber(a) || !isNumber(b))
            fail(object, QStringLiteral("não se pode calcular %1 %2 %3.").arg(defaultText(a), op, defaultText(b)));
        const bool whole = a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double;
        // Whole numbers stay whole while 64 bits hold the result; past them it is carried as a
        // double, as a spreadsheet does, never wrapped round to a wrong number.
        const qint64 x = whole ? a.toLongLong() : 0, y = whole ? b.toLongLong() : 0;
        qint64 result = 0;
        switch (op.toLatin1()) {
        case '+':
            if (whole && !__builtin_add_overflow(x, y, &result))
                return QVariant(result);
            return a.toDouble() + b.toDouble();
        case '-':
            if (whole && !__builtin_sub_overflow(x, y, &result))
                return QVariant(result);
            return a.toDouble() - b.toDouble();
        case '*':
            if (whole && !__builtin_mul_overflow(x, y, &result))
                return QVariant(result);
            return a.toDouble() * b.toDouble();
        default:
            if (b.toDouble() == 0)
                fail(object, QStringLiteral("divisão por zero."));
            return a.toDouble() / b.toDouble();
        }
    }

    // Rows of a data band an aggregate covers where it is printed now.
    std::pair<int, int> range(const QString& bandName)
    {
        CBand* m = masters_.value(bandName.toUpper());
        const int printed = printedRows_.value(m, 0);
        if (printing_ && printing_->b->kind == Band::GroupFooter && printing_->master == m)
            return { groupStart_.value(printing_, 0), printed - 1 };
        if (printing_ && printing_->b->kind == Band::PageFooter) {
            const int first = pageFirst_.value(m, -1);
            return first < 0 ? std::pair { 0, -1 } : std::pair { first, printed - 1 };
        }
        return { 0, printed - 1 };
    }

    QString text(const CObject& co, const QList<Segment>& segments)
    {
        QString out;
        for (const Segment& s : segments)
            out += s.expression ? formatValue(eval(s.expression, co.o->name), *co.o) : s.literal;
        return out;
    }

    QString text(const CObject& co)
    {
        if (co.field)
            return formatValue(eval(co.field, co.o->name), *co.o);
        return text(co, co.segments);
    }

    // A template's own rich text with the expressions of its runs evaluated.
    richtext::RichText richText(const CObject& co)
    {
        richtext::RichText rich = co.o->rich;
        auto segments = co.runSegments.cbegin();
        for (richtext::Paragraph& p : rich.paragraphs)
            for (richtext::Run& run : p.runs)
                run.text = text(co, *segments++);
        return rich;
    }

    // ------------------------------------------------------------ bands

    // A text going on over pages: its lines, laid out once, and the first of them its item
    // prints. Until it is placed, the item holds the whole text it was cut from.
    struct Flow {
        std::shared_ptr<const detail::TextLines> lines;
        int first = 0;
    };

    struct Built {
        QList<PreparedItem> items;
        QList<Flow> flows; // by item, none past its end
        double height = 0;

        Flow flow(qsizetype i) const { return flows.value(i); }
        void add(const PreparedItem& it, const Flow& flow)
        {
            flows.resize(items.size());
            items.append(it);
            flows.append(flow);
        }
    };

    // Moves each item down by what the items above it (sharing some of its width) grew, as they
    // stood in `placed`, so what is below a text keeps its distance to the text's last line.
    static void pushDown(QList<PreparedItem>& items, const QList<QRectF>& placed, const QList<double>& grow)
    {
        QList<int> order(items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return placed[a].top() < placed[b].top(); });
        QList<double> shift(items.size(), 0);
        for (int k = 0; k < order.size(); ++k) {
            const int i = order[k];
            const QRectF ri = placed[i];
            double s = 0;
            for (int m = 0; m < k; ++m) {
                const int j = order[m];
                const QRectF rj = placed[j];
                const bool above = rj.bottom() <= ri.top() + 0.01;
                const bool overlapX = rj.left() < ri.right() && ri.left() < rj.right();
                if (above && overlapX)
                    s = std::max(s, shift[j] + grow[j]);
            }
            shift[i] = s;
            items[i].rect.translate(0, s);
        }
    }

    Built build(CBand& cb)
    {
        // A band that would take the run past its steps is refused before it evaluates.
        const long long least = leastSteps(cb);
        if (least >= 0 && least > maxRunSteps - runSteps_)
            tooLong(cb.b->name);
        checkTime(cb.b->name);
        printing_ = &cb;
        Built built;
        QList<double> grow;
        for (const CObject& co : cb.objects) {
            const ReportObject& o = *co.o;
            PreparedItem it;
            it.kind = PreparedItem::Kind(o.kind);
            it.objectName = o.name;
            it.rect = o.rect;
            it.font = o.font;
            it.frame = o.frame;
            it.frameWidth = o.frameWidth;
            it.frameColour = o.frameColour;
            it.fill = o.fill;
            it.hAlign = o.hAlign;
            it.vAlign = o.vAlign;
            it.wordWrap = o.wordWrap;
            it.gapX = o.gapX;
            it.gapY = o.gapY;
            it.center = o.center;
            it.stretchPicture = o.stretchPicture;
            it.keepAspect = o.keepAspect;
            if (o.kind == ReportObject::Text) {
                it.text = text(co);
            } else if (o.kind == ReportObject::RichText) {
                if (co.field) {
                    const QVariant v = eval(co.field, o.name);
                    it.rich = richtext::read(
                        v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray()) : defaultText(v));
                } else {
                    it.rich = richText(co);
                }
                it.text = it.rich.plainText();
            } else if (o.kind == ReportObject::Picture) {
                if (co.field) {
                    const QVariant v = eval(co.field, o.name);
                    if (v.typeId() == QMetaType::QByteArray)
                        it.image = QImage::fromData(v.toByteArray());
                } else {
                    it.image = o.image;
                }
            }
            double extra = 0;
            Flow flow;
            if (o.stretch && (o.kind == ReportObject::Text || o.kind == ReportObject::RichText)) {
                // Laid out once: the lines give its height here and where a page cuts it.
                flow.lines = std::make_shared<const detail::TextLines>(it);
                const double need = flow.lines->height(0);
                if (need > o.rect.height())
                    extra = need - o.rect.height();
                it.rect.setHeight(o.rect.height() + extra);
            }
            grow.append(extra);
            built.add(it, flow);
        }
        QList<QRectF> design;
        for (const CObject& co : cb.objects)
            design.append(co.o->rect);
        pushDown(built.items, design, grow);
        built.height = cb.b->height;
        if (cb.b->stretch)
            for (const PreparedItem& it : built.items)
                built.height = std::max(built.height, it.rect.bottom());
        // Cells that reach the band's bottom, so the rules of a row meet whatever grew.
        for (int i = 0; i < built.items.size(); ++i)
            if (cb.objects[i].o->maxHeight)
                built.items[i].rect.setBottom(std::max(built.items[i].rect.bottom(), built.height));
        // A text that does not grow shows where its rectangle cuts it.
        for (int i = 0; i < built.items.size(); ++i)
            if (!cb.objects[i].o->stretch)
                built.items[i].text = textFit_.shownText(built.items[i]);
        printing_ = nullptr;
        return built;
    }

    void place(Built& built, double y)
    {
        const double left = page_->leftMargin * unitsPerMm;
        for (qsizetype i = 0; i < built.items.size(); ++i) {
            PreparedItem& it = built.items[i];
            if (++items_ > maxRunItems)
                tooManyItems(it.objectName);
            const Flow flow = built.flow(i);
            if (flow.lines && flow.first > 0)
                keepLines(it, *flow.lines, flow.first, flow.lines->count());
            it.rect.translate(left, y);
            cur().items.append(std::move(it));
        }
    }

    bool dataBand(const CBand& cb) const
    {
        const Band::Kind k = cb.b->kind;
        return k == Band::MasterData || k == Band::GroupHeader || k == Band::GroupFooter || k == Band::ReportSummary;
    }

    // Keeps the characters [from, to) of a paragraph's runs, each run with its style.
    static void cutRuns(richtext::Paragraph& par, int from, int to)
    {
        QVector<richtext::Run> kept;
        int at = 0;
        for (const richtext::Run& run : par.runs) {
            const int size = int(run.text.size());
            const int a = std::clamp(from - at, 0, size);
            const int b = std::clamp(to - at, 0, size);
            if (b > a)
                kept.append({ run.text.mid(a, b - a), run.style });
            at += size;
        }
        par.runs = kept;
    }

    // Keeps lines [first, last) of the whole text an item holds. A rich paragraph cut in two
    // keeps its alignment in both parts.
    static void keepLines(PreparedItem& it, const detail::TextLines& lines, int first, int last)
    {
        if (first >= last) {
            it.text.clear();
            it.rich.paragraphs.clear();
            return;
        }
        const int from = lines.start(first);
        const int to = lines.end(last - 1);
        if (it.kind != PreparedItem::RichText) {
            it.text = it.text.mid(from, to - from);
            return;
        }
        const int p0 = lines.paragraph(first);
        const int p1 = lines.paragraph(last - 1);
        QVector<richtext::Paragraph> kept = it.rich.paragraphs.mid(p0, p1 - p0 + 1);
        cutRuns(kept.last(), 0, to - lines.paragraphStart(p1));
        cutRuns(kept.first(), from - lines.paragraphStart(p0), std::numeric_limits<int>::max());
        it.rich.paragraphs = kept;
        it.text = it.rich.plainText();
    }

    // Cuts a text item after the last whole line that fits in `height`; false when none fits or
    // all do. Its lines are laid out once (when it is built if it stretches, else when first
    // cut); each page then prints what it cuts off them.
    static bool splitText(PreparedItem& head, Flow& flow, PreparedItem& tail, Flow& tailFlow, double height)
    {
        if (!flow.lines)
            flow = { std::make_shared<const detail::TextLines>(head), 0 };
        const detail::TextLines& lines = *flow.lines;
        const int first = flow.first;
        const int fit = lines.fitting(first, height);
        const int cut = fit > 0 ? lines.end(first + fit - 1) : 0;
        if (fit <= 0 || cut <= lines.start(first) || cut >= head.text.size())
            return false;
        int next = first + fit;
        // The line break that ended the head does not open the tail.
        const int p = next < lines.count() ? lines.paragraph(next) : -1;
        if (p >= 0 && p == lines.paragraph(next - 1)
            && (head.kind == PreparedItem::RichText
                    ? head.rich.paragraphs[p].text().at(cut - lines.paragraphStart(p)) == QChar::LineSeparator
                    : head.text.at(cut) == QLatin1Char('\n')))
            ++next;
        tail = head;
        tailFlow = { flow.lines, next };
        keepLines(head, lines, first, first + fit);
        flow = {};
        head.rect.setHeight(height);
        tail.rect.moveTop(0);
        const bool rest = next < lines.count() && lines.start(next) < tail.text.size();
        tail.rect.setHeight(rest ? lines.height(next) : 0);
        return true;
    }

    // What of a band goes beyond `room`: whole items below it, and the rest of texts that cross it.
    // A text cut between lines takes more room over two pages than on one (what is left under its
    // last line here, its gaps again there), as does an object that goes over whole: on the next
    // page it ends further down than the band had it, and what was below it moves down as far.
    static Built splitBuilt(Built& built, double room)
    {
        Built kept, rest;
        QList<QRectF> placed; // the items of the rest as they stood in the whole band, from `room`
        QList<double> grow; // how much further down each of them ends now
        for (qsizetype i = 0; i < built.items.size(); ++i) {
            PreparedItem& it = built.items[i];
            Flow flow = built.flow(i);
            if (it.rect.bottom() <= room + 0.01) {
                kept.add(it, flow);
                continue;
            }
            const QRectF whole = it.rect.translated(0, -room);
            PreparedItem tail;
            Flow tailFlow;
            const bool text = it.kind == PreparedItem::Text || it.kind == PreparedItem::RichText;
            if (it.rect.top() >= room - 0.01) {
                it.rect = whole;
                rest.add(it, flow);
            } else if (text && it.wordWrap && splitText(it, flow, tail, tailFlow, room - it.rect.top())) {
                kept.add(it, flow);
                rest.add(tail, tailFlow);
            } else {
                it.rect.moveTop(0);
                rest.add(it, flow);
            }
            placed << whole;
            grow << rest.items.last().rect.bottom() - whole.bottom();
        }
        pushDown(rest.items, placed, grow);
        built.items = kept.items;
        built.flows = kept.flows;
        rest.height = std::max(0.0, built.height - room);
        for (const PreparedItem& it : rest.items)
            rest.height = std::max(rest.height, it.rect.bottom());
        built.height = room;
        return rest;
    }

    void output(CBand& cb)
    {
        CBand* const outer = outputting_;
        outputting_ = &cb;
        outputBand(cb);
        outputting_ = outer;
    }

    void outputBand(CBand& cb)
    {
        Built built = build(cb);
        if (y_ + built.height > bottom_ + 0.01 && pageHasData_) {
            newPage();
            built = build(cb);
        }
        // A band taller than what an empty page holds goes on over the next pages.
        while (y_ + built.height > bottom_ + 0.01) {
            const double room = bottom_ - y_;
            // Every page after the first opens alike: a band with no room for anything of it
            // below what a page opens with would move on by that room, page after page.
            if (!opening_ && pageInDesign_ > 1 && y_ <= opened_ + 0.01 && room < leastRoom(cb) - 0.01)
                fail(cb.b->name,
                    QStringLiteral("a banda não cabe numa página, abaixo dos cabeçalhos com que cada página começa."));
            Built head = built;
            Built rest = splitBuilt(head, room);
            if (rest.height >= built.height - 0.01)
                break; // nothing fits: print it as it is
            place(head, y_);
            y_ = bottom_;
            pageHasData_ = true;
            newPage();
            built = std::move(rest);
        }
        place(built, y_);
        y_ += built.height;
        if (dataBand(cb))
            pageHasData_ = true;
    }

    // The least room a band prints anything in: one line of a text, the height of another
    // object, and at least one unit.
    double leastRoom(const CBand& cb)
    {
        const auto known = bandLines_.constFind(&cb);
        if (known != bandLines_.constEnd())
            return *known;
        double least = std::numeric_limits<double>::max();
        for (const CObject& co : cb.objects) {
            const ReportObject& o = *co.o;
            if (o.kind == ReportObject::Text || o.kind == ReportObject::RichText) {
                PreparedItem line;
                line.text = QStringLiteral("X");
                line.font = o.font;
                line.rect = QRectF(0, 0, 1000, 0);
                line.gapX = o.gapX;
                line.gapY = o.gapY;
                least = std::min(least, detail::TextLines(line).height(0));
            } else {
                least = std::min(least, o.rect.height());
            }
        }
        least = cb.objects.isEmpty() ? 1.0 : std::max(1.0, least);
        bandLines_.insert(&cb, least);
        return least;
    }

    PreparedPage& cur() { return out_.pages.last(); }

    void startPage()
    {
        // A page counts toward the memory bound as an item does.
        if (++items_ > maxRunItems)
            tooManyItems(outputting_ ? outputting_->b->name : QString());
        PreparedPage page;
        page.paperSize = QSizeF(page_->paperWidth, page_->paperHeight);
        out_.pages.append(page);
        ++pageNo_;
        ++pageInDesign_;
        y_ = page_->topMargin * unitsPerMm;
        bottom_ = (page_->paperHeight - page_->bottomMargin) * unitsPerMm;
        if (pageFooter_ && (pageInDesign_ > 1 || pageFooter_->b->printOnFirstPage))
            bottom_ -= pageFooter_->b->height;
        pageHasData_ = false;
        pageFirst_.clear();
        if (pageInDesign_ == 1 && title_)
            output(*title_);
        if (pageHeader_ && (pageInDesign_ > 1 || pageHeader_->b->printOnFirstPage))
            output(*pageHeader_);
    }

    void endPage(bool last)
    {
        if (!pageFooter_)
            return;
        if (pageInDesign_ == 1 && !pageFooter_->b->printOnFirstPage)
            return;
        if (last && !pageFooter_->b->printOnLastPage)
            return;
        Built built = build(*pageFooter_);
        place(built, (page_->paperHeight - page_->bottomMargin) * unitsPerMm - built.height);
    }

    void newPage()
    {
        // The bands a new page opens with (its header, the group headers printed again) filled
        // it and asked for another page, which would open with them again: they never fit.
        if (opening_)
            fail(outputting_ ? outputting_->b->name : QString(),
                QStringLiteral("a banda não cabe numa página, e cada página nova começa com ela."));
        opening_ = true;
        endPage(false);
        startPage();
        for (CBand* h : openHeaders_)
            if (h->b->reprintOnNewPage)
                output(*h);
        opening_ = false;
        opened_ = y_;
    }

    void setRow(CBand& master, int r)
    {
        if (master.dataSet)
            row_[master.dataSet] = r;
    }

    QVariant conditionValue(CBand& header)
    {
        printing_ = &header;
        const QVariant v = eval(header.condition, header.b->name);
        printing_ = nullptr;
        return v;
    }

    static bool same(const QVariant& a, const QVariant& b)
    {
        if (isNull(a) || isNull(b))
            return isNull(a) && isNull(b);
        if (isNumber(a) && isNumber(b))
            return a.toDouble() == b.toDouble();
        return a == b;
    }

    void runBlock(Block& block)
    {
        CBand& m = *block.master;
        const int n = block.rows();
        const int k = int(block.headers.size());
        QVariantList values(k);
        const auto open = [&](int level, int r) {
            for (int i = level; i < k; ++i) {
                CBand& h = *block.headers[i];
                values[i] = conditionValue(h);
                if (block.footers[i])
                    groupStart_[block.footers[i]] = r;
                if (h.b->startNewPage && pageHasData_)
                    newPage();
                output(h);
                openHeaders_.append(&h);
            }
        };
        const auto close = [&](int level) {
            for (int i = k - 1; i >= level; --i) {
                openHeaders_.removeAll(block.headers[i]);
                if (block.footers[i])
                    output(*block.footers[i]);
            }
        };
        int lineInBlock = 0;
        for (int r = 0; r < n; ++r) {
            setRow(m, r);
            if (r == 0) {
                open(0, r);
            } else {
                int changed = -1;
                for (int i = 0; i < k && changed < 0; ++i)
                    if (!same(values[i], conditionValue(*block.headers[i])))
                        changed = i;
                if (changed >= 0) {
                    setRow(m, r - 1);
                    close(changed);
                    setRow(m, r);
                    open(changed, r);
                    lineInBlock = 0;
                }
            }
            line_ = ++lineInBlock;
            ++lineAll_;
            if (m.b->startNewPage && pageHasData_ && r > 0)
                newPage();
            // The row counts for aggregates once it is on its page: a footer of the page it
            // breaks away from does not count it.
            output(m);
            printedRows_[&m] = r + 1;
            if (pageFirst_.value(&m, -1) < 0)
                pageFirst_[&m] = r;
        }
        if (n > 0) {
            setRow(m, n - 1);
            close(0);
        }
        openHeaders_.clear();
    }

    void layOut()
    {
        out_ = PreparedReport();
        pageNo_ = 0;
        lineAll_ = 0;
        row_.clear();
        printedRows_.clear();
        groupStart_.clear();
        running_.clear();
        items_ = 0;
        for (int pi = 0; pi < int(cpages_.size()); ++pi) {
            page_ = &r_.pages()[pi];
            DesignBands& design = designs_[pi];
            title_ = design.title;
            pageHeader_ = design.pageHeader;
            pageFooter_ = design.pageFooter;
            summary_ = design.summary;
            pageInDesign_ = 0;
            openHeaders_.clear();
            startPage();
            for (Block& block : design.blocks)
                runBlock(block);
            if (summary_)
                output(*summary_);
            endPage(true);
        }
    }

    Report& r_;
    QString src_;
    std::vector<std::vector<CBand>> cpages_;
    std::vector<DesignBands> designs_; // by design page
    QSet<QString> dataBands_;
    QHash<QString, CBand*> masters_;
    QHash<QString, NodePtr> variableTrees_;
    QHash<QString, int> variableHeights_; // how deep each variable's expression nests
    QSet<QString> resolving_, evaluating_;
    // Beyond what any template's expression takes: a sum of a few terms over 100,000 rows takes under
    // a million.
    static constexpr long long maxEvaluationSteps = 5000000;
    long long steps_ = 0; // steps taken by the expression being evaluated
    // A whole run's bounds, set by what runs away: time and memory. Listings of a hundred
    // thousand rows print in seconds; a run is refused once it has taken minutes, and at once
    // when it takes more steps than the quickest of them (a sum of numbers, about 30 ns each)
    // evaluate in that time. An item takes about 340 bytes and a page with none about 50: the
    // items and pages together are held to what takes about 1.4 GB.
    static constexpr int maxRunMinutes = 5;
    static constexpr long long maxRunSteps = 10000000000;
    static constexpr long long maxRunItems = 4000000;
    QElapsedTimer clock_; // since the run began
    long long runSteps_ = 0; // steps taken by the whole run
    long long items_ = 0; // items on the pages being laid out
    QHash<QString, long long> variableSteps_; // the least steps of each template variable
    QHash<const CBand*, long long> bandSteps_; // the least steps of printing each band
    QHash<const CBand*, double> bandLines_; // the least room each band prints anything in
    int evalDepth_ = 0;
    QStringList chain_; // the template variables being resolved, outermost first
    bool usesTotal_ = false;
    int totalPages_ = 0;
    QDateTime now_;

    PreparedReport out_;
    const Page* page_ = nullptr;
    CBand *title_ = nullptr, *pageHeader_ = nullptr, *pageFooter_ = nullptr, *summary_ = nullptr;
    double y_ = 0, bottom_ = 0;
    double opened_ = 0; // where the bands a page opened with end, on a page after the first
    int pageNo_ = 0, pageInDesign_ = 0;
    bool pageHasData_ = false;
    int line_ = 0, lineAll_ = 0;
    QHash<const DataSet*, int> row_;
    const CBand* printing_ = nullptr;
    QHash<const CBand*, int> groupStart_; // group footer -> first row of its group
    QHash<const CBand*, int> pageFirst_; // data band -> first row on this page
    QHash<const CBand*, int> printedRows_; // data band -> rows printed so far
    struct Running {
        int next = -1; // the first row not added yet
        QVariant total;
    };
    QHash<std::pair<const Node*, int>, Running> running_; // (sum, its first row) -> total so far
    QHash<const Node*, bool> sumOfRows_; // sums whose terms depend on their row alone
    QHash<std::pair<QString, const DataSet*>, bool> variablesOfRows_; // the same for variables
    QList<CBand*> openHeaders_;
    detail::TextFit textFit_;
    CBand* outputting_ = nullptr; // the band being printed
    bool opening_ = false; // a new page is printing the bands it opens with
};

} // namespace

PreparedReport Report::prepare()
{
    return Engine(*this).run();
}

} // namespace reports
