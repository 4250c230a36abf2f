/*
 * Parses report expression text into a tree of Node values, and splits a template's text into
 * literal pieces and parsed expressions. Parser is a recursive-descent reader over a borrowed
 * string with one cursor, pos_: expression handles + and -, term handles * and /, and factor reads
 * literals, references, function calls, signs and parentheses, calling back into expression. Depth
 * is bounded in two ways that both throw TooDeep: over() checks the height of each node it builds,
 * and the Nested guard counts how deep the parser itself recurses. parseText finds each delimited
 * expression, hands it to parseExpression, and adds the bracketed text to the error message of any
 * failure other than TooDeep.
 */
#include "Expression.h"

#include <algorithm>
#include <stdexcept>

namespace reports
{

namespace
{

// Marked noreturn so that factor can end on a call to it without returning a value.
[[noreturn]] void fail(const QString& reason)
{
    throw std::invalid_argument(reason.toStdString());
}

class Parser
{
public:
    explicit Parser(const QString& text)
        : s_(text)
    {
    }

    // Reads one expression and then requires that only whitespace remains. For example, "1 2"
    // parses "1" and then fails on the leftover "2".
    NodePtr parseAll()
    {
        NodePtr n = expression();
        skipSpace();
        if (pos_ < s_.size())
            fail(QStringLiteral("texto inesperado \"%1\"").arg(s_.mid(pos_)));
        return n;
    }

private:
    void skipSpace()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    // Skips whitespace before looking, so the cursor moves past spaces even when the answer is
    // false.
    bool peek(QChar c)
    {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    bool accept(QChar c)
    {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    void expect(QChar c)
    {
        if (!accept(c))
            fail(QStringLiteral("falta \"%1\"").arg(c));
    }

    // A node over its operands, one level above the deeper of them.
    NodePtr over(NodePtr n)
    {
        // A leaf has height 1, so a + b gives 2. A left-leaning chain such as a+b+c+… grows by one
        // level per term, so a sum of 257 terms passes maxExpressionDepth and throws.
        n->height = 1 + std::max(n->left ? n->left->height : 0, n->right ? n->right->height : 0);
        if (n->height > maxExpressionDepth)
            throw TooDeep(tooDeepReason(s_).toStdString());
        return n;
    }

    NodePtr binary(QChar op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Node>();
        n->op = Node::Binary;
        n->binary = op;
        n->left = std::move(l);
        n->right = std::move(r);
        return over(std::move(n));
    }

    // One level of the parser's own recursion: a parenthesis, a sign or an aggregate.
    struct Nested {
        explicit Nested(Parser& p)
            : p_(p)
        {
            if (++p_.nesting_ > maxExpressionDepth)
                throw TooDeep(tooDeepReason(p_.s_).toStdString());
        }
        ~Nested() { --p_.nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        Parser& p_;
    };

    // Builds a left-associative tree: "8-3-2" becomes (8-3)-2.
    NodePtr expression()
    {
        NodePtr n = term();
        for (;;) {
            if (accept(QLatin1Char('+')))
                n = binary(QLatin1Char('+'), n, term());
            else if (accept(QLatin1Char('-')))
                n = binary(QLatin1Char('-'), n, term());
            else
                return n;
        }
    }

    // Each operand of + and - is a term, so * and / bind tighter: "1+2*3" becomes 1+(2*3).
    NodePtr term()
    {
        NodePtr n = factor();
        for (;;) {
            if (accept(QLatin1Char('*')))
                n = binary(QLatin1Char('*'), n, factor());
            else if (accept(QLatin1Char('/')))
                n = binary(QLatin1Char('/'), n, factor());
            else
                return n;
        }
    }

    // Reads letters, digits and underscores, then at most one trailing '#', so "Page#" is one
    // name. Returns an empty string when none of these characters follow.
    QString identifier()
    {
        skipSpace();
        const int start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_')))
            ++pos_;
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#'))
            ++pos_;
        return s_.mid(start, pos_ - start);
    }

    // name, or dataset."FIELD" / dataset.FIELD
    NodePtr reference()
    {
        const QString name = identifier();
        if (name.isEmpty())
            fail(QStringLiteral("falta um nome"));
        auto n = std::make_shared<Node>();
        if (accept(QLatin1Char('.'))) {
            n->op = Node::Field;
            n->a = name;
            if (accept(QLatin1Char('"'))) {
                const int end = s_.indexOf(QLatin1Char('"'), pos_);
                if (end < 0)
                    fail(QStringLiteral("nome de campo sem aspas finais"));
                n->b = s_.mid(pos_, end - pos_);
                pos_ = end + 1;
            } else {
                n->b = identifier();
            }
            if (n->b.isEmpty())
                fail(QStringLiteral("falta o nome do campo de \"%1\"").arg(name));
        } else {
            n->op = Node::Name;
            n->a = name;
        }
        return n;
    }

    NodePtr factor()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail(QStringLiteral("expressão incompleta"));
        // The character is read before any accept call, because accept advances the cursor.
        const QChar c = s_[pos_];
        if (accept(QLatin1Char('('))) {
            const Nested level(*this);
            NodePtr n = expression();
            expect(QLatin1Char(')'));
            return n;
        }
        if (accept(QLatin1Char('-'))) {
            // Each sign is its own Negate node, so "--1" nests two of them.
            const Nested level(*this);
            auto n = std::make_shared<Node>();
            n->op = Node::Negate;
            n->left = factor();
            return over(std::move(n));
        }
        if (accept(QLatin1Char('<'))) {
            NodePtr n = reference();
            expect(QLatin1Char('>'));
            return n;
        }
        // A doubled quote inside the text stands for one quote: 'it''s' yields it's. The node
        // keeps the default op, Literal.
        if (c == QLatin1Char('\'')) {
            QString text;
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size())
                    fail(QStringLiteral("texto sem plica final"));
                if (s_[pos_] == QLatin1Char('\'')) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                text += s_[pos_++];
            }
            auto n = std::make_shared<Node>();
            n->literal = text;
            return n;
        }
        // No sign is read here, because a leading minus becomes Negate. The fraction is taken only
        // when a digit follows the dot, so in "1." the dot is left unread and parseAll rejects it.
        if (c.isDigit()) {
            const int start = pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit())
                ++pos_;
            bool isFloat = false;
            if (pos_ + 1 < s_.size() && s_[pos_] == QLatin1Char('.') && s_[pos_ + 1].isDigit()) {
                isFloat = true;
                ++pos_;
                while (pos_ < s_.size() && s_[pos_].isDigit())
                    ++pos_;
            }
            auto n = std::make_shared<Node>();
            const QString digits = s_.mid(start, pos_ - start);
            bool fits = !isFloat;
            const qint64 whole = fits ? digits.toLongLong(&fits) : 0;
            // A whole number past 64 bits is read as a double, as one with decimals is.
            n->literal = fits ? QVariant(whole) : QVariant(digits.toDouble());
            return n;
        }
        // A name directly followed by '(' is a function call. Otherwise the cursor goes back to
        // the saved position so that reference reads the name again, with an optional dataset
        // prefix.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int save = pos_;
            const QString name = identifier();
            if (peek(QLatin1Char('(')))
                return function(name);
            pos_ = save;
            return reference();
        }
        fail(QStringLiteral("carácter inesperado \"%1\"").arg(c));
    }

