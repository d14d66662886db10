// ShellExecuteEx: what the device's shell launches reach the host's opener as a
// single argument, and nothing else is started.

#include "files_test_util.h"
#include "files/detail/device.h"
#include "winshell.h"

#include <fstream>

using namespace qvx::test::files;

namespace {

// SetUp points QVX_SHELL_LAUNCH_LOG at a file in the sandbox. Each accepted launch is recorded
// there as a line holding the opener name, a tab and the single argument, and Recorded reads the
// file back.
class ShellLaunch : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        log = qvx::test::Sandbox::Current().MakeDir("launches") / "launches.txt";
        ::setenv("QVX_SHELL_LAUNCH_LOG", log.c_str(), 1);
    }
    // The variable is removed before the base teardown, so a later test cannot write into this
    // log.
    void TearDown() override
    {
        ::unsetenv("QVX_SHELL_LAUNCH_LOG");
        DeviceTest::TearDown();
    }
    // TRUE/FALSE of the call, and what it recorded.
    BOOL Launch(const wchar_t* file, const wchar_t* params, DWORD* error = nullptr)
    {
        // cbSize must be filled, since a zeroed structure is refused with ERROR_INVALID_PARAMETER,
        // as the refusal test shows.
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof(info);
        info.lpFile = file;
        info.lpParameters = params;
        info.nShow = 1;  // normal
        // Cleared so that `error` holds the code this call set, not an earlier one.
        SetLastError(0);
        BOOL ok = ShellExecuteEx(&info);
        if (error)
            *error = GetLastError();
        return ok;
    }
    std::string Recorded() { return qvx::test::ReadFileBytes(log); }
    std::filesystem::path log;
};

TEST_F(ShellLaunch, BrowserMailAndDocumentsReachTheOpener)
{
    // A help page in the program's own folder.
    const std::string programFolder = std::filesystem::path(pl::files::ProgramHostPath()).parent_path();
    // The help page is placed next to the program's host file, where the PegHelp launch is
    // expected to find its page name. It is removed again after the launches.
    const std::filesystem::path page = std::filesystem::path(programFolder) / "QvxLaunchProbe.htm";
    qvx::test::WriteFileBytes(page, "<html></html>");
    qvx::test::WriteFileBytes(qvx::test::Sandbox::Current().DeviceRoot() / "doc.txt", "x");

    // The four launches must log in call order. The web and mail links pass unchanged, the help
    // page becomes a file URL that keeps its fragment, and the document is passed as its host
    // path.
    EXPECT_TRUE(Launch(L":MSPIE", L"https://www.tessavar.example/quorvelix/"));
    EXPECT_TRUE(Launch(L":MSINBOX", L"mailto:quorvelix@tessavar.example?subject=Quorvelix Info"));
    EXPECT_TRUE(Launch(L"\\Windows\\PegHelp.exe", L"QvxLaunchProbe.htm#Main_Contents"));
    EXPECT_TRUE(Launch(L"\\doc.txt", nullptr));
    std::filesystem::remove(page);

    EXPECT_EQ(Recorded(), "xdg-open\thttps://www.tessavar.example/quorvelix/\n"
                          "xdg-open\tmailto:quorvelix@tessavar.example?subject=Quorvelix Info\n"
                          "xdg-open\tfile://" + page.string() + "#Main_Contents\n"
                          "xdg-open\t" + (qvx::test::Sandbox::Current().DeviceRoot() / "doc.txt").string() + "\n");
}

TEST_F(ShellLaunch, RefusesWhatIsNotItsKindOfTarget)
{
    // Each case must fail with its error: a link of another scheme, one that looks like an option,
    // or one holding a line break; help pages that leave the folder, do not exist or are empty; a
    // path above the device root; extra parameters for a document; and any other program.
    struct Case {
        const wchar_t* file;
        const wchar_t* params;
        DWORD error;
    } cases[] = {
        {L":MSPIE", L"javascript:alert(1)", ERROR_NO_ASSOCIATION},
        {L":MSPIE", L"file:///etc/passwd", ERROR_NO_ASSOCIATION},
        {L":MSPIE", L"--help", ERROR_NO_ASSOCIATION},
        {L":MSPIE", L"https://a.example/\n--x", ERROR_NO_ASSOCIATION},
        {L":MSINBOX", L"https://a.example/", ERROR_NO_ASSOCIATION},
        {L"\\Windows\\PegHelp.exe", L"../../../etc/passwd", ERROR_FILE_NOT_FOUND},
        {L"\\Windows\\PegHelp.exe", L"NoSuchPage.htm#Main_Contents", ERROR_FILE_NOT_FOUND},
        {L"\\Windows\\PegHelp.exe", L"", ERROR_FILE_NOT_FOUND},
        {L"\\missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
        {L"\\..\\..\\etc\\passwd", nullptr, ERROR_ACCESS_DENIED},
        {L"\\doc.txt", L"--extra", ERROR_NO_ASSOCIATION},
        {L"cmd.exe", L"/c calc", ERROR_NO_ASSOCIATION},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_FALSE(Launch(c.file, c.params, &error)) << testing::PrintToString(std::wstring(c.file));
        EXPECT_EQ(error, c.error) << testing::PrintToString(std::wstring(c.file));
    }
    // An empty log shows that none of the refused cases reached the opener.
    EXPECT_EQ(Recorded(), "");

    SHELLEXECUTEINFO bad{};
    EXPECT_FALSE(ShellExecuteEx(&bad));  // no size
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A null structure must fail as well; its error is not checked.
    EXPECT_FALSE(ShellExecuteEx(nullptr));
}

TEST_F(ShellLaunch, WithoutAnOpenerTheLaunchFails)
{
    ::unsetenv("QVX_SHELL_LAUNCH_LOG");
    // With the log unset and PATH holding only an empty folder, no opener can be found, so the
    // launch must fail with ERROR_FILE_NOT_FOUND. PATH is saved here and put back afterwards.
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    ::setenv("PATH", qvx::test::Sandbox::Current().MakeDir("empty-path").c_str(), 1);
    DWORD error = 0;
    EXPECT_FALSE(Launch(L":MSPIE", L"https://www.tessavar.example/", &error));
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
