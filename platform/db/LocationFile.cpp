/*
 * Reads a small TAB-separated text table into memory and looks values up in it, and uses that to
 * find the database location. loadFromTextFile opens the file, turns a failure into a readable
 * message, and hands the bytes to loadFromText. loadFromText splits the lines, matches the
 * header's names to the declared fields, and refills records_. value then finds a field by name
 * without regard to case. readDatabaseLocation builds a one-field table, loads the location file
 * and returns the first record's value.
 */
#include "LocationFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace db
{

void MemTable::loadFromTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The system's own text would be English: say it in the users' words.
        const QFileInfo info(path);
        // The first reason that applies is chosen, checked in this order: missing, a folder,
        // unreadable, and otherwise a general one.
        const QString why = !info.exists() ? QStringLiteral("o ficheiro não existe")
            : info.isDir()                 ? QStringLiteral("é uma pasta, não um ficheiro")
            : !info.isReadable()           ? QStringLiteral("não há permissão para o ler")
                                           : QStringLiteral("não foi possível lê-lo");
        throw std::runtime_error(QStringLiteral("Não foi possível abrir o ficheiro \"%1\" da pasta \"%2\": %3.")
                                     .arg(path, QDir::toNativeSeparators(info.absolutePath()), why)
                                     .toStdString());
    }
    loadFromText(f.readAll());
}

void MemTable::loadFromText(const QByteArray& bytes)
{
    // Only the records are cleared: the field definitions stay, so a second load replaces the
    // first instead of adding to it.
    records_.clear();
    // Single-byte text; CR LF, a lone CR or a lone LF each end a line.
    QStringList lines;
    QString current;
    // Latin-1 maps each byte to exactly one character, so no byte is refused or lost here.
    const QString text = QString::fromLatin1(bytes);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            // The LF after a CR is skipped, so CR LF ends one line: "a\r\nb" gives two lines,
            // while "a\r\rb" gives three ("a", "", "b").
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    // A last line with no line end is kept, and a final line end adds no empty record; a blank
    // line in the middle still becomes a record with every value empty.
    if (!current.isEmpty())
        lines << current;
    if (lines.isEmpty())
        return;

    // Position of each header name in our fields, -1 when it matches none.
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    QVector<int> target;
    for (const QString& name : header) {
        int found = -1;
        for (int f = 0; f < fields_.size(); ++f)
            if (fields_[f].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = f;
        target << found;
    }
    for (int l = 1; l < lines.size(); ++l) {
        // Each record starts with one empty string per field, so a line without some column still
        // has a value for every field.
        QStringList record(fields_.size());
        const QStringList values = lines[l].split(QLatin1Char('\t'));
        // Values past the end of the header have no target and are dropped.
        for (int v = 0; v < values.size() && v < target.size(); ++v)
            if (target[v] >= 0)
                record[target[v]] = values[v].left(fields_[target[v]].size);
        records_ << record;
    }
}

QString MemTable::value(int record, const QString& field) const
{
    if (record < 0 || record >= records_.size())
        return {};
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f].name.compare(field, Qt::CaseInsensitive) == 0)
            return records_[record][f];
    return {};
}

QString readDatabaseLocation(const QString& iniPath)
{
    // One field, cut at 250 characters.
    MemTable table({ { QStringLiteral("CAMINHO_BD"), 250 } });
    table.loadFromTextFile(iniPath);
    return table.value(0, QStringLiteral("CAMINHO_BD"));
}

} // namespace db
