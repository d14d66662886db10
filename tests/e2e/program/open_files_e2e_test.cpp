// The real program started under a limit of open files too low for its start:
// the start ends at once with its reason and exit code, never hangs at a
// message box nothing can answer, and leaves the user's settings as they were.
#include "program_driver.h"
#include "sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using qvx::test::Program;

TEST(OpenFiles, AStartShortOfDescriptorsEndsWithItsReason)
{
    // 14 and 15: the fonts and the data folder could not be looked at (then a
    // message box waited for ever). Lower limits leave the sanitizer build's
    // own checks too few descriptors before the program's code runs at all.
    for (const int limit : {14, 15}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        Program app("open-files-" + std::to_string(limit));
        // The shortage would fail the sanitizer's type check.
        const qvx::test::NoSanitizerTypeCheck typeCheckOff(
            qvx::test::Sandbox::Current().MakeDir("ubsan-" + std::to_string(limit)));
        qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n\"bDebug\"=dword:00000001\n");
        const std::string hive = app.UserHive();
        const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
        int status = -1;
        // A start that hung would be ended after 120 s and give 137.
        const std::string out = qvx::test::RunInEnvironment(
            app, "/bin/sh",
            {"-c", "exec timeout -s KILL 120 prlimit \"$1\" \"$0\" --headless 2>&1", qvx::test::ProgramPath(), nofile},
            &status);
        EXPECT_EQ(status, 3) << out;
        EXPECT_NE(out.find("quorvelix: Quorvelix cannot start: too many open files. The limit of open files is " +
                           std::to_string(limit) + ";"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("data folder"), std::string::npos) << out;
        EXPECT_EQ(app.UserHive(), hive);
    }
}

}  // namespace
