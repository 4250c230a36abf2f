// The data layer against a real database: location file, connection errors, the live query.
#include "DialogScript.h"
#include "Peer.h"
#include "TestDb.h"
#include "db/Fb.h"
#include "db/LocationFile.h"
#include "db/Query.h"
#include "ui/DBGrid.h"
#include "ui/Guard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <ibase.h>

using namespace testing;

namespace
{
// The other process of the sharing test: it sees what the first wrote while the first still holds
// its attachment, then writes a row of its own.
int sharingPeer(const QStringList& args)
{
    try {
        // args[0] is the database path the parent passed to runPeer, and this process opens its
        // own attachment to it.
        auto c = TestDb::connect(args.value(0));
        // Exit code 3 means the parent's row was not visible from this process; the parent prints
        // the code together with the peer's stderr.
        if (c->scalar("select count(*) from grupo where descricao = 'do primeiro'").toInt() != 1)
            return 3;
        // The parent counts this description over its own attachment once the peer has exited.
        c->execute("insert into grupo (id, descricao) values (0, 'do segundo')");
        return 0;
    } catch (const std::exception& e) {
        // The text goes to stderr, so the parent's failure message (peer.errors) shows why the
        // peer stopped.
        fprintf(stderr, "%s\n", e.what());
        // Exit code 4 tells a thrown error apart from a missing row (3) when the parent reports
        // the code.
        return 4;
    }
}
} // namespace

// Every slot runs between init and cleanup, so each starts from its own fresh database copy held
// in path and conn.
class TestDbLayer : public QObject
{
    Q_OBJECT
    QString path;
    // Owned here and replaced per slot; some slots swap it for a connection of their own, and
    // cleanup drops whichever one is held.
    std::unique_ptr<db::Connection> conn;

    // Inserts n rows in one server-side block, named "Grupo 1" to "Grupo n" in that order. The
    // counts and names checked later assume the ids follow the same order, so row k of "order by
    // id" is "Grupo k".
    void seedGroups(int n)
    {
        conn->execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                     "insert into grupo (id, descricao) values (0, 'Grupo ' || :i); i = i + 1; end end")
                          .arg(n));
    }

