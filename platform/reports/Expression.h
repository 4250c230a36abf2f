#pragma once

// Parsed report expressions (internal to the report layer).

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace reports
{

class DataSet;

struct Node {
    enum Op { Literal, Field, Name, Binary, Negate, Count, Sum };
    Op op = Literal;
    QVariant literal;
    QString a, b; // Field: dataset, field; Name: the name; Count/Sum: the data band (a)
    QChar binary; // + - * /
    std::shared_ptr<Node> left, right; // Sum: left is the summed expression
    int height = 1; // levels from this node down to its deepest leaf
    // Resolved before a report prepares.
    DataSet* dataSet = nullptr;
    int fieldIndex = -1;
};
using NodePtr = std::shared_ptr<Node>;

// A text object's text: literal pieces and expressions, in order.
struct Segment {
    QString literal;
    NodePtr expression; // null for a literal piece
};

// The deepest an expression may nest, parentheses, signs, aggregates and the terms of a sum
// each counting a level (template variables count with the expressions they stand for): far
// beyond any template, while parsing, evaluating and freeing a tree stay well within the stack.
constexpr int maxExpressionDepth = 256;

// An expression nested past maxExpressionDepth; the reason names the expression's start.
class TooDeep : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};
QString tooDeepReason(const QString& expression);

// Throw std::invalid_argument with a Portuguese reason; callers add the file
// and object names.
NodePtr parseExpression(const QString& text);
QList<Segment> parseText(const QString& text, const QString& open, const QString& close);

} // namespace reports
