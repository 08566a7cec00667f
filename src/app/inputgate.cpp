#include "inputgate.h"

#include "fbdb.h"
#include <QCoreApplication>
#include <QEvent>

namespace {
InputGate *s_live = nullptr;
}

InputGate::InputGate(int longWaitMs, int shutMs, QObject *parent)
    : QObject(parent), m_shutMs(shutMs), m_until(QDeadlineTimer(0))
{
    qApp->installEventFilter(this);
    s_live = this;
    configure(longWaitMs);
}

void InputGate::configure(int longWaitMs)
{
    if (!s_live)
        return;
    if (longWaitMs > 0)
        db::Connection::setLongWaitHook([g = s_live] { g->shut(); }, longWaitMs);
    else
        db::Connection::setLongWaitHook({}, 0);
}

InputGate::~InputGate()
{
    if (s_live == this)
        s_live = nullptr;
    db::Connection::setLongWaitHook({}, 0);
    if (qApp)
        qApp->removeEventFilter(this);
}

void InputGate::shut() { m_until = QDeadlineTimer(m_shutMs); }

bool InputGate::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (!m_until.hasExpired()) {
            // A key arrives as several events (override, press, release) on several objects
            // up the parent chain: count the presses only.
            if (e->type() == QEvent::KeyPress && o->isWidgetType())
                ++m_dropped;
            return true;
        }
        return false;
    default:
        return false;
    }
}
