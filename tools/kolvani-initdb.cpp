// Creates a new offline database: embedded (a plain path) or on a server ("host:/path").
// With --demo, a whole demo configuration folder instead.
#include "TDMOffline.h"
#include "democonfig.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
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
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("opret en demokonfiguration i mappen"));
    p.addOption(user);
    p.addOption(pwdEnv);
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
        }
    } catch (const KError &e) {
        err << "kolvani-initdb: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
