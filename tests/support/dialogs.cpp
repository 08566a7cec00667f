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
