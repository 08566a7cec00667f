#pragma once
// A till for the sale screen tests: fresh database, store row, clerk, memory printer and a
// receipt store, plus small helpers to drive the windows.
#include "appcontext.h"
#include "kroner.h"
#include "clock.h"
#include "dialogs.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "receiptstore.h"
#include "testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVariantMap>
#include <functional>

struct SaleFixture {
    TestDb db;
    std::unique_ptr<TDMOffline> dm;
    AppContext ctx{*dm};
    std::shared_ptr<MemoryPrintBackend> mem;
    ReceiptStore store{ctx};
    QDateTime now{QDate(2026, 3, 14), QTime(10, 30, 0)};

    // beforeConnect runs on the new database file before the till's module connects.
    explicit SaleFixture(const std::function<void(const QString &)> &beforeConnect = {})
        : dm(((beforeConnect ? beforeConnect(db.path) : void()), db.module()))
    {
        Clock::setSource([this] { return now; });
        ctx.ConfigFolder = db.folder();
        ctx.KolvaniOffLineIni.setFileName(ctx.ConfigFolder + QStringLiteral("/KolvaniOffline.ini"));
        mem = installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
        PrinterState &st = printerState(ctx);
        st.BonprinterNavn = QStringLiteral("Bonprinter 1");
        st.BonprinterType = QStringLiteral("Epson Thermo TM-88");
        PrinterProfile::ApplyBuiltIn(st.BonprinterType, st.profile);
        ctx.settings.MOMSSATS = 25;
        ctx.clerk = {QStringLiteral("7"), QStringLiteral("Hanne"), 1, true};
        store.showMessage = [this](const QString &m) { storeMessages << m; };
        addStore();
    }
    ~SaleFixture() { Clock::setSource({}); }
    QStringList storeMessages;

    void addStore()
    {
        auto &q = dm->CmdInsertAfdeling;
        const QStringList v = {"12", "Butik Nord", "Storegade 1", "", "", "8000 Aarhus C", "DK12345678", "", "86121212", "3"};
        for (int i = 0; i < v.size(); ++i)
            q.setParam(QString("P%1").arg(i + 1), v[i]);
        dm->trDefault.startIfInactive();
        q.exec();
        dm->trDefault.commit();
    }

    // A started receipt with the given item lines (antal, pris, text).
    int receiptWith(const QList<std::tuple<double, double, QString>> &lines)
    {
        store.NulstilSalg();
        const int bonnr = store.StartBon();
        for (const auto &[antal, pris, tekst] : lines)
            store.IndsaetBonLinie(bonnr, LinieType::Vare, BonArt::Vare, antal, kr(pris), Money(), tekst, QStringLiteral("4711"));
        return bonnr;
    }

    QList<QVariantMap> rows(const QString &sql, const QVariant &p1 = {})
    {
        QList<QVariantMap> out;
        db::Query q(dm->Database1, &dm->trDefault, sql);
        dm->trDefault.startIfInactive();
        if (p1.isValid())
            q.setParam("P1", p1);
        q.open();
        for (; !q.eof(); q.next()) {
            QVariantMap m;
            for (const QString &f : q.fieldNames())
                m.insert(f, q.field(f).value());
            out.append(m);
        }
        q.close();
        dm->trDefault.commit();
        return out;
    }
};

// Typing and keys, as the clerk does them.
inline void typeInto(QWidget *w, const QString &text, bool clear = true)
{
    if (clear)
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
    QTest::keyClicks(w, text);
}
inline void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }

// Handlers for ModalHandler.
inline ModalHandler::Fn clicking(const QString &button, QString *text = nullptr)
{
    return [button, text](QWidget *w) {
        if (text)
            *text = dialogText(w);
        QVERIFY2(clickButton(w, button), qPrintable("no button " + button + " in: " + dialogText(w)));
    };
}
