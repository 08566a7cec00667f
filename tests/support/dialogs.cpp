#include "dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {
// Counts the times a dialog is shown, so that one instance shown twice in a row
// (the payment dialog, then the same dialog as change dialog) is answered twice.
class ShowCounter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            o->setProperty("_modalHandlerShows", o->property("_modalHandlerShows").toInt() + 1);
        return false;
    }
};
int showsOf(QWidget *w)
{
    if (!w)
        return 0;
    if (!w->property("_modalHandlerWatched").toBool()) {
        w->setProperty("_modalHandlerWatched", true);
        w->installEventFilter(new ShowCounter(w));
    }
    return w->property("_modalHandlerShows").toInt();
}
}

void ModalHandler::arm(Fn fn, int timeoutMs) { armSequence({std::move(fn)}, timeoutMs); }

void ModalHandler::armSequence(QList<Fn> fns, int timeoutMs)
{
    m_pending += fns;
    m_left = timeoutMs / 20;
    m_last = QApplication::activeModalWidget();
    m_lastShows = showsOf(m_last);
    if (!m_timer) {
        m_timer = new QTimer;
        QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
    }
    m_timer->start(20);
}

ModalHandler::~ModalHandler() { delete m_timer; }

void ModalHandler::poll()
{
    if (m_pending.isEmpty()) {
        m_timer->stop();
        return;
    }
    if (--m_left < 0) {
        m_timer->stop();
        return;
    }
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || (w == m_last && showsOf(w) == m_lastShows))
        return;
    m_last = w;
    m_lastShows = showsOf(w);
    Fn fn = m_pending.takeFirst();
    if (auto *mb = qobject_cast<QMessageBox *>(w))
        seenTexts << mb->text();
    fn(w);
    if (QTest::currentTestFailed() && w->isVisible())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
}

QString dialogText(QWidget *w)
{
    if (auto *mb = qobject_cast<QMessageBox *>(w))
        return mb->text();
    QStringList parts;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            parts << l->text();
    return parts.join('\n');
}

bool clickButton(QWidget *w, const QString &text)
{
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        QString t = b->text();
        t.remove('&');
        QString want = text;
        want.remove('&');
        if (t == want && b->isVisible()) {
            b->click();
            return true;
        }
    }
    return false;
}

ModalGuard::ModalGuard(int deadlineMs, Known known, int graceMs)
    : m_known(std::move(known)), m_deadlineMs(deadlineMs), m_graceMs(graceMs)
{
    m_made.start();
    m_timer = new QTimer;
    QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer->start(50);
}

ModalGuard::~ModalGuard() { delete m_timer; }

void ModalGuard::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (w != m_current) {
        m_current = w;
        m_openFor.start();
    }
    if (!w || !w->isVisible())
        return;
    const bool overdue = m_made.elapsed() >= m_deadlineMs;
    const bool unknown = m_known && !m_known(w) && m_openFor.elapsed() >= m_graceMs;
    if (!overdue && !unknown)
        return;
    if (!w->property("_modalGuardClosed").toBool()) {
        w->setProperty("_modalGuardClosed", true);
        const QString what = QStringLiteral("%1 \"%2\": %3")
                                 .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                : w->objectName(),
                                      w->windowTitle(),
                                      dialogText(w).left(600).replace(QLatin1String("\r\n"), QLatin1String(" | "))
                                          .replace(QLatin1Char('\n'), QLatin1String(" | ")));
        closed << what;
        const QString why = overdue ? QStringLiteral("modal window still open after %1 ms: ").arg(m_deadlineMs)
                                    : QStringLiteral("modal window nobody answers: ");
        QTest::qFail(qPrintable(why + what), __FILE__, __LINE__);
    }
    // Rejected again on each look until it is gone: a window may refuse once.
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}
