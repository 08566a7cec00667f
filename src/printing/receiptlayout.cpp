#include "receiptlayout.h"

#include "danish.h"

#include <QRandomGenerator>

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString kUnderscore = QStringLiteral("_");
QString spaces(int n) { return RepeatChar(QLatin1Char(' '), n); }
QString rule(int n) { return RepeatChar(QLatin1Char('_'), n); }
QString conv(const QString &t) { return ToPrinterCharset(t); }

struct Out {
    RawSink &s;
    void line(const QString &t) { s.PrintText(t); s.PrintNewLine(); }
    void text(const QString &t) { s.PrintText(t); }
};
}

QString ReceiptLayout::fmt(double v) { return dk::formatAmount(v); }

QString ReceiptLayout::right(const QString &t, int n)
{
    if (n <= 0)
        return {};
    const QString c = t.left(n);
    return spaces(n - int(c.size())) + c;
}

QString ReceiptLayout::left(const QString &t, int n)
{
    if (n <= 0)
        return {};
    const QString c = t.left(n);
    return c + spaces(n - int(c.size()));
}

QString ReceiptLayout::pad(const QString &t, int n) { return t + spaces(n - int(t.size())); }

QString ReceiptLayout::wide(const QString &t) const { return code(m_p.edBredOn) + t + code(m_p.edBredOff); }

QString ReceiptLayout::ItemLine(const QString &varenr, double antal, Money pris) const
{
    return left(conv(varenr).left(14), 17) + right(conv(fmt(antal)), 6) + QStringLiteral(" ")
         + right(conv(fmt(pris)), m_p.W() - 24);
}

QString ReceiptLayout::PaymentLine(const QString &betvej, Money belob) const
{
    return left(conv(betvej), 20) + right(conv(fmt(belob)), m_p.W() - 20);
}

QString ReceiptLayout::Title(int udskrivType, int bonnr, bool reprint)
{
    const QString nr = QString::number(bonnr);
    switch (udskrivType) {
    case 1: return QStringLiteral("Kolvani (Kopi). Bonnr: ") + nr;
    case 2: return (reprint ? QStringLiteral("Annullering Kolvani. Bonnr: ") : QStringLiteral("Annulering Kolvani. Bonnr: ")) + nr;
    default: return QStringLiteral("Kolvani. Bonnr: ") + nr;
    }
}

QString ReceiptLayout::DefaultRandomText(int length)
{
    static const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(kChars[QRandomGenerator::system()->bounded(62)]));
    return out;
}

QStringList ReceiptLayout::WrapText(const QString &text, int width)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A closing line break ends the last line; it starts no empty one (as in a memo's lines).
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    QStringList out;
    for (const QString &para : t.split(QLatin1Char('\n'))) {
        if (width <= 0 || para.size() <= width) {
            out << para;
            continue;
        }
        QString cur;
        for (const QString &word : para.split(QLatin1Char(' '))) {
            QString w = word;
            if (cur.isEmpty()) {
                cur = w;
            } else if (cur.size() + 1 + w.size() <= width) {
                cur += QLatin1Char(' ') + w;
            } else {
                out << cur;
                cur = w;
            }
            while (cur.size() > width) { // a word longer than the line breaks inside
                out << cur.left(width);
                cur = cur.mid(width);
            }
        }
        out << cur;
    }
    return out;
}

void ReceiptLayout::SignatureBlock(RawSink &sink) const
{
    Out o{sink};
    const int W = m_p.W();
    const QString three = spaces(3);
    o.line(three);
    const QString lines[] = {QStringLiteral("   Navn   ") + rule(W - 10), QStringLiteral("   Adr    ") + rule(W - 10),
                             spaces(10) + rule(W - 10),                   spaces(10) + rule(W - 10),
                             QStringLiteral("   By     "),                QStringLiteral("   Tlf    ")};
    for (const QString &l : lines) {
        o.line(l);
        o.line(three);
    }
    o.line(three + rule(W - 6));
    o.line(spaces((W - 11) / 2) + QStringLiteral("Underskrift"));
}

