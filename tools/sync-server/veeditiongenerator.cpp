/*
 * Builds an edition folder in one pass over kbases and their books: each book's CSV goes to disk
 * at once, while the matching JSON entries are gathered in memory and written last as
 * edition.json. Keys made from the loop counters tie the parts together, so a book's key also
 * names its CSV and appears in its app's book list. The first failure ends the run and leaves the
 * files written so far in place.
 */
#include "veeditiongenerator.h"

#include "vesyncstate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A short write counts as a failure, like a file that cannot be opened. An existing file is
// replaced, and error may be null.
bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Both tables are indexed by pattern (0 to 2), then by level (0 to 15).
QJsonObject reviewSettings()
{
    QJsonArray review, downgrade;
    for (int pattern = 0; pattern < 3; ++pattern) {
        QJsonArray r, g;
        for (int level = 0; level <= 15; ++level) {
            // The value doubles with each level and is divided by the pattern number plus one:
            // level 1 gives 600, 300 and 200 for the three patterns. Level 15 repeats level 14,
            // which is 4915200 for pattern 0.
            r.append(level == 0 ? 0 : 300 * (1 << qMin(level, 14)) / (pattern + 1));
            // Levels 0 to 2 map to 0 and higher ones drop by two, so 5 gives 3 and 14 gives 12.
            // Level 15 holds -1 instead of a level.
            g.append(level < 15 ? qMax(0, level - 2) : -1);
        }
        review.append(r);
        downgrade.append(g);
    }
    return QJsonObject{{"review_schemes", review}, {"downgrade_schemes", downgrade}};
}

} // namespace

bool VeEditionGenerator::write(const QString &folder, const Size &size, QString *error)
{
    // mkpath() also succeeds for an existing folder. Files of the same names are then overwritten,
    // but CSVs left from a larger run stay.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    QJsonArray kbases, books, apps, accounts, rootChildren;
    // At least one kbase, and below at least one book, is made whatever the size says, because the
    // "velmora" entry refers to kbase0 and k0b0 by name.
    for (int k = 0; k < qMax(1, size.kbases); ++k) {
        QJsonObject kbase = reviewSettings();
        kbase.insert("key", QStringLiteral("kbase%1").arg(k));
        kbase.insert("name", QStringLiteral("Synthetic kbase %1").arg(k + 1));
        kbase.insert("type", 1);
        kbase.insert("pronounced", 1);
        kbase.insert("lang_code", k == 0 ? "en" : "xx");
        kbases.append(kbase);
        QJsonArray appBooks;
        for (int b = 0; b < qMax(1, size.booksPerKbase); ++b) {
            const QString key = QStringLiteral("k%1b%2").arg(k).arg(b);
            QByteArray csv = "question,answer,notes,notes1\n";
            for (int i = 0; i < qMax(0, size.krecordsPerBook); ++i) {
                // The doubled quotes are CSV escapes, so the notes field reads back with plain
                // quotes around notes_mmethod. The comma at the end leaves notes1 empty. For k 0,
                // b 1, i 2 the question is "item 0 1 2".
                csv += QStringLiteral(
                           "item %1 %2 %3,answer %1 %2 %3,\"<div id=\"\"notes_mmethod\"\"><p>"
                           "Aid<br>note %3</p></div>\",\n")
                           .arg(k)
                           .arg(b)
                           .arg(i)
                           .toUtf8();
            }
            if (!writeFile(dir.filePath(key + QStringLiteral(".csv")), csv, error))
                return false;
            books.append(QJsonObject{{"key", key},
                                     {"name", QStringLiteral("Book %1.%2").arg(k + 1).arg(b + 1)},
                                     {"kbase", QStringLiteral("kbase%1").arg(k)},
                                     {"author", "generator"},
                                     {"kind", "generic"},
                                     {"source", key + QStringLiteral(".csv")}});
            appBooks.append(key);
        }
        apps.append(QJsonObject{{"key", QStringLiteral("app%1").arg(k)},
                                {"name", QStringLiteral("App %1").arg(k + 1)},
                                {"type", 0},
                                {"session_items", 20},
                                {"shortcut", 0},
                                {"books", appBooks}});
        rootChildren.append(QStringLiteral("app%1").arg(k));
    }
    // The root app lists every other app as a child, so it can be built only after the loop. It is
    // still placed first in the array.
    apps.prepend(QJsonObject{
        {"key", "root"}, {"name", "All apps"}, {"type", 1}, {"children", rootChildren}});
    for (int u = 0; u < qMax(0, size.users); ++u) {
        // The password is stored as plain text in edition.json and made anew on each run, so it
        // has to be read from there.
        accounts.append(QJsonObject{{"email", QStringLiteral("user%1@velmora.test").arg(u + 1)},
                                    {"password", VeSyncState::randomToken(8)},
                                    {"username", QStringLiteral("User %1").arg(u + 1)},
                                    {"mems", size.memsPerUser}});
    }
    const QJsonObject edition{
        {"app_key", "velmora-synthetic"},
        {"client_id", 90},
        {"name", "Synthetic edition"},
        {"created", "2024-01-01T00:00:00Z"},
        {"velmora", QJsonObject{{"kbase", "kbase0"}, {"book", "k0b0"}, {"bookapp", "root"}}},
        {"groups", QJsonArray{QJsonObject{{"grpid", 2}, {"name", "Learners"}}}},
        {"authors",
         QJsonArray{QJsonObject{
             {"key", "generator"}, {"nick", "Edition generator"}, {"name", "Edition generator"}}}},
        {"kbases", kbases},
        {"books", books},
        {"apps", apps},
        {"accounts", accounts}};
    // Written last, so in a new folder edition.json never appears without the CSVs it names.
    return writeFile(dir.filePath(QStringLiteral("edition.json")),
                     QJsonDocument(edition).toJson(QJsonDocument::Indented), error);
}
