#include "ccunit.h"
#include "danish.h"
#include "appcontext.h"
#include "cleancash_driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace CleanCash {
QString ResultText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("  Illegal action");
    case 2: return QStringLiteral("  Failure ");
    case 3: return QStringLiteral("  Port busy");
    case 4: return QStringLiteral("  Invalid Port");
    case 5: return QStringLiteral("  Null Parameter");
    case 6: return QStringLiteral("  Invalid Parameter");
    case 7: return QStringLiteral("  Licens Exceeded");
    case 8: return QStringLiteral("  Not CleanCash");
    case 9: return QStringLiteral("  Not Supported");
    default: return QStringLiteral("  Unknown error");
    }
}

QString StatusText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("  CleanCash Closed");
    case 2: return QStringLiteral("  Failure ");
    default: return QStringLiteral("  Unknown error");
    }
}
}

namespace {
// The one thread that calls the driver, so that the UI thread can give up waiting on it.
struct Worker {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> g(m);
            jobs.push_back(std::move(job));
        }
        cv.notify_one();
    }
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> l(m);
                cv.wait(l, [this] { return stop || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};
}

struct TCommunication::Impl {
    std::function<CleanCashDriverOptions()> options;
    std::shared_ptr<Worker> worker = std::make_shared<Worker>();
    std::thread thread;
    QLibrary lib;
    const KolvaniCleanCashDriver *drv = nullptr;
    KolvaniCleanCashUnit *unit = nullptr;
    int timeoutMs = 20000;     // written on the caller's thread only
    bool timeoutKnown = false; // the options have been read
    std::atomic<bool> busy{false};
    // Guards the end of a call against the wait that gives up on it.
    std::mutex idleMutex;
    std::condition_variable idle;
    std::optional<int> late; // the late call's result once it has returned

    ~Impl()
    {
        if (drv && unit)
            drv->destroy(unit);
        // The library stays loaded: a driver may have threads of its own until the process ends.
    }

    QString lastError()
    {
        char buf[512] = {};
        drv->lastError(unit, buf, sizeof buf);
        return QString::fromUtf8(buf);
    }

    // Loads the driver and makes its unit; on the driver's thread, as a driver may take its
    // time to find its unit.
    void load(const CleanCashDriverOptions &o)
    {
        if (!drv) {
            const QString path = o.library.isEmpty() ? TCommunication::DefaultLibrary() : o.library;
            lib.setFileName(path);
            auto entry = reinterpret_cast<KolvaniCleanCashDriverEntry>(lib.resolve(KOLVANI_CLEANCASH_DRIVER_SYMBOL));
            if (!entry)
                throw CleanCashError(QStringLiteral("CleanCash kan ikke startes: ") + lib.errorString());
            const KolvaniCleanCashDriver *d = entry();
            if (!d || d->version < KOLVANI_CLEANCASH_DRIVER_MIN_VERSION || d->version > KOLVANI_CLEANCASH_DRIVER_VERSION)
                throw CleanCashError(QStringLiteral("CleanCash kan ikke startes: ") + path
                                     + QStringLiteral(" er en driver af en anden version"));
            drv = d;
        }
        char err[512] = {};
        unit = drv->create(o.settings.toUtf8().constData(), err, sizeof err);
        if (!unit)
            throw CleanCashError(QStringLiteral("CleanCash kan ikke startes: ") + QString::fromUtf8(err));
    }
};

namespace {
// Runs one driver call on the unit's worker thread and waits for it at most timeoutMs; a call
// that does not come back keeps the unit busy until it does.
template <typename Fn> int dispatch(const std::shared_ptr<TCommunication::Impl> &d, Fn fn)
{
    if (d->busy)
        throw CleanCashError(QStringLiteral("CleanCash svarer ikke: et tidligere kald er ikke afsluttet"));
    // No call runs now: the unit is read safely here. Loading is tried at every call until it works.
    std::optional<CleanCashDriverOptions> load;
    if (!d->unit) {
        load = d->options ? d->options() : CleanCashDriverOptions{};
        d->timeoutMs = load->timeoutMs > 0 ? load->timeoutMs : 20000;
        d->timeoutKnown = true;
    }
    struct Outcome {
        int status = 0;
        int result = 0;
        QString error;
    };
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> done = promise->get_future();
    auto givenUp = std::make_shared<bool>(false); // under idleMutex
    d->busy = true;
    d->worker->post([d, promise, fn, load, givenUp] {
        Outcome o;
        try {
            if (load)
                d->load(*load);
            o.status = fn(d->drv, d->unit, &o.result);
            if (o.status != 0)
                o.error = d->lastError();
        } catch (const CleanCashError &e) {
            o.status = -1;
            o.error = e.message();
        }
        {
            std::lock_guard<std::mutex> g(d->idleMutex);
            if (*givenUp)
                d->late = o.status == 0 ? o.result : -1;
            d->busy = false;
            promise->set_value(o);
        }
        d->idle.notify_all();
    });
    if (done.wait_for(std::chrono::milliseconds(d->timeoutMs)) != std::future_status::ready) {
        std::lock_guard<std::mutex> g(d->idleMutex);
        // It may have come back between the wait and the lock: then it is an answer like any.
        if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            *givenUp = true;
            d->late.reset();
            throw CleanCashTimeout(QStringLiteral("CleanCash svarer ikke (ventet %1 sekunder)")
                                       .arg(dk::formatFixed(d->timeoutMs / 1000.0, 1)));
        }
    }
    const Outcome o = done.get();
    if (o.status != 0)
        throw CleanCashError(o.error.isEmpty() ? QStringLiteral("CleanCash-kaldet mislykkedes") : o.error);
    return o.result;
}

