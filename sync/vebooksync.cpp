/*
 * Brings the stored books up to date from a full list and then a change list, each behind an MD5
 * request. m_state names the reply the next doSync() call treats: 1 and 2 for the full list's MD5
 * and archive, 3 and 4 for those of the change list; 2 and 4 are skipped when the MD5 gives no
 * reason to fetch. Both archives go through treatBookList(), and removed ids collect in
 * m_removedIds until resetBooks() applies them at the end. A list that fails to parse does not
 * stop the run.
 */
#include "vebooksync.h"

#include "veauthors.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "velog.h"
#include "vesession.h"

namespace {

const char kInitList[] = "book_list";
const char kUpdateList[] = "update_book_list";

QString initMd5Name()
{
    return QStringLiteral("book_list.md5");
}

QString updateMd5Name()
{
    return QStringLiteral("update_book_list.md5");
}

} // namespace

VeBookSync::VeBookSync(int type, QObject *parent) : VeDataSync(SYNC_TYPE(type), parent) {}

void VeBookSync::restart()
{
    VeDataSync::restart();
    m_state = 0;
}

void VeBookSync::doSync()
{
    switch (m_state) {
    case 0:
        getBookInitListMd5();
        break;
    case 1:
        treatBookInitListMd5();
        break;
    case 2:
        treatBookInitList();
        break;
    case 3:
        treatBookUpdateListMd5();
        break;
    case 4:
        treatBookUpdateList();
        break;
    default:
        break;
    }
    // A cancelled job gets no further reply from the base class, so a later call has to start from
    // the first request.
    if (isCancelled())
        m_state = 0;
}

QString VeBookSync::listPath(const char *name, const char *suffix) const
{
    // With client id 7, the change list's archive is download/sync/update_book_list_7.zip, before
    // url() picks a server.
    return url(QStringLiteral("download/sync/%1_%2.%3")
                   .arg(QLatin1String(name))
                   .arg(clientId())
                   .arg(QLatin1String(suffix)));
}

void VeBookSync::getBookInitListMd5()
{
    m_booksChanged = false;
    emit syncStarted(type());
    veGeneralLog(tr("getting book init list md5..."));
    m_state = 1;
    emit getUrl(listPath(kInitList, "md5"), m_session);
}

void VeBookSync::treatBookInitListMd5()
{
    const QByteArray reply = m_session->sessionData();
    // Set before the archive is asked for, because unpacking checks the file against this value.
    setMd5(reply);
    // The full list is fetched unless its MD5 is a whole one and unchanged.
    if (reply.size() != 32 || reply != getMd5FromFile(initMd5Name()))
        getBookInitList();
    else
        getBookUpdateListMd5();
}

void VeBookSync::getBookInitList()
{
    veGeneralLog(tr("getting book init list..."));
    m_state = 2;
    emit getUrl(listPath(kInitList, "zip"), m_session);
}

void VeBookSync::treatBookInitList()
{
    QVariantList documents;
    if (getJsonData(documents, m_session)) {
        // Each data entry of the archive gives one document and gets its own transaction, so a
        // cancel between two keeps those already written.
        for (const QVariant &document : qAsConst(documents)) {
            if (isCancelled())
                break;
            treatBookList(document.toList(), false);
        }
        saveMd5ToFile(initMd5Name(), md5());
        m_booksChanged = true;
    } else {
        veErrorLog(tr("book init list error."));
        reportError();
    }
    // Also reached after a failed full list: its old MD5 copy stays, so the next run asks for it
    // again, while this one still tries the changes.
    getBookUpdateListMd5();
}

void VeBookSync::getBookUpdateListMd5()
{
    veGeneralLog(tr("getting book update list md5..."));
    m_state = 3;
    emit getUrl(listPath(kUpdateList, "md5"), m_session);
}

void VeBookSync::treatBookUpdateListMd5()
{
    const QByteArray reply = m_session->sessionData();
    setMd5(reply);
    // Only a whole MD5 that differs names a change list worth fetching.
    if (reply.size() == 32 && reply != getMd5FromFile(updateMd5Name()))
        getBookUpdateList();
    else
        getBookUsedList();
}

void VeBookSync::getBookUpdateList()
{
    veGeneralLog(tr("getting book update list..."));
    m_state = 4;
    emit getUrl(listPath(kUpdateList, "zip"), m_session);
}

void VeBookSync::treatBookUpdateList()
{
    QVariantList documents;
    if (getJsonData(documents, m_session)) {
        for (const QVariant &document : qAsConst(documents)) {
            if (isCancelled())
                break;
            // A change document is a map, not a list: changed holds elements of the full list's
            // form, and removed is one string, so 12,15 gives the ids 12 and 15.
            const QVariantMap changes = document.toMap();
            treatBookList(changes.value(QStringLiteral("changed")).toList(), true);
            const QStringList removed =
                changes.value(QStringLiteral("removed")).toString().split(QLatin1Char(','));
            for (const QString &id : removed)
                m_removedIds.push_back(id);
        }
        saveMd5ToFile(updateMd5Name(), md5());
        m_booksChanged = true;
    } else {
        veErrorLog(tr("book update list error."));
        reportError();
    }
    getBookUsedList();
}

void VeBookSync::getBookUsedList()
{
    veGeneralLog(tr("getting used book list ..."));
    resetBooks();
    m_state = 0;
    emit syncFinished(type());
}

void VeBookSync::resetBooks()
{
    if (!m_removedIds.empty())
        VeBooks::instance()->removeBooks(m_removedIds);
    VeKbases::instance()->reset();
    VeBooks::instance()->reset();
}

void VeBookSync::treatBookList(const QVariantList &elements, bool updated)
{
    VeDatabase *db = VeDatabase::instance();
    db->transaction();
    for (const QVariant &value : elements) {
        if (isCancelled())
            break;
        // Keys compared trimmed; a map keeps them in ascending order, which
        // writes the author and the kbase before the book.
        QMap<QString, QVariant> element;
        const QVariantMap raw = value.toMap();
        // Keys that become equal once trimmed collapse into one, and the later one wins.
        for (auto it = raw.cbegin(); it != raw.cend(); ++it)
            element.insert(it.key().trimmed(), it.value());
        // Held back until the loop ends, because book sorts before kbase and would otherwise be
        // written ahead of it.
        QVariantMap book;
        for (auto it = element.cbegin(); it != element.cend(); ++it) {
            if (it.key() == QLatin1String("author")) {
                updateAuthor(it.value().toMap());
            } else if (it.key() == QLatin1String("book")) {
                book = it.value().toMap();
                veGeneralLog(QStringLiteral("%1%2").arg(
                    updated ? tr("get updated book:") : tr("get new book:"),
                    book.value(QStringLiteral("name")).toString()));
            } else if (it.key() == QLatin1String("kbase")) {
                updateKbase(it.value().toMap());
            }
        }
        // An element without a named book still has its author and kbase written.
        if (!book.value(QStringLiteral("name")).toString().isEmpty())
            updateBook(book);
    }
    db->commit();
    VeKbases::instance()->reset();
}

void VeBookSync::updateAuthor(const QVariantMap &author)
{
    // A value that is not a map converts to an empty one, so a null author writes nothing.
    if (!author.isEmpty())
        VeAuthors::instance()->update(author);
}

void VeBookSync::updateKbase(const QVariantMap &kbase)
{
    VeKbases::instance()->update(kbase);
}

void VeBookSync::updateBook(const QVariantMap &book)
{
    VeBooks::instance()->update(book, false);
}
