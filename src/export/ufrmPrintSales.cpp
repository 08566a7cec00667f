#include "ufrmPrintSales.h"

#include "appcontext.h"
#include "errors.h"
#include "focushighlight.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "ufrmShared.h"
#include "ufrmbekreft.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {
QString dateText(const QDateTime &d) { return d.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")); }

QString dateText(const db::Field &f) { return f.isNull() ? QString() : dateText(f.asDateTime()); }

QString errorText(std::exception_ptr p)
{
    try {
        std::rethrow_exception(p);
    } catch (const KError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Ukendt fejl");
    }
}
}

// ---------------------------------------------------------------- report

ReportInput TfrmPrintSalesRep::ReadReport(AppContext &ctx)
{
    TDMOffline &dm = ctx.dm;
    ReportInput in;
    dm.trDefault.startIfInactive();

    // The first and last receipt number and time are those of the heads read here, as
    // QGetMinBonPrint and QGetMaxBonPrint would give them, without two more passes over the table.
    std::optional<qint64> minBon, maxBon;
    std::optional<QDateTime> minDate, maxDate;
    db::Query &m = dm.QGetBonTransMaster;
    QList<int> headIds;
    for (m.open(); !m.eof(); m.next()) {
        ReportReceipt r;
        r.art = m.field(QStringLiteral("ART")).asInteger();
        const db::Field bonnr = m.field(QStringLiteral("BONNR"));
        const db::Field dato = m.field(QStringLiteral("DATO"));
        r.bonnr = bonnr.asString();
        r.dato = dateText(dato);
        r.ekspedient = m.field(QStringLiteral("EKSPEDIENT")).asString();
        in.receipts << r;
        headIds << m.field(QStringLiteral("ID")).asInteger();
        if (!bonnr.isNull()) {
            minBon = std::min(minBon.value_or(bonnr.asInt64()), bonnr.asInt64());
            maxBon = std::max(maxBon.value_or(bonnr.asInt64()), bonnr.asInt64());
        }
        if (!dato.isNull()) {
            minDate = std::min(minDate.value_or(dato.asDateTime()), dato.asDateTime());
            maxDate = std::max(maxDate.value_or(dato.asDateTime()), dato.asDateTime());
        }
    }
    m.close();
    auto text = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QString(); };
    auto when = [](const std::optional<QDateTime> &d) { return d ? dateText(*d) : QString(); };
    in.minBon = text(minBon);
    in.maxBon = text(maxBon);
    in.minDate = when(minDate);
    in.maxDate = when(maxDate);

    // The lines come ordered by their head's ID, as the heads do: one merge pass. Lines of a
    // head registered after the heads were read belong to no listed receipt and are skipped.
    db::Query &l = dm.QGetBonTransLinier;
    l.setRawRows(true);
    try {
        enum { cHid, cArt, cVarenr, cTekst, cSalg, cKost, cAntal, cMoms, cBetvej };
        auto text = [&l](int c) { return l.rawIsNull(c) ? QString() : QString::fromUtf8(l.rawText(c)); };
        int h = 0;
        for (l.open(); !l.eof() && h < headIds.size(); l.next()) {
            const qint64 hid = l.rawInt(cHid);
            while (h < headIds.size() && headIds[h] < hid)
                ++h;
            if (h == headIds.size() || headIds[h] != hid)
                continue;
            ReportReceipt &r = in.receipts[h];
            const qint64 art = l.rawInt(cArt);
            if (art == 0) {
                ReportItem it;
                it.varenummer = text(cVarenr);
                it.varetekst = text(cTekst);
                it.salgspris = l.rawDouble(cSalg);
                it.kostpris = l.rawDouble(cKost);
                it.antal = l.rawDouble(cAntal);
                it.moms = l.rawDouble(cMoms);
                r.items << it;
            } else {
                (art == 16 ? r.payments : r.changes) << ReportPayment{text(cBetvej), l.rawDouble(cSalg)};
            }
        }
    } catch (...) {
        l.close();
        l.setRawRows(false);
        throw;
    }
    l.close();
    l.setRawRows(false);
    return in;
}