QString text(const std::shared_ptr<TCommunication::Impl> &d, int property)
{
    auto out = std::make_shared<QByteArray>();
    dispatch(d, [property, out](const KolvaniCleanCashDriver *drv, KolvaniCleanCashUnit *u, int *) {
        QByteArray buf(256, '\0');
        int length = 0;
        int st = drv->getText(u, property, buf.data(), int(buf.size()), &length);
        if (st == 0 && length >= buf.size()) {
            buf = QByteArray(qMin(length, 1 << 20) + 1, '\0');
            st = drv->getText(u, property, buf.data(), int(buf.size()), &length);
        }
        if (st == 0)
            *out = QByteArray(buf.constData(), qBound(0, length, int(buf.size()) - 1));
        return st;
    });
    return QString::fromUtf8(*out);
}
}

TCommunication::TCommunication(std::function<CleanCashDriverOptions()> options) : d(std::make_shared<Impl>())
{
    d->options = std::move(options);
    std::shared_ptr<Worker> w = d->worker;
    d->thread = std::thread([w] { w->run(); });
}

TCommunication::~TCommunication()
{
    {
        std::lock_guard<std::mutex> g(d->worker->m);
        d->worker->stop = true;
    }
    d->worker->cv.notify_one();
    // A call that never came back is left to end with the process.
    if (d->busy)
        d->thread.detach();
    else
        d->thread.join();
}

int TCommunication::Open(const QString &cs)
{
    const QByteArray a = cs.toUtf8();
    return dispatch(d, [a](auto drv, auto u, int *r) { return drv->open(u, a.constData(), r); });
}

int TCommunication::RegisterPos(const QString &org, const QString &pos)
{
    const QByteArray a = org.toUtf8(), b = pos.toUtf8();
    return dispatch(d, [a, b](auto drv, auto u, int *r) { return drv->registerPos(u, a.constData(), b.constData(), r); });
}

int TCommunication::CheckStatus()
{
    return dispatch(d, [](auto drv, auto u, int *r) { return drv->checkStatus(u, r); });
}

int TCommunication::StartReceipt()
{
    return dispatch(d, [](auto drv, auto u, int *r) { return drv->startReceipt(u, r); });
}

int TCommunication::SendReceipt(const QString &dateTime, const QString &receiptId, int receiptType,
                                const QString &receiptTotal, const QString &negativeTotal, const QString &vat1,
                                const QString &vat2, const QString &vat3, const QString &vat4)
{
    const QList<QByteArray> a = {dateTime.toUtf8(), receiptId.toUtf8(), receiptTotal.toUtf8(), negativeTotal.toUtf8(),
                                 vat1.toUtf8(),     vat2.toUtf8(),      vat3.toUtf8(),         vat4.toUtf8()};
    return dispatch(d, [a, receiptType](auto drv, auto u, int *r) {
        return drv->sendReceipt(u, a[0].constData(), a[1].constData(), receiptType, a[2].constData(), a[3].constData(),
                                a[4].constData(), a[5].constData(), a[6].constData(), a[7].constData(), r);
    });
}

int TCommunication::Close()
{
    return dispatch(d, [](auto drv, auto u, int *r) { return drv->close(u, r); });
}

int TCommunication::LastExtendedError()
{
    return dispatch(d, [](auto drv, auto u, int *r) { return drv->lastExtendedError(u, r); });
}

