#pragma once

#include <QObject>
#include <QString>

// Lookups on "userinfos".
class VeUserinfos : public QObject
{
    Q_OBJECT
public:
    static VeUserinfos *instance();

    // 1 male, 2 female, other values not given; 0 without a row.
    int genderById(const QString &uid);

private:
    VeUserinfos() = default;
};
