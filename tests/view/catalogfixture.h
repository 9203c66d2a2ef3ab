#pragma once

// A small book-app catalogue over the krecord fixture, stored through the
// catalogue tables' own writer:
//
//   root
//   +- Folder A (folder)          +- Folder B (folder, type 2) -- Inside B [book 2]
//   |                             +- Inside A [book 2]
//   +- Learn [book 4, book 2]     book 4 still on the server, book 2 unlearned
//   +- Done [book 1]              every item of book 1 learned
//   +- Missing [book 4]
//   +- Short [book 1, book 2]     shortcut
//   +- Short empty []             shortcut
//   +- Odd [book 5]               id not of the server's form; book 5 not stored yet

#include "../data/krecordfixture.h"

#include "apppref.h"
#include "uxskinitemmodel.h"
#include "vebookapps.h"
#include "vebooks.h"
#include "vemem.h"
#include "vevelmora.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QVariantList>

namespace CatalogFixture {

using namespace KrecordFixture;

inline QString app(int n)
{
    return oid('f', n);
}
inline QString root()
{
    return app(1);
}
const QString kOddApp = QStringLiteral("app-x");

inline QVariantMap appRecord(const QString &id, const QString &name, int type,
                             const QStringList &children = {}, const QStringList &books = {},
                             int shortcut = 0, int sessionItems = 12)
{
    return {{QStringLiteral("_id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},
            {QStringLiteral("session_items"), sessionItems},
            {QStringLiteral("shortcut"), shortcut},
            {QStringLiteral("ts"), 100},
            {QStringLiteral("children"), QVariant(children)},
            {QStringLiteral("books"), QVariant(books)}};
}

inline QList<QVariant> catalogue()
{
    return {appRecord(root(), QString(), 1,
                      {app(2), app(10), app(11), app(12), app(13), app(14), kOddApp}),
            appRecord(app(2), QStringLiteral("Folder A"), 1, {app(3), app(20)}),
            appRecord(app(3), QStringLiteral("Folder B"), 2, {app(30)}),
            appRecord(app(20), QStringLiteral("Inside A"), 0, {}, {book(2)}),
            appRecord(app(30), QStringLiteral("Inside B"), 0, {}, {book(2)}),
            appRecord(app(10), QStringLiteral("Learn"), 0, {}, {book(4), book(2)}, 0, 20),
            appRecord(app(11), QStringLiteral("Done"), 0, {}, {book(1)}),
            appRecord(app(12), QStringLiteral("Missing"), 0, {}, {book(4)}),
            appRecord(app(13), QStringLiteral("Short"), 0, {}, {book(1), book(2)}, 1),
            appRecord(app(14), QStringLiteral("Short empty"), 0, {}, {}, 1),
            appRecord(kOddApp, QStringLiteral("Odd"), 0, {}, {book(5)})};
}

inline void storeCatalogue(QList<QVariant> apps)
{
    QVERIFY(VeBookapps::instance()->update(apps));
    VeBookapps::instance()->reloadAllRelatedBooks();
}

// The built program skin, which holds the catalogue's pictures.
inline void useProgramSkin()
{
    const QString skins = QStringLiteral(VELMORA_OUTPUT_DIR "/skin");
    UxSkinItemModel *model = UxSkinItemModel::instance();
    model->setSkinRootDir(skins);
    model->setCurrentSkin(model->skin(skins + QStringLiteral("/default")));
}

inline QImage skinImage(const QString &name)
{
    return QImage(UxSkinItemModel::instance()->priorSkinPath(name));
}

// Writes an app's downloaded picture where the catalogue reads it.
inline QString writeAppPicture(const QString &id, QColor colour)
{
    const QString folder = AppPref::instance()->appImgDirForWrite();
    QDir().mkpath(folder);
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path = folder + QStringLiteral("/artwork_book_%1.png").arg(id);
    picture.save(path);
    return path;
}

// The database of user(1) with the catalogue above as the edition's.
inline QString build(const QString &name)
{
    AppPref::instance()->setClientId(12);
    const QString path = freshDatabase(name, user(1));
    if (path.isEmpty())
        return path;
    addKbase(kbase(1), 1, 1, QStringLiteral("en"));
    addBook(book(1), kbase(1), 2, 2);
    addBook(book(2), kbase(1), 3, 3);
    addBook(book(4), kbase(1), 3, 3);
    exec(QStringLiteral("update books set on_server = 1 where _id = ?"), {book(4)});
    addKrecords(book(1), kbase(1), 1, 2);
    for (int i = 1; i <= 2; ++i)
        addMem({user(1), krecord(i), kbase(1), 3, 0});
    exec(QStringLiteral("insert into velmora (id, _id, ve_id, name, kbid, bkid, bookapp_id) "
                        "values (1, ?, 12, 'Catalogue', ?, ?, ?)"),
         {oid('9', 1), kbase(1), book(1), root()});
    VeVelmora::instance()->getData();
    storeCatalogue(catalogue());
    reloadKbases();
    VeBooks::instance()->reset();
    VeMem::instance()->reset();
    return path;
}

} // namespace CatalogFixture
