#include "program.h"
#include "clerks.h"
#include "printerstate.h"
#include "receiptstore.h"
#include "ufrmEksporter.h"
#include "ufrmMain.h"
#include "ufrmSalg.h"
#include "ufrmgeteksp.h"

#include <QLineEdit>
#include <QMessageBox>

KolvaniProgram::KolvaniProgram(const QStringList &arguments)
    : m_dm(std::make_unique<TDMOffline>()), m_ctx(std::make_unique<AppContext>(*m_dm))
{
    m_store = std::make_unique<ReceiptStore>(*m_ctx);
    m_main = std::make_unique<TsfrmMain>(*m_ctx, makeActions(), arguments);
    if (m_main->quitRequested())
        return;
    if (m_ctx->StartupOK)
        m_dm->EnsureCleanCashTable();
}

KolvaniProgram::~KolvaniProgram()
{
    m_salg.reset();
    m_main.reset();
}

bool KolvaniProgram::quitRequested() const { return m_main->quitRequested(); }

void KolvaniProgram::show() { m_main->show(); }

MainActions KolvaniProgram::makeActions()
{
    AppContext &ctx = *m_ctx;
    MainActions a;
    a.createClerkAtStartup = [&ctx](QWidget *w) { EditClerk(ctx, w, 0, 0, QString(), QString()); };
    a.createDepartmentAtStartup = [&ctx](QWidget *w) { EditDepartment(ctx, w, 0, 0); };
    a.loadPrinterChoice = [&ctx](QWidget *w) { return LoadPrinterChoice(ctx, w); };
    a.createClerk = [&ctx](QWidget *w) { EditClerk(ctx, w, 0, 1, QString(), QString()); };
    a.editClerk = [&ctx](QWidget *w, const ClerkRow &r) { EditClerk(ctx, w, r.ID, 1, r.NUMMER, r.NAVN); };
    a.deleteClerk = [&ctx](QWidget *w, const ClerkRow &r) {
        return DeleteClerk(ctx, w, r.ID, r.NAVN) == DeleteClerkResult::Failed;
    };
    a.printerSetup = [&ctx](QWidget *w) { ShowPrinterSetup(ctx, w); };
    a.department = [&ctx](QWidget *w) { EditDepartment(ctx, w, 1, 1); };
    a.exportDialog = [&ctx](QWidget *w) {
        TfrmEksporter dlg(ctx, w);
        dlg.exec();
    };
    a.askCardNumber = [](QWidget *w) -> std::optional<QString> {
        Tfrmgeteksp dlg(w);
        if (dlg.exec() != 1)
            return std::nullopt;
        return dlg.KortNummer();
    };
    a.openCashDrawer = [&ctx](QWidget *w, const QString &nr, const QString &navn) { OpenCashDrawer(ctx, nr, navn, w); };
    a.saleScreen = [this](QWidget *w) {
        if (!m_salg)
            m_salg = std::make_unique<TsfrmSalg>(*m_ctx, *m_store, w);
        m_salg->exec();
    };
    return a;
}
