#include "program.h"
#include "bonopsamling.h"
#include "ccregistration.h"
#include "ccunit.h"
#include "gavekort.h"
#include "inputgate.h"
#include "clerks.h"
#include "printerstate.h"
#include "printmarks.h"
#include "receiptstore.h"
#include "UPointBet.h"
#include "UPointHandler.h"
#include "pointrecovery.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmBonDirekte.h"
#include "ufrmBonDirekte2.h"
#include "ufrmEksporter.h"
#include "ufrmPrintSales.h"
#include "ufrmPrinterSetup.h"
#include "ufrmSettings.h"
#include "ufrmSporgPaaBon.h"
#include "ufrmTestCleanCash.h"
#include "ufrmVent.h"
#include "ufrmMain.h"
#include "ufrmSalg.h"
#include "ufrmgeteksp.h"
#include "termination.h"
#include "vimintegration.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

KolvaniProgram::KolvaniProgram(const QStringList &arguments)
    : m_gate(std::make_unique<InputGate>()), m_dm(std::make_unique<TDMOffline>()), m_ctx(std::make_unique<AppContext>(*m_dm))
{
    // The start-up may hold the run in a modal dialog; a signal reaches it there too.
    setTerminationTarget([this] { terminate(); });
    m_store = std::make_unique<ReceiptStore>(*m_ctx);
    AppContext &ctx = *m_ctx;
    m_ccCom = std::make_unique<TCommunication>([&ctx] { return CleanCashOptions(ctx); });
    m_cleanCash = std::make_unique<CleanCashRegistration>(ctx, *m_ccCom, [this]() -> QWidget * {
        return m_main.get();
    });
    m_main = std::make_unique<TsfrmMain>(*m_ctx, makeActions(), arguments);
    if (m_main->quitRequested())
        return;
    // The windows a sale needs wait until the clerk list is up (or their first use); the
    // light ones are made now, in their order.
    m_vent = std::make_unique<TfrmVent>(m_main.get());
    m_ctx->frmVent = m_vent.get();
    m_bekreft2 = std::make_unique<TfrmBekreft2>(m_main.get());
    m_ctx->frmBekreft2 = m_bekreft2.get();
    m_vim = std::make_unique<VimIntegration>(*m_ctx, *m_store, [this] { return receiptPrintout(); }, m_main.get());
    m_bekreftUnderskrift = std::make_unique<TfrmBekreftUnderskrift>(m_main.get());
    m_ctx->frmBekreftUnderskrift = m_bekreftUnderskrift.get();
    m_constructed = true;
}

KolvaniProgram::~KolvaniProgram()
{
    setTerminationTarget({});
    m_ctx->frmVent = nullptr;
    m_ctx->frmBekreft2 = nullptr;
    m_ctx->frmBekreftUnderskrift = nullptr;
    // Children of the main window go before it; the window closes the run's devices itself.
    m_bekreftUnderskrift.reset();
    m_vim.reset();
    m_bekreft2.reset();
    m_point.reset();
    m_vent.reset();
    m_settings.reset();
    m_salg.reset();
    m_bonDirekte.reset();
    m_main.reset();
    m_cleanCash.reset();
    m_ccCom.reset();
}

void KolvaniProgram::createLongLivedWindows()
{
    if (m_salg || !m_main || m_main->quitRequested())
        return;
    // In the order the run relies on: the receipt printout makes the control-unit log table,
    // the sales settings load every in-memory setting.
    m_salg = std::make_unique<TsfrmSalg>(*m_ctx, *m_store, m_main.get());
    m_bonDirekte = std::make_unique<TfrmBonDirekte>(*m_ctx, m_main.get());
    m_salg->BonDirekte = m_bonDirekte.get();
    m_bonDirekte->RandomText = [](int n) { return TilfaeldigTekst(n); };
    m_cleanCash->Attach(*m_salg, *m_bonDirekte);
    Gavekort::Attach(*m_salg, *m_store);
    m_settings = std::make_unique<TfrmSettings>(*m_ctx, m_main.get());
    m_settings->openCleanCashTest = [this](QWidget *parent) {
        // The console tries what the CleanCash tab holds now, saved or not.
        TestCleanCashDefaults d{m_settings->edCOMport->text(),  m_settings->edBAUDRate->text(),
                                m_settings->edFlow->text(),     m_settings->edOptions->text(),
                                m_settings->edRegNumber->text(), m_settings->edUnderAfdeling->text()};
        TfrmTestCleanCash dlg(*m_ccCom, d, parent);
        dlg.exec();
    };
    m_point = std::make_unique<TfrmPointHandler2>(*m_ctx, m_bonDirekte.get(), m_main.get());
    // The sale screen's card payments on the Point terminal.
    m_salg->hooks.PointAaben = [this] { return m_point && m_point->PointAaben; };
    m_salg->hooks.RunPointBet = [this](Money belob, int timeOut, int bonNr) {
        return RunPointBet(*m_ctx, *m_point, m_salg.get(), belob, timeOut, bonNr, m_main->IsDeveloperPC(),
                           [this, bonNr](Money amount) { return PointKortlinieBogfoert(*m_store, bonNr, amount); });
    };
    m_salg->hooks.PointBetalingBogfoert = [this] { m_point->BetalingBogfoert(); };
    m_salg->hooks.VimTerminalConnected = [this] {
        return m_vim->connected() || m_vim->hasApprovalFor(m_store->state.AktuelBonNr);
    };
    m_salg->hooks.RunVim = [this](Money amount, int bonnr) { return m_vim->pay(amount, bonnr); };
    m_salg->hooks.VimBooked = [this](int bonnr) { m_vim->booked(bonnr); };
}

