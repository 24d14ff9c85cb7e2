// Saves its second argument to the file its first names, through WholeFile, for a test that
// watches the system calls a save makes.
#include <cstdio>
#include <exception>

#include "ui/whole_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: whole_file_probe FILE TEXT\n", stderr);
        return 2;
    }
    try {
        clausemill::WholeFile file(QString::fromLocal8Bit(argv[1]));
        file.write(argv[2]);
        file.commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
