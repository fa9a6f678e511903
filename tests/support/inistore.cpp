// Stores one key of the [Init] section into an INI file with the program's own code, as a
// program of its own, so that tests can run the store under the system-call fault seam or
// beside another store:
//
//   kestrin_inistore PATH KEY VALUE [COUNT]
//
// COUNT repeats VALUE that many times (a long value without a long command line). Exits 0
// when the store succeeded, 1 when it failed.
#include "core/inifile.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    std::string value;
    const long count = argc > 4 ? std::atol(argv[4]) : 1;
    for (long i = 0; i < count; ++i)
        value += argv[3];
    inifile::IniFile ini(argv[1]);
    return ini.writeString("Init", argv[2], value) ? 0 : 1;
}
