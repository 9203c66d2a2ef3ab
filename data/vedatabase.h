#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <future>

// Owner of the current user's database file. Every thread gets a connection of
// its own on the same file (WAL journal, busy timeout): call
//
//     QSqlDatabase db = VeDatabase::database();
//
// on the thread that runs the statements, every time (do not keep it across
// threads). The connections of all threads move to the new file when the user
// or server changes. transaction()/commit()/rollback() act on the calling
// thread's connection; a commit that fails is rolled back.
class VeDatabase : public QObject
{
    Q_OBJECT
public:
    static VeDatabase *instance();
    static void release();

    // The calling thread's connection on the current file. Not open while no
    // file is open (statements then fail).
    static QSqlDatabase database();

    // Closes the calling thread's connection now; its next database() opens
    // one again. A thread that lives on between uses calls it when told the
    // file changes.
    static void dropConnection();

    // Called on the thread that changes or closes the file, after the change
    // and before it returns: a thread that keeps its connection open while
    // idle closes it there, before the old file is renamed or removed.
    using FileListener = std::function<void()>;
    static void addFileListener(FileListener listener);

    // The file the connections are set to; empty while none is open.
    QString fileName() const;

    QString userDatabaseName(const QString &userId);
    QString defaultDatabaseName() const;
    QString templateFile();
    // Copies the template to path when no file is there (via a temporary name
    // and a rename, so a half-copied file is never opened).
    void installDbFile(const QString &path);
    void installMd5Files();
    // Opens the file for every thread. A file that is not a sound database
    // (PRAGMA quick_check, or no tables at all) is refused and left byte for
    // byte as it was; the "open %1 failed." warning then gives the reason.
    bool openFile(const QString &path);
    bool checkValidDbForUser(const QString &userId);
    bool isValidField(const QString &table, const QString &column);
    // Whether a table of that name exists in the open database.
    bool hasTable(const QString &table);

    bool transaction();
    bool commit();
    bool rollback();

    void clearUserData(const QString &userId);
    // Writes the server's base data, all or nothing: tables of the schema
    // only, never the per-user tables that clearUserData empties. False when
    // a table's rows could not be written (its own transaction is then
    // rolled back; a caller's is left for the caller to roll back) or its
    // commit failed.
    bool updateBaseData(const QVariant &data);

    bool getInitDataConfig(int &clientId, QString &appKey, QString &outputDir);
    // Builds a fresh database from "createdb.sql"; false when the schema file
    // is missing or a statement fails.
    bool createDatabase();
    // Runs a schema text split at ";" on db; false when a statement fails.
    static bool runSchema(QSqlDatabase db, const QString &schema, QString *error = nullptr);
    // The statements of a schema text, a trigger with its body as one.
    static QStringList schemaStatements(const QString &schema);

    // Seams for the questions the database asks the user (tests answer them).
    using Question = std::function<bool(const QString &title, const QString &text)>;
    using Warning = std::function<void(const QString &title, const QString &text)>;
    void setQuestionHandler(Question handler);
    void setWarningHandler(Warning handler);

    // Writes the rows of one base-data table; false when a row could not be
    // written. The generic writer (VeSqlUtil::updateRows) is installed under
    // the empty name; a table named "kbases" gets its own writer when one is
    // registered.
    using RowsWriter = std::function<bool(const QString &table, const QVariantList &rows)>;
    void setRowsWriter(const QString &table, RowsWriter writer);
    bool hasRowsWriter(const QString &table) const;
    // Called once base data has been written (after its commit when the call
    // began the transaction itself), so caches of those tables can be dropped
    // when no other connection can read the old rows any more.
    void addBaseDataListener(std::function<void()> listener);

    // The arguments getInitDataConfig reads (the program's by default).
    void setArguments(const QStringList &arguments);

    // open(), with the full check of the file (PRAGMA quick_check, which
    // reads every page) left to a worker thread: at open only the header and
    // the schema are read. finishCheck() must follow before anything is
    // written. A file with study results kept beside it is checked at once,
    // as those go in at open.
    bool openCheckingLater();
    // Waits for the check openCheckingLater() started. A damaged file is
    // then closed and left as it was, with the warning and the question
    // open() gives for one; true when a sound file is open afterwards (or no
    // check was pending).
    bool finishCheck();

public slots:
    bool open();
    void close();
    void onUserChanged();

private:
    VeDatabase();
    ~VeDatabase() override;

    void setFile(const QString &path);
    QString backupName(const QString &path) const;
    // Renames the file (and its log files) to a dated ".bak" name beside it.
    void moveAside(const QString &file);
    void warnOpenFailed(const QString &path, const QString &reason);
    // After a damaged file was refused: when the user says so, the file goes
    // aside and a fresh one opens under its name.
    bool replaceDamaged(const QString &path);

    mutable QMutex m_mutex;
    QString m_fileName;
    QHash<QString, QSqlRecord> m_recordCache;
    Question m_question;
    Warning m_warning;
    QHash<QString, RowsWriter> m_rowsWriters;
    QList<std::function<void()>> m_baseDataListeners;
    QStringList m_arguments;
    bool m_argumentsSet = false;
    // The last openFile refused the file as damaged (not a database, failed
    // its check, or without tables).
    bool m_damaged = false;
    // openCheckingLater() is under way; the check it left running and the
    // file it checks.
    bool m_checkLater = false;
    std::future<QString> m_check;
    QString m_checkPath;
};
