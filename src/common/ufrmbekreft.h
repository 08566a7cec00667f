#pragma once
#include <QDialog>
class QLabel;
class QPushButton;

// Confirmation before the transactions are printed. Results: 1 "&Godkend", 2 "&Fortryd".
class Tfrmbekreft : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmbekreft(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QPushButton *btnGodkend;
    QPushButton *btnFortryd;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
};
