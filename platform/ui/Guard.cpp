#include "Guard.h"

#include "db/Errors.h"

namespace ui
{

void reportError(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const db::Abort&) {
    } catch (const db::DbError& err) {
        if (err.code == db::isc_io_error_code)
            Dialogs::warning(QStringLiteral("Base de dados não foi encontrada!!"));
        else
            Dialogs::error(err.message);
    } catch (const std::exception& err) {
        Dialogs::error(QString::fromUtf8(err.what()));
    } catch (...) {
        Dialogs::error(QStringLiteral("Erro desconhecido."));
    }
}

} // namespace ui
