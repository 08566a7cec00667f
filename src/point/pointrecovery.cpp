#include "pointrecovery.h"
#include "UPointHandler.h"
#include "pointfiles.h"
#include "ufrmInfo.h"

#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>

namespace PointRecovery {

Unfinished Find(PointFiles &files, const QString &resultatFilNavn)
{
    Unfinished u;
    u.locked = files.LaesKommPFil(Komm::PaymentFlag, 1) == "1";
    if (!u.locked)
        return u;
    const QByteArray nr = PointFiles::trimmed(files.LaesKommPFil(Komm::ReceiptNo, Komm::ReceiptNoLen));
    bool digits = !nr.isEmpty();
    for (char c : nr)
        digits = digits && c >= '0' && c <= '9';
    if (digits)
        u.bonNr = QString::fromLatin1(nr);
    if (files.exists(QStringLiteral("Sale.Res2")))
        u.receiptFiles << QStringLiteral("Sale.Res2");
    // After a restart only the driver's offset 453 still names the payment's result file.
    const QString n = files.resultNumber();
    const QString sale = n.isEmpty() ? resultatFilNavn : QStringLiteral("Sale.") + n;
    if (files.exists(sale))
        u.receiptFiles << sale;
    return u;
}

QStringList MessageLines(When when, const QString &bonNr, bool receiptPrinted)
{
    const QString bon = bonNr.isEmpty() ? QString() : QStringLiteral(" på bon ") + bonNr;
    QStringList l{QStringLiteral(" ")};
    switch (when) {
    case When::ForcedAbort:
        l << QStringLiteral("Kortbetalingen") + bon + QStringLiteral(" blev afbrudt, før terminalen svarede.");
        break;
    case When::DriverGone:
        l << QStringLiteral("Point driveren holdt op med at svare under kortbetalingen") + bon + QStringLiteral(".");
        break;
    case When::AnswerLost:
        l << QStringLiteral("Terminalen afsluttede kortbetalingen") + bon + QStringLiteral(", men svaret kom ikke frem.");
        break;
    case When::ErrorAfterApproval:
        l << QStringLiteral("Point driveren meldte en fejl, efter at kunden havde godkendt kortbetalingen") + bon
                 + QStringLiteral(".");
        break;
    case When::BeforePayment:
        l << QStringLiteral("En tidligere kortbetaling") + bon + QStringLiteral(" er ikke afsluttet, og terminalens svar er ukendt.");
        break;
    case When::AtStart:
        l << QStringLiteral("Ved sidste kørsel blev en kortbetaling") + bon + QStringLiteral(" ikke afsluttet.");
        break;
    case When::HandlerOpens:
        l << QStringLiteral("En kortbetaling") + bon + QStringLiteral(" blev ikke afsluttet.");
        break;
    }
    l << QStringLiteral(" ") << QStringLiteral("Kortet KAN være trukket, selv om betalingen ikke står på bonen.")
      << QStringLiteral("Kontroller betalingen, før kunden betaler igen:");
    if (receiptPrinted)
        l << QStringLiteral(" - læs kvitteringen fra terminalen, som udskrives nu");
    l << QStringLiteral(" - eller hent den i \"Point håndtering [F7]\" med \"Hent sidste bon (ekspedition)\".")
      << QStringLiteral(" ")
      << QStringLiteral("Terminalen er markeret som låst, indtil den er låst op i \"Point håndtering [F7]\".")
      << QStringLiteral(" ");
    return l;
}

void TellUnfinishedPayment(QWidget *parent, const QString &bonNr, When when, bool receiptPrinted)
{
    TfrmInfo info(parent);
    info.setWindowTitle(QStringLiteral("KORTBETALING IKKE AFSLUTTET"));
    info.pnlOverskrift->setText(QStringLiteral("KORTBETALINGEN ER MÅSKE GENNEMFØRT !"));
    info.btnFortryd->hide();
    info.Memo1->setPlainText(MessageLines(when, bonNr, receiptPrinted).join(QLatin1Char('\n')));
    info.exec();
}

bool CheckAtStart(TfrmPointHandler2 &h, QWidget *parent)
{
    h.SetFolders();
    PointFiles &files = h.files();
    if (!files.kommExists())
        return false;
    if (!files.isOpen() && !files.open())
        return false;
    const Unfinished u = Find(files, h.ResultatFilNavn);
    if (!u.locked)
        return false;
    h.notePending();
    TellUnfinishedPayment(parent, u.bonNr, When::AtStart, !u.receiptFiles.isEmpty());
    for (const QString &f : u.receiptFiles)
        h.appendAndPrint(f);
    h.terminal().clearLog();
    return true;
}

void CheckBeforeHandling(TfrmPointHandler2 &h, QWidget *parent)
{
    if (!h.PointAaben || !h.files().isOpen())
        return;
    const Unfinished u = Find(h.files(), h.ResultatFilNavn);
    if (u.locked)
        TellUnfinishedPayment(parent, u.bonNr, When::HandlerOpens, !u.receiptFiles.isEmpty());
}

} // namespace PointRecovery
