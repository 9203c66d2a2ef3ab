#pragma once

#include "vekrecord.h"

#include <QList>
#include <QObject>
#include <QString>

// One headword of a word list with the current user's memory of it.
struct SimilarSpellingWord
{
    QString id;           // krecords._id
    int level = 0;        // mems.level, 0 without a memory row
    bool studied = false; // the user has a memory row for it
    QString word;         // krecords.question
};

// The lookup service of the dictionary sheet: the dictionary book is chosen
// once, at construction, as the smallest id of the kbases' dictionary books.
class VeDict : public QObject
{
    Q_OBJECT

public:
    static VeDict *instance();

    // A lookup service of its own (the process-wide one is instance()).
    explicit VeDict(QObject *parent = nullptr);
    ~VeDict() override;

    QString bookId() const { return m_bookId; }
    QString getKbaseId();
    VeKrecord getKrecord(const QString &word);
    void getWordList(const QString &text, QList<SimilarSpellingWord> &words, int limit);

    // The search statement and its bound pattern for a text: what getWordList
    // runs (empty statement for an empty text).
    static QString searchStatement(const QString &text, QString *pattern);

private:
    void ensureIndex();

    QString m_bookId;
    bool m_indexChecked = false;
};
