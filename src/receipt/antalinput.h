#pragma once
// The quantity field's input grammar: "3", "-1", "2,5", "2/10" (amount off the unit price),
// "2*10" (percent off the unit price).
#include <QString>

struct AntalInput {
    enum class Fejl {
        Ingen,
        ForStort,         // "Stk antal er for stort." (a whole number above 99; sale screen only)
        BeggeRabattyper,  // "Ikke begge rabattyper samtidigt."
        UgyldigRabat,     // "Ikke gyldigt rabatindtastning."
        UgyldigAntal,     // the quantity part is not a number ("Ikke gyldigt indtastning.")
    };
    Fejl fejl = Fejl::Ingen;
    double antal = 0;       // 0 when UgyldigAntal
    double stkPris = 0;     // the unit price after the discount
    bool harRabat = false;  // "/" or "*" was used
    QString antalTekst;     // the text before the discount sign

    // checkMax: apply the limit of 99 pieces (the sale screen does, the line editor does not).
    static AntalInput Parse(const QString &text, double unitPrice, bool checkMax);
    static QString Besked(Fejl f);
};
