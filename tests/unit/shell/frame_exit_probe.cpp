// A program whose global object, built before the program first uses the crypto
// library, protects a text when it is destroyed and writes the sealed blob to the
// file named by its argument. Its exit status tells whether that worked.
#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

namespace {

std::string g_path;

struct SealAtExit {
    ~SealAtExit()
    {
        if (g_path.empty())
            return;
        static const char secret[] = "proxy password";
        DATA_BLOB in{sizeof secret, reinterpret_cast<BYTE*>(const_cast<char*>(secret))}, out{0, nullptr};
        if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            _exit(3);
        FILE* f = std::fopen(g_path.c_str(), "wb");
        if (!f || std::fwrite(out.pbData, 1, out.cbData, f) != out.cbData)
            _exit(4);
        std::fclose(f);
        LocalFree(out.pbData);
    }
};

// Built before main: its destructor runs after everything main set up has gone.
SealAtExit s_sealAtExit;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    g_path = argv[1];
    // The first use of the crypto library comes after the global above was built.
    static const char first[] = "first";
    DATA_BLOB in{sizeof first, reinterpret_cast<BYTE*>(const_cast<char*>(first))}, out{0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return 5;
    LocalFree(out.pbData);
    return 0;
}
