#include "ufrmPrintSales.h"

#include "appcontext.h"
#include "errors.h"
#include "exportformat.h"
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
#include <cstdio>
#include <optional>
#include <vector>

namespace {
QString dateText(const QDate &d, const QTime &t)
{
    // As QDateTime::toString("dd-MM-yyyy HH:mm:ss") writes it, at a fraction of its cost.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(buf);
}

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

// Reads a query's rows straight from its buffer while in scope.
struct RawRows {
    explicit RawRows(db::Query &q) : q(q) { q.setRawRows(true); }
    ~RawRows()
    {
        q.close();
        q.setRawRows(false);
    }
    int col(const char *name) const { return int(q.fieldNames().indexOf(QLatin1String(name))); }
    QString text(int c) const { return q.rawIsNull(c) ? QString() : QString::fromUtf8(q.rawText(c)); }
    db::Query &q;
};

// The unposted heads in the statement's order, with the lowest and highest receipt number and
// time among them (what the MIN and MAX queries over the same heads give), read in one pass.
struct Heads {
    struct Head {
        qint64 id;
        int art;
        QString bonnr, dato, ekspedient;
        qint64 nr;
        bool hasNr;
    };
    QList<Head> rows;
    QString minBon, maxBon, minDate, maxDate;

    void read(db::Query &q)
    {
        RawRows r(q);
        std::optional<qint64> lo, hi;
        std::optional<std::pair<QDate, QTime>> first, last;
        int cId = -1, cArt = -1, cBonnr = -1, cDato = -1, cEksp = -1;
        for (q.open(); !q.eof(); q.next()) {
            if (cId < 0) {
                cId = r.col("ID"), cArt = r.col("ART"), cBonnr = r.col("BONNR"), cDato = r.col("DATO"),
                cEksp = r.col("EKSPEDIENT");
            }
            Head h{q.rawInt(cId), int(q.rawInt(cArt)), {}, {}, r.text(cEksp), q.rawInt(cBonnr), !q.rawIsNull(cBonnr)};
            if (h.hasNr) {
                h.bonnr = QString::number(h.nr);
                lo = std::min(lo.value_or(h.nr), h.nr);
                hi = std::max(hi.value_or(h.nr), h.nr);
            }
            QDate d;
            QTime t;
            if (q.rawDateTime(cDato, &d, &t)) {
                h.dato = dateText(d, t);
                const std::pair<QDate, QTime> when(d, t);
                first = std::min(first.value_or(when), when);
                last = std::max(last.value_or(when), when);
            }
            rows << h;
        }
        auto number = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QString(); };
        auto time = [](const std::optional<std::pair<QDate, QTime>> &w) {
            return w ? dateText(w->first, w->second) : QString();
        };
        minBon = number(lo);
        maxBon = number(hi);
        minDate = time(first);
        maxDate = time(last);
    }
};
}

// ---------------------------------------------------------------- report

ReportInput TfrmPrintSalesRep::ReadReport(AppContext &ctx)
{
    TDMOffline &dm = ctx.dm;
    ReportInput in;
    dm.trDefault.startIfInactive();
    Heads heads;
    heads.read(dm.QGetBonTransMaster);
    in.minBon = heads.minBon;
    in.maxBon = heads.maxBon;
    in.minDate = heads.minDate;
    in.maxDate = heads.maxDate;
    in.receipts.reserve(heads.rows.size());
    for (const Heads::Head &h : heads.rows)
        in.receipts << ReportReceipt{h.art, h.bonnr, h.dato, h.ekspedient, {}, {}, {}};

    // The lines of every listed receipt number, ordered by number and ID. A number given to two
    // unposted heads brings its lines once per head: they are kept once. Lines of a head
    // registered after the heads were read belong to no listed receipt and are not looked at.
    struct Line {
        qint64 bonnr, id;
        int art;
        QString varenummer, varetekst, betvej;
        Money salgspris, kostpris;
        double antal;
        Money moms;
    };
    std::vector<Line> lines;
    {
        db::Query &l = dm.QGetBonTransLinier;
        RawRows r(l);
        enum { cId, cBonnr, cArt, cVarenr, cTekst, cSalg, cKost, cAntal, cMoms, cBetvej };
        for (l.open(); !l.eof(); l.next()) {
            if (l.rawIsNull(cId))
                continue; // a head without lines
            const int art = int(l.rawInt(cArt));
            Line x{l.rawInt(cBonnr), l.rawInt(cId), art, {}, {}, {}, ExportFormat::AmountOf(l.rawDouble(cSalg)), {}, 0, {}};
            if (art == 0) {
                x.varenummer = r.text(cVarenr);
                x.varetekst = r.text(cTekst);
                x.kostpris = ExportFormat::AmountOf(l.rawDouble(cKost));
                x.antal = l.rawDouble(cAntal);
                x.moms = ExportFormat::AmountOf(l.rawDouble(cMoms));
            } else {
                x.betvej = r.text(cBetvej);
            }
            lines.push_back(std::move(x));
        }
    }
    auto key = [](const Line &a) { return std::pair(a.bonnr, a.id); };
    std::sort(lines.begin(), lines.end(), [&](const Line &a, const Line &b) { return key(a) < key(b); });
    lines.erase(std::unique(lines.begin(), lines.end(), [&](const Line &a, const Line &b) { return key(a) == key(b); }),
                lines.end());
    for (int i = 0; i < heads.rows.size(); ++i) {
        const Heads::Head &h = heads.rows[i];
        if (!h.hasNr)
            continue; // a head without a number has no lines (null never joins)
        ReportReceipt &r = in.receipts[i];
        auto it = std::lower_bound(lines.begin(), lines.end(), h.nr, [](const Line &a, qint64 nr) { return a.bonnr < nr; });
        for (; it != lines.end() && it->bonnr == h.nr; ++it) {
            if (it->art == 0)
                r.items << ReportItem{it->varenummer, it->varetekst, it->salgspris, it->kostpris, it->antal, it->moms};
            else
                (it->art == 16 ? r.payments : r.changes) << ReportPayment{it->betvej, it->salgspris};
        }
    }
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
        // The first and last receipt of the labels are those of the listed heads: one pass
        // gives the labels and the grid.
        dm.trDefault.startIfInactive();
        Heads heads;
        heads.read(dm.QGetUnpostedBons);
        dm.trDefault.commitIfActive();
        lblFoersteBon->setText(heads.minBon);
        lblFoersteTid->setText(heads.minDate);
        lblSidsteBon->setText(heads.maxBon);
        lblSidsteTid->setText(heads.maxDate);
        GrBonner->setRowCount(std::max<int>(1, int(heads.rows.size()))); // the grid keeps one empty row
        GrBonner->clearContents();
        for (int row = 0; row < heads.rows.size(); ++row) {
            const Heads::Head &h = heads.rows[row];
            const QString cells[4] = {h.bonnr, h.dato, h.ekspedient,
                                      h.art == 99 ? QStringLiteral("Gennemført") : QStringLiteral("Annulleret")};
            for (int c = 0; c < 4; ++c)
                GrBonner->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
    } catch (const KError &e) {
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
