#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

// One file the server hands out as it stands (an MD5 text, a zip archive, a
// picture).
struct VeSyncFile
{
    QByteArray data;
    QByteArray contentType;
};

// One demo account of an edition.
struct VeSyncAccount
{
    QString email;
    QString password;
    QString username;
    // Memory rows the server gives the account when it creates it.
    int mems = 0;
    // The object id of the book the account starts with; empty for none.
    QString currentBook;
};

// An edition read from its readable source folder (edition.json and the CSV
// files it names), with every archive and MD5 file built in memory.
class VeSyncEdition
{
public:
    bool load(const QString &folder, QString *error = nullptr);

    QString appKey() const { return m_appKey; }
    int clientId() const { return m_clientId; }
    QString name() const { return m_name; }
    quint32 created() const { return m_created; }
    QString languageOf(const QString &kbaseId) const;

    QJsonObject baseData() const { return m_baseData; }
    QJsonArray kbases() const { return m_kbases; }
    QJsonArray hardranks() const { return m_hardranks; }
    QJsonArray estvocabbooks() const { return m_estvocabbooks; }
    QJsonObject velmoraRow() const { return m_velmora; }
    QList<VeSyncAccount> accounts() const { return m_accounts; }
    QJsonArray bookList() const { return m_bookList; }
    QJsonArray apps() const { return m_apps; }

    // The krecords of a book (the first archive's, then the update archive's);
    // empty for an unknown book.
    QJsonArray krecordsOfBook(const QString &bookId) const { return m_krecords.value(bookId); }
    QStringList bookIds() const { return m_krecords.keys(); }

    // A file below the server root ("download/sync/...", "books/krs/..."); null when none.
    const VeSyncFile *file(const QString &path) const;
    QStringList filePaths() const { return m_files.keys(); }
    // The text and language a voice path speaks; false when the path names no voice.
    bool voice(const QString &path, QString *text, QString *language) const;
    QStringList voicePaths() const { return m_voices.keys(); }

    // Ids of the object-id form: the creation time, then 16 digits drawn from the seed,
    // so that one source always gives the same ids.
    static QString objectId(quint32 created, const QString &seed);
    // The download folder of a book's krecord archives.
    static QString bookFolder(const QString &bookId);
    // The name a krecord's voice file is stored under (lower case, punctuation runs as "_").
    static QString voiceName(const QString &text);
    // The relative voice address of a name in a kbase (the English kbase keeps a
    // one-letter folder, every other kbase a percent-encoded name).
    static QString voicePath(const QString &kbaseId, const QString &name, bool englishForm);
    static QList<QStringList> parseCsv(const QString &text);
    static QString notesHtml(const QString &mnemonic, const QStringList &examples);

private:
    bool fail(QString *error, const QString &message);
    QString idOf(const QString &kind, const QJsonValue &value) const;
    bool loadBook(const QJsonObject &source, int order, QString *error);
    static QJsonObject dateValue(qint64 seconds);
    static QJsonObject idValue(const QString &id);
    void addArchive(const QString &base, const QList<QPair<QString, QByteArray>> &entries);
    void buildArchives();

    QString m_folder;
    QString m_appKey;
    QString m_name;
    int m_clientId = 0;
    quint32 m_created = 0;
    QJsonObject m_velmora;
    QJsonObject m_baseData;
    QJsonArray m_kbases;
    QJsonArray m_hardranks;
    QJsonArray m_estvocabbooks;
    QJsonArray m_bookList;
    QJsonArray m_apps;
    QJsonObject m_changes;
    QList<VeSyncAccount> m_accounts;
    QMap<QString, QJsonObject> m_kbaseById;
    QMap<QString, QJsonObject> m_authorById;
    QString m_englishKbase;
    QMap<QString, QJsonArray> m_krecords;
    QMap<int, QJsonObject> m_bookElements; // by position in the edition
    QMap<QString, QList<QPair<QString, QByteArray>>> m_attachments;
    QMap<QString, QJsonArray> m_updates;
    QMap<QString, QList<QPair<QString, QByteArray>>> m_updateAttachments;
    // kbase + question -> the reference krecord: the dictionary's entry, or
    // the first copy in book order of a word the dictionary lacks.
    QHash<QString, QString> m_refIds;
    QMap<QString, VeSyncFile> m_files;
    QMap<QString, QPair<QString, QString>> m_voices;
};
