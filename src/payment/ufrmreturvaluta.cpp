#include "ufrmreturvaluta.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmreturvaluta::Tfrmreturvaluta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmreturvaluta"));
    setWindowTitle(QStringLiteral("Returvaluta"));
    auto *box = new QGroupBox(QStringLiteral("Omregningsinformation"), this);
    auto *grid = new QGridLayout(box);
    lblVal = new QLabel(box);
    lblValBelob = new QLabel(box);
    lblKrBelob = new QLabel(box);
    lblVal->setObjectName(QStringLiteral("lblVal"));
    lblValBelob->setObjectName(QStringLiteral("lblValBelob"));
    lblKrBelob->setObjectName(QStringLiteral("lblKrBelob"));
    lblValBelob->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblKrBelob->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblVal, 0, 0);
    grid->addWidget(lblValBelob, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kr."), box), 1, 0);
    grid->addWidget(lblKrBelob, 1, 1);
    auto *question = new QLabel(QStringLiteral("Skal der gives tilbage i ovenstående valuta ?"), this);

    btnAndenReturvej = new QPushButton(QStringLiteral("&Anden returvej"), this);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnAndenReturvej->setObjectName(QStringLiteral("btnAndenReturvej"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnAndenReturvej, &QPushButton::clicked, this, [this] { done(2); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAndenReturvej);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addWidget(question);
    v->addLayout(buttons);
}
