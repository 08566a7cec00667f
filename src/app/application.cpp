#include "application.h"
#include <QIcon>
#include <QMessageBox>
#include <exception>

KolvaniApplication::KolvaniApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kolvani Offline Salg"));
    setApplicationDisplayName(QStringLiteral("Kolvani Offline Salg"));
    // The installed menu entry and icon (packaging/), so the desktop shows the till as its entry.
    setDesktopFileName(QStringLiteral("kolvani-offline-salg"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("kolvani-offline-salg")));
}

void KolvaniApplication::showUncaught(const QString &text) { QMessageBox::critical(nullptr, QString(), text); }

bool KolvaniApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showUncaught(QString::fromUtf8(e.what()));
    } catch (...) {
        showUncaught(QStringLiteral("Ukendt fejl"));
    }
    return false;
}
