#pragma once
// The control unit as the till sees it: exactly the unit's operations, result codes and
// properties. TCommunication reaches a unit through a driver library's C entry point.
#include "errors.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// A call the unit could not carry out at all (no driver, no answer, a broken driver).
class CleanCashError : public KError {
public:
    using KError::KError;
};

// A call that passed its time bound: whether the unit did it is not known yet.
class CleanCashTimeout : public CleanCashError {
public:
    using CleanCashError::CleanCashError;
};

// The receipt the unit registered last, from the unit's own record.
struct CleanCashLastRegistration {
    QString receiptId;
    int receiptType = 0;
    QString controlCode;
};

namespace CleanCash {
enum Result { Ok = 0, IllegalAction = 1, Failure = 2, PortBusy = 3, InvalidPort = 4, NullParameter = 5,
              InvalidParameter = 6, LicensExceeded = 7, NotCleanCash = 8, NotSupported = 9 };
// "  Illegal action", ... "  Unknown error".
QString ResultText(int code);
// The texts of CheckStatus: "  CleanCash Closed", "  Failure ", "  Unknown error".
QString StatusText(int code);
}

class ICommunication {
public:
    virtual ~ICommunication() = default;
    virtual int Open(const QString &connectionString) = 0;
    virtual int RegisterPos(const QString &organisationNumber, const QString &posId) = 0;
    virtual int CheckStatus() = 0;
    virtual int StartReceipt() = 0;
    virtual int SendReceipt(const QString &dateTime, const QString &receiptId, int receiptType,
                            const QString &receiptTotal, const QString &negativeTotal, const QString &vat1,
                            const QString &vat2, const QString &vat3, const QString &vat4) = 0;
    virtual int Close() = 0;

    virtual QString LastControlCode() = 0;
    virtual int LastExtendedError() = 0;
    virtual QString UnitId() = 0;
    virtual QString ApiDescription() = 0;
    virtual QString ApiVersion() = 0;
    virtual QString organisationNumber() = 0;
    virtual QString posId() = 0;
    virtual QString UnitVersion() = 0;
    virtual QString CashierId() = 0;
    virtual QString connectionString() = 0;

    // The unit's last registration; nullopt when its driver cannot tell.
    virtual std::optional<CleanCashLastRegistration> LastRegistration() { return std::nullopt; }
    // Waits at most ms for a call that passed its bound; false when it still runs.
    virtual bool WaitIdle(int ms)
    {
        (void)ms;
        return true;
    }
    // The unit's result of the last call that passed its bound, once that call has returned
    // (-1: the call itself failed); nullopt while it runs or when no call passed its bound.
    virtual std::optional<int> LateResult() { return std::nullopt; }
    // How long one call may take.
    virtual int TimeoutMs() const { return 20000; }
};

// Where the driver is and what it is told; read when the unit is first used.
struct CleanCashDriverOptions {
    QString library;   // absolute path of the driver library
    QString settings;  // "key=value" lines for the driver
    int timeoutMs = 20000;
};

// The main window's unit object (CCCom): loads the driver at its first use, as the unit's
// server was started at its first use. Every call has a time bound; a failed call, a driver
// that cannot be loaded and a call past its bound throw CleanCashError.
class TCommunication : public ICommunication {
public:
    explicit TCommunication(std::function<CleanCashDriverOptions()> options);
    ~TCommunication() override;

    int Open(const QString &connectionString) override;
    int RegisterPos(const QString &organisationNumber, const QString &posId) override;
    int CheckStatus() override;
    int StartReceipt() override;
    int SendReceipt(const QString &dateTime, const QString &receiptId, int receiptType, const QString &receiptTotal,
                    const QString &negativeTotal, const QString &vat1, const QString &vat2, const QString &vat3,
                    const QString &vat4) override;
    int Close() override;
    QString LastControlCode() override;
    int LastExtendedError() override;
    QString UnitId() override;
    QString ApiDescription() override;
    QString ApiVersion() override;
    QString organisationNumber() override;
    QString posId() override;
    QString UnitVersion() override;
    QString CashierId() override;
    QString connectionString() override;
    std::optional<CleanCashLastRegistration> LastRegistration() override;
    bool WaitIdle(int ms) override;
    std::optional<int> LateResult() override;
    int TimeoutMs() const override;

    // The shipped simulated unit: beside an installed program, or in the build tree.
    static QString DefaultLibrary();

    struct Impl; // shared with the calls still running on their threads

private:
    std::shared_ptr<Impl> d;
};

struct AppContext;
// "CleanCash" "Library" (empty: the simulated unit; a relative path is taken from the
// configuration folder), "Timeout" in seconds; the driver is given every key of the section,
// the simulator's "SimJournal"/"SimScenario" resolved as Journal/Scenario.
CleanCashDriverOptions CleanCashOptions(const AppContext &ctx);
