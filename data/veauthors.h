#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Writer of the server's author records into "authors".
class VeAuthors : public QObject
{
    Q_OBJECT
public:
    static VeAuthors *instance();

    // Updates the author row of the record's _id, or inserts one; the result
    // of the row writer (0, -2, -3).
    int update(const QMap<QString, QVariant> &record);

private:
    VeAuthors() = default;
};
