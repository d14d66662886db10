// File operations under a racing process: a folder of the device root swapped
// for a link that leads out, after the path was checked and before the call
// reaches it, never lets a create, open, move, delete, copy, attribute change or
// search touch, read or list anything outside.
#include "files/detail/beneath.h"
#include "files/detail/fileops.h"
#include "files_test_util.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qvx::test::files {
namespace {

// A move made as between two file systems (copy, then remove).
bool Across(const std::function<BOOL()>& move)
{
    pl::files::SimulateCrossDevice(true);
    const BOOL ok = move();
    pl::files::SimulateCrossDevice(false);
    return ok != FALSE;
}

// Every name under a folder with its contents, permissions and stored
// attributes, to see that nothing changed.
std::vector<std::string> Snapshot(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string line = fs::relative(e.path(), dir).string();
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0)
            line += " mode=" + std::to_string(st.st_mode & 07777);
        char attr[64];
        const ssize_t n = ::lgetxattr(e.path().c_str(), "user.qvx.attributes", attr, sizeof attr);
        if (n > 0)
            line += " attr=" + std::string(attr, static_cast<size_t>(n));
        if (e.is_regular_file())
            line += " =" + ReadFileBytes(e.path());
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The files under `dir` (links not followed) whose bytes are `bytes`: what was
// copied in from outside.
std::vector<std::string> FilesHolding(const fs::path& dir, const std::string& bytes)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink() && ReadFileBytes(e.path()) == bytes)
            out.push_back(fs::relative(e.path(), dir).string());
    return out;
}

// The names a search finds, or none when it fails.
std::vector<std::wstring> Found(const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(h, &data));
    Close(h);
    return names;
}

class Beneath : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        outside = Scratch("outside");
        WriteFileBytes(outside / "f.txt", "outside");
        WriteFileBytes(outside / "secret.txt", "outside");
        fs::create_directory(outside / "empty");
        Write("dir/f.txt", "inside");
        fs::create_directory(Host("dir/empty"));
        Write("h.txt", "h");
    }
    void TearDown() override
    {
        pl::files::SetBeneathRaceHookForTests(nullptr);
        pl::files::SetLinkLookFaultForTests(nullptr);
        DeviceTest::TearDown();
    }
    fs::path outside;
};

