// Dictionary lookups on a large dictionary book: the prefix word list beside
// the same statement prepared once and run through plain sqlite3 calls on the
// same file, the exact lookup, and the wildcard and regular-expression
// searches that read the whole book.

#include "benchworld.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vedict.h"
#include "vekbases.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Words per book: with the dictionary and the course book, krecords gets 400,000 rows.
const int kWords = 200000;
const int kMems = 20000;
const int kLimit = 30;

using BenchWorld::oid;

const QString kUser = oid('e', 1);
const QString kKbase = oid('a', 1);
const QString kDictBook = oid('b', 1);
const QString kOtherBook = oid('b', 2);

struct World
{
    std::unique_ptr<QTemporaryDir> dir;
    QString file;
    // In insertion order: words[i] is the question of row 1 + i in the dictionary and of row
    // 200001 + i in the course book.
    std::vector<QString> words;
    std::vector<QString> prefixes;
    // Time per lookup of the last run of ours and of the plain statement.
    double oursNs = 0;
    // Stays 0 until its benchmark has run, as does oursNs.
    double plainNs = 0;
};

World &world()
{
    static World w;
    return w;
}

// Headwords of 4 to 10 lower-case letters and a digit from a fixed seed, one
// in ten ending in "ing".
std::vector<QString> makeWords()
{
    QRandomGenerator random(20240115);
    std::vector<QString> words;
    words.reserve(kWords);
    for (int i = 0; i < kWords; ++i) {
        QString word;
        const int length = 4 + int(random.bounded(7));
        for (int c = 0; c < length; ++c)
            word += QChar('a' + int(random.bounded(26)));
        // The digit comes before any "ing", so word 10 ends in "3ing" and word 11 in "4". A word
        // without the suffix therefore ends in a digit, and only the one in ten can match a search
        // for "ing". Repeated words are not filtered out.
        word += QString::number(i % 7);
        if (i % 10 == 0)
            word += QStringLiteral("ing");
        words.push_back(word);
    }
    return words;
}

// Fills a new database with one kbase, two books, their krecords and the user's mems, then picks
// the prefixes. Returns false at the first statement that fails.
bool setUp()
{
    World &w = world();
    w.dir = std::make_unique<QTemporaryDir>();
    w.file = w.dir->path() + QStringLiteral("/dict.vdb");
    if (!BenchWorld::openSchemaDatabase(w.file, kUser))
        return false;

    QSqlDatabase db = VeDatabase::database();
    QSqlQuery q(db);
    // dict_bkid names the dictionary book, which the next statement inserts under the same id.
    q.prepare(QStringLiteral("insert into kbases (id, _id, name, type, pronounced, lang_code, "
                             "dict_bkid) values (1, ?, 'bench', 1, 1, 'en', ?)"));
    q.addBindValue(kKbase);
    q.addBindValue(kDictBook);
    if (!q.exec())
        return false;
    q.prepare(QStringLiteral("insert into books (id, _id, name, kbid, type, del) values "
                             "(1, ?, 'dictionary', ?, 4, 0), (2, ?, 'course', ?, 0, 0)"));
    q.addBindValue(kDictBook);
    q.addBindValue(kKbase);
    q.addBindValue(kOtherBook);
    q.addBindValue(kKbase);
    if (!q.exec())
        return false;

    w.words = makeWords();
    // One transaction holds all 420,000 inserts; without it SQLite would commit each row by itself
    // and the set-up would take far longer.
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "insert into krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, answer, "
        "notes, notes1, audio, decoration) values (?, ?, ?, ?, 0, ?, ?, ?, 'answer', "
        "'<p>notes</p>', '[s]', 1, 0)"));
    // The same headwords in a course book of the same kbase: the book must
    // count in every lookup.
    for (int book = 0; book < 2; ++book) {
        for (int i = 0; i < kWords; ++i) {
            // The second book's ids follow the first's, so they never collide: i = 5 gives 6 in
            // the dictionary and 200006 in the course book.
            const int id = 1 + book * kWords + i;
            // The seven values are bound by position and must keep the order of the placeholders;
            // _id and ref_id get the same value.
            insert.addBindValue(id);
            insert.addBindValue(oid('c', id));
            insert.addBindValue(oid('c', id));
            insert.addBindValue(book == 0 ? kDictBook : kOtherBook);
            insert.addBindValue(kKbase);
            insert.addBindValue(i);
            insert.addBindValue(w.words[size_t(i)]);
            if (!insert.exec())
                return false;
        }
    }
    QSqlQuery mem(db);
    mem.prepare(QStringLiteral("insert into mems (id, _id, ts, uid, krid, kbid, level, krid0, df, "
                               "nrt, sync) values (?, ?, 0, ?, ?, ?, ?, ?, 0, 0, 1)"));
    for (int i = 0; i < kMems; ++i) {
        // Steps of 200000 / 20000 = 10 give ids 1, 11, 21 up to 199991, all in the dictionary
        // book. These are exactly the words that end in "ing", so a tenth of the dictionary has a
        // mem row and the rest has none.
        const int id = 1 + i * (kWords / kMems);
        mem.addBindValue(i + 1);
        mem.addBindValue(oid('d', i + 1));
        mem.addBindValue(kUser);
        mem.addBindValue(oid('c', id));
        mem.addBindValue(kKbase);
        // Levels run from 1 to 15 and start over: i = 14 gives 15, i = 15 gives 1.
        mem.addBindValue(1 + i % 15);
        mem.addBindValue(oid('c', id));
        if (!mem.exec())
            return false;
    }
    db.commit();
    // The rows went in through plain SQL, past these two objects, so both are reset before the
    // first lookup.
    VeKbases::instance()->reset();
    VeBooks::instance()->reset();

    // Prefixes taken from the book itself, so every lookup finds rows.
    QRandomGenerator random(7);
    // Each word starts with at least four letters, so its first three characters are letters only
    // and hold no digit or wildcard.
    for (int i = 0; i < 512; ++i)
        w.prefixes.push_back(w.words[size_t(random.bounded(kWords))].left(3));
    // Without a dictionary book the lookups would have nothing to search, so the set-up counts as
    // failed.
    return !VeDict::instance()->bookId().isEmpty();
}

