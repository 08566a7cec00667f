#pragma once
// A till with a fresh database, a configuration folder and a memory printer.
#include "appcontext.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "testdb.h"

#include <QDateTime>

struct PrintFixture {
    TestDb db;
    std::unique_ptr<TDMOffline> dm = db.module();
    AppContext ctx{*dm};
    std::shared_ptr<MemoryPrintBackend> mem;

    explicit PrintFixture(const QString &type = QStringLiteral("Epson Thermo TM-88"))
    {
        ctx.ConfigFolder = db.folder();
        ctx.KolvaniOffLineIni.setFileName(ctx.ConfigFolder + QStringLiteral("/KolvaniOffline.ini"));
        mem = installPrintBackend(ctx, std::make_shared<MemoryPrintBackend>());
        PrinterState &st = printerState(ctx);
        st.BonprinterNavn = QStringLiteral("Bonprinter 1");
        st.BonprinterType = type;
        PrinterProfile::ApplyBuiltIn(type, st.profile);
    }

    void addStore(const QStringList &v) // NAVN, ADRESSE1..3, POSTBY, TELEFON, CVR, AFD, KASSE
    {
        auto &q = dm->CmdInsertAfdeling;
        q.setParam("P1", v.value(7));
        q.setParam("P10", v.value(8));
        q.setParam("P2", v.value(0));
        q.setParam("P3", v.value(1));
        q.setParam("P4", v.value(2));
        q.setParam("P5", v.value(3));
        q.setParam("P6", v.value(4));
        q.setParam("P7", v.value(6));
        q.setParam("P8", QString());
        q.setParam("P9", v.value(5));
        dm->trDefault.startIfInactive();
        q.exec();
        dm->trDefault.commit();
    }

    void addHead(int bonnr, const QString &clerk, const QDateTime &when, const QString &debitor = "0",
                 const QString &extra = {})
    {
        auto &q = dm->CmdInsertBonMaster;
        q.setParam("P1", bonnr);
        q.setParam("P2", "7");
        q.setParam("P3", when);
        q.setParam("P4", debitor);
        q.setParam("P5", extra);
        q.setParam("P6", clerk);
        dm->trDefault.startIfInactive();
        q.exec();
        dm->trDefault.commit();
    }

    void addLine(int bonnr, int art, const QString &varenr, double antal, double pris, double moms,
                 const QString &tekst = {}, const QString &betvej = {})
    {
        auto &q = dm->CmdInsertBonDetail;
        q.setParam("P1", bonnr);
        q.setParam("P2", varenr);
        q.setParam("P3", 0.0);
        q.setParam("P4", pris);
        q.setParam("P5", antal);
        q.setParam("P6", moms);
        q.setParam("P7", betvej);
        q.setParam("P8", art);
        q.setParam("P9", tekst);
        dm->trDefault.startIfInactive();
        q.exec();
        dm->trDefault.commit();
    }
};

inline QByteArray sp(int n) { return QByteArray(n > 0 ? n : 0, ' '); }
inline QByteArray rep(char c, int n) { return QByteArray(n > 0 ? n : 0, c); }
