#pragma once
// Keys and clicks that queued up while the till waited on the database are thrown away, not
// delivered: the clerk typed them into a frozen screen, and afterwards they would land in
// whatever field or message box has the focus by then (an Enter closing the box that says
// the connection was lost, digits in the price field).
#include <QDeadlineTimer>
#include <QObject>

class InputGate : public QObject {
public:
    // Installs itself on the application and on the database's wait hook: a database call
    // that took `longWaitMs` or more shuts the gate for `shutMs`, long enough for the queued
    // events to be read and dropped.
    explicit InputGate(int longWaitMs = 500, int shutMs = 150, QObject *parent = nullptr);
    ~InputGate() override;
    void shut();
    // The live gate's threshold from the settings; 0 keeps every key (a test driver's too).
    static void configure(int longWaitMs);
    int dropped() const { return m_dropped; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int m_shutMs;
    QDeadlineTimer m_until;
    int m_dropped = 0;
};
