#include "dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void ModalHandler::arm(Fn fn, int timeoutMs) { armSequence({std::move(fn)}, timeoutMs); }

void ModalHandler::armSequence(QList<Fn> fns, int timeoutMs)
{
    m_pending += fns;
    m_left = timeoutMs / 20;
    m_last = QApplication::activeModalWidget();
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
    if (!w || w == m_last || !w->isVisible())
        return;
    m_last = w;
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
