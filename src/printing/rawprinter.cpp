#include "rawprinter.h"

#include "appcontext.h"
#include "clock.h"
#include "errors.h"
#include "printerprofile.h"
#include "printerstate.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cups/cups.h>

Q_LOGGING_CATEGORY(lcPrint, "kolvani.printing")

void BufferSink::PrintText(const QString &text) { bytes.append(PrinterBytes(text)); }

// ---- CUPS

namespace {
QString cupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// A scheduler connection of our own with every wait bounded: one that takes the connection and
// never answers would otherwise hold the till for minutes in the middle of a sale.
class CupsConnection {
public:
    explicit CupsConnection(int timeoutMs)
    {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
        if (m_http)
            httpSetTimeout(m_http, timeoutMs / 1000.0, [](http_t *, void *) { return 0; }, nullptr);
    }
    ~CupsConnection()
    {
        if (m_http)
            httpClose(m_http);
    }
    CupsConnection(const CupsConnection &) = delete;
    CupsConnection &operator=(const CupsConnection &) = delete;
    http_t *get() const { return m_http; }

private:
    http_t *m_http = nullptr;
};
}

QStringList CupsPrintBackend::printers()
{
    CupsConnection c(timeoutMs);
    if (!c.get())
        return {};
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(c.get(), &dests);
    QStringList out;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            out << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return out;
}

QString CupsPrintBackend::defaultPrinter()
{
    CupsConnection c(timeoutMs);
    if (!c.get())
        return {};
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(c.get(), &dests);
    QString out;
    if (cups_dest_t *d = cupsGetDest(nullptr, nullptr, n, dests))
        out = QString::fromUtf8(d->name);
    cupsFreeDests(n, dests);
    return out;
}

void CupsPrintBackend::checkPrinter(const QString &printer)
{
    CupsConnection c(timeoutMs);
    checkPrinter(c.get(), printer);
}

void CupsPrintBackend::checkPrinter(http_t *http, const QString &printer)
{
    if (!http)
        throw KError(QStringLiteral("Printeren \"%1\" kan ikke nås: %2").arg(printer, cupsError()));
    // CUPS takes jobs for queues it cannot reach; only a missing queue is refused up front.
    // Asked directly: cupsGetNamedDest goes on looking on the network for a name the scheduler
    // does not know, unbounded.
    char uri[HTTP_MAX_URI];
    const QByteArray name = printer.toUtf8();
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ipp_t *response = cupsDoRequest(http, request, "/");
    const ipp_status_t status = cupsLastError();
    ippDelete(response);
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        throw KError(QStringLiteral("Printeren \"%1\" findes ikke").arg(printer));
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw KError(QStringLiteral("Printeren \"%1\" kan ikke nås: %2").arg(printer, cupsError()));
}