// The swap happens once the call has checked its path and is about to reach it.
TEST_F(Beneath, AFolderSwappedForALinkLeadingOutIsNeverFollowed)
{
    struct Case {
        const char* what;
        std::function<bool()> call;
        int swapAt = 1;  // the swap comes before the call's n-th reach beneath the root
    };
    auto create = [](const wchar_t* path, DWORD access, DWORD disposition) {
        return [=] {
            HANDLE h = CreateFileW(path, access, 0, nullptr, disposition, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return false;
            Close(h);
            return true;
        };
    };
    const Case cases[] = {
        {"create new", create(L"\\dir\\new.txt", GENERIC_WRITE, CREATE_NEW)},
        {"create always", create(L"\\dir\\f.txt", GENERIC_WRITE, CREATE_ALWAYS)},
        {"open always", create(L"\\dir\\new.txt", GENERIC_WRITE, OPEN_ALWAYS)},
        {"open existing", create(L"\\dir\\f.txt", GENERIC_READ, OPEN_EXISTING)},
        {"truncate", create(L"\\dir\\f.txt", GENERIC_WRITE, TRUNCATE_EXISTING)},
        {"delete file", [] { return DeleteFileW(L"\\dir\\f.txt") != FALSE; }},
        {"move out of it", [] { return MoveFileW(L"\\dir\\f.txt", L"\\g.txt") != FALSE; }},
        {"move into it", [] { return MoveFileW(L"\\h.txt", L"\\dir\\h.txt") != FALSE; }},
        {"move replacing in it",
         [] { return MoveFileExW(L"\\h.txt", L"\\dir\\f.txt", MOVEFILE_REPLACE_EXISTING) != FALSE; }},
        {"rename in it", [] { return MoveFileW(L"\\dir\\f.txt", L"\\dir\\g.txt") != FALSE; }},
        {"create folder", [] { return CreateDirectoryW(L"\\dir\\sub", nullptr) != FALSE; }},
        {"remove folder", [] { return RemoveDirectoryW(L"\\dir\\empty") != FALSE; }},
        {"move out of it between file systems", [] { return Across([] { return MoveFileW(L"\\dir\\f.txt", L"\\g.txt"); }); }},
        {"move into it between file systems",
         [] { return Across([] { return MoveFileW(L"\\h.txt", L"\\dir\\h.txt"); }); }, 2},
        {"move replacing in it between file systems",
         [] {
             return Across([] { return MoveFileExW(L"\\h.txt", L"\\dir\\f.txt", MOVEFILE_REPLACE_EXISTING); });
         },
         2},
        {"copy out of it", [] { return CopyFileW(L"\\dir\\f.txt", L"\\g.txt", FALSE) != FALSE; }},
        {"copy into it", [] { return CopyFileW(L"\\h.txt", L"\\dir\\g.txt", TRUE) != FALSE; }, 2},
        {"copy replacing in it", [] { return CopyFileW(L"\\h.txt", L"\\dir\\f.txt", FALSE) != FALSE; }, 2},
        {"make read-only",
         [] { return SetFileAttributesW(L"\\dir\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) != FALSE; }},
        {"attributes of it", [] { return GetFileAttributesW(L"\\dir\\f.txt") != INVALID_FILE_ATTRIBUTES; }},
        {"search it", [] {
             WIN32_FIND_DATAW data;
             HANDLE h = FindFirstFileW(L"\\dir\\*", &data);
             return h != INVALID_HANDLE_VALUE && (Close(h), true);
         }},
        {"search one name in it", [] {
             WIN32_FIND_DATAW data;
             HANDLE h = FindFirstFileW(L"\\dir\\f.txt", &data);
             return h != INVALID_HANDLE_VALUE && (Close(h), true);
         }},
    };
    const auto before = Snapshot(outside);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Host("dir"));
        fs::remove_all(Host("dir.real"));
        Write("dir/f.txt", "inside");
        fs::create_directory(Host("dir/empty"));
        Write("h.txt", "h");
        bool swapped = false;
        int reaches = 0;
        pl::files::SetBeneathRaceHookForTests([&] {
            if (swapped || ++reaches < c.swapAt)
                return;
            swapped = true;
            fs::rename(Host("dir"), Host("dir.real"));
            fs::create_directory_symlink(outside, Host("dir"));
        });
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        pl::files::SetBeneathRaceHookForTests(nullptr);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(Snapshot(outside), before);
        fs::remove(Host("dir"));
        EXPECT_EQ(FilesHolding(root, "outside"), std::vector<std::string>{});  // nothing read in
    }
}

// A second process swaps a folder of the root with a link leading out as fast as
// it can, while this one creates, opens, moves and deletes in that folder.
TEST_F(Beneath, ASecondProcessSwappingAFolderForALinkNeverGetsACallOutside)
{
    fs::create_directory(Host("race"));
    fs::create_directory_symlink(outside, Host("race.swap"));
    const auto before = Snapshot(outside);
    const std::string a = Host("race").string(), b = Host("race.swap").string();
    std::fflush(nullptr);
    const pid_t racer = ::fork();
    if (racer == 0) {
        for (;;)
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
    ASSERT_GT(racer, 0);

    int done = 0, refused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < deadline; ++i) {
        const std::wstring n = std::to_wstring(i);
        const std::wstring file = L"\\race\\c" + n, moved = L"\\race\\m" + n, folder = L"\\race\\d" + n;
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            Close(h);
        h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            Close(h);
        const bool ok = MoveFileW(file.c_str(), moved.c_str()) && DeleteFileW(moved.c_str()) &&
                        CreateDirectoryW(folder.c_str(), nullptr) && RemoveDirectoryW(folder.c_str());
        ok ? ++done : ++refused;
    }
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
    EXPECT_EQ(Snapshot(outside), before);
    EXPECT_GT(refused, 0);  // the race did happen
    std::printf("[ figures  ] %d rounds of create/open/move/delete/folder done whole, %d met the link and were "
                "refused\n",
                done, refused);
}

// The paths handed to a program that opens files by path (the engine): links on
// the way resolved beneath the root, and the later look that finds a link planted
// on the way.
TEST_F(Beneath, PathsForProgramsThatOpenByPathHoldNoLink)
{
    fs::create_directory_symlink(Host("dir"), Host("linkin"));
    fs::create_directory_symlink(outside, Host("linkout"));
    const std::string r = root.string();
    struct Resolved {
        const wchar_t* device;
        std::string host;  // empty: refused
    } resolved[] = {
        {L"\\dir", r + "/dir"},
        {L"\\linkin\\x\\y", r + "/dir/x/y"},
        {L"\\dir\\missing\\deeper", r + "/dir/missing/deeper"},
        {L"\\h.txt\\x", r + "/h.txt/x"},  // what opens it fails by itself
        {L"\\linkout", ""},
        {L"\\linkout\\f.txt", ""},
    };
    for (const Resolved& c : resolved) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.device)));
        SetLastError(0);
        EXPECT_EQ(DeviceToResolvedHostPath(c.device), c.host);
        if (c.host.empty()) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
    }
    struct Look {
        std::string host;
        DWORD error;  // 0: holds no link
    } looks[] = {
        {r + "/dir", 0},
        {r + "/dir/", 0},
        {r + "/dir/missing/deeper", 0},
        {r + "/h.txt/x", 0},
        {r, 0},
        {r + "/linkin", ERROR_ACCESS_DENIED},
        {r + "/linkin/f.txt", ERROR_ACCESS_DENIED},
        {r + "/linkout/x", ERROR_ACCESS_DENIED},
        {outside.string(), ERROR_PATH_NOT_FOUND},
        {r + "/dir/../dir", ERROR_BAD_PATHNAME},
        {"dir", ERROR_BAD_PATHNAME},
    };
    for (const Look& c : looks) {
        SCOPED_TRACE(c.host);
        SetLastError(0);
        EXPECT_EQ(HostPathHoldsNoLink(c.host), c.error == 0);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }

    // The folder swapped for a link leading out after its links were resolved.
    bool swapped = false;
    pl::files::SetBeneathRaceHookForTests([&] {
        if (swapped)
            return;
        swapped = true;
        fs::rename(Host("dir"), Host("dir.real"));
        fs::create_directory_symlink(outside, Host("dir"));
    });
    SetLastError(0);
    EXPECT_EQ(DeviceToResolvedHostPath(L"\\dir\\f.txt"), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(HostPathHoldsNoLink(r + "/dir/f.txt"));
}

