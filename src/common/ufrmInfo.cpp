#include "ufrmInfo.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInfo::TfrmInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("INFORMATION"));
    pnlOverskrift = new QLabel(this);
    pnlOverskrift->setObjectName(QStringLiteral("pnlOverskrift"));
    pnlOverskrift->setFrameShape(QFrame::Panel);
    pnlOverskrift->setFrameShadow(QFrame::Raised);
    pnlOverskrift->setAlignment(Qt::AlignCenter);
    pnlOverskrift->setMinimumHeight(36);
    QFont f = pnlOverskrift->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    pnlOverskrift->setFont(f);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    cbVisIkkeIgen = new QCheckBox(QStringLiteral("&Vis ikke den besked igen. "), this);
    cbVisIkkeIgen->setObjectName(QStringLiteral("cbVisIkkeIgen"));
    cbVisIkkeIgen->setVisible(false);
    btnOK = new QPushButton(QStringLiteral("&Fortsæt"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnFortryd = new QPushButton(QStringLiteral("&Afbryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbVisIkkeIgen);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFortryd);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pnlOverskrift);
    lay->addWidget(Memo1, 1);
    lay->addLayout(buttons);
    setFixedSize(560, 400);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
    connect(cbVisIkkeIgen, &QCheckBox::clicked, this, [this] { btnOK->setFocus(Qt::OtherFocusReason); });
    FocusHighlighter::install(this);
}

void TfrmInfo::reject() { done(2); }

void TfrmInfo::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    QPushButton *focus = VKnap != 0 ? btnFortryd : btnOK;
    focus->setDefault(true);
    focus->setFocus(Qt::OtherFocusReason);
}