    QString bandName()
    {
        const QString band = identifier();
        if (band.isEmpty())
            fail(QStringLiteral("falta a banda de dados"));
        return band;
    }

    // Function names are matched case-insensitively: COUNT(band) and SUM(expression, band). Count
    // has no children, so its height is 1. Sum sits one level above its summed expression.
    NodePtr function(const QString& name)
    {
        expect(QLatin1Char('('));
        auto n = std::make_shared<Node>();
        const QString upper = name.toUpper();
        if (upper == QLatin1String("COUNT")) {
            n->op = Node::Count;
            n->a = bandName();
        } else if (upper == QLatin1String("SUM")) {
            const Nested level(*this);
            n->op = Node::Sum;
            n->left = expression();
            expect(QLatin1Char(','));
            n->a = bandName();
        } else {
            fail(QStringLiteral("a função \"%1\" não é suportada").arg(name));
        }
        expect(QLatin1Char(')'));
        return over(std::move(n));
    }

    // A reference, so the text must outlive the parser. parseExpression keeps its argument alive
    // for the whole parse.
    const QString& s_;
    int pos_ = 0;
    int nesting_ = 0;
};

} // namespace

// The text is trimmed, and anything longer than 30 characters is cut to its first 30 with one
// marker character appended, so a huge expression does not flood the message.
QString tooDeepReason(const QString& expression)
{
    const QString text = expression.trimmed();
    constexpr int shown = 30;
    const QString start = text.size() > shown ? text.left(shown) + QChar(0x2026) : text;
    return QStringLiteral("\"%1\" tem mais de %2 níveis encadeados").arg(start, QString::number(maxExpressionDepth));
}

NodePtr parseExpression(const QString& text)
{
    // Rejected here so that blank input gets its own message instead of the parser's "incomplete
    // expression" error.
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("expressão vazia"));
    return Parser(text).parseAll();
}

// Characters outside delimiters build up in one literal, so consecutive literal text becomes a
// single segment. An empty open delimiter makes the whole text one literal. For example, "Total:
// [x] €" with "[" and "]" gives the segments "Total: ", the parsed x, and " €".
QList<Segment> parseText(const QString& text, const QString& open, const QString& close)
{
    QList<Segment> out;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        if (!text.mid(i, open.size()).startsWith(open) || open.isEmpty()) {
            literal += text[i++];
            continue;
        }
        // The matching close: nested brackets and quoted texts do not end the expression.
        int depth = 0;
        bool quoted = false;
        int j = i + int(open.size());
        // A single quote toggles quoted mode, so delimiters inside 'text' are ignored. When open
        // equals close, no nesting is counted and the next close ends the expression.
        int end = -1;
        while (j < text.size()) {
            const QChar c = text[j];
            if (c == QLatin1Char('\'')) {
                quoted = !quoted;
            } else if (!quoted) {
                if (text.mid(j, open.size()) == open && open != close) {
                    ++depth;
                } else if (text.mid(j, close.size()) == close) {
                    if (depth == 0) {
                        end = j;
                        break;
                    }
                    --depth;
                }
            }
            ++j;
        }
        if (end < 0)
            fail(QStringLiteral("expressão sem \"%1\" final: %2").arg(close, text.mid(i)));
        // The pending literal is flushed before the expression is appended, which keeps the
        // segments in text order.
        if (!literal.isEmpty())
            out.append({ literal, nullptr });
        literal.clear();
        const QString inner = text.mid(i + open.size(), end - i - open.size());
        // TooDeep derives from std::invalid_argument, so it must be caught first to escape the
        // rewording below.
        try {
            out.append({ QString(), parseExpression(inner) });
        } catch (const TooDeep&) {
            throw; // names the expression's start; the whole of it would not be read
        } catch (const std::invalid_argument& e) {
            fail(QStringLiteral("%1 em [%2]").arg(QString::fromUtf8(e.what()), inner));
        }
        // Scanning resumes just after the close delimiter.
        i = end + int(close.size());
    }
    if (!literal.isEmpty())
        out.append({ literal, nullptr });
    return out;
}

} // namespace reports
