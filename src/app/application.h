#pragma once
#include <QApplication>

// The application's general error display: an error that no action caught is shown with its
// own text, and the user goes on. No exception crosses the event loop.
class KolvaniApplication : public QApplication {
    Q_OBJECT
public:
    KolvaniApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
    static void showUncaught(const QString &text);
};
