#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A desktop opener of the test's own, first on PATH: it writes down each
// target it is handed, one a line. Stand-ins for Wine (32- and 64-bit) are
// there too: a Windows program they are asked to start is written down as
// "wine " and its path on D:. Wine's prefix goes to the folder's data/.
class RecordingOpener {
public:
    explicit RecordingOpener(const QString& folder)
        : m_log(folder + QStringLiteral("/opened.txt"))
    {
        const QString bin = folder + QStringLiteral("/bin");
        QDir().mkpath(bin);
        writeScript(bin + QStringLiteral("/wine"),
                    QStringLiteral("#!/bin/sh\n[ \"$1\" = start ] || exit 0\nfor a; do last=$a; done\n"
                                   "printf 'wine %s\\n' \"$last\" >> '%1'\n")
                        .arg(m_log)
                        .toUtf8());
        writeScript(bin + QStringLiteral("/wineboot"), "#!/bin/sh\nmkdir -p \"$WINEPREFIX/dosdevices\"\n");
        writeScript(bin + QStringLiteral("/wineserver"), "#!/bin/sh\nexit 0\n");
        QDir().mkpath(folder + QStringLiteral("/lib/wine"));
        writeScript(folder + QStringLiteral("/lib/wine/wine"), "");
        writeScript(folder + QStringLiteral("/lib/wine/wine64"), "");
        writeScript(bin + QStringLiteral("/xdg-open"),
                    QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(m_log).toUtf8());
        m_path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
        m_data = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toUtf8());
    }
    ~RecordingOpener()
    {
        qputenv("PATH", m_path);
        qputenv("XDG_DATA_HOME", m_data);
    }

    QStringList opened() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void clear() { QFile::remove(m_log); }

private:
    // A program of the test's own; the test cannot go on without it.
    static void writeScript(const QString& path, const QByteArray& text)
    {
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size() || !script.flush()
            || !script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qFatal("the test cannot write %s", qPrintable(path));
    }

    QString m_log;
    QByteArray m_path;
    QByteArray m_data;
};
