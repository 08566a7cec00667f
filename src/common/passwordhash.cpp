#include "passwordhash.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, plain.toUtf8(), salt, iterations, 32);
}
}

namespace PasswordHash {

QString make(const QString &plain)
{
    QByteArray salt(16, 0);
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const int iterations = 20000;
    return QStringLiteral("pbkdf2:%1:%2:%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(plain, salt, iterations).toHex()));
}

bool verify(const QString &stored, const QString &typed)
{
    const QStringList parts = stored.split(':');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray want = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray got = derive(typed, salt, iterations);
    if (want.size() != got.size() || want.isEmpty())
        return false;
    unsigned char diff = 0; // constant time
    for (int i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(want[i] ^ got[i]);
    return diff == 0;
}

}
