#include "readonly.h"

#include <QFile>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

bool setOverrides(bool on)
{
    constexpr unsigned kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &head, data) != 0)
        return false;
    for (unsigned c : kOverrides) {
        if (on)
            data[c / 32].effective |= 1u << (c % 32);
        else
            data[c / 32].effective &= ~(1u << (c % 32));
    }
    return syscall(SYS_capset, &head, data) == 0;
}
}

ReadOnlyPaths::ReadOnlyPaths(const QStringList &paths)
{
    const auto writable = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    for (const QString &p : paths) {
        const auto perms = QFile::permissions(p);
        m_saved.append({p, perms});
        QFile::setPermissions(p, perms & ~writable);
    }
    if (geteuid() != 0)
        return;
    bool all = true;
    for (const QString &p : paths) {
        if (setImmutable(p, true))
            m_immutable << p;
        else
            all = false;
    }
    if (!all)
        m_capsDropped = setOverrides(false);
}

ReadOnlyPaths::~ReadOnlyPaths()
{
    if (m_capsDropped)
        setOverrides(true);
    for (const QString &p : m_immutable)
        setImmutable(p, false);
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
        QFile::setPermissions(it->first, it->second);
}
