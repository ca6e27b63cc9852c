#pragma once

// A full disk for a test: a small tmpfs mounted over a fresh folder and
// unmounted with the object. Only root can mount one; `mount` says false
// elsewhere, and the test skips.

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace tessary::test {

class SmallTmpfs {
public:
    SmallTmpfs() = default;
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    ~SmallTmpfs()
    {
        if (m_mounted)
            runProgram(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }

    bool mount(int kilobytes)
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return false;
        m_mounted = runProgram(QStringLiteral("mount"),
                               {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), m_dir.path()}) == 0;
        return m_mounted;
    }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes up what is left, in a file named "fill", so the next write fails.
    void fill()
    {
        QFile f(filePath(QStringLiteral("fill")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size() && f.flush()) {
        }
        f.close();
    }

    // The files in it other than the filler.
    QStringList files() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral("fill"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

}  // namespace tessary::test
