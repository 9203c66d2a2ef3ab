#pragma once

// The exam tests' world on the study fixture: a kind-0 kbase whose book holds
// twenty words, seven of them learned at chosen levels, and a decoration row;
// a kind-2 kbase whose book holds recite passages and picture krecords.

#include "learnfixture.h"

namespace ExamFixture {

using namespace LearnFixture;

enum : int {
    kWordKbase = 1,   // kind 0: every question is a multiple choice
    kPassageKbase = 3, // kind 2: each question in its own panel
    kWordBook = 1,
    kPassageBook = 2,
    kWordBase = 100,    // words 100 ... 119
    kDecoration = 120,  // a heading row of the word book
    kPassageBase = 200, // passages 200 ... 203
    kPictureBase = 210, // pictures 210 ... 211
};

// Memory levels of the learned words 100 ... 106; the others have no row.
inline const QList<int> kLearnedLevels = {1, 3, 5, 9, 10, 14, 15};

inline void build()
{
    clear();
    exec("DELETE FROM exams");
    addBook(kWordBook, kWordKbase, 20);
    for (int i = 0; i < 20; ++i)
        addKrecord({kWordBase + i, kWordBook, kWordKbase, i + 1, QStringLiteral("word%1").arg(i),
                    QStringLiteral("n. meaning %1").arg(i)});
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, answer, "
         "decoration) VALUES (?, ?, ?, ?, 0, ?, 30, 'Unit 1', '', 1)",
         {kDecoration, krecordId(kDecoration), krecordId(kDecoration), book(kWordBook),
          kbase(kWordKbase)});
    for (int i = 0; i < kLearnedLevels.size(); ++i)
        addMem(kWordBase + i, kWordKbase, kLearnedLevels.at(i), false, kNow);

    addBook(kPassageBook, kPassageKbase, 6);
    for (int i = 0; i < 4; ++i) {
        addKrecord({kPassageBase + i, kPassageBook, kPassageKbase, i + 1,
                    QStringLiteral("line %1").arg(i), QStringLiteral("passage number %1").arg(i),
                    4});
        addMem(kPassageBase + i, kPassageKbase, 3, false, kNow);
    }
    for (int i = 0; i < 2; ++i) {
        addKrecord({kPictureBase + i, kPassageBook, kPassageKbase, 10 + i,
                    QStringLiteral("picture %1").arg(i), QStringLiteral("shown %1").arg(i), 1,
                    QString(), QString(), QStringLiteral("1(one),2(two)")});
        addMem(kPictureBase + i, kPassageKbase, 3, false, kNow);
    }
}

inline int examRows()
{
    return scalar("SELECT count(*) FROM exams").toInt();
}

} // namespace ExamFixture
