#include "antalinput.h"
#include "danish.h"
#include "money.h"

#include <QRegularExpression>

namespace {
// A quantity is digits with at most one decimal comma, the integer part optionally grouped by
// thousands points as the line editor shows it ("1.000,50"). Exponents and other points are
// refused: the general amount reader would take "1e3" or "2.5" past the limit of 99 pieces.
bool erAntal(const QString &t)
{
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+|\\d{1,3}(\\.\\d{3})+)(,\\d*)?$|^[+-]?,\\d+$"));
    return re.match(t).hasMatch();
}

// The quantity without its thousands points, once it is known to be one.
QString udenTusindtal(const QString &t) { return erAntal(t) ? QString(t).remove(QLatin1Char('.')) : t; }
}

AntalInput AntalInput::Parse(const QString &text, double unitPrice, bool checkMax)
{
    AntalInput r;
    r.stkPris = unitPrice;
    const QString t = text.trimmed();
    r.antalTekst = t;

    if (checkMax) {
        bool isInt = false;
        const qlonglong n = udenTusindtal(t).toLongLong(&isInt); // "1.000" is a whole number too
        if (isInt && n > 99) {
            r.fejl = Fejl::ForStort;
            return r;
        }
    }
    const int slash = t.indexOf('/');
    const int star = t.indexOf('*');
    if (slash >= 0 && star >= 0) {
        r.fejl = Fejl::BeggeRabattyper;
        return r;
    }
    const int sign = slash >= 0 ? slash : star;
    if (sign >= 0) {
        double rabat = 0;
        if (!dk::parseAmount(t.mid(sign + 1), &rabat)) {
            r.fejl = Fejl::UgyldigRabat;
            return r;
        }
        // The discounted price in whole øre: an amount off, or a percentage of the price.
        const std::optional<Money> pris = Money::fromKroner(unitPrice);
        const std::optional<Money> fradrag = !pris ? std::nullopt
                                            : slash >= 0 ? Money::fromKroner(rabat) : pris->percent(rabat);
        if (!fradrag) {
            r.fejl = Fejl::UgyldigRabat;
            return r;
        }
        r.harRabat = true;
        r.stkPris = (*pris - *fradrag).kroner();
        r.antalTekst = t.left(sign).trimmed();
    }
    double antal = 0;
    if (!erAntal(r.antalTekst) || !dk::parseAmount(udenTusindtal(r.antalTekst), &antal)) {
        r.fejl = Fejl::UgyldigAntal;
        r.antal = 0;
        return r;
    }
    r.antal = antal;
    return r;
}

QString AntalInput::Besked(Fejl f)
{
    switch (f) {
    case Fejl::Ingen: return {};
    case Fejl::ForStort: return QStringLiteral("Stk antal er for stort.");
    case Fejl::BeggeRabattyper: return QStringLiteral("Ikke begge rabattyper samtidigt.");
    case Fejl::UgyldigRabat: return QStringLiteral("Ikke gyldigt rabatindtastning.");
    case Fejl::UgyldigAntal: return QStringLiteral("Ikke gyldigt indtastning.");
    }
    return {};
}
