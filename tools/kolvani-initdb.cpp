// Creates a new offline database: embedded (a plain path) or on a server ("host:/path").
// With --demo, a whole demo configuration folder instead.
#include "TDMOffline.h"
#include "configuration.h"
#include "democonfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTextStream>
#include <optional>
#include <sys/stat.h>

namespace {
// True when `user` may attach to the database. The administrator has just made it, so any
// failure but a lost server is about the user (a server may answer an unknown user with a
// refused log-in or with a general log-in error).
bool canLogIn(const QString &database, const QString &user, const QString &password)
{
    db::Connection c;
    c.setParams(database, user, password);
    try {
        c.connect();
    } catch (const db::DbError &e) {
        if (e.connectionLost())
            throw;
        return false;
    }
    c.disconnect();
    return true;
}
}

int main(int argc, char **argv)
{
    // A database and a demo folder hold the till's secrets: its user's alone.
    ::umask(077);
    // The embedded engine's shared lock folder may belong to the firebird group. A database
    // being made is open nowhere else, so a lock folder of this run's own serves it.
    std::optional<QTemporaryDir> ownLocks;
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QFileInfo shared(QStringLiteral("/tmp/firebird"));
        if (shared.exists() && !shared.isWritable()) {
            ownLocks.emplace(QDir::tempPath() + QStringLiteral("/kolvani-initdb-lock.XXXXXX"));
            if (ownLocks->isValid())
                qputenv("FIREBIRD_LOCK", QFile::encodeName(ownLocks->path()));
        }
    }
    // The demo writes printer profiles, which need no window; offscreen keeps it headless.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KOLVANI_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Opretter en ny offline-database"));
    p.addHelpOption();
    p.addVersionOption();
    p.addPositionalArgument(QStringLiteral("database"),
                            QStringLiteral("sti eller server:sti til den nye database (med --demo: mappen)"));
    QCommandLineOption user(QStringLiteral("admin-user"), QStringLiteral("administrator"), QStringLiteral("user"),
                            QStringLiteral("SYSDBA"));
    QCommandLineOption pwdEnv(QStringLiteral("admin-password-env"),
                              QStringLiteral("miljøvariabel med administratorens adgangskode"), QStringLiteral("var"),
                              QStringLiteral("KOLVANI_ADMIN_PASSWORD"));
    QCommandLineOption offlinePwdEnv(
        QStringLiteral("offline-password-env"),
        QStringLiteral("miljøvariabel med adgangskoden til kassens bruger Offline (tom: kassens standard)"),
        QStringLiteral("var"), QStringLiteral("KOLVANI_OFFLINE_PASSWORD"));
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("opret en demokonfiguration i mappen"));
    p.addOption(user);
    p.addOption(pwdEnv);
    p.addOption(offlinePwdEnv);
    p.addOption(demo);
    p.process(app);
    QTextStream err(stderr);
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);
    const QString target = p.positionalArguments().first();
    try {
        if (p.isSet(demo)) {
            DemoConfig::Create(target);
        } else {
            const QString pwd = qEnvironmentVariable(p.value(pwdEnv).toUtf8().constData());
            TDMOffline::CreateSchema(target, p.value(user), pwd);
            const QString host = db::Connection::hostOf(target);
            // The engine makes its files group-writable whatever the umask; the data is the user's.
            if (host.isEmpty())
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
            if (!host.isEmpty()) {
                // The till logs in as "Offline": made here, while the administrator's password
                // is at hand, so that no till needs it stored.
                QString offlinePwd = qEnvironmentVariable(p.value(offlinePwdEnv).toUtf8().constData());
                if (offlinePwd.isEmpty())
                    offlinePwd = Configuration::defaultDatabasePassword();
                if (!canLogIn(target, QStringLiteral("Offline"), offlinePwd)) {
                    try {
                        db::Connection::addUser(host, p.value(user), pwd, QStringLiteral("Offline"), offlinePwd);
                    } catch (const KError &e) {
                        err << "kolvani-initdb: databasen " << target
                            << " er oprettet, men brugeren Offline kunne ikke oprettes: " << e.message() << "\n";
                        return 1;
                    }
                    if (!canLogIn(target, QStringLiteral("Offline"), offlinePwd)) {
                        err << "kolvani-initdb: databasen " << target
                            << " er oprettet, men brugeren Offline kan ikke logge på med den adgangskode\n";
                        return 1;
                    }
                }
            }
        }
    } catch (const db::DbError &e) {
        // Nothing was connected before: a lost connection is a server that is not there.
        if (e.connectionLost()) {
            const QString host = db::Connection::hostOf(target);
            err << "kolvani-initdb: databaseserveren " << (host.isEmpty() ? target : host)
                << " kan ikke nås (kører den, og lytter den på netværket?)\n";
        } else {
            err << "kolvani-initdb: " << e.message() << "\n";
        }
        return 1;
    } catch (const KError &e) {
        err << "kolvani-initdb: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
