#include "gavekort.h"
#include "numberedit.h"
#include "salesui.h"
#include "ufrmInfo.h"
#include "ufrmSalg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace Gavekort {
namespace {
const QString kOverfoerselTitel = QStringLiteral("OVERFØRSEL TIL ELEKTRONISK GAVEKORT");

int visInfo(QWidget *parent, const QString &caption, const QString &heading, const QStringList &lines)
{
    TfrmInfo info(parent);
    info.setWindowTitle(caption);
    info.pnlOverskrift->setText(heading);
    info.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    return info.exec();
}

void kortInfo(TsfrmSalg &s, const QStringList &lines)
{
    visInfo(&s, QStringLiteral("INFORMATION"), QStringLiteral("Information vedr. elektronisk gavekort"), lines);
    s.edVaretekst->clear();
    s.edVaretekst->setFocus();
}
}

std::optional<Opsaetning> OpsaetningFor(Ekspeditionstype t)
{
    switch (t) {
    case Ekspeditionstype::UdstedElektroniskGavekort:
        return Opsaetning{QStringLiteral("EGV Betaling"), QStringLiteral("EGV"), false, QStringLiteral("1"), false};
    case Ekspeditionstype::OverfoerElektroniskGavekort:
        return Opsaetning{QStringLiteral("EGV Overførsel"), QStringLiteral("EGV Overførsel"), true, QStringLiteral("-1"), true};
    case Ekspeditionstype::UdstedKolvaniElektronisk:
        return Opsaetning{ReceiptStore::ElektroniskGavekortVarenr(), {}, false, QStringLiteral("1"), false};
    case Ekspeditionstype::UdstedKolvaniAlmindeligt:
        return Opsaetning{QStringLiteral("Almindelig gavekortsbetaling"), {}, false, QStringLiteral("1"), false};
    default:
        return std::nullopt;
    }
}

void Attach(TsfrmSalg &salg, ReceiptStore &store)
{
    ReceiptStore *st = &store;
    salg.hooks.StartGavekortSalg = [st](TsfrmSalg &s, int t) { StartSalg(s, *st, static_cast<Ekspeditionstype>(t)); };
    salg.hooks.KolvaniGavekortTjek = [st](TsfrmSalg &s) { return KolvaniKortTjek(s, *st); };
    salg.hooks.GavekortPaamindelse = [](TsfrmSalg &s) { Paamindelse(s); };
}

void StartSalg(TsfrmSalg &s, ReceiptStore &store, Ekspeditionstype t)
{
    const std::optional<Opsaetning> o = OpsaetningFor(t);
    if (!o)
        return;
    // Only before the first line: a receipt being paid takes no gift card line. The entries are
    // offered again once a payment is taken, so the clerk is told why nothing happens.
    if (store.state.BonStartet) {
        salesui::VisBesked(&s, QStringLiteral("Gavekort kan kun vælges, før den første varelinie er slået ind."));
        return;
    }
    if (t == Ekspeditionstype::OverfoerElektroniskGavekort
        && visInfo(&s, kOverfoerselTitel, kOverfoerselTitel + QStringLiteral(" !!"),
                   {QStringLiteral("HUSK AT MODTAGE BETALING FOR DET ELEKTRONISKE GAVEKORT. "), QStringLiteral(" "),
                    QStringLiteral("Du er ved, at lave en overførsel til et elektronisk gavekort."),
                    QStringLiteral("Der skal forinden være modtaget betaling for dette elektroniske gavekort "),
                    QStringLiteral(" "), QStringLiteral("HUSK AT MODTAGE BETALING FOR DET ELEKTRONISKE GAVEKORT. "),
                    QStringLiteral(" ")})
               != 1)
        return;
    store.state.Type = t;
    s.VisEkspeditionstype();
    // The fixed item number may be longer than a clerk may type.
    s.edtVarenr->setMaxLength(std::max(25, int(o->varenr.size())));
    s.edtVarenr->setText(o->varenr);
    s.edtVarenr->setEnabled(false);
    s.edVaretekst->setText(o->varetekst);
    s.edVaretekst->setEnabled(!o->tekstLaast);
    s.edtKostPris->setValue(0);
    s.edtKostPris->setEnabled(false);
    s.edtAntal->setText(o->antal);
    s.edtAntal->setEnabled(false);
    s.edtStkPris->setValue(0);
    s.edtStkPris->setEnabled(true);
    s.VisDebitor(QString());
    QWidget *fokus = o->fokusPaaPris ? static_cast<QWidget *>(s.edtStkPris) : s.edVaretekst;
    fokus->setFocus(Qt::OtherFocusReason);
    if (auto *e = qobject_cast<QLineEdit *>(fokus))
        e->selectAll();
}

bool KolvaniKortTjek(TsfrmSalg &s, ReceiptStore &store)
{
    // A scanner may send a trailing blank; the number is the same card without it.
    const QString nr = s.edVaretekst->text().trimmed();
    if (nr != s.edVaretekst->text())
        s.edVaretekst->setText(nr);
    const int laengde = store.context().options.KolvaniElektroniskGavekortLaengde;
    if (nr.size() != laengde) {
        kortInfo(s, {QStringLiteral(" "),
                     QStringLiteral("Længden af det skannede passer ikke med det opgivne længdeantal i indstillinger "),
                     QStringLiteral("Der blev skannet ") + QString::number(nr.size()) + QStringLiteral(" tegn. "),
                     QStringLiteral("Der blev forventet ") + QString::number(laengde) + QStringLiteral(" tegn. "),
                     QStringLiteral(" ")});
        return false;
    }
    const std::optional<QDateTime> udstedt = store.GavekortUdstedt(nr);
    if (udstedt) {
        kortInfo(s, {QStringLiteral(" "), QStringLiteral("Aktuelle gavekortsnummer er allerede udstedt. "),
                     QStringLiteral("Der blev skannet ") + nr,
                     QStringLiteral("Der blev aktiveret ") + udstedt->toString(QStringLiteral("dd-MM-yyyy hh:mm")),
                     QStringLiteral(" ")});
        return false;
    }
    return true;
}

void Paamindelse(TsfrmSalg &s)
{
    visInfo(&s, kOverfoerselTitel, kOverfoerselTitel + QStringLiteral(" !!"),
            {QStringLiteral("HUSK AT OVERFØRE PENGE TIL DET ELEKTRONISKE GAVEKORT. "), QStringLiteral(" "),
             QStringLiteral("Der er nu modtaget betaling for det elektroniske gavekort. "),
             QStringLiteral("Der skal nu overføres penge til det elektroniske gavekort. "), QStringLiteral(" "),
             QStringLiteral("HUSK AT OVERFØRE PENGE TIL DET ELEKTRONISKE GAVEKORT."), QStringLiteral(" ")});
}

}