void CupsPrintBackend::submit(const QString &printer, const QString &title, const QByteArray &bytes)
{
    CupsConnection c(timeoutMs);
    http_t *http = c.get();
    checkPrinter(http, printer);
    const QByteArray name = printer.toUtf8();
    const QByteArray doc = title.left(63).toUtf8();
    const int job = cupsCreateJob(http, name.constData(), doc.constData(), 0, nullptr);
    if (job <= 0)
        throw KError(QStringLiteral("Udskrift til \"%1\" kunne ikke startes: %2").arg(printer, cupsError()));
    if (cupsStartDocument(http, name.constData(), job, doc.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        const QString why = cupsError();
        cupsCancelJob2(http, name.constData(), job, 0);
        throw KError(QStringLiteral("Udskrift til \"%1\" kunne ikke startes: %2").arg(printer, why));
    }
    if (!bytes.isEmpty() && cupsWriteRequestData(http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE) {
        const QString why = cupsError();
        cupsFinishDocument(http, name.constData());
        cupsCancelJob2(http, name.constData(), job, 0);
        throw KError(QStringLiteral("Udskrift til \"%1\" mislykkedes: %2").arg(printer, why));
    }
    if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw KError(QStringLiteral("Udskrift til \"%1\" mislykkedes: %2").arg(printer, cupsError()));
    qCDebug(lcPrint) << "CUPS job" << job << printer << title << bytes.size() << "bytes";
}

// ---- screen printer

QString ScreenPrintBackend::Name() { return QStringLiteral("Skærmprinter"); }
QString ScreenPrintBackend::DataFileName() { return QStringLiteral("Skaermprinter.prn"); }
QString ScreenPrintBackend::IndexFileName() { return QStringLiteral("Skaermprinter.idx"); }

void ScreenPrintBackend::checkPrinter(const QString &printer)
{
    if (printer != Name())
        throw KError(QStringLiteral("Printeren \"%1\" findes ikke").arg(printer));
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        throw KError(QStringLiteral("Skærmprinterens mappe \"%1\" findes ikke").arg(m_folder));
}

void ScreenPrintBackend::submit(const QString &printer, const QString &title, const QByteArray &bytes)
{
    checkPrinter(printer);
    QFile data(QDir(m_folder).filePath(DataFileName()));
    if (!data.open(QIODevice::Append))
        throw KError(QStringLiteral("Kan ikke skrive til %1: %2").arg(data.fileName(), data.errorString()));
    const qint64 offset = data.size();
    if (data.write(bytes) != bytes.size() || !data.flush())
        throw KError(QStringLiteral("Kan ikke skrive til %1: %2").arg(data.fileName(), data.errorString()));
    data.close();
    QFile idx(QDir(m_folder).filePath(IndexFileName()));
    if (!idx.open(QIODevice::Append))
        throw KError(QStringLiteral("Kan ikke skrive til %1: %2").arg(idx.fileName(), idx.errorString()));
    QString t = title.left(63);
    t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString line = QStringLiteral("%1\t%2\t%3\t%4\r\n")
                             .arg(Clock::now().toString(Qt::ISODate))
                             .arg(offset).arg(bytes.size()).arg(t);
    idx.write(line.toUtf8());
}

QList<ScreenPrintBackend::Job> ScreenPrintBackend::ReadJobs(const QString &folder)
{
    QList<Job> out;
    QFile data(QDir(folder).filePath(DataFileName()));
    QFile idx(QDir(folder).filePath(IndexFileName()));
    if (!data.open(QIODevice::ReadOnly) || !idx.open(QIODevice::ReadOnly))
        return out;
    const QByteArray all = data.readAll();
    const QStringList lines = QString::fromUtf8(idx.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &l : lines) {
        const QStringList f = l.split(QLatin1Char('\t'));
        if (f.size() < 4)
            continue;
        bool ok1 = false, ok2 = false;
        const qint64 off = f[1].toLongLong(&ok1);
        const qint64 len = f[2].toLongLong(&ok2);
        if (!ok1 || !ok2 || off < 0 || len < 0 || off + len > all.size())
            continue;
        out.append({QDateTime::fromString(f[0], Qt::ISODate), f.mid(3).join(QLatin1Char('\t')), all.mid(off, len)});
    }
    return out;
}

void ScreenPrintBackend::Clear(const QString &folder)
{
    QFile::remove(QDir(folder).filePath(DataFileName()));
    QFile::remove(QDir(folder).filePath(IndexFileName()));
}

// ---- the till's printers

QStringList SystemPrintBackend::printers() { return m_cups.printers() << ScreenPrintBackend::Name(); }

QString SystemPrintBackend::defaultPrinter()
{
    // Never the screen printer: receipts must not vanish into a file because CUPS is down.
    return m_cups.defaultPrinter();
}

void SystemPrintBackend::checkPrinter(const QString &printer)
{
    if (printer == ScreenPrintBackend::Name())
        screen().checkPrinter(printer);
    else
        m_cups.checkPrinter(printer);
}

void SystemPrintBackend::submit(const QString &printer, const QString &title, const QByteArray &bytes)
{
    if (printer == ScreenPrintBackend::Name())
        screen().submit(printer, title, bytes);
    else
        m_cups.submit(printer, title, bytes);
}

// ---- memory

QString MemoryPrintBackend::defaultPrinter()
{
    return !defaultName.isEmpty() ? defaultName : names.value(0);
}

void MemoryPrintBackend::checkPrinter(const QString &printer)
{
    if (!failWith.isEmpty())
        throw KError(failWith);
    if (!names.contains(printer))
        throw KError(QStringLiteral("Printeren \"%1\" findes ikke").arg(printer));
}

void MemoryPrintBackend::submit(const QString &printer, const QString &title, const QByteArray &bytes)
{
    checkPrinter(printer);
    jobs.append({printer, title.left(63), bytes});
}

// ---- TRawprinter

TRawprinter::TRawprinter(AppContext &ctx)
    : m_backend(printerState(ctx).backend), m_printer(SelectedPrinterName(ctx))
{
}

TRawprinter::TRawprinter(std::shared_ptr<PrintBackend> backend, QString printerName)
    : m_backend(std::move(backend)), m_printer(std::move(printerName))
{
}

void TRawprinter::StartRaw()
{
    if (m_printer.isEmpty())
        throw KError(QStringLiteral("Der er ingen printer at udskrive på"));
    m_backend->checkPrinter(m_printer);
    m_buf.clear();
    m_started = true;
}

void TRawprinter::PrintText(const QString &text)
{
    if (!m_started)
        throw KError(QStringLiteral("Udskriften er ikke startet"));
    m_buf.append(PrinterBytes(text));
}

void TRawprinter::PrintNewLine()
{
    if (!m_started)
        throw KError(QStringLiteral("Udskriften er ikke startet"));
    m_buf.append("\r\n");
}

void TRawprinter::EndRaw()
{
    if (!m_started)
        return;
    m_started = false;
    m_backend->submit(m_printer, Title, m_buf);
}