ReceiptTotals ReceiptLayout::Print(const ReceiptInput &in, RawSink &sink) const
{
    Out o{sink};
    const int W = m_p.W();
    ReceiptTotals tot;
    const bool gaveUdsted = !in.Reprint && in.SaleMode == SaleModes::UdstedElektroniskGavekort;
    const bool overfoer = !in.Reprint && in.SaleMode == SaleModes::OverfoerTilGavekort;
    const auto random = in.RandomText ? in.RandomText : std::function<QString(int)>(&ReceiptLayout::DefaultRandomText);

    // The codes are decoded before anything is printed, so a bad code stops the printout before
    // half a receipt without its cut reaches the printer.
    const QString initCode = code(m_p.edInit) + code(m_p.ed17TegnTomme);
    const QString cut = code(m_p.edSideSkift);
    const QString boldOn = code(m_p.edFedOn), boldOff = code(m_p.edFedOff);
    const QString barcode = code(m_p.edStregKode);
    (void)wide(QString()); // wide on and off, used all through the receipt
    const QString kindMark = in.UdskrivType == 2 ? wide(QStringLiteral("ANNULLERET"))
                           : in.UdskrivType == 1 ? wide(QStringLiteral("KOPI - KOPI - KOPI"))
                                                 : QString();

    o.line(spaces(3));
    o.text(initCode);
    const StoreData &st = in.store;
    o.line(wide(conv(st.NAVN)));
    for (const QString *a : {&st.ADRESSE1, &st.ADRESSE2, &st.ADRESSE3})
        if (!a->isEmpty())
            o.line(conv(*a));
    o.line(conv(st.POSTBY));
    o.line(QStringLiteral("Telefon ") + conv(st.TELEFON));
    o.line(QStringLiteral("CVR-NR ") + conv(st.CVRNUMMER));
    if (!kindMark.isEmpty())
        o.line(kindMark);
    if (gaveUdsted)
        o.line(wide(QStringLiteral("KUNDENS KVITTERING")));
    o.line(rule(W));

    const QString amountSpaces = spaces(7);
    auto amountLine = [&](const QString &label, Money x) {
        o.line(pad(conv(label), 17) + amountSpaces + right(conv(fmt(x)), W - 24));
    };
    for (const ReceiptLine &l : in.lines) {
        if (l.ART == 0) {
            tot.items += l.SALGSPRIS;
            tot.quantity += l.ANTAL;
            tot.vat += l.MOMSLINIE;
            if (!in.Reprint && l.VARENUMMER == QLatin1String("EGV Betaling")) {
                o.line(conv(QStringLiteral("Udstedt gavekort")));
                amountLine(QStringLiteral("Beløb"), l.SALGSPRIS);
            } else if (!in.Reprint && l.VARENUMMER == QLatin1String("Elektronisk gavekortsbetaling")) {
                o.line(conv(QStringLiteral("Udstedt elektronisk gavekort")));
                amountLine(QStringLiteral("Beløb"), l.SALGSPRIS);
                o.line(conv(QStringLiteral("Gavekortsnr. ")) + l.VARETEKST);
                tot.WebshopKode = random(10);
                o.line(conv(QStringLiteral("Password (webshop) ")) + tot.WebshopKode);
            } else if (!in.Reprint && l.VARENUMMER == QStringLiteral("EGV Overførsel")) {
                o.line(wide(conv(QStringLiteral("Udbetaling"))));
                o.line(QString());
                o.line(conv(QStringLiteral("INDSAT PÅ GAVEKORT")));
                amountLine(QStringLiteral("Udbetalt"), -l.SALGSPRIS);
            } else {
                o.line(ItemLine(l.VARENUMMER, l.ANTAL, l.SALGSPRIS));
                if (!l.VARETEKST.trimmed().isEmpty())
                    o.line(QStringLiteral("  ") + conv(l.VARETEKST));
            }
        } else if (l.ART == 16) {
            tot.received += l.SALGSPRIS;
            tot.paymentText += PaymentLine(l.BETVEJ, l.SALGSPRIS) + CRLF;
        } else if (l.ART == 20) {
            tot.changeText += PaymentLine(l.BETVEJ, l.SALGSPRIS) + CRLF;
        }
    }

    o.line(rule(10));
    const QString Q = (gaveUdsted || overfoer) ? QString() : conv(fmt(tot.quantity));
    const Money T = overfoer ? -tot.items : tot.items;
    o.line(QStringLiteral("Totalt") + spaces(17 - int(Q.size())) + Q + QStringLiteral(" ") + right(conv(fmt(T)), W - 24));
    const Money V = !in.MedMoms ? Money() : (overfoer ? -tot.vat : tot.vat);
    const QString M = QStringLiteral("(") + conv(fmt(V)) + QStringLiteral(")");
    o.line(QStringLiteral("Heraf moms") + spaces(14 - int(M.size())) + M);
    if (!overfoer) {
        o.line(QStringLiteral("Modtaget"));
        o.line(tot.paymentText);
        o.line(spaces(W - 14) + RepeatChar(QLatin1Char('-'), 14));
        const QString R = fmt(tot.received);
        o.line(QStringLiteral("Totalt modtaget") + spaces(W - 15 - int(R.size())) + R);
    }
    if (!tot.changeText.isEmpty()) {
        o.line(QStringLiteral("Retur"));
        o.line(tot.changeText);
    }
    o.line(rule(W));
    if (gaveUdsted)
        o.line(wide(QStringLiteral("KUNDENS KVITTERING")));
    if (!kindMark.isEmpty())
        o.line(kindMark);

    // Information block
    const ReceiptHead &h = in.head;
    if (!h.EKSTRABONTEXT.isEmpty()) {
        o.line(QStringLiteral(" "));
        for (const QString &l : WrapText(h.EKSTRABONTEXT, in.TextWrapWidth))
            o.line(conv(l));
        o.line(QStringLiteral(" "));
    }
    if (!in.ControlCode.isEmpty() && in.UnitReady) { // a reprint has one when it was registered as a copy
        const int half = W / 2;
        o.text(boldOn);
        o.line(spaces(half - 6) + QStringLiteral("ControlCode:"));
        o.line(in.ControlCode.left(40));
        const QString rest = in.ControlCode.mid(40);
        o.line(spaces(half - int(rest.size()) / 2) + rest);
        o.line(spaces(half - 6) + QStringLiteral("Kontrolenhed:"));
        o.line(spaces(half - int(in.UnitID.size()) / 2) + in.UnitID);
        o.text(boldOff);
    }
    o.line(QStringLiteral("Betjening       ") + conv(h.EKSPEDIENTNAVN).left(26));
    if (st.present) {
        o.line(QStringLiteral("Butik           ") + conv(st.AFDELINGSNUMMER).left(26));
        o.line(QStringLiteral("Kasse           ") + conv(st.KASSENUMMER).left(26));
    }
    o.line(QStringLiteral("Bonnummer       ") + QString::number(in.Bonnr));
    o.line(QStringLiteral("Dato            ") + conv(h.DATO.toString(QStringLiteral("dd-MM-yyyy"))));
    if (h.DEBITORNR != QLatin1String("0"))
        o.line(QStringLiteral("Debitor         ") + conv(h.DEBITORNR).left(26));
    if (!m_p.edStregKode.isEmpty()) {
        o.line(QStringLiteral(" "));
        o.line(barcode + QStringLiteral(" ") + barcode);
        o.line(QStringLiteral(" "));
    }
    if (!in.StdBonText.isEmpty()) {
        o.line(QStringLiteral(" "));
        for (const QString &l : WrapText(in.StdBonText, in.TextWrapWidth))
            o.line(conv(l));
        o.line(QStringLiteral(" "));
    }
    if (!kindMark.isEmpty())
        o.line(kindMark);
    for (int i = 0; i < 3; ++i)
        o.line(spaces(3));
    if (!in.Reprint && in.Belob < Money())
        SignatureBlock(sink);
    o.text(cut);
    return tot;
}

