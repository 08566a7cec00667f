#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running till per user: a lock file plus a local socket through which a second start
// asks the first to come to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key = defaultKey(), QObject *parent = nullptr);
    ~SingleInstance() override;
    // True when this is the only instance; otherwise tells the running one to raise itself.
    bool claim();
    static QString defaultKey();
    // Where the lock file and the socket live.
    static QString folder();
signals:
    void raiseRequested();
private:
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
