#pragma once

#include "veuserpref.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Each user's study preferences in "userprefs". A local change is stored at
// once with sync 0 and sent with the next login or user-info sync.
class VeUserPrefs : public QObject
{
    Q_OBJECT
public:
    static VeUserPrefs *instance();

    void setPauseScheme(bool right, int ms, const QString &uid);
    void setDisplayQTypeNum(int value, const QString &uid);
    void setStudyPatternNum(int value, const QString &uid);
    void setStudyItemOrderNum(int value, const QString &uid);
    void setFirstStudyAnswer(int value, const QString &uid);

    // Writes one preference column of the user's row, making the row when
    // missing; false when the write fails or the column is not a preference.
    bool saveData(const QString &uid, const QString &column, int value);
    VeUserPref userPrefById(const QString &uid);
    // The user's row as upload JSON while it is not confirmed; else empty.
    QByteArray dataForSync(const QString &uid);
    // Whether dataForSync would carry the user's row, without building it.
    bool hasUnsynced(const QString &uid);

private:
    VeUserPrefs() = default;
};
