#pragma once

// Files for the tests: their bytes, a program run to change them, and what
// undoes that change when a test ends.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The file's folder is made first, if it is missing.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Undoes a mount or an attribute when the test ends, whatever its outcome.
class Undo
{
public:
    Undo() = default;
    Q_DISABLE_COPY_MOVE(Undo)
    ~Undo()
    {
        if (!m_program.isEmpty())
            run(m_program, m_args);
    }
    void set(const QString &program, const QStringList &args)
    {
        m_program = program;
        m_args = args;
    }

private:
    QString m_program;
    QStringList m_args;
};
