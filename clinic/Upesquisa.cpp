// The patient search dialog.
#include "Upesquisa.h"

#include "Ucrm.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinic
{

TFpesquisa* Fpesquisa = nullptr;

TFpesquisa::TFpesquisa(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fpesquisa"));
    setWindowTitle(QStringLiteral("Pesquisa de Pacientes"));

    Qpesquisa = new db::Query(Fpai->IBODatabase1, this);
    Qpesquisa->setObjectName(QStringLiteral("Qpesquisa"));
    Qpesquisa->setReadOnly(true);
    // A part of a name may match most of the clinic: the grid shows the first rows and reads on as
    // it scrolls.
    Qpesquisa->setFetchOnDemand(true);
    Ds_pesquisa = new db::DataSource(Qpesquisa, this);
    Ds_pesquisa->autoEdit = false;

    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Pesquisar"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1);
    // Only the fixed kinds: a typed kind would give a search without its condition.
    cxtipo_pesquisa = new QComboBox(this);
    cxtipo_pesquisa->setObjectName(QStringLiteral("cxtipo_pesquisa"));
    cxtipo_pesquisa->addItems({ QStringLiteral("Nome"), QStringLiteral("Nº Utente"), QStringLiteral("Localidade"),
        QStringLiteral("Contacto"), QStringLiteral("E-mail") });
    cxtipo_pesquisa->setCurrentIndex(Nome);
    top->addWidget(cxtipo_pesquisa);
    cxpesquisa = new QLineEdit(this);
    cxpesquisa->setObjectName(QStringLiteral("cxpesquisa"));
    cxpesquisa->setMinimumWidth(260);
    top->addWidget(cxpesquisa, 1);
    cxButton1 = new QPushButton(QStringLiteral("ok"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton1->setAutoDefault(true);
    top->addWidget(cxButton1);
    root->addLayout(top);

    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("NUM_PACIENTE"), QStringLiteral("Nº Utente"), 80);
    cxGrid1DBTableView1->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 300);
    cxGrid1DBTableView1->addColumn(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade"), 160);
    cxGrid1DBTableView1->setDataSource(Ds_pesquisa);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    root->addWidget(cxGrid1DBTableView1, 1);

    setFixedSize(620, 420);

    connect(cxButton1, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton1Click()); });
    // A double click anywhere on the grid picks, an empty result list included.
    cxGrid1DBTableView1->viewport()->installEventFilter(this);
    Fpesquisa = this; // only once whole: see ui::markWindow
}

bool TFpesquisa::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cxGrid1DBTableView1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // The press before it has already made the clicked row current.
        UI_GUARD(cxGrid1DBTableView1DblClick());
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

TFpesquisa::~TFpesquisa()
{
    if (Fpesquisa == this)
        Fpesquisa = nullptr;
}

void TFpesquisa::cxButton1Click()
{
    const QString text = cxpesquisa->text();
    if (text.isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("O campo pesquisa está vazio!!"));
        return;
    }
    const int kind = cxtipo_pesquisa->currentIndex();
    QString condition;
    switch (kind) {
    case Nome:
        condition = QStringLiteral("where ") + db::accentBlindContaining(QStringLiteral("nome"), text);
        break;
    case NumUtente: {
        // Converted here: what is not a whole number never reaches the SQL.
        bool ok = false;
        const qint64 n = db::parseWholeNumber(text, &ok);
        if (!ok) {
            // The search ends without a result: the last one does not stay as if it were this one's.
            Qpesquisa->close();
            ui::Dialogs::warning(QStringLiteral("O Nº Utente tem de ser um número inteiro!!"));
            throw db::Abort();
        }
        condition = QStringLiteral("where num_paciente=") + QString::number(n);
        break;
    }
    case Localidade:
        condition = QStringLiteral("where ") + db::accentBlindContaining(QStringLiteral("localidade"), text);
        break;
    case Contacto: {
        const QString t = db::sqlQuote(QString(text).remove(QLatin1Char(' ')));
        condition = QStringLiteral("where ((replace(contacto1,' ','')=") + t
            + QStringLiteral(") or (replace(contacto2,' ','')=") + t + QStringLiteral("))");
        break;
    }
    case Email:
        condition = QStringLiteral("where (email containing ") + db::sqlQuote(text) + QStringLiteral(")");
        break;
    default:
        return;
    }

    db::SqlLines sql;
    sql.add(QStringLiteral("Select * from paciente"));
    sql.add(condition);
    if (const auto code = TFcrm::responsibleRestriction())
        sql.add(QStringLiteral("and responsavel=") + QString::number(*code));
    // A search the database refuses leaves the results of the last one.
    db::ControlsSuspended suspended(Qpesquisa);
    Qpesquisa->openWith(sql);
    suspended.resume();
    if (Qpesquisa->isEmpty())
        ui::Dialogs::information(QStringLiteral("Não foi encontrado nenhum registo!"));
}

void TFpesquisa::cxGrid1DBTableView1DblClick()
{
    if (!Qpesquisa->active())
        return; // no search yet
    const QVariant num = Qpesquisa->isEmpty() ? QVariant() : Qpesquisa->field(QStringLiteral("NUM_PACIENTE")).value();
    if (!Fcrm || num.isNull() || !Fcrm->Qcrm->locate(QStringLiteral("num_paciente"), num)) {
        ui::Dialogs::warning(QStringLiteral("Atenção este cliente não está visivel na base de dados!!"));
        return;
    }
    done(QDialog::Accepted);
    if (ui::findWindow(QStringLiteral("fmarcacao")) || ui::findWindow(QStringLiteral("Fpaciente")))
        return;
    if (TFcrm::openPatientCard)
        TFcrm::openPatientCard(TFcrm::CardView);
}

} // namespace clinic
