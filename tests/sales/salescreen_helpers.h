#pragma once
// Driving the sale screen as a clerk does.
#include "numberedit.h"
#include "salefixture.h"
#include "ufrmSalg.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Gives the activation back to the screen the moment a dialog closes, as a desktop's window
// manager does; the offscreen platform leaves the screen inactive, so that putting the focus
// back sends no focus events at all.
class ReactivateAfterDialogs : public QObject {
public:
    explicit ReactivateAfterDialogs(QWidget *screen) : m_screen(screen) { qApp->installEventFilter(this); }
    ~ReactivateAfterDialogs() override { qApp->removeEventFilter(this); }
    bool on = true;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (on && e->type() == QEvent::Hide && o != m_screen && qobject_cast<QDialog *>(o)) {
            m_screen->activateWindow();
            QApplication::setActiveWindow(m_screen);
        }
        return false;
    }

private:
    QWidget *m_screen;
};

// Clicks the visible button `button` after the handler has returned, so that a dialog the click
// opens is answered by the next handler (a timer does not fire again inside its own callback).
inline ModalHandler::Fn clickButtonLater(const QString &button)
{
    return [button](QWidget *w) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            QString t = b->text();
            if (t.remove('&') == QString(button).remove('&') && b->isVisible()) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                return;
            }
        }
        QFAIL(qPrintable("no button " + button + " in " + w->windowTitle()));
    };
}

// Records every dialog that opens and rejects it.
inline ModalHandler::Fn noting(QStringList &seen)
{
    return [&seen](QWidget *w) {
        seen << w->windowTitle() + ": " + dialogText(w);
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    };
}

struct Screen {
    SaleFixture &f;
    TsfrmSalg w;
    explicit Screen(SaleFixture &fx) : f(fx), w(fx.ctx, fx.store)
    {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QTest::qWaitForWindowActive(&w);
        settle();
    }
    // A closed modal dialog does not give the activation back on the offscreen platform;
    // the window manager of a desktop does.
    void activate()
    {
        if (!QApplication::activeModalWidget() && w.isVisible() && !w.isActiveWindow()) {
            w.activateWindow();
            QApplication::setActiveWindow(&w);
        }
    }
    void settle()
    {
        ::settle();
        activate();
    }
    // One item line through the fields, Enter by Enter. Prices between 5 and 9999 ask nothing.
    void line(const QString &varenr, const QString &tekst, const QString &pris, const QString &antal)
    {
        settle();
        typeInto(w.edtVarenr, varenr);
        pressEnter(w.edtVarenr);
        settle();
        typeInto(w.edVaretekst, tekst);
        pressEnter(w.edVaretekst);
        settle();
        typeInto(w.edtStkPris, pris);
        pressEnter(w.edtStkPris);
        settle();
        typeInto(w.edtAntal, antal);
        pressEnter(w.edtAntal);
        settle();
    }
    QStringList gridRow(int r) const
    {
        QStringList out;
        for (int c = 0; c < w.GrBonDetail->columnCount(); ++c) {
            const QTableWidgetItem *it = w.GrBonDetail->item(r, c);
            out << (it ? it->text() : QString());
        }
        return out;
    }
    QWidget *focus() const { return w.focusWidget(); }
};
