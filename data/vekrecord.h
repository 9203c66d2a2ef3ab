#pragma once

#include "vememitem.h"

#include <QMetaType>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One knowledge record of a book with the user's memory row for it.
//
// The default record stands for "no krecord": id -1, and the three id texts
// hold the single character U+FFFF, which never matches an object id, so a
// default record compared against real rows matches nothing.
struct VeKrecord
{
    static QString noId() { return QString(QChar(0xFFFF)); }

    qint32 id = -1;
    QString _id;
    QString ref_id = noId();
    QString kbid = noId();
    QString bkid = noId();
    qint32 ord = 0;
    QString question;
    QString answer;
    QString notes;
    QString notes1;
    bool audio = false;
    qint32 qtype = 0; // VE_QUESTION_TYPE
    VeMemItem mem;

    bool isValid() const { return id != -1; }

    bool operator==(const VeKrecord &other) const
    {
        return id == other.id && _id == other._id && ref_id == other.ref_id && kbid == other.kbid &&
               bkid == other.bkid && ord == other.ord && question == other.question &&
               answer == other.answer && notes == other.notes && notes1 == other.notes1 &&
               audio == other.audio && qtype == other.qtype && mem == other.mem;
    }
    bool operator!=(const VeKrecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(VeKrecord)
Q_DECLARE_METATYPE(QVector<VeKrecord>)
