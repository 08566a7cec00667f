// Creates a new offline database: embedded (a plain path) or on a server ("host:/path").
#include "TDMOffline.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Opretter en ny offline-database"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("database"), QStringLiteral("sti eller server:sti til den nye database"));
    QCommandLineOption user(QStringLiteral("admin-user"), QStringLiteral("administrator"), QStringLiteral("user"),
                            QStringLiteral("SYSDBA"));
    QCommandLineOption pwdEnv(QStringLiteral("admin-password-env"),
                              QStringLiteral("miljøvariabel med administratorens adgangskode"), QStringLiteral("var"),
                              QStringLiteral("KOLVANI_ADMIN_PASSWORD"));
    p.addOption(user);
    p.addOption(pwdEnv);
    p.process(app);
    QTextStream err(stderr);
    if (p.positionalArguments().size() != 1) {
        p.showHelp(2);
    }
    const QString dbString = p.positionalArguments().first();
    const QString pwd = qEnvironmentVariable(p.value(pwdEnv).toUtf8().constData());
    try {
        TDMOffline::CreateSchema(dbString, p.value(user), pwd);
    } catch (const KError &e) {
        err << "kolvani-initdb: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
