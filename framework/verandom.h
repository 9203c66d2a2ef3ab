#pragma once

#include <QtGlobal>

// The one pseudo-random source of the program, seeded once per process from
// the system; tests seed it to make draws repeatable.
namespace VeRandom {

void seed(quint32 value);
quint32 generate();
// A number in [low, high).
int bounded(int low, int high);
int bounded(int high);
double generateDouble();

} // namespace VeRandom