// The look for links beneath a save folder, at the torrent's own folder, the
// folders beneath it and its files: a link anywhere there is named; a part not
// made yet, or a file where a folder would be, is none.
TEST_F(Beneath, ALookForLinksNamesOneAnywhereOnTheWayToTheEntries)
{
    Write("dl/multi/a/1.bin", "1");
    Write("dl/multi/b/2.bin", "2");
    Write("dl/multi/c", "a file where a folder would be");
    Write("dl/single.bin", "s");
    const std::string dl = Host("dl").string();
    const std::vector<std::string> multi = {"multi/a/1.bin", "multi/b/2.bin", "multi/b/3.bin", "multi/new/4.bin",
                                            "multi/c/5.bin"};
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> entries;
        std::string link;  // relative to the root; empty: none found
    } cases[] = {
        {"nothing planted", [] {}, multi, ""},
        {"no entries: the folder alone", [] {}, {}, ""},
        {"a folder of the torrent not made yet", [] {}, {"x/1.bin"}, ""},
        {"the torrent's folder",
         [&] {
             fs::rename(Host("dl/multi"), Host("dl/multi.real"));
             fs::create_directory_symlink(outside, Host("dl/multi"));
         },
         multi, "dl/multi"},
        {"a folder beneath it", [&] { fs::create_directory_symlink(outside, Host("dl/multi/new")); }, multi,
         "dl/multi/new"},
        {"a file", [&] { fs::create_symlink(outside / "f.txt", Host("dl/multi/b/3.bin")); }, multi,
         "dl/multi/b/3.bin"},
        {"a link that stays inside", [&] { fs::create_directory_symlink(Host("dir"), Host("dl/multi/new")); },
         multi, "dl/multi/new"},
        {"a one-file torrent's file", [&] { fs::create_symlink(outside / "f.txt", Host("dl/one.bin")); },
         {"one.bin"}, "dl/one.bin"},
        // Writes to a file with a second name land in the other one, wherever it is.
        {"a file with a second name outside", [&] { fs::create_hard_link(outside / "f.txt", Host("dl/one.bin")); },
         {"one.bin"}, "dl/one.bin"},
        {"a file of the torrent with a second name",
         [&] { fs::create_hard_link(Host("dl/multi/a/1.bin"), Host("dl/multi/a/1.copy")); }, multi,
         "dl/multi/a/1.bin"},
        {"the save folder itself",
         [&] {
             fs::rename(Host("dl"), Host("dl.real"));
             fs::create_directory_symlink(outside, Host("dl"));
         },
         multi, "dl"},
        {"a way up in an entry", [] {}, {"multi/../../escape.bin"}, "dl/multi/../../escape.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        std::string where;
        SetLastError(0);
        const pl::LinkLook look = pl::LookForLinks(dl, c.entries, &where);
        if (c.link.empty()) {
            EXPECT_EQ(look, pl::LinkLook::NoLink) << where;
        } else {
            EXPECT_EQ(look, pl::LinkLook::Link);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            EXPECT_EQ(where, Host(c.link).string());
        }
        // Back as it was for the next case.
        for (const char* planted : {"dl/multi/new", "dl/multi/b/3.bin", "dl/one.bin", "dl/multi/a/1.copy"})
            if (fs::exists(fs::symlink_status(Host(planted))))
                fs::remove(Host(planted));
        for (const char* swapped : {"dl/multi", "dl"})
            if (fs::is_symlink(Host(swapped))) {
                fs::remove(Host(swapped));
                fs::rename(Host(std::string(swapped) + ".real"), Host(swapped));
            }
    }
}

