#pragma once
// Shared by the receipt store tests and the crash helper: a store on a test database and
// plain reads of the tables it writes.
#include "receiptstore.h"
#include "testdb.h"

#include <QStringList>
#include <QVariantMap>

// One row of a table as name -> value, in ID order.
inline QList<QVariantMap> readRows(TDMOffline &dm, const QString &sql, const QVariant &p1 = {})
{
    QList<QVariantMap> rows;
    db::Query q(dm.Database1, &dm.trDefault, sql);
    dm.trDefault.startIfInactive();
    if (p1.isValid())
        q.setParam("P1", p1);
    q.open();
    for (; !q.eof(); q.next()) {
        QVariantMap m;
        for (const QString &f : q.fieldNames())
            m.insert(f, q.field(f).value());
        rows.append(m);
    }
    q.close();
    dm.trDefault.commit();
    return rows;
}

inline int countRows(TDMOffline &dm, const QString &table, int bonnr)
{
    return readRows(dm, QStringLiteral("Select BONNR From ") + table + QStringLiteral(" Where BONNR=:P1"), bonnr).size();
}

// Makes the Nth `event` (INSERT, UPDATE or DELETE) of a row of `table` (counted from now,
// over all transactions) fail, once. Runs as the database owner on its own attachment,
// before the till's module connects.
inline void installFailingTrigger(const QString &dbPath, const QString &table, const QString &event, int n)
{
    db::Connection c;
    c.setParams(dbPath, QStringLiteral("SYSDBA"), QString());
    c.connect();
    db::Transaction tr(c);
    const QStringList ddl = {
        QStringLiteral("CREATE EXCEPTION TEST_FEJL 'Testfejl'"),
        QStringLiteral("CREATE GENERATOR TEST_TAELLER"),
        QStringLiteral("CREATE TRIGGER TEST_FEJL_%1 FOR %1 ACTIVE BEFORE %3 POSITION 10 AS BEGIN "
                       "IF (GEN_ID(TEST_TAELLER, 1) = %2) THEN EXCEPTION TEST_FEJL; END")
            .arg(table)
            .arg(n)
            .arg(event),
        QStringLiteral("GRANT USAGE ON SEQUENCE TEST_TAELLER TO TRIGGER TEST_FEJL_%1").arg(table),
        QStringLiteral("GRANT USAGE ON EXCEPTION TEST_FEJL TO TRIGGER TEST_FEJL_%1").arg(table),
    };
    for (const QString &s : ddl) {
        tr.startIfInactive();
        c.executeImmediate(s, tr);
        tr.commit();
    }
    c.disconnect();
}

inline void installFailingInsert(const QString &dbPath, const QString &table, int n)
{
    installFailingTrigger(dbPath, table, QStringLiteral("INSERT"), n);
}
