#include "ufrmMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMessage::TfrmMessage(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("Besked"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(320);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnCancel = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblMessage);
    lay->addLayout(buttons);

    connect(btnGodkend, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmMessage::reject() { done(2); }

void TfrmMessage::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Enter pressed at once answers no.
    btnCancel->setDefault(true);
    btnCancel->setFocus(Qt::OtherFocusReason);
}

bool TfrmMessage::ConfirmDialog(const QString &caption, const QString &message)
{
    setWindowTitle(caption);
    lblMessage->setText(message);
    return exec() == 1;
}

bool ConfirmDialog(TfrmMessage *box, const QString &caption, const QString &message, QWidget *parent)
{
    if (box)
        return box->ConfirmDialog(caption, message);
    TfrmMessage once(parent);
    return once.ConfirmDialog(caption, message);
}
