#pragma once

#include <QString>

#include <vector>

// The sub-krecord links of `krecords_krecords`: the review rule raises a
// krecord's sub-krecords together with it.
class VeSubKrecord
{
public:
    VeSubKrecord() = delete;

    // The linked sub-krecord ids in row order; empty when there are none or the
    // query fails.
    static std::vector<QString> subKrecords(const QString &krid);
};
