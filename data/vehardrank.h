#pragma once

#include <QMutex>
#include <QObject>
#include <QVariant>

#include <vector>

// Turns the current user's study score into a rank and stars (0 to 5), from
// the rank table "hardranks" that the server delivers. The GUI thread asks,
// the sync thread writes a new table.
class VeHardrank : public QObject
{
    Q_OBJECT
public:
    static VeHardrank *instance();

    // The 1-based rank of the current user; stars receives 0 to 5.
    int hardrank(int &stars);
    // Loads the size of one star of every rank, lowest rank first.
    void init();
    // Writes the server's rank records; the next hardrank() reads them. 0
    // when every record was written.
    int update(const QVariant &records);

private:
    VeHardrank() = default;
    ~VeHardrank() override = default;

    void initLocked();

    QMutex m_mutex;
    std::vector<qint32> m_hours;
};
