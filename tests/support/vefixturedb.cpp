#include "vefixturedb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

QString veSchemaFile()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/resources/createdb.sql");
}

bool veBuildFixtureDatabase(const QString &path, const QString &schemaFile)
{
    QFile schema(schemaFile.isEmpty() ? veSchemaFile() : schemaFile);
    if (!schema.open(QIODevice::ReadOnly)) {
        qWarning("fixture: cannot read %s", qPrintable(schema.fileName()));
        return false;
    }
    const QString text = QString::fromLatin1(schema.readAll());
    QFile::remove(path);
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("fixture_%1").arg(++serial);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &piece : text.split(QLatin1Char(';'))) {
            if (!ok)
                break;
            QString code;
            for (const QString &line : piece.split(QLatin1Char('\n'))) {
                if (!line.trimmed().startsWith(QLatin1String("--")))
                    code += line + QLatin1Char('\n');
            }
            if (code.trimmed().isEmpty())
                continue;
            QSqlQuery query(db);
            if (!query.exec(code)) {
                qWarning("fixture: %s: %s", qPrintable(query.lastError().text()), qPrintable(code));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
