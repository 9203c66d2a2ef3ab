#pragma once

// Shared set-up of the home-page tests: the memory fixture database with
// krecords and memory rows in two books, and helpers that add rows.

#include "../data/memfixture.h"
#include "vebooks.h"
#include "vekbases.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"

#include <QCoreApplication>
#include <QLabel>

namespace HomeFixture {

using namespace MemFixture;

inline void addKrecord(const QString &ref, const QString &bkid, const QString &kbid = kKbase)
{
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("krecords"), VeSqlUtil::newMongoId(), ref, bkid, kbid});
}

inline void addMem(const QString &ref, int level, const QString &kbid = kKbase,
                   const QString &uid = kUser)
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, nrt, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0)",
         {VeSqlUtil::lastId("mems"), VeSqlUtil::newMongoId(), uid, ref, kbid, level,
          VeMem::kNeverDue});
}

// Book 1: ten krecords, levels 1, 1, 3, 5, 8, 12 for the first six.
inline void fillBook()
{
    const int levels[] = {1, 1, 3, 5, 8, 12};
    for (int i = 0; i < 10; ++i) {
        const QString ref = QStringLiteral("ref%1").arg(i);
        addKrecord(ref, kBook);
        if (i < 6)
            addMem(ref, levels[i]);
    }
    VeMem::instance()->reset();
}

// Gives a home-page panel (a child widget) the width WIDTH and the height it
// asks for at that width, as the page's column does.
inline void placeAtWidth(QWidget *panel, int width)
{
    const int height =
        panel->hasHeightForWidth() ? panel->heightForWidth(width) : panel->sizeHint().height();
    panel->setGeometry(0, 0, width, qMax(height, panel->minimumSizeHint().height()));
    QCoreApplication::processEvents();
}

// Empty when LABEL shows its whole text inside WITHIN (an ancestor): it lies
// inside it, on one line at its full width or, when it wraps, wide enough for
// its longest unbreakable part and tall enough for the lines; else what is
// wrong, for the test's message.
inline QString clippedLabel(const QLabel *label, const QWidget *within)
{
    const QRect g(label->mapTo(within, QPoint()), label->size());
    const bool whole = label->wordWrap()
                           ? g.width() >= label->minimumSizeHint().width() &&
                                 g.height() >= label->heightForWidth(g.width())
                           : g.width() >= label->sizeHint().width() &&
                                 g.height() >= label->sizeHint().height();
    if (whole && within->rect().contains(g))
        return QString();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 (needs %7x%8) in %9x%10")
        .arg(label->objectName(), label->text())
        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(label->sizeHint().width()).arg(label->sizeHint().height())
        .arg(within->width()).arg(within->height());
}

} // namespace HomeFixture
