#include "ufrmbekreft.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmbekreft::Tfrmbekreft(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbekreft"));
    setWindowTitle(QStringLiteral("Bekræft udskrift"));
    Label1 = new QLabel(QStringLiteral("Er du sikker på at du vil udskrive transaktionerne."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Dette kan tage tid."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnFortryd = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnFortryd);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(Label2);
    lay->addLayout(buttons);

    connect(btnGodkend, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
}

void Tfrmbekreft::reject() { done(2); }

void Tfrmbekreft::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    btnFortryd->setDefault(true);
    btnFortryd->setFocus(Qt::OtherFocusReason);
}
