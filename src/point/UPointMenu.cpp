#include "UPointMenu.h"
#include "ufrmShared.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmPointMenu::TfrmPointMenu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPointMenu"));
    setWindowTitle(QStringLiteral("Terminal Menu."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    lblOverskrift = new QLabel(QStringLiteral("Terminal Menu. Foretag menuvalg"), this);
    lblOverskrift->setObjectName(QStringLiteral("lblOverskrift"));
    lblOverskrift->setAlignment(Qt::AlignCenter);
    QFont hf = lblOverskrift->font();
    hf.setBold(true);
    hf.setPointSize(hf.pointSize() + 2);
    lblOverskrift->setFont(hf);
    auto *grid = new QGridLayout;
    for (int i = 1; i <= 10; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("btnMenu%1").arg(i));
        b->setProperty("tag", i);
        b->setAutoDefault(true);
        b->setMinimumHeight(34);
        connect(b, &QPushButton::clicked, this, [this, i] { vaelg(i); });
        grid->addWidget(b, (i - 1) % 5, (i - 1) / 5);
        knapper << b;
    }
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblOverskrift);
    lay->addLayout(grid);
    lay->addWidget(pBar);
    tiSekund = new QTimer(this);
    tiSekund->setObjectName(QStringLiteral("tiSekund"));
    tiSekund->setInterval(1000);
    connect(tiSekund, &QTimer::timeout, this, &TfrmPointMenu::tiSekundTimer);
    resize(560, 300);
}

void TfrmPointMenu::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    const int used = qBound(0, lMenuLinieAntal, int(knapper.size()));
    for (int i = 1; i <= knapper.size(); ++i) {
        QPushButton *b = knapper[i - 1];
        QFont f = font();
        QPalette p = palette();
        if (i <= used) {
            b->setText(QStringLiteral("[&%1] %2").arg(i % 10).arg(lMenuLinier.value(i - 1).trimmed()));
            b->setEnabled(true);
            if (i == lMenuSugg) {
                f.setBold(true);
                p.setColor(QPalette::ButtonText, QColor(0, 128, 0));
            }
        } else {
            b->setText(QStringLiteral("Ikke brugt"));
            b->setEnabled(false);
            f.setItalic(true);
        }
        b->setFont(f);
        b->setPalette(p);
    }
    ReturValg = lMenuSugg;
    pBar->setRange(0, qMax(1, lMenuTimeOut / 1000));
    pBar->setValue(0);
    tiSekund->start();
    if (lMenuSugg >= 1 && lMenuSugg <= used)
        knapper[lMenuSugg - 1]->setFocus();
    else if (used > 0)
        knapper[0]->setFocus();
}

void TfrmPointMenu::hideEvent(QHideEvent *e)
{
    tiSekund->stop();
    QDialog::hideEvent(e);
}

void TfrmPointMenu::tiSekundTimer()
{
    pBar->setValue(pBar->value() + 1);
    if (pBar->value() >= pBar->maximum()) {
        tiSekund->stop();
        ReturValg = -2;
        done(2);
    }
}

void TfrmPointMenu::vaelg(int n)
{
    ReturValg = n;
    done(1);
}

void TfrmPointMenu::keyPressEvent(QKeyEvent *e)
{
    // A digit chooses its line, as the button captions show; 0 is line 10.
    const int k = e->key();
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        const int n = k == Qt::Key_0 ? 10 : k - Qt::Key_0;
        if (n <= knapper.size() && knapper[n - 1]->isEnabled())
            knapper[n - 1]->click();
        e->accept();
        return;
    }
    if (k == Qt::Key_Escape) {
        e->accept(); // the terminal waits for a choice or the time-out
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmPointMenu::reject()
{
    // Closing the window is no choice; the time-out answers.
}
