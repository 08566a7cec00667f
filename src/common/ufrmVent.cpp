#include "ufrmVent.h"
#include "ufrmShared.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

TfrmVent::TfrmVent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVent"));
    setWindowTitle(QStringLiteral("Information"));
    setModal(false);
    Label1 = new QLabel(QStringLiteral("Vent et øjeblik.. .. .. .."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont f = Label1->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    Label1->setFont(f);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    setFixedSize(420, 120);
}

void TfrmVent::OPdater()
{
    Label1->setText(TekstTilVisning);
    if (!isVisible())
        return;
    // A window that has just been shown is mapped by the event loop; let that happen once
    // (without user input) so the text is on screen before the caller goes busy.
    if (windowHandle() && !windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Label1->repaint();
}

void TfrmVent::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    Label1->setText(TekstTilVisning);
    Label1->repaint();
}
