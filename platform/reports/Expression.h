#pragma once

// Parsed report expressions (internal to the report layer).

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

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

// Throw std::invalid_argument with a Portuguese reason; callers add the file
// and object names.
NodePtr parseExpression(const QString& text);
QList<Segment> parseText(const QString& text, const QString& open, const QString& close);

// Every node of a tree, the root first.
template <class F> void visitNodes(const NodePtr& n, F&& f)
{
    if (!n)
        return;
    f(*n);
    visitNodes(n->left, f);
    visitNodes(n->right, f);
}

} // namespace reports
