#pragma once
// What the receipt printouts share: reading a receipt for its layout, and one printer job.
#include "rawprinter.h"
#include "receiptlayout.h"

#include <functional>

struct AppContext;
class TDMOffline;

// The head, the lines and the store row of receipt `bonnr`: the receipt in progress, or with
// `registered` its BONTRANS rows. Database errors reach the caller, after the queries are closed
// and trDefault is ended.
ReceiptInput ReadReceiptRows(TDMOffline &dm, int bonnr, bool registered);

// One job on the receipt printer. When the body fails the job is still ended (so the printer
// is left ready) and the error goes on; with `commit` trDefault is committed either way.
void RunPrintJob(AppContext &ctx, const QString &title, const std::function<void(RawSink &)> &body, bool commit);
