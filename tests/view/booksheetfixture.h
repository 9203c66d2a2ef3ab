#pragma once

// The world of the book sheet tests: the study fixture's kbases (ranks
// Learning 1-3, Almost 7-9, Known 15), a book of 2400 cards whose order
// numbers repeat across the first page boundary, a small book with memory
// rows, text books and the kbase that keeps no text (local id 14).

#include "picturefixture.h"

#include "vebooks.h"

#include <QSqlDatabase>

namespace BookSheetFixture {

using namespace LearnFixture;

enum : int {
    kBigBook = 60,    // 2400 cards, ids 10000 ..., kbase 1
    kSmallBook = 61,  // cards 601 apple (level 8), 602 pear, 603 plum (level 15)
    kEmptyBook = 62,  // no cards
    kTextBook = 63,   // a text in pre tags
    kAnswerBook = 64, // kbase 14, no text: the answers make it
    kDetailBook = 65, // five cards: 651, 652 normal, 653 picture, 654 no panel, 655 normal
    kTextKbase = 14,
};

inline const int kBigFirst = 10000;
inline const int kBigCount = 2400;
// Cards 995 to 1004 of the big book share one order number.
inline int bigOrd(int i)
{
    return i >= 995 && i <= 1004 ? 996 : i + 1;
}

inline void addCardBook(int n, int kb, const QString &name, const QString &text = QString())
{
    exec("INSERT INTO books (id, _id, kbid, name, full_name, item_count, count, del, text) "
         "VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?)",
         {n, book(n), kbase(kb), name, QStringLiteral("  %1  ").arg(name), text});
}

inline void bookWorld()
{
    QSqlDatabase db = VeDatabase::database();
    db.transaction();
    addCardBook(kBigBook, 1, QStringLiteral("Big"));
    for (int i = 0; i < kBigCount; ++i)
        addKrecord({kBigFirst + i, kBigBook, 1, bigOrd(i), QStringLiteral("q%1").arg(i)});
    db.commit();

    addCardBook(kSmallBook, 1, QStringLiteral("Small"));
    addKrecord({601, kSmallBook, 1, 1, QStringLiteral("apple"), QStringLiteral("n. apple"), 0,
                QString(), QString(), QStringLiteral("ˈæpl")});
    addKrecord({602, kSmallBook, 1, 2, QStringLiteral("pear"), QStringLiteral("n. pear")});
    addKrecord({603, kSmallBook, 1, 3, QStringLiteral("plum"), QStringLiteral("n. plum")});
    addMem(601, 1, 8, false, kNow);
    addMem(603, 1, 15, false, kNow);

    addCardBook(kEmptyBook, 1, QStringLiteral("Empty"));
    addCardBook(kTextBook, 1, QStringLiteral("Verses"), QStringLiteral("<PRE>x</Pre>"));
    addPanelKbase(kTextKbase, 0, QString(), QString());
    addCardBook(kAnswerBook, kTextKbase, QStringLiteral("Answers"));
    addKrecord({641, kAnswerBook, kTextKbase, 1, QStringLiteral("one"), QStringLiteral("a")});
    addKrecord({642, kAnswerBook, kTextKbase, 2, QStringLiteral("two"), QString()});
    addKrecord({643, kAnswerBook, kTextKbase, 3, QStringLiteral("three"), QStringLiteral("b")});

    addCardBook(kDetailBook, 1, QStringLiteral("Detail"));
    addKrecord({651, kDetailBook, 1, 1, QStringLiteral("q651"), QStringLiteral("first answer")});
    addKrecord({652, kDetailBook, 1, 2, QStringLiteral("q652"), QStringLiteral("second answer")});
    addKrecord({653, kDetailBook, 1, 3, QStringLiteral("picture"), QStringLiteral("Red circle"), 1,
                QString(), QStringLiteral("Drawn by hand"), QStringLiteral("1(640x480),2(320x200)")});
    addKrecord({654, kDetailBook, 1, 4, QStringLiteral("q654"), QStringLiteral("odd"), 7});
    addKrecord({655, kDetailBook, 1, 5, QStringLiteral("q655"), QStringLiteral("last answer")});
    VeKbases::instance()->reset();
    VeBooks::instance()->reset();
}

#ifdef VELMORA_OUTPUT_DIR
// The fixture database with the panel, picture and book worlds, the default
// skin current.
inline bool openBookWorld()
{
    if (!PictureFixture::openWorld())
        return false;
    bookWorld();
    return true;
}
#endif

} // namespace BookSheetFixture
