#pragma once
#include <QDialog>
class QFrame;
class QLabel;
class QPushButton;

// The two-line information box: set lOverskrift (the caption) and the texts of lLinie1
// (green) and lLinie2 (red), exec(), release. Result 1 from "&OK", Enter and Escape alike.
class TfrmInfoOK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfoOK(QWidget *parent = nullptr);

    QString lOverskrift = QStringLiteral("Terminalsinformation");
    QFrame *pnlInfo1a;
    QFrame *pnlInfo2a;
    QLabel *lLinie1;
    QLabel *lLinie2;
    QPushButton *btnOK;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
};
