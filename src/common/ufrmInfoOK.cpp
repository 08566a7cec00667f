#include "ufrmInfoOK.h"
#include "ufrmShared.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *lineLabel(QFrame *panel, const char *name, const QColor &colour)
{
    auto *l = new QLabel(panel);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    auto *lay = new QVBoxLayout(panel);
    lay->addWidget(l);
    return l;
}
}

TfrmInfoOK::TfrmInfoOK(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInfoOK"));
    setWindowTitle(lOverskrift);
    pnlInfo1a = new QFrame(this);
    pnlInfo1a->setObjectName(QStringLiteral("pnlInfo1a"));
    pnlInfo1a->setFrameShape(QFrame::Panel);
    pnlInfo2a = new QFrame(this);
    pnlInfo2a->setObjectName(QStringLiteral("pnlInfo2a"));
    pnlInfo2a->setFrameShape(QFrame::Panel);
    lLinie1 = lineLabel(pnlInfo1a, "lLinie1", QColor(0, 128, 0));
    lLinie2 = lineLabel(pnlInfo2a, "lLinie2", Qt::red);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pnlInfo1a, 1);
    lay->addWidget(pnlInfo2a, 1);
    lay->addLayout(buttons);
    setFixedSize(460, 220);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
}

// "&OK" is also the cancel button.
void TfrmInfoOK::reject() { done(1); }

void TfrmInfoOK::showEvent(QShowEvent *e)
{
    setWindowTitle(lOverskrift);
    centreOnScreen(this);
    QDialog::showEvent(e);
    btnOK->setFocus(Qt::OtherFocusReason);
}
