#pragma once
// Rows for the export, report and lookup tests, written with the data module's own statements.
#include "TDMOffline.h"
#include "appcontext.h"
#include "testdb.h"

#include <QDateTime>

struct TransRowSpec {
    int art;
    int bonnr;
    QString varenr = {};
    double kost = 0, salg = 0, antal = 0, moms = 0;
    QString betvej = {};
    QString varetekst = {};
    QString ekstra = {};
};

inline void addTrans(TDMOffline &dm, const QDateTime &dato, const TransRowSpec &r, const QString &eksp = "7",
                     const QString &deb = "0", int momsbon = 0)
{
    auto &q = dm.CmdInsertBontrans;
    dm.trDefault.startIfInactive();
    q.setParam("P1", dato);
    q.setParam("P2", r.art);
    q.setParam("P3", QString::number(r.bonnr));
    q.setParam("P4", eksp);
    q.setParam("P5", deb);
    q.setParam("P6", r.ekstra);
    q.setParam("P7", r.varenr);
    q.setParam("P8", r.kost);
    q.setParam("P9", r.salg);
    q.setParam("P10", r.antal);
    q.setParam("P11", r.moms);
    q.setParam("P12", r.betvej);
    q.setParam("P13", r.varetekst);
    q.setParam("P14", momsbon);
    q.exec();
}

inline void addStore(TDMOffline &dm, const QString &afd = "12", const QString &kasse = "003")
{
    auto &q = dm.CmdInsertAfdeling;
    dm.trDefault.startIfInactive();
    const QStringList vals = {afd, "Butikken", "Gade 1", "", "", "8000 Aarhus", "CVR 1", "SE 1", "86 12 34 56"};
    for (int i = 0; i < vals.size(); ++i)
        q.setParam(QString("P%1").arg(i + 1), vals[i]);
    q.setParam("P10", kasse);
    q.exec();
    dm.trDefault.commit();
}

// The till creates CLEANCASH at start; every export reads it.
inline std::unique_ptr<TDMOffline> moduleWithCleanCash(const TestDb &t)
{
    auto dm = t.module();
    dm->EnsureCleanCashTable();
    return dm;
}

// One finished receipt: head, one item, two payments and the change.
inline void addSale(TDMOffline &dm, const QDateTime &dato, int bonnr, const QString &ekstra = {})
{
    addTrans(dm, dato, {99, bonnr, {}, 0, 0, 0, 0, {}, {}, ekstra});
    addTrans(dm, dato, {0, bonnr, "1234", 10, 59.9, 2, 11.98, {}, "Æble"});
    addTrans(dm, dato, {16, bonnr, {}, 0, 50, 0, 0, "Kontant"});
    addTrans(dm, dato, {16, bonnr, {}, 0, 20, 0, 0, "Gavekort: 998877"});
    addTrans(dm, dato, {20, bonnr, {}, 0, -10.1, 0, 0, "Kontant"});
    dm.trDefault.commit();
}

inline QList<int> overfortValues(TDMOffline &dm)
{
    QList<int> out;
    dm.trDefault.startIfInactive();
    dm.Qtemp.setSql("select OVERFORT from BONTRANS order by ID");
    for (dm.Qtemp.open(); !dm.Qtemp.eof(); dm.Qtemp.next())
        out << dm.Qtemp.field(0).asInteger();
    dm.Qtemp.close();
    dm.trDefault.commit();
    return out;
}
