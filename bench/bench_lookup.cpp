// Opening the receipt lookup with 10,000 and with 1,000,000 BONTRANS rows registered (a head,
// three items and a payment per receipt, every 30th receipt cancelled), and scrolling it to the
// end by keyboard at 10,000 rows. Prints the medians and the ratio of the two openings.
#include "appcontext.h"
#include "testdb.h"
#include "ufrmSporgPaaBon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <firebird/Interface.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const char *const kIndexes[] = {"IX_BONTRANS_BONNR_ART", "IX_BONTRANS_ART",  "IX_BONTRANS_BONPRINTET",
                                 "IX_BONTRANS_OVERFORT",  "IX_BONTRANS_DATO", "IX_BONTRANS_VARETEKST",
                                 "IX_BONTRANS_BONNR_DESC"};

// `receipts` receipts in one statement, with the indexes built afterwards (as the owner):
// cancelled receipts have only their head.
int fill(const TestDb &db, TDMOffline &dm, int receipts)
{
    db::Connection owner;
    owner.setParams(db.path, QStringLiteral("SYSDBA"), QString());
    db::Transaction tr(owner);
    auto run = [&](const QString &sql) {
        tr.startIfInactive();
        owner.executeImmediate(sql, tr);
        tr.commit();
    };
    for (const char *ix : kIndexes)
        run(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(QLatin1String(ix)));
    run(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE t TIMESTAMP; BEGIN WHILE (i <= %1) DO BEGIN "
            "t = DATEADD(:i SECOND TO TIMESTAMP '2026-12-01 09:00:00'); "
            "IF (MOD(:i, 30) = 0) THEN "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, SALGSPRIS, MOMSBON) "
            "VALUES (:t, 255, :i, '7', '0', 'Bon Annulleret', 0, 0); "
            "ELSE BEGIN "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, SALGSPRIS, MOMSBON) "
            "VALUES (:t, 99, :i, '7', '0', '', 0, 0); "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, VARENUMMER, SALGSPRIS, ANTAL, MOMS, VARETEKST) "
            "VALUES (:t, 0, :i, '1234', 19.95, 1, 3.99, 'Vare'); "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, VARENUMMER, SALGSPRIS, ANTAL, MOMS, VARETEKST) "
            "VALUES (:t, 0, :i, '5678', 5, 2, 1, 'Pose'); "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, VARENUMMER, SALGSPRIS, ANTAL, MOMS, VARETEKST) "
            "VALUES (:t, 0, :i, '9012', 100, 1, 20, 'Stol'); "
            "INSERT INTO BONTRANS (DATO, ART, BONNR, SALGSPRIS, BETVEJ) VALUES (:t, 16, :i, 124.95, 'Kontant'); "
            "END i = i + 1; END END")
            .arg(receipts));
    for (const char *ix : kIndexes)
        run(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(QLatin1String(ix)));
    owner.disconnect();
    dm.Qtemp.setSql(QStringLiteral("select count(*) from BONTRANS"));
    dm.trDefault.start();
    dm.Qtemp.open();
    const int n = dm.Qtemp.field(0).asInteger();
    dm.Qtemp.close();
    dm.trDefault.commit();
    return n;
}

struct World {
    TestDb db;
    std::unique_ptr<TDMOffline> dm = db.module();
    AppContext ctx{*dm};
    int rows = 0;
    explicit World(int receipts)
    {
        QElapsedTimer t;
        t.start();
        rows = fill(db, *dm, receipts);
        std::printf("fixture: %d receipts, %d BONTRANS rows (%.0f ms)\n", receipts, rows, double(t.elapsed()));
    }
    // Construction, show (which reads the first page) and the events that follow.
    double open(QApplication &app)
    {
        QElapsedTimer t;
        t.start();
        TfrmSporgPaaBon dlg(ctx);
        dlg.showMessage = [](const QString &m) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); };
        dlg.show();
        app.processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        if (dlg.GrBons->rowCount() == 0)
            std::fprintf(stderr, "nothing listed\n");
        return ms;
    }
};

void printPlan(TDMOffline &dm, const QString &sql)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    try {
        dm.trDefault.startIfInactive();
        // The named parameters of the data module's text, as the client API takes them.
        QString text = sql;
        text.replace(QStringLiteral(":P1"), QStringLiteral("?")).replace(QStringLiteral(":P2"), QStringLiteral("?"));
        IStatement *stmt = dm.Database1.attachment()->prepare(&st, dm.trDefault.handle(), 0, text.toUtf8().constData(),
                                                             3, IStatement::PREPARE_PREFETCH_LEGACY_PLAN);
        std::printf("QGetBons plan:%s\n", stmt->getPlan(&st, false));
        stmt->free(&st);
        dm.trDefault.commit();
    } catch (const FbException &) {
        std::printf("QGetBons plan: not available\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    World small(2055);    // 10,003 rows
    World large(205480);  // 1,000,004 rows
    small.open(app); // warm
    large.open(app);
    std::vector<double> a, b;
    for (int i = 0; i < 7; ++i) {
        a.push_back(small.open(app));
        b.push_back(large.open(app));
    }
    const double ms = median(a), ml = median(b);
    std::printf("lookup window open: %d rows %.1f ms; %d rows %.1f ms; ratio %.2f (goal <= 2)\n", small.rows, ms,
                large.rows, ml, ml / ms);
    printPlan(*large.dm, large.dm->QGetBons.sql());

    // Ctrl+End until the list ends: every receipt of the small world, a page at a time.
    {
        TfrmSporgPaaBon dlg(small.ctx);
        dlg.show();
        dlg.GrBons->setFocus();
        QElapsedTimer t;
        t.start();
        int presses = 0;
        while (!dlg.AllBonsListed() || dlg.GrBons->currentRow() < dlg.GrBons->rowCount() - 1) {
            QTest::keyClick(dlg.GrBons, Qt::Key_End, Qt::ControlModifier);
            ++presses;
        }
        std::printf("keyboard to the last of %d receipts: %d presses of Ctrl+End, %.1f ms; last listed %s\n",
                    dlg.GrBons->rowCount(), presses, t.nsecsElapsed() / 1e6,
                    qPrintable(dlg.GrBons->item(dlg.GrBons->rowCount() - 1, 0)->text()));
    }
    return 0;
}
