#include "Guard.h"

#include "db/Errors.h"

namespace ui
{

namespace
{
// ISC codes of the errors staff meet, grouped by what they can do about them.
bool serverUnreachable(const db::DbError& e)
{
    for (long c : { 335544721L /* network request */, 335544722L /* connection failed */,
             335544726L /* error reading from the connection */, 335544727L /* error writing */,
             335544741L /* connection lost */, 335544856L /* connection shut down */, 335545106L /* engine gone */ })
        if (e.has(c))
            return true;
    return false;
}

bool updateConflict(const db::DbError& e)
{
    for (long c : { 335544336L /* deadlock */, 335544451L /* update conflict */, 335544345L /* lock conflict */,
             335544510L /* lock time-out */, 335544878L /* concurrent transaction */ })
        if (e.has(c))
            return true;
    return false;
}

bool readOnlyDatabase(const db::DbError& e)
{
    return e.has(335544765L) // update on a read-only database
        || e.has(335544361L); // update in a read-only transaction
}

bool readOnlyFile(const db::DbError& e)
{
    return e.has(335544352L) && e.message.contains(QLatin1String("read-write"));
}

bool textTooLong(const db::DbError& e)
{
    return e.has(335544914L); // string right truncation
}
} // namespace

QString messageFor(const db::DbError& e)
{
    if (serverUnreachable(e))
        return QStringLiteral("Não foi possível comunicar com o servidor da base de dados. Verifique se o servidor "
                              "está ligado e a rede a funcionar e tente de novo.");
    if (updateConflict(e))
        return QStringLiteral(
            "Este registo foi alterado ao mesmo tempo noutro posto de trabalho. Nada foi gravado: tente de novo.");
    if (readOnlyDatabase(e))
        return QStringLiteral("A base de dados só permite leitura: não é possível gravar alterações.");
    if (readOnlyFile(e))
        return QStringLiteral("O ficheiro da base de dados só permite leitura: não é possível trabalhar nele. "
                              "Peça ao responsável pelo servidor que o torne gravável.");
    if (textTooLong(e))
        return QStringLiteral("O texto é mais longo do que a base de dados aceita.");
    return {};
}

void reportError(const std::exception_ptr& e, const QString& outcome)
{
    // The outcome opens the box, the reason follows; the server's own text goes below as the detail.
    auto withOutcome = [&outcome](const QString& reason) {
        return outcome.isEmpty() ? reason : reason.isEmpty() ? outcome : outcome + QLatin1Char(' ') + reason;
    };
    try {
        std::rethrow_exception(e);
    } catch (const db::Abort&) {
    } catch (const db::SavedButUnread& saved) {
        QString detail;
        try {
            std::rethrow_exception(saved.cause);
        } catch (const std::exception& err) {
            detail = QString::fromUtf8(err.what()); // the server's text
        } catch (...) {
        }
        Dialogs::error(db::SavedButUnread::text(), detail);
    } catch (const db::DbError& err) {
        if (err.code == db::isc_io_error_code) {
            Dialogs::warning(QStringLiteral("Base de dados não foi encontrada!!"));
            return;
        }
        const QString text = messageFor(err);
        if (text.isEmpty() && outcome.isEmpty())
            Dialogs::error(err.message);
        else
            Dialogs::error(withOutcome(text), err.message);
    } catch (const std::exception& err) {
        const QString what = QString::fromUtf8(err.what());
        if (outcome.isEmpty())
            Dialogs::error(what);
        else
            Dialogs::error(outcome, what);
    } catch (...) {
        Dialogs::error(withOutcome(QStringLiteral("Erro desconhecido.")));
    }
}

} // namespace ui
