#include "ufrmIndtastAutKode.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmIndtastAutKode::TfrmIndtastAutKode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIndtastAutKode"));
    setWindowTitle(QStringLiteral("Autorisations kode"));
    Label1 = new QLabel(QStringLiteral("Angiv autorisations kode"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edAutKode = new QLineEdit(this);
    edAutKode->setObjectName(QStringLiteral("edAutKode"));
    edAutKode->setMaxLength(6);
    btnOK = new QPushButton(QStringLiteral("&Godkend"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnFortryd = new QPushButton(QStringLiteral("&Afbryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));
    btnFortryd->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFortryd);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(edAutKode);
    lay->addLayout(buttons);
    setFixedSize(320, 130);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
    FocusHighlighter::install(this);
    FocusHighlighter::enterPressesButtons(this);
}

void TfrmIndtastAutKode::reject() { done(2); }

void TfrmIndtastAutKode::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    edAutKode->clear();
    edAutKode->setFocus(Qt::OtherFocusReason);
}
