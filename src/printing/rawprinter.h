#pragma once
// The raw receipt printer: one job per printout, carrying exactly the bytes sent.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct AppContext;

// Where a printout writes: TRawprinter, or a buffer in tests and benchmarks.
class RawSink {
public:
    virtual ~RawSink() = default;
    virtual void PrintText(const QString &text) = 0;
    virtual void PrintNewLine() = 0;
};

class BufferSink : public RawSink {
public:
    QByteArray bytes;
    void PrintText(const QString &text) override; // PrinterBytes(text)
    void PrintNewLine() override { bytes.append("\r\n"); }
};


// Where raw jobs go. Every call may throw KError with a text for the user.
class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // Installed printers, in list order.
    virtual QStringList printers() = 0;
    // The system's default printer; empty when there is none.
    virtual QString defaultPrinter() = 0;
    // Throws KError when `printer` cannot take a job now (checked before a job starts).
    virtual void checkPrinter(const QString &printer) = 0;
    // One job named `title` with exactly `bytes`.
    virtual void submit(const QString &printer, const QString &title, const QByteArray &bytes) = 0;
};

typedef struct _http_s http_t; // <cups/http.h>

// CUPS destinations; honours CUPS_SERVER. Jobs are raw (CUPS_FORMAT_RAW).
class CupsPrintBackend : public PrintBackend {
public:
    // Bound of every wait on the scheduler: connecting, and each answer it owes.
    int timeoutMs = 10000;

    QStringList printers() override;
    QString defaultPrinter() override;
    void checkPrinter(const QString &printer) override;
    void submit(const QString &printer, const QString &title, const QByteArray &bytes) override;

private:
    void checkPrinter(http_t *http, const QString &printer);
};

// The screen printer: a receipt printer without paper. Each job's bytes are appended to
// ScreenPrinterDataFile in the configuration folder, and one line per job
// ("yyyy-MM-ddThh:mm:ss<TAB>offset<TAB>length<TAB>title", UTF-8) to ScreenPrinterIndexFile.
class ScreenPrintBackend : public PrintBackend {
public:
    static QString Name();           // "Skærmprinter"
    static QString DataFileName();   // "Skaermprinter.prn"
    static QString IndexFileName();  // "Skaermprinter.idx"
    explicit ScreenPrintBackend(QString folder) : m_folder(std::move(folder)) {}
    QString folder() const { return m_folder; }
    QStringList printers() override { return {Name()}; }
    QString defaultPrinter() override { return Name(); }
    void checkPrinter(const QString &printer) override;
    void submit(const QString &printer, const QString &title, const QByteArray &bytes) override;

    struct Job {
        QDateTime when;
        QString title;
        QByteArray bytes;
    };
    // The jobs of the screen printer in `folder`, oldest first; damaged index lines are skipped.
    static QList<Job> ReadJobs(const QString &folder);
    static void Clear(const QString &folder);

private:
    QString m_folder;
};

// The printers the till offers: the CUPS destinations, then the screen printer.
// The default is CUPS's default (none when CUPS has none); the screen printer is chosen by name.
class SystemPrintBackend : public PrintBackend {
public:
    explicit SystemPrintBackend(const QString &configFolder) : m_folder([configFolder] { return configFolder; }) {}
    // The folder is asked at each job, so that it may be set after the backend was made.
    explicit SystemPrintBackend(std::function<QString()> configFolder) : m_folder(std::move(configFolder)) {}
    QStringList printers() override;
    QString defaultPrinter() override;
    void checkPrinter(const QString &printer) override;
    void submit(const QString &printer, const QString &title, const QByteArray &bytes) override;

private:
    ScreenPrintBackend screen() const { return ScreenPrintBackend(m_folder ? m_folder() : QString()); }
    CupsPrintBackend m_cups;
    std::function<QString()> m_folder;
};

// Keeps every job in memory: the capture seam for tests.
class MemoryPrintBackend : public PrintBackend {
public:
    explicit MemoryPrintBackend(QStringList names = {QStringLiteral("Bonprinter 1"), QStringLiteral("Bonprinter 2")},
                                QString defaultName = {})
        : names(std::move(names)), defaultName(std::move(defaultName)) {}
    struct Job {
        QString printer;
        QString title;
        QByteArray bytes;
    };
    QStringList names;
    QString defaultName;     // empty: the first name
    QList<Job> jobs;
    QString failWith;        // when set, checkPrinter and submit throw KError(failWith)

    QStringList printers() override { return names; }
    QString defaultPrinter() override;
    void checkPrinter(const QString &printer) override;
    void submit(const QString &printer, const QString &title, const QByteArray &bytes) override;
};

// One printout. The bytes are collected and handed to the backend as one job at EndRaw,
// so a text of any length arrives whole and in order.
class TRawprinter : public RawSink {
public:
    // The receipt printer of the run (PrinterState of ctx): BonprinterNavn when installed,
    // otherwise the default printer.
    explicit TRawprinter(AppContext &ctx);
    TRawprinter(std::shared_ptr<PrintBackend> backend, QString printerName);
    ~TRawprinter() = default;        // a job that was never ended is dropped
    TRawprinter(const TRawprinter &) = delete;
    TRawprinter &operator=(const TRawprinter &) = delete;

    QString Title;                   // document name; its first 63 characters are used
    QString printerName() const { return m_printer; }

    void StartRaw();                 // throws KError when the printer cannot take a job
    void PrintText(const QString &text) override; // PrinterBytes(text); no line break
    void PrintNewLine() override;    // CR LF
    void EndRaw();                   // hands the job to the printer; throws KError on failure
    bool started() const { return m_started; }
    const QByteArray &bytes() const { return m_buf; }

private:
    std::shared_ptr<PrintBackend> m_backend;
    QString m_printer;
    QByteArray m_buf;
    bool m_started = false;
};
