#pragma once

// The evaluation's world on top of the study fixture: kbase 1 with a row of
// estimate books whose count column says 2000, 3000, 8000 and 5000 entries
// while each book holds a given number of krecords, kbase 2 (listed for the
// evaluation) without estimate books, and the rows of "estvocabs".

#include "learnfixture.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vekrecords.h"

#include <QVector>

namespace EvaluateFixture {

using namespace LearnFixture;

inline constexpr int kEvalKbase = 1;
inline constexpr int kOtherKbase = 2;
// The estimate books are books 61 ... 64 of kbase 1.
inline constexpr int kFirstEvalBook = 61;
inline const QVector<int> kBookCounts = {2000, 3000, 8000, 5000};

// Replaces the estimate books of kbase 1: book i holds krecords[i] krecords
// (each with its own answer) and says counts[i] entries.
inline void setEvalBooks(const QVector<int> &krecords, const QVector<int> &counts = kBookCounts)
{
    VeDatabase::database().transaction();
    exec("DELETE FROM estvocabbooks");
    QStringList ids;
    for (int i = 0; i < 4; ++i) {
        const int n = kFirstEvalBook + i;
        exec("DELETE FROM books WHERE id = ?", {n});
        exec("DELETE FROM krecords WHERE bkid = ?", {book(n)});
        exec("INSERT INTO books (id, _id, kbid, name, item_count, count, del) "
             "VALUES (?, ?, ?, ?, ?, ?, 0)",
             {n, book(n), kbase(kEvalKbase), QStringLiteral("Estimate %1").arg(i + 1),
              counts.at(i), counts.at(i)});
        for (int k = 0; k < krecords.at(i); ++k) {
            const int id = n * 1000 + k;
            addKrecord({id, n, kEvalKbase, k + 1, QStringLiteral("word%1").arg(id),
                        QStringLiteral("n. meaning %1").arg(id)});
        }
        ids << book(n);
    }
    exec("INSERT INTO estvocabbooks (id, _id, kbid, book1_id, book2_id, book3_id, book4_id) "
         "VALUES (1, ?, ?, ?, ?, ?, ?)",
         {oid('e', 1), kbase(kEvalKbase), ids.at(0), ids.at(1), ids.at(2), ids.at(3)});
    VeDatabase::database().commit();
    // Book counts and the kbase list are cached.
    VeKrecords::instance()->reset();
    VeKbases::instance()->reset();
}

inline QString evalBook(int i)
{
    return book(kFirstEvalBook + i);
}

inline int historyRows()
{
    return scalar("SELECT count(*) FROM estvocabs").toInt();
}

} // namespace EvaluateFixture
