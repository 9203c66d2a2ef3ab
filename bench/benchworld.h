#pragma once

// What the benchmarks on a per-user database share: a main() that runs them
// in a private home, and a database file made from the schema and opened as
// a user's.

#include "apppref.h"
#include "vedatabase.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace BenchWorld {

// An object id of 24 hexadecimal digits: a tag and a number.
inline QString oid(char tag, int n)
{
    return QString(QLatin1Char(tag)) + QString::number(n).rightJustified(23, QLatin1Char('0'));
}

// Makes `file` from the schema and opens it as the signed-in user's database.
inline bool openSchemaDatabase(const QString &file, const QString &uid)
{
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &) {});
    VeDatabase::instance()->setQuestionHandler(
        [](const QString &, const QString &) { return false; });
    QFile(file).open(QIODevice::WriteOnly);
    AppPref::instance()->setUserId(uid);
    if (!VeDatabase::instance()->openFile(file))
        return false;
    QFile schema(QStringLiteral(VELMORA_SOURCE_DIR "/resources/createdb.sql"));
    return schema.open(QIODevice::ReadOnly) &&
           VeDatabase::runSchema(VeDatabase::database(), QString::fromLatin1(schema.readAll()));
}

// Runs `runner` (by default the registered benchmarks) after `setUp`, with the
// settings and database files of the run kept out of the user's own home.
template <typename App, typename Runner>
int run(int argc, char **argv, bool (*setUp)(), Runner runner)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    App app(argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "bench: cannot build the database\n");
        return 1;
    }
    return runner(argc, argv);
}

template <typename App> int run(int argc, char **argv, bool (*setUp)())
{
    return run<App>(argc, argv, setUp, [](int &c, char **v) {
        benchmark::Initialize(&c, v);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}

} // namespace BenchWorld
