#pragma once

// The units of work the reliability tests write and then look for: a study
// page of new krecords ("pN-i"), and a memory-sync reply of rows ("rN-i")
// with the sync time kReplyTimeBase + N and an all-time statistics row.

#include "memorize_item.h"
#include "vekrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ReliabilityUnits {

inline const QString kUnitUser = QStringLiteral("u1");
inline const QString kUnitKbase = QStringLiteral("kb0000000000000000000001");
inline const QString kUnitBook = QStringLiteral("bk0000000000000000000001");
constexpr uint kReplyTimeBase = 1800000000u;

struct Page
{
    std::vector<VeKrecord> krecords;
    std::vector<MEMORIZE_ITEM> items;
};

// Page `page` of `size` new krecords, every one answered at `now`.
inline Page page(int page, int size, uint now)
{
    Page p;
    for (int i = 0; i < size; ++i) {
        VeKrecord k;
        k.id = 1;
        k._id = QStringLiteral("p%1-%2").arg(page).arg(i);
        k.ref_id = k._id;
        k.bkid = kUnitBook;
        k.kbid = kUnitKbase;
        p.krecords.push_back(k);
        MEMORIZE_ITEM item;
        item.newLevel = 1;
        item.prevLevel = 0;
        item.seconds = 3;
        item.kbid = kUnitKbase;
        item.learnTime = now;
        p.items.push_back(item);
    }
    return p;
}

// The "&|" reply `reply` with `size` memory rows of the user.
inline QByteArray reply(int reply, int size)
{
    QStringList lines{QStringLiteral("_id,uid,krid,kbid,level,df,memo,ts,nrt,sync")};
    for (int i = 0; i < size; ++i)
        lines << QStringLiteral("%1,%2,r%3-%4,%5,%6,1,m&dot;%4,%7,%8,0")
                     .arg(QStringLiteral("%1").arg(qint64(reply) * 100000 + i, 24, 10,
                                                   QLatin1Char('0')),
                          kUnitUser)
                     .arg(reply)
                     .arg(i)
                     .arg(kUnitKbase)
                     .arg(1 + i % 14)
                     .arg(kReplyTimeBase - 100)
                     .arg(kReplyTimeBase + 5000);
    const QString stats = QStringLiteral("_id,uid,ts0,time,score,new,rvw,fin,ts\n"
                                         "a%1,%2,0,%3,0,%4,0,0,%5")
                              .arg(reply, 23, 10, QLatin1Char('0'))
                              .arg(kUnitUser)
                              .arg(reply * 10)
                              .arg(reply)
                              .arg(kReplyTimeBase + uint(reply));
    return (QStringLiteral("mem,ms0,sync_ts&|") + lines.join(QLatin1Char('\n')) +
            QStringLiteral("&|") + stats + QStringLiteral("&|") +
            QString::number(kReplyTimeBase + uint(reply)))
        .toUtf8();
}

} // namespace ReliabilityUnits
