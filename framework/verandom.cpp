/*
 * Draws every number from one generator, with s_mutex held around each seeding and draw because
 * the generator itself has no lock.
 */
#include "verandom.h"

#include <QMutex>
#include <QRandomGenerator>

namespace {
QMutex s_mutex;
QRandomGenerator &generator()
{
    static QRandomGenerator g(QRandomGenerator::system()->generate());
    return g;
}
} // namespace

namespace VeRandom {

void seed(quint32 value)
{
    QMutexLocker lock(&s_mutex);
    generator().seed(value);
}

quint32 generate()
{
    QMutexLocker lock(&s_mutex);
    return generator().generate();
}

int bounded(int low, int high)
{
    // An empty or reversed range gives low without a draw: bounded(5, 5) returns 5 and the
    // sequence does not advance.
    if (high <= low)
        return low;
    QMutexLocker lock(&s_mutex);
    return generator().bounded(low, high);
}

int bounded(int high)
{
    // No lock is taken here: s_mutex is not recursive and the called overload locks it.
    return bounded(0, high);
}

double generateDouble()
{
    QMutexLocker lock(&s_mutex);
    return generator().generateDouble();
}

} // namespace VeRandom
