#pragma once

// A database built from the schema for the study tests: kbases with known
// review and downgrade schemes and ranks, books, krecords and the current
// user's memory rows; for the question panels (panelWorld()) notes in the
// house format, sound marks, a pronounced and an unpronounced kbase, a
// dictionary book with referenced krecords, target views per level and a
// recite book.

#include "apppref.h"
#include "veclock.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vekbases.h"
#include "vekrecords.h"
#include "vesqlutil.h"
#include "vetestworld.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace LearnFixture {

inline const QString kUser = QStringLiteral("e00000000000000000000001");
inline const uint kNow = 1700000000u;

inline QString oid(char tag, int n)
{
    return QString(QLatin1Char(tag)) + QString::number(n).rightJustified(23, QLatin1Char('0'));
}
inline QString kbase(int n)
{
    return oid('a', n);
}
inline QString book(int n)
{
    return oid('b', n);
}

inline bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "fixture:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// Downgrade step of level L (1-based index into the list).
inline const QList<int> kDowngrade = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

inline bool open()
{
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &) {});
    VeDatabase::instance()->setQuestionHandler(
        [](const QString &, const QString &) { return false; });
    AppPref::instance()->setFolderOverride(VeTestWorld::instance()->newFolder("data"),
                                           VeTestWorld::instance()->newFolder("program"));
    const QString path = VeTestWorld::instance()->newFolder("db") + QStringLiteral("/study.vdb");
    if (!veBuildFixtureDatabase(path))
        return false;
    AppPref::instance()->setUserId(kUser);
    if (!VeDatabase::instance()->openFile(path))
        return false;

    QStringList steps;
    for (int s : kDowngrade)
        steps << QString::number(s);
    const QString settings =
        QStringLiteral("{\"review_schemes\":[[0,300,1800,3600,7200,43200,86400,172800,345600,"
                       "604800,1209600,2419200,4838400,9676800,19353600]],"
                       "\"downgrade_schemes\":[[%1]],"
                       "\"ranks\":[{\"rank\":1,\"name\":\"Learning\",\"levels\":[1,2,3]},"
                       "{\"rank\":3,\"name\":\"Almost\",\"levels\":[7,8,9]},"
                       "{\"rank\":5,\"name\":\"Known\",\"levels\":[15]}]}")
            .arg(steps.join(QLatin1Char(',')));
    // Kbase 3 is of the kind whose krecords are studied in book order.
    for (int k = 1; k <= 3; ++k)
        exec("INSERT INTO kbases (id, _id, name, type, pronounced, settings) "
             "VALUES (?, ?, ?, ?, 1, ?)",
             {k, kbase(k), QStringLiteral("Kbase %1").arg(k), k == 3 ? 3 : 1, settings});
    VeKbases::instance()->reset();
    return true;
}

inline void clear()
{
    for (const char *t :
         {"books", "krecords", "mems", "allmemstats", "hourlymemstats", "dailymemstats",
          "weeklymemstats", "monthlymemstats", "allkbasememstats", "hourlykbasememstats",
          "dailykbasememstats", "weeklykbasememstats", "monthlykbasememstats"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

inline void addBook(int n, int kb, int count)
{
    exec("INSERT INTO books (id, _id, kbid, name, item_count, count, del) "
         "VALUES (?, ?, ?, ?, ?, ?, 0)",
         {n, book(n), kbase(kb), QStringLiteral("Book %1").arg(n), count, count});
    // The kbase list holds only kbases that have books.
    VeKbases::instance()->reset();
}

struct Krecord
{
    int id;
    int bookNo;
    int kbNo;
    int ord;
    QString question;
    QString answer = QStringLiteral("answer");
    int qtype = 0;
    QString refId = QString();
    QString notes = QString();
    QString notes1 = QString();
};

inline QString krecordId(int id)
{
    return oid('c', id);
}

inline void addKrecord(const Krecord &k)
{
    const QString id = krecordId(k.id);
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, qtype, kbid, ord, question, answer, "
         "notes, notes1, audio, decoration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)",
         {k.id, id, k.refId.isEmpty() ? id : k.refId, book(k.bookNo), k.qtype, kbase(k.kbNo), k.ord,
          k.question, k.answer, k.notes, k.notes1});
}

// A memory row of the current user; due rows have a next review time in the
// past, the others one far ahead.
inline void addMem(int krecord, int kb, int level, bool due, uint ts)
{
    // The save thread takes its ids from the same counter.
    const int localId = VeSqlUtil::lastId(QStringLiteral("mems"));
    const QString krid = krecordId(krecord);
    exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, memo, krid1, krid2, "
         "krid3, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', '', '', ?, 1)",
         {localId, oid('d', localId), ts, kUser, krid, kbase(kb), level, krid,
          due ? kNow - 10000 : kNow + 1000000});
}

// ---- question panels ----

// Notes in the house format: a mnemonic division whose paragraph has a
// heading line and two lines of text, and a samples division with a heading
// paragraph and one item of a sentence and its source.
inline const QString kMmethodDiv = QStringLiteral("<div id=\"notes_mmethod\">");
inline const QString kSamplesDiv = QStringLiteral("<div id=\"notes_samples\">");
inline const QString kMnemonic =
    kMmethodDiv + QStringLiteral("<p>Memory aid<br>an apple a day<br>keeps the doctor away<br></p></div>");
inline const QString kSampleItem =
    QStringLiteral("<li><p>She ate an apple.</p><p>www.example.com</p></li>");
inline const QString kSamples =
    kSamplesDiv + QStringLiteral("<p>Examples</p><ul>") + kSampleItem + QStringLiteral("</ul></div>");
inline const QString kNotes = kMnemonic + kSamples;
// The notes of the dictionary krecord that course krecords refer to.
inline const QString kDictNotes =
    kMmethodDiv + QStringLiteral("<p>Dictionary<br>from Old English</p></div>") + kSamplesDiv +
    QStringLiteral("<p>More</p><ul><li><p>An apple tree.</p><p>dict.example.org</p></li></ul></div>");

// Kbases of the panel world.
enum : int {
    kSpokenKbase = 4, // pronounced, dictionary book kDictBook, target views per level
    kSilentKbase = 5, // not pronounced, no dictionary book
};
// Books of the panel world.
enum : int {
    kDictBook = 40,   // the spoken kbase's dictionary book
    kCourseBook = 41, // a course book of the spoken kbase, by "Ann Lee"
    kReciteBook = 42, // recite passages, with a full name
    kSilentBook = 43,
};
// Krecords of the panel world.
enum : int {
    kDictWord = 400,       // in the dictionary book, notes kDictNotes
    kCourseWord = 410,     // refers to kDictWord; notes kNotes, a sound mark
    kCourseEmpty = 411,    // refers to kDictWord; no notes of its own
    kCourseMissing = 412,  // refers to a krecord that does not exist
    kRecite = 420,         // recite passages 420 ... 423, order 11 ... 14
    kSilentWord = 430,     // in the unpronounced kbase
};

// Target view masks of the spoken kbase by memory level (1 question, 2 answer,
// 4 sound mark); other levels take the kbase default, answer and notes (10).
inline int spokenTargetView(int level)
{
    switch (level) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 6;
    case 3: return 0;
    default: return 10;
    }
}

