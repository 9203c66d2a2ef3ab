#pragma once

// A dictionary book of about forty headwords in kbase 1, the same words in a
// second book of kbase 2, and memory rows of two users.

#include "../data/krecordfixture.h"

#include "vebooks.h"
#include "vedict.h"

#include <QStringList>

namespace DictFixture {

using namespace KrecordFixture;

inline QStringList headwords()
{
    QStringList words = {QStringLiteral("ABC"),    QStringLiteral("abcd"),  QStringLiteral("abcde"),
                         QStringLiteral("apple"),  QString::fromUtf8("ärger"),
                         QStringLiteral("o'clock"), QStringLiteral("a%c"),  QStringLiteral("a_c"),
                         QStringLiteral("arc"),   QStringLiteral("sing"),
                         QStringLiteral("ring"),   QStringLiteral("going"), QStringLiteral("a"),
                         QStringLiteral("~tilde"), QStringLiteral("able"),  QStringLiteral("zoo")};
    for (int i = 0; i < 30; ++i)
        words << QStringLiteral("ax%1").arg(i, 2, 10, QLatin1Char('0'));
    return words;
}

// The dictionary record of a headword: krecord(100 + index).
inline int dictId(const QString &word)
{
    return 100 + headwords().indexOf(word);
}

// Builds the fixture as user(1)'s database; the dictionary book is book(1).
inline QString build(const QString &name, bool withDictionary = true)
{
    const QString path = freshDatabase(name, user(1));
    addKbase(kbase(1), 1, 1, QStringLiteral("en"), withDictionary ? book(1) : QString());
    addKbase(kbase(2), 1, 1, QStringLiteral("en"));
    addBook(book(1), kbase(1));
    addBook(book(2), kbase(2));
    addBook(book(3), kbase(1)); // a course book: "Everyday English"
    const QStringList words = headwords();
    QSqlDatabase db = VeDatabase::database();
    db.transaction();
    for (int i = 0; i < words.size(); ++i) {
        addKrecord({100 + i, krecord(100 + i), book(1), kbase(1), i + 1, words[i], QString(), 0,
                    QStringLiteral("meaning of ") + words[i]});
        addKrecord({500 + i, krecord(500 + i), book(2), kbase(2), i + 1, words[i]});
    }
    db.commit();
    reloadKbases();
    VeBooks::instance()->reset();
    return path;
}

} // namespace DictFixture
