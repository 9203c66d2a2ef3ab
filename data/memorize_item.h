#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The result of one krecord in one study run, as the study engine hands it to
// the memory model. The default value stands for "shown, not yet answered".
struct MEMORIZE_ITEM
{
    // When the engine shows a failed item again within the run; -1 marks a
    // level set by hand, which is written even before the row is due.
    qint32 reshowTime = 0;
    // Wrong answers during the run; 0 = answered right every time.
    qint32 failCount = 0;
    // Right answers since the last failure; -1 = the run ended while the item
    // was still failing.
    qint32 repassCount = 0;
    // Seconds spent on the item (study time of the statistics).
    qint32 seconds = 0;
    qint32 prevLevel = 0;
    // The level after the run; -2 = no new level was decided.
    qint32 newLevel = -2;
    QString kbid;
    // Server-adjusted UTC seconds of the last answer; 0 = not studied, such a
    // result is never saved.
    quint32 learnTime = 0;

    MEMORIZE_ITEM() = default;
};

Q_DECLARE_METATYPE(MEMORIZE_ITEM)
