#pragma once

// The online service's answer to "get update information", filled by the
// online-service library that both programs load at run time. The record
// crosses the library boundary with its std::string members, so the library
// and the programs are built by one compiler with one standard library.
//
// Fields, in order:
//   1 status text of the service (not read by the programs)
//   2 number of new versions, decimal; an update exists when it is > 0
//   3 package URL
//   4 release notes, HTML
//   5 SHA-256 of the package, 64 lower-case hex digits
//   6 size of the package in bytes, decimal
//   7 new version
//   8 importance, decimal (1 high, 2 medium, 3 low)

#include <string>

class ns2__getUpdateInfoResponse
{
public:
    std::string status;
    std::string count;
    std::string url;
    std::string info;
    std::string sha256;
    std::string size;
    std::string version;
    std::string importance;

    void clear() { *this = ns2__getUpdateInfoResponse(); }
};

// The library's entries, resolved by name (unmangled).
extern "C" {
using dornolsop_init_fn = int (*)(const char *url);
using dornolsop__getUpdateInfo_fn = int (*)(std::string productKey, std::string version,
                                            std::string third,
                                            ns2__getUpdateInfoResponse &answer);
}
