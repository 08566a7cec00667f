#pragma once
// Driving the sale screen as a clerk does.
#include "numberedit.h"
#include "salefixture.h"
#include "ufrmSalg.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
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