inline void addPanelKbase(int n, int pronounced, const QString &dictBook, const QString &settings)
{
    exec("INSERT INTO kbases (id, _id, name, type, pronounced, dict_bkid, settings) "
         "VALUES (?, ?, ?, 1, ?, ?, ?)",
         {n, kbase(n), QStringLiteral("Kbase %1").arg(n), pronounced, dictBook, settings});
}

inline void addPanelBook(int n, int kb, const QString &name, const QString &fullName,
                         const QString &author)
{
    const QString authorId = oid('f', n);
    exec("INSERT INTO authors (_id, nick, name) VALUES (?, ?, ?)", {authorId, author, author});
    exec("INSERT INTO books (id, _id, kbid, name, full_name, author_id, item_count, count, del) "
         "VALUES (?, ?, ?, ?, ?, ?, 10, 10, 0)",
         {n, book(n), kbase(kb), name, fullName, authorId});
}

// The kbases, books and krecords the panel tests read (after open()).
inline void panelWorld()
{
    // Views with value 0 are the parts to recall; {"answer":1} makes an
    // entry with nothing to recall.
    addPanelKbase(kSpokenKbase, 1, book(kDictBook),
                  QStringLiteral("{\"target_view_schemes\":{\"-1\":{\"answer\":0,\"notes\":0},"
                                 "\"0\":{\"answer\":0},\"1\":{\"question\":0},"
                                 "\"2\":{\"answer\":0,\"notes1\":0},\"3\":{\"answer\":1}}}"));
    addPanelKbase(kSilentKbase, 0, QString(), QString());
    addPanelBook(kDictBook, kSpokenKbase, QStringLiteral("Dictionary"), QString(), QString());
    addPanelBook(kCourseBook, kSpokenKbase, QStringLiteral("Course"), QString(),
                 QStringLiteral("Ann Lee"));
    addPanelBook(kReciteBook, kSpokenKbase, QStringLiteral("Poems"),
                 QStringLiteral("Poems of the Sea"), QStringLiteral("R. Poet"));
    addPanelBook(kSilentBook, kSilentKbase, QStringLiteral("Quiet"), QString(), QString());

    addKrecord({kDictWord, kDictBook, kSpokenKbase, 1, QStringLiteral("apple"),
                QStringLiteral("n. apple"), 0, QString(), kDictNotes, QStringLiteral("ˈæpl")});
    const QString dictId = krecordId(kDictWord);
    addKrecord({kCourseWord, kCourseBook, kSpokenKbase, 1, QStringLiteral("apple"),
                QStringLiteral("n. apple;the fruit"), 0, dictId, kNotes, QStringLiteral("ˈæpl")});
    addKrecord({kCourseEmpty, kCourseBook, kSpokenKbase, 2, QStringLiteral("pear"),
                QStringLiteral("n. pear"), 0, dictId});
    addKrecord({kCourseMissing, kCourseBook, kSpokenKbase, 3, QStringLiteral("plum"),
                QStringLiteral("n. plum"), 0, krecordId(999), kNotes});
    const QStringList passages = {
        QStringLiteral("海上生明月，天涯共此时。"), QStringLiteral("情人怨遥夜，竟夕起相思。"),
        QStringLiteral("灭烛怜光满，披衣觉露滋。"), QStringLiteral("不堪盈手赠，还寝梦佳期。")};
    for (int i = 0; i < passages.size(); ++i)
        addKrecord({kRecite + i, kReciteBook, kSpokenKbase, 11 + i, QStringLiteral("line %1").arg(i),
                    passages.at(i), 4});
    addKrecord({kSilentWord, kSilentBook, kSilentKbase, 1, QStringLiteral("hush"),
                QStringLiteral("quiet"), 0, QString(), QString(), QStringLiteral("hʌʃ")});
    VeKbases::instance()->reset();
}

// A krecord of the database as the panels get it, at a memory level.
inline VeKrecord loadKrecord(int id, int level = 0)
{
    VeKrecord k = VeKrecords::instance()->krecordByMongoId(krecordId(id));
    k.mem.level = level;
    return k;
}

} // namespace LearnFixture