private Q_SLOTS:
    void init()
    {
        // freshCopy gives a new database file for each slot, so rows seeded by one slot never
        // reach another.
        path = TestDb::freshCopy();
        conn = TestDb::connect(path);
    }
    // Releasing the connection closes its attachment before the next init copies a fresh file.
    void cleanup() { conn.reset(); }

    void locationFile_data()
    {
        // content is written as raw bytes, so its line ends (CRLF, LF or a lone CR) reach the
        // reader unchanged.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        // Every row that finds a location expects this same text, whatever the layout of the file.
        const QString loc = QStringLiteral("server:/dados/clinica.fdb");
        QTest::newRow("plain") << QByteArray("CAMINHO_BD\r\nserver:/dados/clinica.fdb\r\n") << loc;
        // A tab separates columns, and the location is taken from the column headed CAMINHO_BD,
        // here the second.
        QTest::newRow("other column skipped")
            << QByteArray("OUTRO\tCAMINHO_BD\r\nxpto\tserver:/dados/clinica.fdb\r\n") << loc;
        QTest::newRow("lower-case header") << QByteArray("caminho_bd\nserver:/dados/clinica.fdb\n") << loc;
        // A lone CR also ends a line; "segunda" after it is a second record and is ignored.
        QTest::newRow("lone CR") << QByteArray("CAMINHO_BD\rserver:/dados/clinica.fdb\rsegunda") << loc;
        QTest::newRow("second record ignored")
            << QByteArray("CAMINHO_BD\r\nserver:/dados/clinica.fdb\r\nc:/outra.fdb\r\n") << loc;
        QTest::newRow("no final line end") << QByteArray("CAMINHO_BD\r\nserver:/dados/clinica.fdb") << loc;
        QTest::newRow("header only") << QByteArray("CAMINHO_BD\r\n") << QString();
        // A blank first record gives an empty location, even though a later record holds one.
        QTest::newRow("blank first record") << QByteArray("CAMINHO_BD\r\n\r\nserver:/x.fdb\r\n") << QString();
        // An empty file gives an empty string rather than an error.
        QTest::newRow("empty file") << QByteArray() << QString();
        // Worked number: 300 characters after the header come back as their first 250.
        QTest::newRow("cut to 250") << (QByteArray("CAMINHO_BD\r\n") + QByteArray(300, 'a'))
                                    << QString(250, QLatin1Char('a'));
    }
    void locationFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        // The same file is rewritten for each data row, and Truncate drops a longer content left
        // by an earlier row.
        const QString path = TestDb::tempDir() + QStringLiteral("/loc.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        // When no location is found (header only, blank record, empty file), the expected result
        // is an empty QString.
        QCOMPARE(db::readDatabaseLocation(path), expected);
    }

    // Staff read why in their own words, never the system's English text.
    void unopenableLocationFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("why");
        // why is the Portuguese reason that ends the message; it is matched as part of the
        // exception's whole text.
        QTest::newRow("missing") << QStringLiteral("nao-existe.ini") << QStringLiteral("o ficheiro não existe");
        QTest::newRow("a folder") << QStringLiteral("pasta.ini") << QStringLiteral("é uma pasta, não um ficheiro");
    }
    void unopenableLocationFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, why);
        // A folder with the ini's name makes the open fail for a reason other than absence. mkpath
        // also succeeds when the folder is already there from an earlier row.
        QDir(TestDb::tempDir()).mkpath(QStringLiteral("pasta.ini"));
        const QString old = QDir::currentPath();
        // The relative name resolves against the working directory, so the test moves into
        // tempDir; the message must name that folder as its second argument.
        QDir::setCurrent(TestDb::tempDir());
        QString text;
        try {
            db::readDatabaseLocation(name);
        } catch (const std::runtime_error& e) {
            // If nothing is thrown, text stays empty and the comparison below fails.
            text = QString::fromUtf8(e.what());
        }
        // The old directory is restored before the comparison, so a failed QCOMPARE does not leave
        // later slots running in tempDir.
        QDir::setCurrent(old);
        QCOMPARE(text,
            QStringLiteral("Não foi possível abrir o ficheiro \"%1\" da pasta \"%2\": %3.")
                .arg(name, TestDb::tempDir(), why));
    }

    // The location is read from ini.ini of the working directory before every attempt.
    void connectReadsIniOfWorkingDirectory()
    {
        // A second fresh copy, apart from the one init opened, so the default connection cannot be
        // served by conn's attachment.
        const QString path = TestDb::freshCopy();
        const QString folder = TestDb::tempDir() + QStringLiteral("/wd1");
        QDir().mkpath(folder);
        // The ini holds the connect string, which databaseName must equal after connecting.
        TestDb::writeIni(folder, TestDb::location(path));
        const QString old = QDir::currentPath();
        QDir::setCurrent(folder);
        // No beforeConnect hook is set, so the location comes from ini.ini in the current folder;
        // that is why setCurrent comes first.
        db::Connection c; // default beforeConnect
        c.connect();
        QVERIFY(c.connected());
        QCOMPARE(c.databaseName, TestDb::location(path));
        QDir::setCurrent(old);
    }

    // The main program and the kiosk have the clinic's one database open at once: another process
    // attaches while this one holds its attachment, and each sees what the other wrote.
    void twoProcessesShareOneDatabase()
    {
        // The row is written on this process's attachment, which stays open while the peer runs.
        conn->execute("insert into grupo (id, descricao) values (0, 'do primeiro')");
        QVERIFY(conn->connected());
        // runPeer starts another process in the "share" role with the database path; the main
        // macro at the end of the file maps that role to sharingPeer.
        const PeerResult peer = runPeer(QStringLiteral("share"), { path });
        // A failure shows the peer's exit code (3 or 4 from sharingPeer) with its stderr.
        QVERIFY2(peer.exitCode == 0, qPrintable(QString::number(peer.exitCode) + QLatin1Char(' ') + peer.errors));
        // The peer's insert is read back over this process's original attachment.
        QCOMPARE(conn->scalar("select count(*) from grupo where descricao = 'do segundo'").toInt(), 1);
    }

    void unopenableDatabaseWarnsOnce()
    {
        DialogScript script;
        // DialogScript answers the boxes the guarded code shows; expect names the kind and text
        // the next box must carry.
        script.expect(ui::BoxKind::Warning, QStringLiteral("Base de dados não foi encontrada!!"));
        db::Connection c;
        const QString loc = TestDb::location(TestDb::tempDir() + QStringLiteral("/nao/existe.fdb"));
        // Before each connect the hook sets a location in a folder that does not exist, taking the
        // place of ini.ini.
        c.beforeConnect = [loc](db::Connection& cn) { cn.databaseName = loc; };
        db::Query q(&c);
        q.sql().add(QStringLiteral("select * from utilizador"));
        // guarded returns false when the call threw and a box was shown instead of the error
        // escaping.
        QVERIFY(!ui::guarded([&] { q.open(); }));
        QVERIFY(!c.connected());
        // Exactly one box: a failed open warns once.
        QCOMPARE(script.shown().size(), 1);
        // A second attempt reads the location again and tries again.
        script.expect(ui::BoxKind::Warning, QStringLiteral("Base de dados não foi encontrada!!"));
        QVERIFY(!ui::guarded([&] { q.open(); }));
        // The count reaches 2, so the second open tried to connect again instead of keeping the
        // first failure.
        QCOMPARE(script.shown().size(), 2);
    }

    void insertReadsBackAssignedKeyAndAccents()
    {
        db::Query q(conn.get());
        // sql() gathers lines; together the two pieces form one statement.
        q.sql() << QStringLiteral("select * from grupo") << QStringLiteral("order by id");
        q.open();
        // A fresh database has no groups, so the appends below start from an empty set.
        QVERIFY(q.isEmpty());
        for (const QString& name :
            { QStringLiteral("Conceição"), QStringLiteral("D'Almeida"), QStringLiteral("Açores €") }) {
            // The names carry text that SQL built by hand could break: accented letters, a single
            // quote and a euro sign.
            q.append();
            q.field("DESCRICAO").setValue(name);
            q.post();
            // The insert gives no id of its own; a positive ID after post shows the key assigned
            // by the database was read back into the row.
            QVERIFY(q.field("ID").asInteger() > 0);
            // The text is compared after post, so it is the stored value read back, not only what
            // was typed.
            QCOMPARE(q.field("DESCRICAO").asString(), name);
        }
        QCOMPARE(q.recordCount(), 3);
        // Three distinct ids, so each append got its own key.
        QCOMPARE(conn->scalar("select count(distinct id) from grupo").toInt(), 3);
        // Text built into SQL goes through the quoting helper.
        QCOMPARE(conn->scalar("select id from grupo where descricao = " + db::sqlQuote("D'Almeida")).toInt(),
            conn->scalar("select max(id) from grupo where descricao containing 'Almeida'").toInt());
        // A second query reads from the database rather than the first query's held rows; the
        // first row by id is the first name inserted.
        db::Query again(conn.get());
        again.sql() << QStringLiteral("select * from grupo order by id");
        again.open();
        QCOMPARE(again.field("DESCRICAO").asString(), QStringLiteral("Conceição"));
    }

    void textOutsideWin1252IsRefusedAndNothingStored()
    {
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo");
        q.open();
        q.append();
        // The text holds letters outside WIN1252, as the slot's name says, so that character set
        // cannot store it.
        q.field("DESCRICAO").setValue(QStringLiteral("Łódź 日本"));
        // post throws a DbError rather than storing altered text.
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.post());
        // The record stays in Insert with what was typed, ready to be corrected and posted again.
        QCOMPARE(q.state(), db::Query::Insert); // still editing, nothing lost
        // Zero rows: no part of the refused insert was written.
        QCOMPARE(conn->scalar("select count(*) from grupo").toInt(), 0);
    }

    // Two programs editing different columns of one row never overwrite each other.
    void postWritesOnlyChangedColumns()
    {
        // A single config row; both queries below open it as the highest id.
        conn->execute("insert into config (id, texto_rodape, num_max_marcacoes) values (0, 'Bem-vindo', 3)");
        db::Query a(conn.get()), b(conn.get());
        a.sql() << QStringLiteral("select * from config order by id desc");
        b.sql() << QStringLiteral("select * from config order by id desc");
        a.open();
        b.open();
        // a and b edit the same row at once from their own copies, each changing a different
        // column.
        a.edit();
        a.field("NUM_MAX_MARCACOES").setValue(7);
        b.edit();
        b.field("TEXTO_RODAPE").setValue(QStringLiteral("Horário de Verão"));
        // b posts first; a's later post, made from values read before b's change, must not put the
        // old footer text back.
        b.post();
        a.post();
        // Both columns keep their new values, so each post wrote only the column changed on it.
        QCOMPARE(conn->scalar("select num_max_marcacoes from config").toInt(), 7);
        QCOMPARE(conn->scalar("select texto_rodape from config").toString(), QStringLiteral("Horário de Verão"));
    }

    // A row without its key (here an outer join that found none) is not saved: an update by a
    // null key would write nothing and look done.
    void saveOnRowWithoutKeyIsRefused()
    {
        conn->execute("insert into grupo (id, descricao) values (0, 'Joelho')");
        db::Query q(conn.get());
        // rdb$database has one row, and the left join with g.id < 0 matches no group, so that one
        // row comes back with ID and DESCRICAO both null.
        q.sql() << QStringLiteral("select g.id, g.descricao from rdb$database left join grupo g on g.id < 0");
        // The table and key are named here because the statement reads rdb$database joined to
        // grupo.
        q.setUpdateTable(QStringLiteral("GRUPO"));
        q.setKeyField(QStringLiteral("ID"));
        q.open();
        // One row is held, and its key is null.
        QCOMPARE(q.rowCount(), 1);
        q.edit();
        q.field("DESCRICAO").setValue(QStringLiteral("Ombro"));
        DialogScript boxes;
        boxes.expect(ui::BoxKind::Error, QStringLiteral("Estes dados não podem ser alterados (sem chave)."));
        // guarded returns false, so the post threw and the scripted error box was shown.
        QVERIFY(!ui::guarded([&] { q.post(); }));
        QVERIFY(boxes.allAnswered());
        // The record stays in Edit with the typed text instead of returning to Browse as after a
        // save.
        QCOMPARE(q.state(), db::Query::Edit);
        // list() over all groups gives only the original name, so no row was updated or added.
        QCOMPARE(conn->scalar("select list(descricao) from grupo").toString(), QStringLiteral("Joelho"));
    }

    // An insert committed whose answer was lost (the link gone right after its commit) is found by
    // its key at the next save, which edits the stored row with what was typed since instead of
    // inserting it again.
    void unansweredCommitIsNotInsertedTwice()
    {
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo order by id");
        q.open();
        bool loseAnswer = false;
        // beforeWrite runs during the post, so the flag arms the failure for that post only.
        q.events.beforeWrite = [&](db::Query&, db::Work&) { loseAnswer = true; };
        // afterCommit runs once the transaction has committed, so the row is already stored when
        // the thrown error reaches post. std::exchange clears the flag, so only the first commit
        // fails.
        conn->transaction().afterCommit = [&] {
            if (std::exchange(loseAnswer, false))
                throw db::DbError(335544726, -902, QStringLiteral("Error reading data from the connection."));
        };
        // The hook captures loseAnswer by reference; the guard clears it before that local goes
        // away, however the slot is left.
        const auto restore = qScopeGuard([&] { conn->transaction().afterCommit = nullptr; });
        q.append();
        q.field("DESCRICAO").setValue(QStringLiteral("Joelho"));
        // post reports the error even though its commit went through.
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.post());
        // Still Insert: the query has not learnt that the row was stored.
        QCOMPARE(q.state(), db::Query::Insert);
        // One row, stored by the commit whose answer was lost.
        QCOMPARE(conn->scalar("select count(*) from grupo").toInt(), 1);

        // Later posts run without the armed failure.
        q.events.beforeWrite = nullptr;
        q.field("DESCRICAO").setValue(QStringLiteral("Joelho direito"));
        // This post must find the stored row by its key and update it, not insert a second row.
        q.post();
        QCOMPARE(q.state(), db::Query::Browse);
        // One group with the new text; list() would show two names if the row had been inserted
        // again.
        QCOMPARE(conn->scalar("select list(descricao) from grupo").toString(), QStringLiteral("Joelho direito"));
        QCOMPARE(q.field("ID").asInteger(), conn->scalar("select id from grupo").toInt());
        // The query still holds one row, the stored one, not a copy beside it.
        QCOMPARE(q.rowCount(), 1);
    }

    void eventsRunAndAbortKeepsEditState()
    {
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo order by id");
        q.open();
        QStringList seen;
        // Each handler records its name, and the list checked below fixes the order in which
        // append and post call them.
        q.events.beforeInsert = [&](db::Query&) { seen << "beforeInsert"; };
        q.events.afterInsert = [&](db::Query&) { seen << "afterInsert"; };
        q.events.beforePost = [&](db::Query& d) {
            seen << "beforePost";
            // A new group without a description aborts the post from inside beforePost.
            if (d.field("DESCRICAO").isNull())
                throw db::Abort();
        };
        q.events.afterPost = [&](db::Query&) { seen << "afterPost"; };
        q.append();
        // Abort comes out of post and the record stays in Insert with nothing written, so no
        // afterPost is recorded.
        QVERIFY_THROWS_EXCEPTION(db::Abort, q.post());
        QCOMPARE(q.state(), db::Query::Insert);
        q.field("DESCRICAO").setValue("Fisioterapia");
        // The five names are: beforeInsert and afterInsert from append, one beforePost from the
        // aborted post, then beforePost and afterPost from this one.
        q.post();
        QCOMPARE(seen, QStringList({ "beforeInsert", "afterInsert", "beforePost", "beforePost", "afterPost" }));
        // Detached events do not run; attached again they do.
        auto saved = q.events;
        q.events = {};
        q.edit();
        q.field("DESCRICAO").setValue("Osteopatia");
        q.post();
        // Still five, so the edit and post with events cleared called no handler.
        QCOMPARE(seen.size(), 5);
        q.events = saved;
        q.edit();
        // A null description makes the restored beforePost abort again.
        q.field("DESCRICAO").setValue(QVariant());
        QVERIFY_THROWS_EXCEPTION(db::Abort, q.post());
        // cancel drops the edit and gives back the values last posted.
        q.cancel();
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Osteopatia"));
        // The database also holds the last posted text, so the aborted post wrote nothing.
        QCOMPARE(conn->scalar("select descricao from grupo").toString(), QStringLiteral("Osteopatia"));
    }

    void navigationLocateAndDelete()
    {
        // The ? is bound by position; fromUtf8 keeps the accented name intact.
        for (const char* n : { "Ana", "Bruno", "Célia" })
            conn->execute("insert into grupo (id, descricao) values (0, ?)", { QString::fromUtf8(n) });
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo order by id");
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QStringList names;
        // first, eof and next walk the held rows in the statement's order.
        for (q.first(); !q.eof(); q.next())
            names << q.field("DESCRICAO").asString();
        QCOMPARE(names, QStringList({ "Ana", "Bruno", "Célia" }));
        // CaseInsensitive matches the lower-case accented text against the stored capital.
        QVERIFY(q.locate("DESCRICAO", QStringLiteral("célia"), db::Query::CaseInsensitive));
        // recNo counts from 1: the third of three rows.
        QCOMPARE(q.recNo(), 3);
        // With no options the match is exact and case matters, so the lower-case text finds
        // nothing.
        QVERIFY(!q.locate("DESCRICAO", QStringLiteral("célia")));
        // PartialKey matches the start of the value, so "Bru" finds the second group.
        QVERIFY(q.locate("DESCRICAO", QStringLiteral("Bru"), db::Query::PartialKey));
        // remove also deletes the row in the database, as the count below shows.
        q.remove();
        QCOMPARE(q.recordCount(), 2);
        // After the delete the current row is the one that followed it.
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Célia"));
        QCOMPARE(conn->scalar("select count(*) from grupo").toInt(), 2);
        // Scrolling while editing posts the change.
        q.first();
        // An edit still open when next moves the cursor is posted, not dropped.
        q.edit();
        q.field("DESCRICAO").setValue("Ana Maria");
        q.next();
        // Browse after next, so the change was posted, as the query below confirms.
        QCOMPARE(q.state(), db::Query::Browse);
        QCOMPARE(conn->scalar("select descricao from grupo where descricao starting with 'Ana'").toString(),
            QStringLiteral("Ana Maria"));
    }

    void detailFollowsMasterAndRefreshRecord()
    {
        conn->execute("insert into paciente (num_paciente, nome) values (0, 'João Gonçalves')");
        conn->execute("insert into paciente (num_paciente, nome) values (0, 'Maria Conceição')");
        // Both patients were inserted with number 0, so their assigned numbers are read back; min
        // and max give the first and second.
        const int p1 = conn->scalar("select min(num_paciente) from paciente").toInt();
        const int p2 = conn->scalar("select max(num_paciente) from paciente").toInt();
        // p1 gets two attachments and p2 one, which are the counts the detail must follow.
        conn->execute("insert into anexos_paciente (id, num_paciente) values (0, ?)", { p1 });
        conn->execute("insert into anexos_paciente (id, num_paciente) values (0, ?)", { p1 });
        conn->execute("insert into anexos_paciente (id, num_paciente) values (0, ?)", { p2 });
        db::Query master(conn.get()), detail(conn.get());
        // The DataSource on master feeds the detail's :num_paciente from the master's current row.
        db::DataSource ds(&master);
        master.sql() << QStringLiteral("select * from paciente order by num_paciente");
        detail.sql() << QStringLiteral("select * from anexos_paciente where num_paciente = :num_paciente");
        detail.setMasterSource(&ds);
        master.open();
        detail.open();
        // The master sits on its first row, p1, so the detail holds two rows.
        QCOMPARE(detail.recordCount(), 2);
        master.next();
        // Moving the master to p2 reads the detail again: one row.
        QCOMPARE(detail.recordCount(), 1);

        // Another workstation changes the row; refreshRecord sees it.
        conn->execute("update paciente set nome = 'Maria da Conceição' where num_paciente = ?", { p2 });
        // The held row still shows the old name after the update, so held rows are not read
        // through to the database.
        QCOMPARE(master.field("NOME").asString(), QStringLiteral("Maria Conceição"));
        // refreshRecord reads just the current row again from the database.
        master.refreshRecord();
        QCOMPARE(master.field("NOME").asString(), QStringLiteral("Maria da Conceição"));
    }

    // A query over a long history reads rows as they are looked at, and still gives exactly the
    // rows, order and count a query reading everything gives.
    void rowsReadOnDemand()
    {
        // The expected names and counts below assume ids 1 to 1000 in name order.
        seedGroups(1000);
        db::Query all(conn.get()), lazy(conn.get());
        all.sql() << QStringLiteral("select * from grupo order by id");
        // text() copies the statement, so both queries run the same SQL.
        lazy.sql() << all.sql().text();
        lazy.setFetchOnDemand(true);
        all.open();
        lazy.open();
        // Read on demand, only one batch of fetchBatch rows is held at first.
        QCOMPARE(lazy.rowCount(), int(db::Query::fetchBatch));
        // allFetched stays false while the statement has unread rows.
        QVERIFY(!lazy.allFetched());

        ui::DBGrid grid;
        db::DataSource ds(&lazy);
        grid.setDataSource(&ds);
        grid.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 100);
        auto* model = grid.model();
        // The grid's model shows the held rows only, not the statement's full count.
        QCOMPARE(model->rowCount(), lazy.rowCount());
        // canFetchMore reports unread rows, as a Qt view asks before scrolling past the end.
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        // fetchMore reads one more batch into the query and the model together.
        QCOMPARE(model->rowCount(), 2 * int(db::Query::fetchBatch));
        // Row 300 counted from zero is the 301st group; this relies on two batches holding more
        // than 300 rows.
        QCOMPARE(model->data(model->index(300, 0), Qt::DisplayRole).toString(), QStringLiteral("Grupo 301"));

        // A locate past the rows held reads on until it finds the row; moving on reads the rest.
        QVERIFY(lazy.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Grupo 900")));
        // The locate read on until the 900th row and made it current.
        QCOMPARE(lazy.recNo(), 900);
        QStringList seen, expected;
        // Walking to the end reads every remaining row; the ids must match the query that read
        // everything, in the same order.
        for (lazy.first(); !lazy.eof(); lazy.next())
            seen << lazy.field("ID").asString();
        for (all.first(); !all.eof(); all.next())
            expected << all.field("ID").asString();
        QCOMPARE(seen, expected);
        // After walking to the end nothing is left unread, and the model shows all 1000 rows.
        QVERIFY(lazy.allFetched());
        QCOMPARE(model->rowCount(), 1000);
        // There is no group 1001, so locate returns false with every row held.
        QVERIFY(!lazy.locate(QStringLiteral("DESCRICAO"), QStringLiteral("Grupo 1001")));

        // A row sought by its key is read alone and takes its place when the rows before it come.
        db::Query keyed(conn.get());
        keyed.setFetchOnDemand(true);
        keyed.sql() << all.sql().text();
        keyed.open();
        all.last();
        const QVariant lastId = all.field("ID").value();
        // A key past the last id is absent, so locate returns false.
        QVERIFY(!keyed.locate(QStringLiteral("ID"), lastId.toInt() + 1));
        // The last row's key is read alone, ahead of the rows before it.
        QVERIFY(keyed.locate(QStringLiteral("ID"), lastId));
        QCOMPARE(keyed.field("DESCRICAO").asString(), QStringLiteral("Grupo 1000"));
        // One batch plus the sought row, held after it.
        QCOMPARE(keyed.rowCount(), int(db::Query::fetchBatch) + 1);
        // Reading the next batch puts those rows before the sought row, which stays current.
        keyed.fetchMore(); // the rows read before it leave it current
        QCOMPARE(keyed.field("DESCRICAO").asString(), QStringLiteral("Grupo 1000"));
        // Worked number: after a second batch the sought row sits right after both batches, at
        // recNo 2 × fetchBatch + 1.
        QCOMPARE(keyed.recNo(), 2 * int(db::Query::fetchBatch) + 1);
        seen.clear();
        for (keyed.first(); !keyed.eof(); keyed.next())
            seen << keyed.field("ID").asString();
        // Walking on gives every id once and in order, with the early row in its own place.
        QCOMPARE(seen, expected);

        db::Query counted(conn.get());
        counted.setFetchOnDemand(true);
        counted.sql() << all.sql().text();
        counted.open();
        // recordCount gives 1000 while reading on demand.
        QCOMPARE(counted.recordCount(), 1000);
        // Closing and opening again starts with nothing held, so last must read to the end and
        // reach the highest id.
        counted.close();
        counted.open();
        counted.last();
        QCOMPARE(counted.field("DESCRICAO").asString(), QStringLiteral("Grupo 1000"));
    }

    // A post and the re-read after it cost the rows held, not the table: the posted row stays
    // current, another workstation's changes show, and reading on later gives every row once, in
    // the statement's order.
    void postAndRefreshReadWhatIsHeld()
    {
        seedGroups(1000);
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        q.sql() << QStringLiteral("select * from grupo order by id");
        q.open();
        // The first row of "order by id" has the lowest id.
        const int firstId = q.field("ID").asInteger();
        q.append();
        q.field("DESCRICAO").setValue(QStringLiteral("Nova"));
        // The new row's key is assigned on post, after every seeded key.
        q.post();
        const int newId = q.field("ID").asInteger();
        // 1000 seeded rows lie between the first and the new one, so its id exceeds firstId + 999.
        QVERIFY(newId > firstId + 999);

        // A second attachment to the same file stands for another workstation.
        auto other = TestDb::connect(path);
        other->execute("update grupo set descricao = 'Mudado' where id = ?", { firstId });
        other->execute("insert into grupo (id, descricao) values (0, 'Do outro')");
        // refresh reads the held rows again, together with the posted row.
        q.refresh();
        // The posted row stays current after refresh.
        QCOMPARE(q.field("ID").asInteger(), newId);
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Nova"));
        // At most one batch plus the posted row is held, so refresh did not read the whole table.
        QVERIFY(q.rowCount() <= int(db::Query::fetchBatch) + 1);
        // The first row is held and shows the other attachment's change.
        QVERIFY(q.locate(QStringLiteral("ID"), firstId));
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Mudado"));

        QStringList seen;
        for (q.first(); !q.eof(); q.next())
            seen << q.field("DESCRICAO").asString();
        // 1002 rows: 1000 seeded, the posted one and the other attachment's insert, each exactly
        // once.
        QCOMPARE(seen.size(), 1002);
        QCOMPARE(seen.count(QStringLiteral("Nova")), 1);
        // In id order the posted row comes 1001st, and the other's insert follows it.
        QCOMPARE(seen.mid(1000), QStringList({ "Nova", "Do outro" }));
        QVERIFY(q.locate(QStringLiteral("ID"), newId));
        // recNo 1001 confirms the posted row's place when it is found by key.
        QCOMPARE(q.recNo(), 1001);
    }

    // Bookings saved while the years before them are unread wait at the end of the cursor; the
    // re-read after each save reads them again by their keys, one index lookup per key (never a
    // walk of the table's whole key index in the cursor's order), and they show as the cursor
    // shows them: its own columns and joins, in the order they were saved, another
    // workstation's change included.
    void savedRowsReadAgainByTheirKeys_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("expected");
        // Titles of the four saved bookings; the second was changed by the other attachment.
        QTest::newRow("bookings cursor") << "Select * from agenda\norder by id"
                                         << "TITULO" << QStringList { "Nova 0", "Mudada", "Nova 2", "Nova 3" };
        // NUM_PACIENTE is set to 1 + i % 3 for i from 0 to 3, giving patients 1, 2, 3, 1; the
        // column appears twice, through a.* and b.num_paciente.
        QTest::newRow("joined, a column named twice, ordered by start")
            << "select a.*, b.nome, b.num_paciente from agenda a\n"
               "left outer join paciente b on (b.num_paciente=a.num_paciente)\norder by a.datahora_inicio"
            << "NOME" << QStringList { "Paciente 1", "Paciente 2", "Paciente 3", "Paciente 1" };
    }
    void savedRowsReadAgainByTheirKeys()
    {
        QFETCH(QString, sql);
        QFETCH(QString, shown);
        QFETCH(QStringList, expected);
        // Three patients with fixed numbers 1 to 3 for the bookings to refer to.
        conn->execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 3) do begin "
                                     "insert into paciente (num_paciente, nome) values (:i, 'Paciente ' || :i); "
                                     "i = i + 1; end end"));
        // 600 bookings an hour apart, with patients cycling 1, 2, 3; all of them start before the
        // saved ones, so an order by start also puts the saves last.
        conn->execute(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 600) do begin "
            "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente) values (0, "
            "dateadd(:i hour to timestamp '2016-01-04 09:00'), dateadd(:i + 1 hour to timestamp '2016-01-04 09:00'), "
            "'Consulta', 'Profissional 1', 1 + mod(:i, 3)); i = i + 1; end end"));
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        q.sql() << sql;
        q.open();
        QVariantList keys;
        for (int i = 0; i < 4; ++i) {
            q.append();
            // Each saved booking starts on its own later day, after every seeded start.
            q.field("DATAHORA_INICIO").setValue(QDateTime(QDate(2030, 1, 7 + i), QTime(10, 0)));
            q.field("TITULO").setValue(QStringLiteral("Nova %1").arg(i));
            q.field("NUM_PACIENTE").setValue(1 + i % 3);
            q.post();
            // Each post is followed by a refresh, and the id is read after it, so the saved row
            // must still be current.
            q.refresh();
            keys << q.field("ID").value();
        }
        auto other = TestDb::connect(path);
        // The second saved booking is changed on another attachment, and the refresh below must
        // show the change.
        other->execute("update agenda set titulo = 'Mudada' where id = ?", { keys[1] });
        q.refresh();

        // One batch of the statement plus the four saves, which wait at the end.
        QCOMPARE(q.rowCount(), int(db::Query::fetchBatch) + 4);
        // The last saved row stays current.
        QCOMPARE(q.field("ID").value(), keys[3]);
        QVariantList tailKeys;
        QStringList tail;
        // The last four held rows, taken by row index, are the saves.
        for (int r = q.rowCount() - 4; r < q.rowCount(); ++r) {
            tailKeys << q.valueAt(r, q.field("ID").index());
            tail << q.valueAt(r, q.field(shown).index()).toString();
        }
        // The saves keep the order in which they were saved.
        QCOMPARE(tailKeys, keys);
        QCOMPARE(tail, expected);

        QString plan;
        conn->transaction().run([&](unsigned int* tr) {
            // The query's statement for reading four rows by key is prepared here only to read its
            // plan.
            db::fb::Statement s(conn->handlePtr(), tr, q.rowsByKeyStatement(int(keys.size())));
            plan = s.plan();
        });
        // The plan names PK_AGENDA once per key: four index lookups.
        QVERIFY2(plan.contains(QLatin1String("INDEX (PK_AGENDA, PK_AGENDA, PK_AGENDA, PK_AGENDA)")), qPrintable(plan));
        // No ORDER in the plan, so the rows are not read by walking an index in the cursor's
        // order.
        QVERIFY2(!plan.contains(QLatin1String("ORDER")), qPrintable(plan));
    }

    // A long session's saves wait at the end of the cursor. The re-read after a save reads the
    // statement's rows and the saved one, as many as the same re-read holding none; the others are
    // read again as they are looked at, another workstation's change included.
    void refreshAfterManySavesReadsTheSavedOne()
    {
        seedGroups(1000);
        // Firebird's monitoring tables give the records this attachment has read, sequentially and
        // by index; the difference around a refresh is what that refresh read.
        auto rowsRead = [this] {
            return conn
                ->scalar("select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
                         "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
                         "where a.mon$attachment_id = current_connection")
                .toLongLong();
        };
        // Returns the records the server read during one refresh of q.
        auto readByRefresh = [&](db::Query& q) {
            const qint64 before = rowsRead();
            q.refresh();
            return rowsRead() - before;
        };
        db::Query none(conn.get()), q(conn.get());
        // Both run the same statement on demand; q will hold 500 saves and none will hold none.
        for (db::Query* c : { &none, &q }) {
            c->setFetchOnDemand(true);
            c->sql() << QStringLiteral("select * from grupo order by id");
            c->open();
        }
        QVariantList keys;
        // Each save is appended after the statement's first batch.
        for (int i = 0; i < 500; ++i) {
            q.append();
            q.field("DESCRICAO").setValue(QStringLiteral("Nova %1").arg(i));
            q.post();
            keys << q.field("ID").value();
        }
        auto other = TestDb::connect(path);
        // One early save and the last save are changed on the other attachment.
        other->execute("update grupo set descricao = 'Mudada' where id in (?, ?)", { keys[10], keys[499] });

        const qint64 holdingNone = readByRefresh(none), holding500 = readByRefresh(q);
        // Holding 500 saves may cost at most two records more than a refresh holding none, so the
        // waiting saves are not all read again.
        QVERIFY2(holding500 <= holdingNone + 2,
            qPrintable(
                QStringLiteral("%1 rows read holding 500 saves, %2 holding none").arg(holding500).arg(holdingNone)));
        const int batch = int(db::Query::fetchBatch);
        // Worked numbers: one batch plus 500 saves, and the current row is the last save, at batch
        // + 499.
        QCOMPARE(q.rowCount(), batch + 500);
        QCOMPARE(q.currentRow(), batch + 499);
        QCOMPARE(q.field("ID").value(), keys[499]);
        // The current save was read again and shows the other attachment's change.
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Mudada"));
        const int descricao = q.field("DESCRICAO").index();
        // keys[10], at batch + 10, also shows the change once it is looked at.
        QCOMPARE(q.valueAt(batch + 10, descricao).toString(), QStringLiteral("Mudada"));
        // Its neighbour keeps its own text.
        QCOMPARE(q.valueAt(batch + 11, descricao).toString(), QStringLiteral("Nova 11"));
        // locate by key lands on the changed save.
        QVERIFY(q.locate(QStringLiteral("ID"), keys[10]));
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Mudada"));

        // Once the statement's first rows reach the saves, each shows once, in its place.
        other->execute("delete from grupo where id < ?", { keys[0].toInt() - 100 });
        q.locate(QStringLiteral("ID"), keys[499]);
        // The refresh now holds all 600 rows: the 100 seeded rows and the 500 saves.
        q.refresh();
        QCOMPARE(q.rowCount(), 600);
        QCOMPARE(q.field("ID").value(), keys[499]);
        QStringList ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.field("ID").asString();
        QCOMPARE(ids.size(), 600);
        // No id is held twice, so a save read through the statement is not also kept as a waiting
        // row.
        QCOMPARE(ids.removeDuplicates(), 0);
        // The last save comes last in id order.
        QCOMPARE(ids.last(), keys[499].toString());
    }

    // A re-read that fails half-way (the statement's rows read, the saved row's by its key not)
    // keeps the rows and the position it had: the saved row stays current with its values, and an
    // edit saves to it. A save on a row the database gave no key is refused, not reported as done.
    void failedRefreshKeepsTheCursor()
    {
        seedGroups(5000); // far more than a server sends ahead of the rows asked for
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        // A share by the length of the description: a group without one cannot be read through it.
        q.sql() << QStringLiteral("select g.*, 100 / char_length(g.descricao) as parte from grupo g order by g.id");
        q.open();
        q.append();
        // An empty description makes char_length zero, so reading this row through the statement
        // divides by zero.
        q.field("DESCRICAO").setValue(QStringLiteral(""));
        // The post itself succeeds and stores the row; the failure comes only with the refresh.
        q.post();
        const QVariant saved = q.field("ID").value();
        // The size and position are taken before the failed refresh, to compare after it.
        const int rows = q.rowCount(), row = q.currentRow();
        // The refresh fails while reading the saved row.
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.refresh());
        QCOMPARE(q.rowCount(), rows);
        QCOMPARE(q.currentRow(), row);
        // The saved row stays current with the values it had before the refresh.
        QCOMPARE(q.field("ID").value(), saved);
        QCOMPARE(q.field("DESCRICAO").asString(), QString());
        q.edit();
        q.field("DESCRICAO").setValue(QStringLiteral("Corrigida"));
        // The edit is saved to the stored row, found by its key.
        q.post();
        QCOMPARE(conn->scalar("select descricao from grupo where id = ?", { saved }).toString(),
            QStringLiteral("Corrigida"));
        q.refresh();
        // Worked number: "Corrigida" has 9 characters, and 100 / 9 in integer division gives 11.
        QCOMPARE(q.field("PARTE").asInteger(), 11);

        db::Query keyless(conn.get());
        // The id column is a null cast, so every row has a null key.
        keyless.sql() << QStringLiteral("select cast(null as integer) as id, descricao from grupo order by id");
        keyless.open();
        keyless.edit();
        keyless.field("DESCRICAO").setValue(QStringLiteral("Perdida"));
        try {
            // post must throw; reaching QFAIL means it returned as if the row were saved.
            keyless.post();
            QFAIL("a save without a key was reported as done");
        } catch (const std::runtime_error& e) {
            // The same text as the error box in saveOnRowWithoutKeyIsRefused.
            QCOMPARE(
                QString::fromStdString(e.what()), QStringLiteral("Estes dados não podem ser alterados (sem chave)."));
        }
        QCOMPARE(keyless.state(), db::Query::Edit);
        // Nothing was written under the new text.
        QCOMPARE(conn->scalar("select count(*) from grupo where descricao = 'Perdida'").toInt(), 0);
    }

    // A row sought by its key past the rows held is read alone, as the statement gives it: its
    // columns whatever their names, and not at all when the statement's first rows leave it out.
    void rowSoughtByKeyAsTheStatementGivesIt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("notGiven");
        QTest::addColumn<QVariant>("third"); // the row's third column
        // g.id and h.id share the name ID. Given 900, the third column is h.id 901; 1000 has no
        // next group, so the join leaves it out.
        QTest::newRow("two columns named alike")
            << "select g.id, g.descricao, h.id from grupo g join grupo h on h.id = g.id + 1 order by g.id" << 900
            << 1000 << QVariant(901);
        // id > 100 leaves out 50, and the third column for 900 is 900 × 2 = 1800.
        QTest::newRow("unnamed expression")
            << "select id, descricao, id * 2 from grupo where id > 100 order by descricao" << 900 << 50
            << QVariant(1800);
        // The first 300 ids in descending order are 1000 to 701, so 710 is among them (third
        // column 711) and 5 is not.
        QTest::newRow("first rows in their order")
            << "select first 300 id, descricao, id + 1 as seguinte from grupo order by id desc" << 710 << 5
            << QVariant(711);
    }
    void rowSoughtByKeyAsTheStatementGivesIt()
    {
        QFETCH(QString, sql);
        QFETCH(int, given);
        QFETCH(int, notGiven);
        QFETCH(QVariant, third);
        seedGroups(1000);
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        q.sql() << sql;
        q.open();
        // A key the statement does not give is not found, even though the table has it.
        QVERIFY(!q.locate(QStringLiteral("ID"), notGiven));
        QVERIFY(q.locate(QStringLiteral("ID"), given));
        QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Grupo %1").arg(given));
        // One batch plus the row read alone.
        QCOMPARE(q.rowCount(), int(db::Query::fetchBatch) + 1);
        // Read by position: the third column carries the expected value, whatever its name.
        QCOMPARE(q.valueAt(q.currentRow(), 2).toInt(), third.toInt());
    }

    // The attachment ends while rows are still unread: the reader gets the error, the rows held
    // stay, and the next read connects again and goes on where it stopped.
    void attachmentLostWhileReading()
    {
        // Enough rows that a server's client cannot have them all in its buffers already.
        const int total = 20000;
        // 20000 rows, named "Grupo 1" to "Grupo 20000".
        seedGroups(total);
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        q.sql() << QStringLiteral("select * from grupo order by id");
        q.open();
        // The server's id for conn's attachment.
        const QVariant mine = conn->scalar("select current_connection from rdb$database");
        // A separate connection that copies conn's hook, so it reaches the same file.
        db::Connection killer;
        killer.beforeConnect = conn->beforeConnect;
        // Deleting this row of mon$attachments ends conn's attachment on the server.
        killer.execute("delete from mon$attachments where mon$attachment_id = ?", { mine });
        bool refused = false;
        try {
            // fetchAll reads on and hits the ended attachment part-way through.
            q.fetchAll();
        } catch (const db::DbError&) {
            refused = true;
        }
        QVERIFY(refused);
        // The rows read before the loss stay: at least the first batch, and fewer than all.
        QVERIFY(q.rowCount() >= int(db::Query::fetchBatch) && q.rowCount() < total);
        // The second fetchAll connects again and reads on from where it stopped.
        q.fetchAll();
        QCOMPARE(q.rowCount(), total);
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.field("DESCRICAO").asString();
        QCOMPARE(names.first(), QStringLiteral("Grupo 1"));
        QCOMPARE(names.last(), QStringLiteral("Grupo %1").arg(total));
        // All 20000 held, with no duplicates and the first and last names in place, so the resumed
        // reading neither repeated nor skipped rows.
        QCOMPARE(names.removeDuplicates(), 0);
    }

    // An attachment that is gone (server restarted, attachment shut down) is not the end of the
    // program: the next statement connects again.
    void reconnectsAfterLostAttachment()
    {
        // The first statement attaches.
        QCOMPARE(conn->scalar("select 1 from rdb$database").toInt(), 1);
        const QVariant mine = conn->scalar("select current_connection from rdb$database");
        db::Connection other;
        other.beforeConnect = conn->beforeConnect;
        // conn's attachment is ended from another connection.
        other.execute("delete from mon$attachments where mon$attachment_id = ?", { mine });
        // The next statement on conn runs on a new attachment instead of failing.
        QCOMPARE(conn->scalar("select 2 from rdb$database").toInt(), 2);
        // A different current_connection shows that a new attachment was made.
        QVERIFY(conn->scalar("select current_connection from rdb$database") != mine);
    }

    // The database errors staff meet read as Portuguese messages; the server's text stays as the
    // box's detail. A refused post leaves the record in edit, ready to be saved again.
    void databaseErrorsInPortuguese_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail"); // a piece of the server's own text
        // Each row gives a cause, the Portuguese text expected in the box, and a piece of the
        // server's text expected in its detail.
        QTest::newRow("server unreachable")
            << "dead port"
            << "Não foi possível comunicar com o servidor da base de dados. Verifique se o servidor está ligado e a "
               "rede a funcionar e tente de novo."
            << "Unable to complete network request";
        const QString conflict = QStringLiteral(
            "Este registo foi alterado ao mesmo tempo noutro posto de trabalho. Nada foi gravado: tente de novo.");
        // Both the message and the detail are checked against the box this row's post shows.
        QTest::newRow("update conflict") << "conflict" << conflict << "update conflicts with concurrent update";
        QTest::newRow("read-only database") << "read-only database"
                                            << "A base de dados só permite leitura: não é possível gravar alterações."
                                            << "read-only database";
        QTest::newRow("read-only file") << "read-only file"
                                        << "O ficheiro da base de dados só permite leitura: não é possível trabalhar "
                                           "nele. Peça ao responsável pelo servidor que o torne gravável."
                                        << "read-write access";
        QTest::newRow("text too long") << "long text"
                                       << "O texto é mais longo do que a base de dados aceita."
                                       << "string right truncation";
    }
    void databaseErrorsInPortuguese()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        // A separate copy, so the mode or file permissions changed below affect only this one;
        // conn is replaced, and cleanup releases it.
        const QString path = TestDb::freshCopy();
        conn = TestDb::connect(path);
        conn->execute("insert into grupo (id, descricao) values (0, 'Fisioterapia')");
        conn->execute("insert into paciente (num_paciente, nome) values (0, 'Ana')");
        if (cause == "read-only database" || cause == "read-only file") {
            // The attachment is closed before the database or its file is made read-only, so the
            // open below connects again.
            conn->disconnect();
            // gfix sets the database's mode to read_only and must exit with 0.
            if (cause == "read-only database")
                QCOMPARE(QProcess::execute(QStringLiteral("gfix"),
                             { "-user", "SYSDBA", "-password", TAVOMERA_DB_PASSWORD, "-mode", "read_only",
                                 TestDb::location(path) }),
                    0);
            else
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        if (cause == "dead port") {
            conn->disconnect();
            // Port 1 on the local host, the dead port of the row's name; the hook sets this
            // location on each connect.
            conn->beforeConnect = [path](db::Connection& c) { c.databaseName = QStringLiteral("127.0.0.1/1:") + path; };
        }

        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo");
        // other uses its own connect settings, not conn's hook; only the conflict row writes
        // through it.
        auto other = TestDb::connect(path);
        DialogScript boxes;
        // No expect is set here; the one box shown is checked below through shown().
        boxes.setLenient(true);
        bool ok = true;
        if (cause == "long text") {
            ok = ui::guarded([&] {
                // 9000 characters go to trataacentos, more than the database accepts here, as the
                // row's "string right truncation" detail expects.
                conn->scalar("select count(*) from paciente where trataacentos(nome) containing trataacentos("
                    + db::sqlQuote(QString(9000, QLatin1Char('a'))) + ")");
            });
        } else if (cause == "dead port" || cause == "read-only file") {
            // For these causes the failure comes at open, before any edit.
            ok = ui::guarded([&] { q.open(); });
        } else {
            q.open();
            q.edit();
            q.field("DESCRICAO").setValue(QStringLiteral("Osteopatia"));
            if (cause == "conflict") {
                // Another workstation changes the row and holds it while this one saves.
                conn->transaction().lockTimeoutSeconds = 1;
                // Inside run, other's transaction stays open, so its uncommitted update holds
                // every group row while this post runs.
                other->transaction().run([&](unsigned int* tr) {
                    const QByteArray sql = "update grupo set descricao = 'Pilates'";
                    ISC_STATUS_ARRAY st;
                    // Length 0 makes the API take the statement as a null-terminated string; 3 is
                    // the SQL dialect.
                    isc_dsql_execute_immediate(st, other->handlePtr(), tr, 0, sql.constData(), 3, nullptr);
                    db::checkStatus(st);
                    ok = ui::guarded([&] { q.post(); });
                });
            } else {
                ok = ui::guarded([&] { q.post(); });
            }
            // A refused post leaves the record in Edit with what was typed.
            QCOMPARE(q.state(), db::Query::Edit);
            QCOMPARE(q.field("DESCRICAO").asString(), QStringLiteral("Osteopatia"));
        }
        // Every cause must fail.
        QVERIFY(!ok);
        // Exactly one error box, with the Portuguese message as its text and the server's wording
        // in its detail.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().kind, ui::BoxKind::Error);
        QCOMPARE(boxes.shown().first().text, message);
        QVERIFY2(boxes.shown().first().detail.contains(detail), qPrintable(boxes.shown().first().detail));

        if (cause == "conflict") {
            // Saved again once the other workstation is done: nothing typed was lost.
            QVERIFY(ui::guarded([&] { q.post(); }));
            // Read through other, so the saved text is visible from the other attachment.
            QCOMPARE(other->scalar("select descricao from grupo").toString(), QStringLiteral("Osteopatia"));
        }
    }

    // A scratch query given another statement writes to the table that statement reads.
    void reusedQueryFollowsItsTable()
    {
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from grupo");
        q.open();
        q.append();
        q.field("DESCRICAO").setValue("Grupo A");
        q.post();
        // The query is closed and its lines cleared, so the next statement replaces the old one
        // entirely.
        q.close();
        q.sql().clear();
        q.sql() << QStringLiteral("select * from paciente");
        q.open();
        // The update table and key follow the new statement rather than staying on grupo.
        QCOMPARE(q.updateTable(), QStringLiteral("PACIENTE"));
        QCOMPARE(q.keyField(), QStringLiteral("NUM_PACIENTE"));
        q.append();
        q.field("NOME").setValue("Rosa Araújo");
        q.post();
        QVERIFY(q.field("NUM_PACIENTE").asInteger() > 0);
        QCOMPARE(conn->scalar("select count(*) from paciente").toInt(), 1);
        // One row in each table, so the second post went to paciente only.
        QCOMPARE(conn->scalar("select count(*) from grupo").toInt(), 1);
    }

    // The database counts a statement's rows without the query reading them (the count leaves out
    // a closing ORDER BY, never what limits the rows), and the count is what reading all gives.
    void rowsCountedWithoutReading_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("ordered") << "select * from grupo order by id" << 1000;
        // "rows 300" after the order limits the count to 300.
        QTest::newRow("ordered, then limited") << "select * from grupo order by id desc rows 300" << 300;
        // Skipping 990 of 1000 rows leaves 10.
        QTest::newRow("offset") << "select * from grupo order by id offset 990 rows" << 10;
        QTest::newRow("first") << "select first 600 * from grupo order by descricao" << 600;
        // The inner first 5 ids are 1 to 5, and id > 2 keeps 3 of them.
        QTest::newRow("ordered inside") << "select * from (select first 5 * from grupo order by id) g where g.id > 2"
                                        << 3;
        // "order by" inside a string literal is not a clause; all 1000 rows count.
        QTest::newRow("order in a text") << "select * from grupo where descricao <> 'order by id'" << 1000;
        // :desde is bound to 300, so ids 301 to 1000 count: 700.
        QTest::newRow("parameter") << "select * from grupo where id > :desde order by id" << 700;
        // Ids 1 to 10 and 996 to 1000: 10 + 5 = 15.
        QTest::newRow("union") << "select id from grupo where id <= 10 union all select id from grupo where id > 995 "
                                  "order by 1"
                               << 15;
        QTest::newRow("two columns named alike")
            << "select g.id, h.id from grupo g join grupo h on h.id = g.id + 1 order by g.id" << 999;
        // id > 100 leaves 900 rows.
        QTest::newRow("unnamed expression") << "select id * 2, descricao from grupo where id > 100" << 900;
    }
    void rowsCountedWithoutReading()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        seedGroups(1000);
        db::Query q(conn.get());
        q.setFetchOnDemand(true);
        q.sql() << sql;
        // Set for every data row, though only the parameter row's statement names it.
        q.setParam(QStringLiteral("desde"), 300);
        q.open();
        const int held = q.rowCount();
        // statementRowCount asks the database; rowCount staying at held shows no rows were read
        // for it.
        QCOMPARE(q.statementRowCount(), rows);
        QCOMPARE(q.rowCount(), held);
        // recordCount gives the same count, and asking again gives it once more.
        QCOMPARE(q.recordCount(), rows);
        QCOMPARE(q.statementRowCount(), rows);
    }

    void parametersOfEveryKind()
    {
        // Positional parameters of date-time, integer and decimal kinds.
        conn->execute("insert into agenda (id, datahora_inicio, datahora_fim, num_paciente, valor_marcacao) values (0, "
                      "?, ?, ?, ?)",
            { QDateTime(QDate(2026, 12, 14), QTime(10, 0)), QDateTime(QDate(2026, 12, 14), QTime(11, 30)), 7, 12.5 });
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from agenda where datahora_inicio >= :d and num_paciente = :n");
        // A date compared with a timestamp column: the booking that starts at ten that day is at
        // or after its midnight.
        q.setParam("d", QDate(2026, 12, 14));
        // Text "7" bound to the integer column still matches the booking.
        q.setParam("n", QStringLiteral("7"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field("DATAHORA_FIM").asDateTime(), QDateTime(QDate(2026, 12, 14), QTime(11, 30)));
        QCOMPARE(q.field("VALOR_MARCACAO").asFloat(), 12.5);
        // The shown value uses a decimal comma and two decimals.
        QCOMPARE(q.field("VALOR_MARCACAO").displayText(), QStringLiteral("12,50"));
        // trataacentos gives the text without its accents, as the expected value shows.
        QCOMPARE(conn->scalar("select trataacentos('Conceição Ângela') from rdb$database").toString(),
            QStringLiteral("Conceicao Angela"));
    }

    // A held row gives back every value as fetched and as posted, whatever the size class it is
    // packed in; the column after it still reads right (a wrong payload size would shift it).
    void heldRowsKeepEveryValue_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("expected");
        // 255 and 256 characters of an accented letter sit on either side of a length of 255.
        const QString a255 = QString(255, QChar(0xE1)), a256 = QString(256, QChar(0xE1));
        QTest::newRow("null") << "cast(null as integer)" << QVariant();
        // 127 and −128 fit in a signed byte; 128 and −129 just miss it.
        QTest::newRow("small positive") << "cast(127 as integer)" << QVariant(127);
        QTest::newRow("small negative") << "cast(-128 as smallint)" << QVariant(-128);
        QTest::newRow("past a byte") << "cast(128 as integer)" << QVariant(128);
        QTest::newRow("below a byte") << "cast(-129 as integer)" << QVariant(-129);
        // These rows test the edges of the 32-bit range; 2147483648 and the larger values need 64
        // bits.
        QTest::newRow("largest integer") << "cast(2147483647 as integer)" << QVariant(2147483647);
        // Though cast as bigint, the value fits and is expected back as int.
        QTest::newRow("smallest integer") << "cast(-2147483648 as bigint)" << QVariant(int(-2147483647 - 1));
        QTest::newRow("past an integer") << "cast(2147483648 as bigint)" << QVariant(qint64(2147483648LL));
        QTest::newRow("far below") << "cast(-9000000000000 as bigint)" << QVariant(qint64(-9000000000000LL));
        QTest::newRow("numeric") << "cast(-1234.56 as numeric(18,2))" << QVariant(-1234.56);
        QTest::newRow("double") << "cast(0.1 as double precision)" << QVariant(0.1);
        QTest::newRow("empty text") << "cast('' as varchar(10))" << QVariant(QString(""));
        // char(5) pads with spaces, and the value comes back without them.
        QTest::newRow("padded char") << "cast('ab' as char(5))" << QVariant(QStringLiteral("ab"));
        QTest::newRow("255 accented letters") << "cast(rpad('', 255, 'á') as varchar(300))" << QVariant(a255);
        QTest::newRow("256 accented letters") << "cast(rpad('', 256, 'á') as varchar(300))" << QVariant(a256);
        QTest::newRow("date") << "date '2026-03-29'" << QVariant(QDate(2026, 3, 29));
        QTest::newRow("time") << "time '23:59:59.999'" << QVariant(QTime(23, 59, 59, 999));
        QTest::newRow("timestamp") << "timestamp '1850-01-02 10:30:00'"
                                   << QVariant(QDateTime(QDate(1850, 1, 2), QTime(10, 30)));
        QTest::newRow("boolean") << "true" << QVariant(true);
    }
    void heldRowsKeepEveryValue()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        db::Query q(conn.get());
        // The second column "fim" follows the tested value, so a wrong size for the first would
        // shift it.
        q.sql() << QStringLiteral("select %1 as v, 'fim' as w from rdb$database").arg(expression);
        q.open();
        // Equal when both are null, or both are non-null with equal values and the same type id,
        // so 128 as qint64 does not pass for an int.
        auto same = [](const QVariant& got, const QVariant& want) {
            return got.isNull() == want.isNull() && (want.isNull() || (got == want && got.typeId() == want.typeId()));
        };
        QVERIFY2(same(q.valueAt(0, 0), expected), qPrintable(q.valueAt(0, 0).toString()));
        QCOMPARE(q.valueAt(0, 1).toString(), QStringLiteral("fim"));

        // The row as a posted record is packed, and as a reader of many rows walks it.
        QByteArray posted;
        // The expected value is packed the way a posted record is, and both rows are then read the
        // same way.
        db::fb::packValue(posted, expected);
        db::fb::packValue(posted, QStringLiteral("fim"));
        for (const QByteArray& row : { q.packedRow(0), posted }) {
            QVERIFY(same(db::fb::unpackAt(row, 0), expected));
            QCOMPARE(db::fb::unpackAt(row, 1).toString(), QStringLiteral("fim"));
            // Three cells for a row of two values, to check what readCells gives past the end.
            db::fb::PackedCell cells[3];
            db::fb::readCells(row, cells, 3);
            QVERIFY(same(db::fb::cellValue(cells[0]), expected));
            QCOMPARE(db::fb::cellValue(cells[1]).toString(), QStringLiteral("fim"));
            QCOMPARE(cells[2].tag, db::fb::TNull); // past the end
        }
    }
};

// Maps the role "share", which twoProcessesShareOneDatabase passes to runPeer, to sharingPeer.
TAVOMERA_TEST_MAIN_WITH_PEERS(TestDbLayer, (QHash<QString, PeerRole> { { QStringLiteral("share"), sharingPeer } }))
#include "tst_db.moc"
