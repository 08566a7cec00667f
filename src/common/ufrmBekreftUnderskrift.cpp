#include "ufrmBekreftUnderskrift.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TfrmBekreftUnderskrift::TfrmBekreftUnderskrift(QWidget *parent) : TfrmBekreft2(parent)
{
    setObjectName(QStringLiteral("frmBekreftUnderskrift"));
    setWindowTitle(QStringLiteral("Bekræft underskrift !"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    tiTImeOut->setSingleShot(true);
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setTextVisible(false);
    lblTid = new QLabel(this);
    lblTid->setObjectName(QStringLiteral("lblTid"));
    lblTid->setAlignment(Qt::AlignCenter);
    tiSekund = new QTimer(this);
    tiSekund->setObjectName(QStringLiteral("tiSekund"));
    tiSekund->setInterval(1000);
    if (auto *lay = qobject_cast<QBoxLayout *>(layout())) {
        lay->insertWidget(1, pBar);
        lay->insertWidget(2, lblTid);
    }
    setFixedSize(480, 240);
    connect(tiSekund, &QTimer::timeout, this, &TfrmBekreftUnderskrift::tiSekundTimer);
}

bool TfrmBekreftUnderskrift::timeOutAnswers() const { return !timeOutApplies || timeOutApplies(); }

void TfrmBekreftUnderskrift::showEvent(QShowEvent *e)
{
    const int maxSeconds = TimeOut > 0 ? TimeOut / 1000 : 0;
    pBar->setRange(0, maxSeconds);
    pBar->setValue(0);
    lblTid->setText(QStringLiteral("0 / %1").arg(maxSeconds));
    TfrmBekreft2::showEvent(e);
    tiFront->start();
    tiSekund->start();
}

void TfrmBekreftUnderskrift::hideEvent(QHideEvent *e)
{
    tiSekund->stop();
    TfrmBekreft2::hideEvent(e);
}

void TfrmBekreftUnderskrift::tiSekundTimer()
{
    if (!isVisible())
        return;
    int pos = pBar->value() + 1;
    if (pos > pBar->maximum())
        pos = 0;
    pBar->setValue(pos);
    lblTid->setText(QStringLiteral("%1 / %2").arg(pos).arg(pBar->maximum()));
    if (readAnswerCode && readAnswerCode() == 1) {
        if (terminalDeclined)
            terminalDeclined();
        btnNej->click();
    }
}
