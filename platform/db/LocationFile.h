#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace db
{

// A small in-memory table filled from a TAB-separated text file: a header line of field names,
// then one record per line. Names match the table's fields without regard to case; unknown
// columns are skipped; values longer than a field are cut to its size.
class MemTable
{
public:
    struct FieldDef {
        QString name;
        int size;
    };
    explicit MemTable(QVector<FieldDef> fields)
        : fields_(std::move(fields))
    {
    }

    // Throws std::runtime_error with the file-open error's text when the file cannot be read.
    void loadFromTextFile(const QString& path);
    void loadFromText(const QByteArray& bytes);

    int recordCount() const { return int(records_.size()); }
    QString value(int record, const QString& field) const;

private:
    QVector<FieldDef> fields_;
    QVector<QStringList> records_;
};

// The database location held by the location file ini.ini: the first record's CAMINHO_BD,
// empty when the file has no record.
QString readDatabaseLocation(const QString& iniPath = QStringLiteral("ini.ini"));

} // namespace db
