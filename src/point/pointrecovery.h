#pragma once
// A card payment that never got its answer: the till died, the driver died, or the clerk forced
// the abort. The terminal may have charged the card, so the payment mark at offset 162 of
// KOMM2.P stays "1" until the terminal is unlocked, and what the driver left is printed.
//   PointRecovery::CheckAtStart(handler, mainWindow);   // once, when the till starts
#include <QString>
#include <QStringList>

class PointFiles;
class QWidget;
class TfrmPointHandler2;

namespace PointRecovery {
enum class When { ForcedAbort, DriverGone, AnswerLost, ErrorAfterApproval, AtStart, HandlerOpens, BeforePayment };

struct Unfinished {
    bool locked = false;       // offset 162 is "1"
    QString bonNr;             // the receipt number of the request (offset 98), digits only
    QStringList receiptFiles;  // what the driver left: "Sale.Res2", then the sale result file
};

// Reads what the driver and the till left in the Point folder (the files must be open).
Unfinished Find(PointFiles &files, const QString &resultatFilNavn);
// The plain explanation for the clerk.
QStringList MessageLines(When when, const QString &bonNr, bool receiptPrinted);
void TellUnfinishedPayment(QWidget *parent, const QString &bonNr, When when, bool receiptPrinted = true);
// At the start of the till: when a payment was left unfinished, tells the clerk and prints the
// driver's receipts. The mark stays, so the handler's recovery and unlock still run.
bool CheckAtStart(TfrmPointHandler2 &handler, QWidget *parent);
// Before the handler window opens: tells the clerk when the terminal is marked locked.
void CheckBeforeHandling(TfrmPointHandler2 &handler, QWidget *parent);
}
