// Builds the template database that ships beside the program from the schema
// file, with the same statement splitting the program uses, so a schema the
// program cannot run fails the build.
#include "vedatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        fprintf(stderr, "usage: %s schema.sql output.vdb\n", argv[0]);
        return 2;
    }
    QFile schema(args.at(1));
    if (!schema.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString target = args.at(2);
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QString error;
    bool ok;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mkdb"));
        db.setDatabaseName(partial);
        ok = db.open() && VeDatabase::runSchema(db, QString::fromLatin1(schema.readAll()), &error);
        if (!db.isOpen())
            error = QStringLiteral("cannot create ") + partial;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mkdb"));
    if (!ok) {
        fprintf(stderr, "%s\n", qPrintable(error));
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(target));
        return 1;
    }
    return 0;
}
