#pragma once

#include <QString>
#include <QStringList>

// The kept memory counts, as VeMem reads them from the open database file,
// against the bare counting queries of the rows: per user, the levels and
// difficult rows of each kbase and book, the kbase ranks, the learned rows,
// and the due rows of the current user. Returns the first difference
// ("book levels of u1 in bk..."), empty when every count agrees.
QString veKeptCountDifferences(const QStringList &users, const QStringList &kbases,
                               const QStringList &books);

// The same for every user and kbase of the file's memory rows and every book
// of its krecords.
QString veKeptCountDifferences();
