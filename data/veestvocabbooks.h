#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

// Per kbase, the four books an evaluation samples its questions from, in
// "estvocabbooks"; written from the server only.
class VeEstvocabBooks : public QObject
{
    Q_OBJECT
public:
    static VeEstvocabBooks *instance();

    // For each row of the kbase its four book ids, book1_id first (empty
    // text for an empty column); empty when the kbase has no row.
    std::vector<QString> estvocabBookIdsByKbaseId(const QString &kbid);
    // Writes each server row over the kbase's row, or adds it. Returns the
    // number of rows that could not be written (0 when every row was).
    int update(const QVariant &list);

private:
    VeEstvocabBooks() = default;
};
