/*
 * Builds a new SQLite file by running a schema script over a connection that lives only for the
 * call; a schema that cannot be read ends the call before the old file is touched.
 */
#include "vefixturedb.h"

#include "vedatabase.h"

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
    // The atomic counter gives each call its own connection name (fixture_1, fixture_2), so no
    // call replaces another's connection.
    const QString name = QStringLiteral("fixture_%1").arg(++serial);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QString error;
        ok = db.open() && VeDatabase::runSchema(db, text, &error);
        if (!ok)
            qWarning("fixture: %s", qPrintable(error));
        db.close();
    }
    // Qt wants no QSqlDatabase copy left here, hence the inner block that ends db first.
    QSqlDatabase::removeDatabase(name);
    return ok;
}
