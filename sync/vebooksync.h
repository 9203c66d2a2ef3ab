#pragma once

#include "vedatasync.h"

#include <QVariantList>

#include <vector>

// Type 2: the edition's book catalogue (books with their authors and kbases),
// as a full list and a list of the changes since, each a zip archive that is
// fetched only when its MD5 file on the server differs from the stored copy.
// Each document is written in one transaction; the stored MD5 copy of a list
// is replaced only once its archive parsed.
class VeBookSync : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeBookSync(int type = SYNC_BOOKS, QObject *parent = nullptr);

    void doSync() override;
    void restart() override;
    // Whether the last run parsed a list archive.
    bool changedData() const override { return m_booksChanged; }

    int state() const { return m_state; }
    const std::vector<QString> &removedBookIds() const { return m_removedIds; }

private:
    void getBookInitListMd5();
    void treatBookInitListMd5();
    void getBookInitList();
    void treatBookInitList();
    void getBookUpdateListMd5();
    void treatBookUpdateListMd5();
    void getBookUpdateList();
    void treatBookUpdateList();
    void getBookUsedList();
    void resetBooks();
    void treatBookList(const QVariantList &elements, bool updated);
    void updateAuthor(const QVariantMap &author);
    void updateKbase(const QVariantMap &kbase);
    void updateBook(const QVariantMap &book);

    QString listPath(const char *name, const char *suffix) const;

    int m_state = 0;
    bool m_booksChanged = false;
    std::vector<QString> m_removedIds;
};