void TfrmPrintSalesRep::SkrivBONDirekte2()
{
    PrinterState &ps = printerState(m_ctx);
    const PrinterProfile profile = ps.profile; // the codes in force when the report starts
    ReportInput in = ReadReport(m_ctx);
    const QStringList types = PrinterProfile::TypeNames();
    in.barcodes = m_ctx.options.StregKoderIBonData == 1 && !types.isEmpty() && ps.BonprinterType == types.first();
    TRawprinter rp(m_ctx);
    rp.Title = SalesReportLayout::Title();
    rp.StartRaw();
    SalesReportLayout(profile).Print(in, rp);
    rp.EndRaw();
}

// ---------------------------------------------------------------- window

TfrmPrintSales::TfrmPrintSales(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmPrintSales"));
    setWindowTitle(QStringLiteral("Udskrivning af Bondata"));

    auto named = [](QLabel *l, const char *n) {
        l->setObjectName(QLatin1String(n));
        return l;
    };
    lblFoersteBon = named(new QLabel(this), "lblFoersteBon");
    lblFoersteTid = named(new QLabel(this), "lblFoersteTid");
    lblSidsteBon = named(new QLabel(this), "lblSidsteBon");
    lblSidsteTid = named(new QLabel(this), "lblSidsteTid");
    auto *info = new QGridLayout;
    info->addWidget(new QLabel(QStringLiteral("Første ikke bogførte Bonnr:"), this), 0, 0);
    info->addWidget(lblFoersteBon, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Tidspunkt for bon:"), this), 0, 2);
    info->addWidget(lblFoersteTid, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("Sidste ikke bogførte Bonnr:"), this), 1, 0);
    info->addWidget(lblSidsteBon, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Tidspunkt for bon:"), this), 1, 2);
    info->addWidget(lblSidsteTid, 1, 3);

    GrBonner = new QTableWidget(1, 4, this);
    GrBonner->setObjectName(QStringLiteral("GrBonner"));
    GrBonner->setHorizontalHeaderLabels(
        {QStringLiteral("Bonnr"), QStringLiteral("Dato"), QStringLiteral("Ekspedient"), QStringLiteral("Status")});
    GrBonner->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrBonner->setSelectionMode(QAbstractItemView::SingleSelection);
    GrBonner->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrBonner->verticalHeader()->hide();
    GrBonner->horizontalHeader()->setStretchLastSection(true);

    btnUdskriv = new QPushButton(QStringLiteral("&Udskriv Ikke bogførte Bonner"), this);
    btnUdskriv->setObjectName(QStringLiteral("btnUdskriv"));
    btnBogfoer = new QPushButton(QStringLiteral("Udskriv og &Bogfør Ikke bogførte Bonner"), this);
    btnBogfoer->setObjectName(QStringLiteral("btnBogfoer"));
    btnLuk = new QPushButton(QStringLiteral("&Luk"), this);
    btnLuk->setObjectName(QStringLiteral("btnLuk"));
    for (QPushButton *b : {btnUdskriv, btnBogfoer, btnLuk})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnUdskriv);
    buttons->addWidget(btnBogfoer);
    buttons->addStretch();
    buttons->addWidget(btnLuk);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(info);
    lay->addWidget(GrBonner, 1);
    lay->addLayout(buttons);
    resize(700, 480);

    connect(btnUdskriv, &QPushButton::clicked, this, &TfrmPrintSales::btnUdskrivClick);
    connect(btnBogfoer, &QPushButton::clicked, this, &TfrmPrintSales::btnBogfoerClick);
    connect(btnLuk, &QPushButton::clicked, this, &QDialog::reject); // Escape as well

    showMessage = [this](const QString &t) { QMessageBox::information(this, windowTitle(), t); };
    FocusHighlighter::enterPressesButtons(this);
}

void TfrmPrintSales::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    centreOnScreen(this);
    Refresh();
}

