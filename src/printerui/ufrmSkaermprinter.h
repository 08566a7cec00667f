#pragma once
// The screen printer's receipts, each job drawn as the paper receipt looks, newest on top.
#include "printerprofile.h"

#include <QDialog>

class QTextBrowser;
class QPushButton;

class TfrmSkaermprinter : public QDialog {
    Q_OBJECT
public:
    // Reads the screen printer's jobs in `folder`; the profile tells its codes and width.
    TfrmSkaermprinter(const QString &folder, const PrinterProfile &profile, QWidget *parent = nullptr);
    void Reload();

    QTextBrowser *mmoBonner;
    QPushButton *btnOpdater; // "&Opdater"
    QPushButton *btnSlet;    // "&Slet alle"
    QPushButton *btnLuk;     // "&Luk"

    // One job as HTML: monospace at W characters, bold and wide shown, the cut as a line,
    // a drawer kick marked.
    static QString RenderJob(const QByteArray &bytes, const PrinterProfile &profile);

private:
    QString m_folder;
    PrinterProfile m_profile;
};
