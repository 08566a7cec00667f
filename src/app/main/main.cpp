#include "application.h"
#include "commandline.h"
#include "program.h"
#include "singleinstance.h"
#include "termination.h"
#include "ufrmMain.h"

#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    // What the till writes (logs, receipts, terminal answers, folders) is its user's alone.
    ::umask(077);
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    if (const auto info = CommandLine::InfoRequested(given, QFileInfo(QString::fromLocal8Bit(argv[0])).fileName())) {
        std::fputs(info->toLocal8Bit().constData(), stdout);
        return 0;
    }
    blockTerminationSignals();
    KolvaniApplication app(argc, argv);
    SingleInstance instance;
    if (!instance.claim())
        return 0; // the running till was asked to come to the front
    QStringList args = app.arguments();
    args.removeFirst();
    installTerminationHandler();
    KolvaniProgram program(args);
    if (program.quitRequested())
        return 0;
    QObject::connect(&instance, &SingleInstance::raiseRequested, [&program] { program.mainWindow().BringToFront(); });
    program.show();
    return app.exec();
}