// An answer the look could not get is no "no link": a base that cannot be
// opened, a folder that may not be entered, too many open files, no memory,
// anywhere on the way, refuse with the cause as the last error.
TEST_F(Beneath, ALookForLinksThatCannotBeFinishedFailsClosed)
{
    Write("dl/multi/a/1.bin", "1");
    const std::string dl = Host("dl").string();
    const std::vector<std::string> entries = {"multi/a/1.bin", "multi/a/2.bin"};
    using pl::files::LinkLookStep;
    struct Case {
        LinkLookStep step;
        int err;
        DWORD error;
        std::string where;
    } cases[] = {
        {LinkLookStep::Base, EMFILE, ERROR_TOO_MANY_OPEN_FILES, root.string()},
        {LinkLookStep::Base, ENOMEM, ERROR_NOT_ENOUGH_MEMORY, root.string()},
        {LinkLookStep::Base, EACCES, ERROR_ACCESS_DENIED, root.string()},
        {LinkLookStep::Base, ELOOP, ERROR_GEN_FAILURE, root.string()},  // the root's own path: no planted link
        {LinkLookStep::Folder, EACCES, ERROR_ACCESS_DENIED, dl},
        {LinkLookStep::Folder, EMFILE, ERROR_TOO_MANY_OPEN_FILES, dl},
        {LinkLookStep::Folder, ENFILE, ERROR_TOO_MANY_OPEN_FILES, dl},
        {LinkLookStep::Folder, ENOMEM, ERROR_NOT_ENOUGH_MEMORY, dl},
        {LinkLookStep::Folder, EIO, ERROR_GEN_FAILURE, dl},
        {LinkLookStep::Entry, EACCES, ERROR_ACCESS_DENIED, dl + "/multi"},
        {LinkLookStep::Entry, EMFILE, ERROR_TOO_MANY_OPEN_FILES, dl + "/multi"},
        {LinkLookStep::Entry, ENOMEM, ERROR_NOT_ENOUGH_MEMORY, dl + "/multi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.step) << " errno " << c.err);
        pl::files::SetLinkLookFaultForTests([&](LinkLookStep step) { return step == c.step ? c.err : 0; });
        std::string where;
        SetLastError(0);
        EXPECT_EQ(pl::LookForLinks(dl, c.step == LinkLookStep::Entry ? entries : std::vector<std::string>{}, &where),
                  pl::LinkLook::NotKnown);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(where, c.where);
        // The save folder's own look, which the worker makes at every pass, too.
        if (c.step != LinkLookStep::Entry) {
            EXPECT_FALSE(HostPathHoldsNoLink(dl));
        }
    }
    pl::files::SetLinkLookFaultForTests(nullptr);
    EXPECT_EQ(pl::LookForLinks(dl, entries, nullptr), pl::LinkLook::NoLink);

    // The same for real: a storage card's folder gone from under its mount, and a
    // process out of descriptors.
    const fs::path card = Scratch("card");
    pl::files::AddMount({L"\\Storage Card", card.string(), false, true});
    fs::remove_all(card);
    SetLastError(0);
    EXPECT_EQ(pl::LookForLinks((card / "dl").string(), entries, nullptr), pl::LinkLook::NotKnown);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(HostPathHoldsNoLink((card / "dl").string()));

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/", O_PATH | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    struct rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const pl::LinkLook look = pl::LookForLinks(dl, entries, nullptr);
    const DWORD error = GetLastError();
    const bool holds = HostPathHoldsNoLink(dl);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(look, pl::LinkLook::NotKnown);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TOO_MANY_OPEN_FILES));
    EXPECT_FALSE(holds);
}

