// Opens a named mutex in a process of its own, prints "new" or "exists", then
// keeps the handle open until its standard input closes (or it is killed).
#include "winkernel.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string utf8 = argv[1];
    std::wstring name(utf8.begin(), utf8.end());  // the tests use ASCII names
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!h) {
        std::printf("error %u\n", unsigned(GetLastError()));
        return 1;
    }
    std::printf(GetLastError() == ERROR_ALREADY_EXISTS ? "exists\n" : "new\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