void TfrmPrintSales::Refresh()
{
    TDMOffline &dm = m_ctx.dm;
    try {
        dm.trDefault.startIfInactive();
        auto minMax = [&](db::Query &q, QLabel *bon, QLabel *tid) {
            q.open();
            bon->setText(q.eof() ? QString() : q.field(0).asString());
            tid->setText(q.eof() ? QString() : dateText(q.field(1)));
            q.close();
        };
        minMax(dm.QGetMinBonPrint, lblFoersteBon, lblFoersteTid);
        minMax(dm.QGetMaxBonPrint, lblSidsteBon, lblSidsteTid);

        GrBonner->setRowCount(0);
        db::Query &q = dm.QGetUnpostedBons;
        int row = 0;
        for (q.open(); !q.eof(); q.next(), ++row) {
            GrBonner->insertRow(row);
            const int art = q.field(QStringLiteral("ART")).asInteger();
            const QString cells[4] = {q.field(QStringLiteral("BONNR")).asString(), dateText(q.field(QStringLiteral("DATO"))),
                                      q.field(QStringLiteral("EKSPEDIENT")).asString(),
                                      art == 99 ? QStringLiteral("Gennemført") : QStringLiteral("Annulleret")};
            for (int c = 0; c < 4; ++c)
                GrBonner->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
        q.close();
        dm.trDefault.commitIfActive();
        if (GrBonner->rowCount() == 0)
            GrBonner->setRowCount(1); // the grid keeps one empty row
    } catch (const KError &e) {
        dm.QGetUnpostedBons.close();
        dm.trDefault.rollbackQuietly();
        if (GrBonner->rowCount() == 0)
            GrBonner->setRowCount(1);
        if (showMessage)
            showMessage(e.message());
    }
}

bool TfrmPrintSales::confirmPrint()
{
    Tfrmbekreft dlg(this);
    return dlg.exec() == 1;
}

bool TfrmPrintSales::haveData()
{
    TDMOffline &dm = m_ctx.dm;
    dm.trDefault.startIfInactive();
    dm.QGetBonTransMaster.open();
    const bool any = !dm.QGetBonTransMaster.eof();
    dm.QGetBonTransMaster.close();
    if (!any && showMessage)
        showMessage(QStringLiteral("Der er ingen Data"));
    return any;
}

void TfrmPrintSales::askExport()
{
    if (!m_ctx.ConfirmDialog(QStringLiteral("Eksporter"), QStringLiteral("Skal bonnerne eksporteres til fil?"), this)
        || !m_ctx.runExport)
        return;
    try {
        m_ctx.runExport();
    } catch (...) {
        if (showMessage)
            showMessage(errorText(std::current_exception()));
    }
}

void TfrmPrintSales::btnUdskrivClick()
{
    if (!confirmPrint())
        return;
    bool printed = false;
    bool any = false;
    try {
        any = haveData();
    } catch (...) {
        // The receipts could not be read (a server gone): that is no printer fault, and the
        // clerk must not be left wondering why no report came.
        m_ctx.dm.trDefault.rollbackQuietly();
        if (showMessage)
            showMessage(errorText(std::current_exception()));
        return;
    }
    try {
        if (any) {
            TfrmPrintSalesRep rep(m_ctx);
            rep.SkrivBONDirekte2();
            printed = true;
        }
    } catch (...) {
        // A failed report is dropped without a word; nothing was changed.
        m_ctx.dm.trDefault.rollbackQuietly();
    }
    try {
        m_ctx.dm.trDefault.commitIfActive();
    } catch (...) {
    }
    if (printed)
        askExport();
}

void TfrmPrintSales::btnBogfoerClick()
{
    if (!confirmPrint())
        return;
    TDMOffline &dm = m_ctx.dm;
    try {
        if (!haveData()) {
            dm.trDefault.commitIfActive();
            return;
        }
        TfrmPrintSalesRep rep(m_ctx);
        rep.SkrivBONDirekte2();
        dm.trDefault.commitIfActive();
    } catch (...) {
        // The report did not come out: posting is not offered.
        dm.trDefault.rollbackQuietly();
        if (showMessage)
            showMessage(errorText(std::current_exception()));
        return;
    }
    if (m_ctx.ConfirmDialog(QStringLiteral("Bogføring af Bonner"), QStringLiteral("Skal bonnerne bogføres ?"), this)) {
        try {
            dm.trDefault.startIfInactive();
            dm.CmdUpdateBonReg.exec();
            dm.trDefault.commit();
        } catch (...) {
            dm.trDefault.rollbackQuietly();
            if (showMessage)
                showMessage(QStringLiteral("Fejl annulering af bon"));
        }
    }
    askExport();
    Refresh();
}
