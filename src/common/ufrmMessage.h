#pragma once
#include <QDialog>
class QLabel;
class QPushButton;

// The message box: one question, "&Godkend" or "&Fortryd". Created once and reused.
// Results: 1 "&Godkend", 2 "&Fortryd" (also Escape and closing the window).
class TfrmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMessage(QWidget *parent = nullptr);

    // Sets caption and question, shows the box modally; true for "&Godkend".
    bool ConfirmDialog(const QString &caption, const QString &message);

    QLabel *lblMessage;
    QPushButton *btnGodkend;
    QPushButton *btnCancel;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
};

// Asks with `box` when the program has one, otherwise with a box made for this question.
bool ConfirmDialog(TfrmMessage *box, const QString &caption, const QString &message, QWidget *parent = nullptr);