// Goes round the 512 prefixes, starting from the first in each run, as the plain statement does,
// so both average over the same sequence. The mean wall time is kept for the ratio.
void BM_WordListPrefix(benchmark::State &state)
{
    const std::vector<QString> &prefixes = world().prefixes;
    size_t next = 0;
    QList<SimilarSpellingWord> words;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        VeDict::instance()->getWordList(prefixes[next++ % prefixes.size()], words, kLimit);
        // Every prefix comes from a stored word, so an empty list means that the lookup is broken.
        if (words.isEmpty())
            state.SkipWithError("no words");
        benchmark::DoNotOptimize(words.size());
    }
    world().oursNs = double(timer.nsecsElapsed()) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

// The prefix statement of getWordList, prepared once, bound and stepped
// with plain sqlite3 calls, reading the same columns.
void BM_PlainSqlitePrefix(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(world().file.toUtf8().constData(), &db);
    QString pattern;
    // "abc" only serves to get the prefix form of the statement; the pattern handed back is not
    // used, as each pass binds its own.
    const QByteArray sql = VeDict::searchStatement(QStringLiteral("abc"), &pattern).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError("prepare failed");
        sqlite3_close(db);
        return;
    }
    const QByteArray uid = kUser.toUtf8();
    const QByteArray book = kDictBook.toUtf8();
    // Converted ahead of the timer, so that building "abc%" from "abc" is not counted.
    std::vector<QByteArray> patterns;
    for (const QString &p : world().prefixes)
        patterns.push_back((p + QLatin1Char('%')).toUtf8());
    size_t next = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QByteArray &like = patterns[next++ % patterns.size()];
        // SQLITE_STATIC keeps SQLite from copying the text, which works because uid, book and
        // patterns outlive the stepping.
        sqlite3_bind_text(stmt, 1, uid.constData(), uid.size(), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, book.constData(), book.size(), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, like.constData(), like.size(), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 4, kLimit);
        int rows = 0;
        // The columns are read although nobody uses them, so that fetching them is part of the
        // time.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            benchmark::DoNotOptimize(sqlite3_column_int(stmt, 2));
            ++rows;
        }
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(stmt);
        if (rows == 0)
            state.SkipWithError("no rows");
    }
    world().plainNs = double(timer.nsecsElapsed()) / double(state.iterations());
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

void BM_GetKrecord(benchmark::State &state)
{
    const std::vector<QString> &words = world().words;
    size_t next = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 200000, so the index meets every word once before it repeats,
        // while jumping about: 0, 7919, 15838, and after 197975 on to 5894. Neighbouring rows are
        // thus not read one after the other.
        const VeKrecord record = VeDict::instance()->getKrecord(words[(next++ * 7919) % words.size()]);
        if (record._id.isEmpty())
            state.SkipWithError("word not found");
    }
    state.SetItemsProcessed(state.iterations());
}

// Runs one fixed search text over and over; unlike in the prefix benchmarks, an empty result is no
// error here.
void BM_WordListScan(benchmark::State &state, const char *text)
{
    QList<SimilarSpellingWord> words;
    for (auto _ : state) {
        VeDict::instance()->getWordList(QString::fromLatin1(text), words, kLimit);
        benchmark::DoNotOptimize(words.size());
    }
    state.SetItemsProcessed(state.iterations());
}

// Our lookup against the plain statement, from their last runs.
void printRatio()
{
    // Prints nothing unless both prefix benchmarks have run, for instance when a filter left one
    // out. Times are in nanoseconds, so 1,500,000 prints as 1.500 ms; a ratio above 1 means that
    // getWordList is the slower one.
    const World &w = world();
    if (w.oursNs > 0 && w.plainNs > 0)
        std::printf("prefix lookup: %.3f ms per lookup (goal < 2 ms), plain sqlite3 %.3f ms, "
                    "ratio %.2f\n",
                    w.oursNs / 1e6, w.plainNs / 1e6, w.oursNs / w.plainNs);
}

} // namespace

BENCHMARK(BM_WordListPrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSqlitePrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetKrecord)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WordListScan, wildcard_ing, "*ing")->Unit(benchmark::kMillisecond);
// The pattern needs a final "g", which only the words with the "ing" ending have.
BENCHMARK_CAPTURE(BM_WordListScan, regexp, "~^ab.*g$")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The lookups' timing lines would be most of what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    std::atexit(printRatio);
    return BenchWorld::run<QCoreApplication>(argc, argv, setUp);
}
