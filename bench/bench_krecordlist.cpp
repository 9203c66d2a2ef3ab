// The card list's pages of a 50,000-card book with 10,000 memory rows of the
// user: a page read by (ord, id) at the start and at the end of the book,
// beside the LIMIT/OFFSET read it replaced, and the list model walking all
// 50 pages.

#include "benchworld.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vekrecordmodel.h"
#include "vekrecords.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace {

const int kCards = 50000;
const int kMems = 10000;
const int kPage = 1000;

using BenchWorld::oid;

const QString kUser = oid('e', 1);
const QString kBook = oid('b', 1);
const QString kOther = oid('b', 2);
const QString kKbase = oid('a', 1);

std::unique_ptr<QTemporaryDir> g_dir;
// The card each page starts after: (ord, id) of its previous page's last card.
int g_ord[kCards / kPage];
int g_id[kCards / kPage];

bool setUp()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString file = g_dir->path() + QStringLiteral("/bench.vdb");
    if (!BenchWorld::openSchemaDatabase(file, kUser))
        return false;

    QSqlDatabase db = VeDatabase::database();
    QSqlQuery(db).exec(QStringLiteral("insert into kbases (id, _id, name, type, pronounced, "
                                      "lang_code) values (1, '%1', 'bench', 1, 1, 'en')")
                           .arg(kKbase));
    QSqlQuery(db).exec(QStringLiteral("insert into books (id, _id, name, kbid, del) values "
                                      "(1, '%1', 'list', '%2', 0), (2, '%3', 'other', '%2', 0)")
                           .arg(kBook, kKbase, kOther));
    VeKbases::instance()->reset();

    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("insert into krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, "
                       "answer, notes, notes1, audio, decoration) values "
                       "(?, ?, ?, ?, 0, ?, ?, ?, 'an answer of a card', '<p>notes</p>', "
                       "'fə\u02c8net\u026ak', 1, 0)"));
    // The book's cards interleaved with another book's, as a kbase's download
    // writes them; every tenth pair of cards shares an order number.
    for (int i = 0; i < 2 * kCards; ++i) {
        const int id = 1000000 + i;
        const int position = i / 2;
        insert.addBindValue(id);
        insert.addBindValue(oid('c', id));
        insert.addBindValue(oid('c', id));
        insert.addBindValue(i % 2 ? kOther : kBook);
        insert.addBindValue(kKbase);
        insert.addBindValue(position % 10 == 1 ? position - 1 : position);
        insert.addBindValue(QStringLiteral("word %1").arg(position));
        insert.exec();
    }
    QSqlQuery mem(db);
    mem.prepare(QStringLiteral("insert into mems (id, _id, ts, uid, krid, kbid, level, krid0, df, "
                               "nrt, sync) values (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 1)"));
    for (int i = 0; i < kMems; ++i) {
        const int id = 1000000 + 2 * (i * (kCards / kMems));
        mem.addBindValue(i + 1);
        mem.addBindValue(oid('d', i));
        mem.addBindValue(1600000000 + i);
        mem.addBindValue(kUser);
        mem.addBindValue(oid('c', id));
        mem.addBindValue(kKbase);
        mem.addBindValue(1 + i % 15);
        mem.addBindValue(oid('c', id));
        mem.exec();
    }
    db.commit();

    std::vector<VeKrecord> all;
    VeKrecords::instance()->getKrecordsPage(kBook, all, true, 0, 0, kCards);
    if (int(all.size()) != kCards)
        return false;
    for (int page = 1; page < kCards / kPage; ++page) {
        g_ord[page] = all[size_t(page * kPage - 1)].ord;
        g_id[page] = all[size_t(page * kPage - 1)].id;
    }
    return true;
}

int keysetPage(int page)
{
    std::vector<VeKrecord> vec;
    vec.reserve(kPage);
    const int index = page - 1;
    const int n = VeKrecords::instance()->getKrecordsPage(kBook, vec, index == 0, g_ord[index],
                                                         g_id[index], kPage);
    benchmark::DoNotOptimize(vec.data());
    return n;
}

// Page 1 or 50 by (ord, id).
void BM_KeysetPage(benchmark::State &state)
{
    const int page = int(state.range(0));
    for (auto _ : state)
        if (keysetPage(page) != kPage)
            state.SkipWithError("short page");
    state.SetItemsProcessed(state.iterations() * kPage);
}

// Page 50's time over page 1's, measured in turns within one run.
void BM_KeysetPage50OverPage1(benchmark::State &state)
{
    qint64 first = 0;
    qint64 last = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        keysetPage(1);
        first += timer.nsecsElapsed();
        timer.start();
        keysetPage(50);
        last += timer.nsecsElapsed();
    }
    state.counters["ratio"] = first > 0 ? double(last) / double(first) : 0.0;
}

// The reference: LIMIT/OFFSET with a memory lookup per card.
void BM_OffsetPage(benchmark::State &state)
{
    const int page = int(state.range(0));
    for (auto _ : state) {
        std::vector<VeKrecord> vec;
        vec.reserve(kPage);
        if (VeKrecords::instance()->getKrecords(kBook, vec, (page - 1) * kPage, kPage, true,
                                                false) != kPage)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(state.iterations() * kPage);
}

// The list model: the first page, then fetchMore through the other 49.
void BM_ModelFetchAllPages(benchmark::State &state)
{
    for (auto _ : state) {
        VeKrecordModel model;
        model.setBook(kBook);
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        if (model.rowCount() != kCards)
            state.SkipWithError("cards missing");
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}

} // namespace

BENCHMARK(BM_KeysetPage)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysetPage50OverPage1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetPage)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFetchAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorld::run<QApplication>(argc, argv, setUp);
}
