#pragma once
#include "TDMOffline.h"
#include <QTemporaryDir>
#include <memory>

// A fresh embedded database in a temporary folder, made by the same code as kolvani-initdb.
struct TestDb {
    TestDb();
    QTemporaryDir dir;
    QString path;     // database file
    QString folder() const { return dir.path(); }
    // A data module connected to this database as the till's user.
    std::unique_ptr<TDMOffline> module() const;
};

// The private Firebird server that scripts/test.sh starts (tests/support/start-firebird.sh):
// host and administrator password, or empty when none is running.
struct TestServer {
    static bool available();
    static QString host();          // KOLVANI_TEST_FB_HOST ("127.0.0.1/<port>"), else "127.0.0.1"
    static QString adminPassword(); // KOLVANI_TEST_FB_ADMIN_PASSWORD
    static QString dataFolder();    // a folder the server can write, KOLVANI_TEST_FB_DIR
};

// The first column of the first row of `sql` with its :P1, as a whole number.
inline int scalar(TDMOffline &dm, const QString &sql, const QVariant &p1)
{
    db::Query q(dm.Database1, &dm.trDefault, sql);
    dm.trDefault.startIfInactive();
    q.setParam("P1", p1);
    q.open();
    const int n = q.field(0).asInteger();
    q.close();
    dm.trDefault.commit();
    return n;
}
