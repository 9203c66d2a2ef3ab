#pragma once

#include <QString>

// Writes a synthetic edition of any size in the readable source form the server
// loads (edition.json and one CSV per book), for benchmarks and load tests.
namespace VeEditionGenerator {

struct Size
{
    int kbases = 2;
    int booksPerKbase = 3;
    int krecordsPerBook = 100;
    int users = 1;
    // Memory rows (with their statistics) the server gives each account when it
    // first creates it.
    int memsPerUser = 0;
};

bool write(const QString &folder, const Size &size, QString *error = nullptr);

} // namespace VeEditionGenerator