TsfrmSalg *KolvaniProgram::saleScreen()
{
    createLongLivedWindows();
    return m_salg.get();
}

TfrmBonDirekte *KolvaniProgram::receiptPrintout()
{
    createLongLivedWindows();
    return m_bonDirekte.get();
}

TfrmSettings *KolvaniProgram::salesSettings()
{
    createLongLivedWindows();
    return m_settings.get();
}

TfrmPointHandler2 *KolvaniProgram::pointHandler()
{
    createLongLivedWindows();
    return m_point.get();
}

bool KolvaniProgram::quitRequested() const { return m_main->quitRequested(); }

void KolvaniProgram::terminate()
{
    // Inside a modal dialog or a wait the loop level is above that of the main loop.
    const bool nested = !m_constructed || QThread::currentThread()->loopLevel() > 1;
    if (m_main && m_main->terminalBusy()) {
        // F5, F8 or F7 waits on the terminal within its bound: once it has ended the till ends,
        // closing the terminal as F8 does.
        if (m_point)
            m_point->closeWhenIdle();
        QTimer::singleShot(50, qApp, [this] { terminate(); });
        return;
    }
    if (m_main)
        m_main->close(); // the terminal, the VIM window and the control unit, as "&Afslut"
    if (!nested) {
        QCoreApplication::exit(0);
        return;
    }
    m_dm->Database1.disconnect(); // what is open is rolled back; every sale step is committed
    std::fflush(nullptr);
    ::_exit(0);
}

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
    a.department = [&ctx](QWidget *w) { EditDepartment(ctx, w, 1, 0); };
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
    a.createLongLivedWindows = [this] { createLongLivedWindows(); };
    a.saleScreen = [this](QWidget *) {
        if (TsfrmSalg *s = saleScreen())
            s->exec();
    };
    a.salesSettings = [this](QWidget *) {
        if (TfrmSettings *s = salesSettings())
            s->exec();
    };
    a.printSales = [&ctx](QWidget *w) {
        TfrmPrintSales dlg(ctx, w);
        dlg.exec();
    };
    a.settleUnfinishedReceipts = [this](QWidget *w) { settleUnfinishedReceipts(w); };
    a.openCleanCash = [this] {
        if (m_cleanCash)
            m_cleanCash->Open();
    };
    a.closeCleanCash = [this] {
        if (m_cleanCash)
            m_cleanCash->Close();
    };
    a.receiptLookup = [this, &ctx](QWidget *w) {
        TfrmSporgPaaBon dlg(ctx, w);
        dlg.reprint = [this, &ctx](int bonnr) {
            TfrmBonDirekte2 rep(ctx);
            rep.Bonnr = bonnr;
            rep.UdskrivType = 1;
            if (m_cleanCash)
                rep.RegisterControlUnit = [this](int nr, int kind, std::optional<Money> total, bool medMoms) {
                    return m_cleanCash->RegisterPrintout(nr, kind, total, medMoms);
                };
            rep.SkrivBONDirekte2a();
        };
        dlg.exec();
    };
    // The VIM terminal (TerminalMode 2); the window exists only after a successful start-up.
    a.createVimWindow = [this] {
        if (m_vim)
            m_vim->create();
    };
    a.releaseVimWindow = [this] {
        if (m_vim)
            m_vim->release();
    };
    a.vimAdministration = [this](QWidget *) {
        if (m_vim)
            m_vim->administration();
    };
    // The buttons serve the terminal in use: the Point handler (mode 1) or the VIM window (mode 2).
    // Without the card-terminal setting (mode 0) the buttons stay and still work the Point terminal.
    a.terminalOpen = [this, &ctx](QWidget *w) {
        if (ctx.TerminalMode == 2) {
            if (m_vim)
                m_vim->open();
        } else if (m_point) {
            m_point->OpenTerminal(w);
        }
    };
    a.terminalClose = [this, &ctx](QWidget *w) {
        if (ctx.TerminalMode == 2) {
            if (m_vim)
                m_vim->close();
        } else if (m_point) {
            m_point->CloseTerminal(w);
        }
    };
    a.terminalHandling = [this, &ctx](QWidget *w) {
        if (ctx.TerminalMode != 2 && m_point) {
            PointRecovery::CheckBeforeHandling(*m_point, w);
            m_point->ShowHandling(w);
        }
    };
    // A card payment left unfinished by the last run (the till or the driver died).
    a.checkCardTerminal = [this](QWidget *w) {
        if (m_point && m_ctx->TerminalMode == 1) {
            if (PointRecovery::CheckAtStart(*m_point, w))
                PointBookApprovedAtStart(*m_point, *m_store, w);
        } else if (m_vim && m_ctx->TerminalMode == 2) {
            m_vim->checkAtStart(w);
        }
    };
    a.pointAaben = [this] { return m_point && m_point->PointAaben; };
    a.cardPaymentRunning = [] { return TfrmPointBet::Running(); };
    return a;
}

