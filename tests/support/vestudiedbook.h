#pragma once

#include <QString>

// Writes into the current database, in one transaction, a kbase and a book of
// `rows` krecords with a memory row of the user for each: levels 0 to 15 in
// turn, difficulties 0 to 6, due times a day apart over a month from
// `firstDue`. False (and nothing written) when a statement fails.
bool veWriteStudiedBook(const QString &uid, const QString &kbid, const QString &bkid, int rows,
                        qint64 firstDue);
