#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private world for one test program: its own HOME, XDG folders, TMPDIR,
// working folder, a fixed TZ and LC_ALL=C.UTF-8. Made before the application
// object so that Qt's paths and settings store land inside it.
class VeTestWorld
{
public:
    VeTestWorld();
    ~VeTestWorld();

    static VeTestWorld *instance();

    QString root() const;
    QString home() const;
    QString tempDir() const;
    QString workDir() const;

    // Writes a file below the world (folders made as needed); returns its path.
    QString writeFile(const QString &relativePath, const QByteArray &content) const;
    // Makes each folder of the list below base.
    void makeTree(const QString &base, const QStringList &folders) const;
    // Copies a program file into folder under a new name (executable); returns its path.
    static QString copyProgram(const QString &program, const QString &folder, const QString &name);
    // A fresh empty folder below the world.
    QString newFolder(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// Runs a program and returns its standard output (empty on failure).
QByteArray veRunProgram(const QString &program, const QStringList &arguments = {},
                        int timeoutMs = 30000, const QString &workDir = QString());

// The folder where test helper programs are built.
QString veTestBinDir();