namespace SmallPrintouts {

void VimReceipt(const PrinterProfile &p, const QString &text, RawSink &sink)
{
    Out o{sink};
    const QString cut = DecodePrinterCode(p.edSideSkift);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    bool cutDone = false;
    for (const QString &l : lines) {
        if (l.contains(QLatin1String("==CUT=="))) {
            if (!cutDone && !cut.isEmpty())
                o.line(cut);
            cutDone = true;
            continue;
        }
        o.line(l);
    }
    sink.PrintNewLine();
    sink.PrintNewLine();
    o.text(cut);
}

void PointLog(const PrinterProfile &p, const QString &text, RawSink &sink)
{
    Out o{sink};
    const QString cut = DecodePrinterCode(p.edSideSkift);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (const QString &l : lines)
        o.line(conv(l));
    sink.PrintNewLine();
    sink.PrintNewLine();
    o.text(cut);
}

void AsciiPage(const PrinterProfile &, RawSink &sink)
{
    Out o{sink};
    o.line(QStringLiteral("DETTE ER EN TEST"));
    for (int n = 32; n <= 255; ++n)
        o.line(QStringLiteral("%1   ").arg(n, 5, 10, QLatin1Char('0')) + QChar(char16_t(n)));
    o.line(conv(QStringLiteral("Udkrevet ascii værdier 32-255")));
    o.line(conv(QStringLiteral("Alle små bogstaver")));
    o.line(QStringLiteral("=================="));
    o.line(conv(QStringLiteral("abcdefghijklmopqrstuvxyzæøå")));
    o.line(conv(QStringLiteral("ALLE STORE BOGSTAVER")));
    o.line(QStringLiteral("=================="));
    o.line(conv(QStringLiteral("ABCDEFGHIJKLMOPQRSTUVXYZÆØÅ")));
    o.line(conv(QStringLiteral("Alle tal")));
    o.line(QStringLiteral("=================="));
    o.line(QStringLiteral("1234567890"));
    for (int i = 0; i < 10; ++i)
        sink.PrintNewLine();
}

}