void KolvaniProgram::settleUnfinishedReceipts(QWidget *w)
{
    if (!m_salg)
        return;
    BonOpsamlingHooks h;
    h.fortael = [w](const QString &text) { QMessageBox::information(w, QStringLiteral("Uafsluttet bon"), text); };
    h.spoergGenoptag = [w](const UafsluttetBon &b) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Uafsluttet bon"),
                        QStringLiteral("En bon blev ikke afsluttet, da programmet stoppede:\r\n\r\n") +
                            b.Beskrivelse() + QStringLiteral("\r\n\r\nSkal bonen genoptages eller annulleres?"),
                        QMessageBox::NoButton, w);
        box.setObjectName(QStringLiteral("frmUafsluttetBon"));
        QPushButton *genoptag = box.addButton(QStringLiteral("&Genoptag"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("&Annuller bon"), QMessageBox::DestructiveRole);
        box.setDefaultButton(genoptag);
        // Escape loses nothing: the sale screen opens, where the receipt can still be cancelled.
        box.setEscapeButton(genoptag);
        box.exec();
        return box.clickedButton() == genoptag;
    };
    h.genoptag = [this](const UafsluttetBon &b) {
        // The receipt's own clerk; one deleted since keeps the receipt's number and name.
        const QString nummer = b.Indhold.Hoved ? b.Indhold.Hoved->Ekspedient : QString();
        QString navn = b.Indhold.Hoved ? b.Indhold.Hoved->EkspedientNavn : QString();
        int id = 0;
        if (const auto row = m_main->FindClerkByNumber(nummer)) {
            id = row->ID;
            navn = row->NAVN;
        }
        m_salg->GenoptagVedAabning(b);
        m_main->StartSale(nummer, QString::number(id), navn);
    };
    h.afslutUdskrivning = [this, w](const UafsluttetBon &b) {
        BonAfslutning a;
        SaleState &s = m_store->state;
        if (!m_bonDirekte)
            return a;
        // What the dead run printed is not printed again; a log that cannot be read prints.
        const auto printed = [&](int type) -> std::optional<QString> {
            try {
                return PrintMarks::Find(*m_ctx, b.BonNr, type == 1 ? PrintMarks::CopyPrinted : PrintMarks::Printed);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        };
        if (m_cleanCash)
            m_cleanCash->VerifyBeforeSending(b.BonNr);
        const auto udskriv = [&](int type) {
            m_bonDirekte->Bonnr = b.BonNr;
            m_bonDirekte->UdskrivType = type;
            m_bonDirekte->MedMoms = s.MedMoms;
            m_bonDirekte->SaleMode = EkspeditionstypeTekst(s.Type);
            m_bonDirekte->Belob = b.Indhold.SumPris();
            // A printer fault must not keep the paid receipt from its registration.
            try {
                m_bonDirekte->SkrivBONDirekte2();
            } catch (const std::exception &e) {
                a.fejl = QString::fromUtf8(e.what());
                QMessageBox::warning(w, QString(), a.fejl);
            }
            if (type == 0 || !m_bonDirekte->WebshopKode.isEmpty())
                s.WebshopKode = m_bonDirekte->WebshopKode;
        };
        if (const std::optional<QString> mark = printed(0)) {
            a.alleredeUdskrevet = true;
            // The password the customer has on the printed receipt is the one registered.
            s.WebshopKode = PrintMarks::WebshopKodeOf(*mark);
        } else {
            udskriv(0);
            a.udskrevet = true;
            a.kontrolkode = m_bonDirekte->ControlCode();
            OpenCashDrawer(*m_ctx, s.EkspNr, s.EkspNavn, w);
        }
        if ((m_ctx->settings.UdskrivDobbeltBon || (s.GavekortBrugt && m_ctx->options.DobbeltbonVGavekort == 1)
             || (s.TilgodesedelBrugt && m_ctx->options.DobbeltbonVTilgodeseddel == 1))
            && !printed(1).has_value()) {
            udskriv(1);
            a.kopi = true;
        }
        return a;
    };
    h.udskrivAnnulleret = [this, w](const UafsluttetBon &b) {
        if (!m_bonDirekte)
            return;
        m_bonDirekte->Bonnr = b.BonNr;
        m_bonDirekte->UdskrivType = 2;
        m_bonDirekte->MedMoms = m_store->state.MedMoms;
        m_bonDirekte->SaleMode = EkspeditionstypeTekst(m_store->state.Type);
        m_bonDirekte->Belob = b.Indhold.SumPris();
        try {
            m_bonDirekte->SkrivBONDirekte2();
        } catch (const std::exception &e) {
            QMessageBox::warning(w, QString(), QString::fromUtf8(e.what()));
        }
    };
    AfslutUafsluttedeBonner(*m_store, h);
}