// A torrent of many files in a few folders: each folder is opened once, each
// file looked at once, whatever order the entries come in.
TEST_F(Beneath, ALookForLinksOpensEachFolderOnce)
{
    std::vector<std::string> entries;
    for (int f = 0; f < 20; ++f)
        for (int n = 0; n < 50; ++n) {
            const std::string rel = "multi/d" + std::to_string(f) + "/f" + std::to_string(n) + ".bin";
            entries.push_back(rel);
            if (n % 2 == 0)
                Write("dl/" + rel, "x");
        }
    std::reverse(entries.begin(), entries.end());
    entries.push_back(entries.front());  // a duplicate is looked at once
    int steps = 0;
    pl::files::SetLinkLookFaultForTests([&](pl::files::LinkLookStep step) {
        steps += step == pl::files::LinkLookStep::Entry;
        return 0;
    });
    EXPECT_EQ(pl::LookForLinks(Host("dl").string(), entries, nullptr), pl::LinkLook::NoLink);
    pl::files::SetLinkLookFaultForTests(nullptr);
    EXPECT_EQ(steps, 1 + 20 + 1000);  // multi, its 20 folders, the 1000 files
}

// The same race against the calls that copy, change attributes and search: a
// copy never reads an outside file in nor writes one, an attribute change never
// reaches an outside file, a search never reports an outside name.
TEST_F(Beneath, ASecondProcessSwappingAFolderForALinkNeverGetsACopyAttributeOrSearchOutside)
{
    fs::create_directory(Host("race"));
    WriteFileBytes(Host("race/f.txt"), "inside");
    WriteFileBytes(Host("race/a.txt"), "inside");
    WriteFileBytes(outside / "a.txt", "outside");
    fs::create_directory_symlink(outside, Host("race.swap"));
    const auto before = Snapshot(outside);
    const std::string a = Host("race").string(), b = Host("race.swap").string();
    std::fflush(nullptr);
    const pid_t racer = ::fork();
    if (racer == 0) {
        for (;;)
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    }
    ASSERT_GT(racer, 0);

    struct Call {
        const char* what;
        std::function<bool(int)> run;  // true when the call did its work
        int done = 0, refused = 0;
    };
    std::vector<std::wstring> outsideNames;
    Call calls[] = {
        {"copy in", [](int) { return CopyFileW(L"\\race\\f.txt", L"\\copied.txt", FALSE) != FALSE; }},
        {"copy out",
         [](int i) {
             const std::wstring to = L"\\race\\c" + std::to_wstring(i);
             return CopyFileW(L"\\h.txt", to.c_str(), TRUE) && DeleteFileW(to.c_str());
         }},
        {"copy replacing", [](int) { return CopyFileW(L"\\h.txt", L"\\race\\f.txt", FALSE) != FALSE; }},
        {"set attributes",
         [](int) {
             return SetFileAttributesW(L"\\race\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) != FALSE;
         }},
        {"search",
         [&](int) {
             const auto names = Found(L"\\race\\*");
             for (const auto& n : names)
                 if (n == L"secret.txt")
                     outsideNames.push_back(n);
             return !names.empty();
         }},
        {"search one name",
         [&](int) {
             const auto names = Found(L"\\race\\secret.txt");
             outsideNames.insert(outsideNames.end(), names.begin(), names.end());
             return !names.empty();
         }},
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 3000 && std::chrono::steady_clock::now() < deadline; ++i)
        for (Call& c : calls)
            c.run(i) ? ++c.done : ++c.refused;
    ::kill(racer, SIGKILL);
    ::waitpid(racer, nullptr, 0);
    EXPECT_EQ(Snapshot(outside), before);
    EXPECT_EQ(FilesHolding(root, "outside"), std::vector<std::string>{});
    EXPECT_EQ(outsideNames, std::vector<std::wstring>{});
    for (const Call& c : calls) {
        if (std::string(c.what) != "search one name") {  // never found inside either
            EXPECT_GT(c.refused, 0) << c.what << ": the race did happen";
        }
        std::printf("[ figures  ] %s: %d done, %d met the link and were refused\n", c.what, c.done, c.refused);
    }
}

}  // namespace
}  // namespace qvx::test::files
