#include "salgdialoger.h"
#include "appcontext.h"
#include "receiptstore.h"
#include "salesui.h"
#include "ufrmBekreft2.h"
#include "ufrmBetvej.h"
#include "ufrmBonDirekte.h"
#include "ufrmEditBonlinie.h"
#include "ufrmExtraBontext.h"
#include "ufrmGetVariants.h"
#include "ufrmInfo.h"
#include "ufrmInfoOK.h"

#include <QLabel>
#include <QPlainTextEdit>

SalgDialoger::SalgDialoger(AppContext &ctx, ReceiptStore &store, QWidget *ejer)
    : m_ctx(ctx), m_store(store), m_ejer(ejer)
{
}

SalgDialoger::~SalgDialoger() = default;

namespace {
template <class D, class Make>
D &givetEllerEget(D *&givet, std::unique_ptr<D> &eget, Make make)
{
    if (!givet) {
        eget = make();
        givet = eget.get();
    }
    return *givet;
}
}

TfrmBetvej &SalgDialoger::betvej()
{
    return givetEllerEget(Betvej, m_betvej, [this] { return std::make_unique<TfrmBetvej>(m_ctx, m_store, m_ejer); });
}

TfrmBonDirekte &SalgDialoger::bonDirekte()
{
    return givetEllerEget(BonDirekte, m_bonDirekte, [this] { return std::make_unique<TfrmBonDirekte>(m_ctx, m_ejer); });
}

TfrmGetVariants &SalgDialoger::getVariants()
{
    return givetEllerEget(GetVariants, m_getVariants, [this] { return std::make_unique<TfrmGetVariants>(m_ejer); });
}

TfrmExtraBontext &SalgDialoger::extraBontext()
{
    return givetEllerEget(ExtraBontext, m_extraBontext,
                          [this] { return std::make_unique<TfrmExtraBontext>(m_store, m_ejer); });
}

std::optional<QString> SalgDialoger::variant(int type, const QString &prefill)
{
    TfrmGetVariants &v = getVariants();
    if (v.Ask(type, prefill))
        return v.Text();
    return std::nullopt;
}

bool SalgDialoger::spoerg(const QString &tekst)
{
    TfrmBekreft2 *b = m_ctx.frmBekreft2;
    if (!b) {
        if (!m_bekreft2)
            m_bekreft2 = std::make_unique<TfrmBekreft2>(m_ejer);
        b = m_bekreft2.get();
    }
    b->setWindowTitle(QStringLiteral("Spørgsmål"));
    b->pnlBekreft->setText(tekst);
    b->setQuestionColour(Qt::red);
    b->BtnJaNej = true;
    b->TimeOut = 0;
    return b->exec() == 1;
}

void SalgDialoger::infoOK(const QString &linie1, const QString &linie2)
{
    TfrmInfoOK box(m_ejer);
    box.lLinie1->setText(linie1);
    box.lLinie2->setText(linie2);
    box.exec();
}

QString SalgDialoger::udskriv(int type, const SaleState &s, const QString &saleMode, Money belob)
{
    TfrmBonDirekte &bon = bonDirekte();
    bon.Bonnr = s.AktuelBonNr;
    bon.UdskrivType = type;
    bon.SaleMode = saleMode;
    bon.MedMoms = s.MedMoms;
    bon.Belob = belob;
    salesui::VisFejl(m_ejer, [&] { bon.SkrivBONDirekte2(); });
    return bon.WebshopKode;
}

void SalgDialoger::retLinie(int bonnr, const QString &linieNr)
{
    TfrmEditBonlinie dlg(m_store, m_ejer);
    dlg.Bonnr = bonnr;
    dlg.LinieNr = linieNr;
    if (dlg.LoadLine())
        dlg.exec();
}

void SalgDialoger::varebeskrivelseInfo()
{
    TfrmInfo info(m_ejer);
    info.setWindowTitle(QStringLiteral("INFORMATION"));
    info.pnlOverskrift->setText(QStringLiteral("Information vedr. varebeskrivelse"));
    info.Memo1->setPlainText(
        QStringLiteral("Det er vigtigt, at der indtastes en beskrivelse af varen.  \n"
                       "Hvis varen ikke kan findes under import, er denne beskrivelse det eneste, som kan "
                       "hjælpe med at finde den rigtige vare. "));
    info.exec();
}