QString TCommunication::LastControlCode() { return text(d, KCC_LastControlCode); }
QString TCommunication::UnitId() { return text(d, KCC_UnitId); }
QString TCommunication::ApiDescription() { return text(d, KCC_ApiDescription); }
QString TCommunication::ApiVersion() { return text(d, KCC_ApiVersion); }
QString TCommunication::organisationNumber() { return text(d, KCC_OrganisationNumber); }
QString TCommunication::posId() { return text(d, KCC_PosId); }
QString TCommunication::UnitVersion() { return text(d, KCC_UnitVersion); }
QString TCommunication::CashierId() { return text(d, KCC_CashierId); }
QString TCommunication::connectionString() { return text(d, KCC_ConnectionString); }

std::optional<CleanCashLastRegistration> TCommunication::LastRegistration()
{
    if (d->drv && d->drv->version < 2)
        return std::nullopt;
    CleanCashLastRegistration r;
    r.receiptId = text(d, KCC_LastReceiptId);
    if (d->drv->version < 2) // loaded by that call
        return std::nullopt;
    const QString type = text(d, KCC_LastReceiptType);
    r.receiptType = type.trimmed().toInt();
    r.controlCode = text(d, KCC_LastControlCode);
    return r;
}

bool TCommunication::WaitIdle(int ms)
{
    std::unique_lock<std::mutex> l(d->idleMutex);
    return d->idle.wait_for(l, std::chrono::milliseconds(qMax(0, ms)), [this] { return !d->busy; });
}

std::optional<int> TCommunication::LateResult()
{
    std::lock_guard<std::mutex> g(d->idleMutex);
    return d->late;
}

int TCommunication::TimeoutMs() const
{
    if (!d->timeoutKnown && d->options) { // never called yet: the bound it will have
        const int t = d->options().timeoutMs;
        return t > 0 ? t : 20000;
    }
    return d->timeoutMs;
}

QString TCommunication::DefaultLibrary()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString installed = QDir::cleanPath(appDir + QStringLiteral("/") + QStringLiteral(KOLVANI_CC_SIM_RELPATH));
    if (QFileInfo::exists(installed))
        return installed;
#ifdef KOLVANI_CC_SIM_BUILD_FILE
    // A program run from the build tree uses the simulator built beside it.
    const QString buildRoot = QFileInfo(QStringLiteral(KOLVANI_CC_BUILD_ROOT)).canonicalFilePath();
    const QString here = QFileInfo(appDir).canonicalFilePath();
    if (!buildRoot.isEmpty() && (here == buildRoot || here.startsWith(buildRoot + QLatin1Char('/'))))
        return QStringLiteral(KOLVANI_CC_SIM_BUILD_FILE);
#endif
    return installed;
}

CleanCashDriverOptions CleanCashOptions(const AppContext &ctx)
{
    const IniFile &ini = ctx.KolvaniOffLineIni;
    const QString section = QStringLiteral("CleanCash");
    CleanCashDriverOptions o;
    const QDir folder(ctx.ConfigFolder);
    const QString lib = ini.readString(section, QStringLiteral("Library")).trimmed();
    if (!lib.isEmpty())
        o.library = QDir::cleanPath(folder.absoluteFilePath(lib));
    o.timeoutMs = 1000 * ini.readInteger(section, QStringLiteral("Timeout"), 20);
    const auto file = [&](const QString &v) {
        return v.trimmed().isEmpty() ? QString() : QDir::cleanPath(folder.absoluteFilePath(v.trimmed()));
    };
    // Every key of the section reaches the driver: a vendor's driver may need keys of its own.
    o.settings = QStringLiteral("ConfigFolder=") + folder.absolutePath() + QLatin1Char('\n');
    QString journal, scenario;
    for (const auto &[key, value] : ini.readSection(section)) {
        if (key.compare(QLatin1String("SimJournal"), Qt::CaseInsensitive) == 0)
            journal = file(value);
        else if (key.compare(QLatin1String("SimScenario"), Qt::CaseInsensitive) == 0)
            scenario = file(value);
        else if (key.compare(QLatin1String("ConfigFolder"), Qt::CaseInsensitive) != 0
                 && key.compare(QLatin1String("Journal"), Qt::CaseInsensitive) != 0
                 && key.compare(QLatin1String("Scenario"), Qt::CaseInsensitive) != 0)
            o.settings += key + QLatin1Char('=') + value.trimmed() + QLatin1Char('\n');
    }
    o.settings += QStringLiteral("Journal=") + journal + QStringLiteral("\nScenario=") + scenario + QStringLiteral("\n");
    return o;
}
