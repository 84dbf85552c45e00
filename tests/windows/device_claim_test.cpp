// The claim that keeps two Sonvik instances off one dongle on Windows: a named mutex made from
// the interface path, which a second claimant finds taken, and which goes with its holder.
#include "hid/windows/device_claim.h"

#include <gtest/gtest.h>

#include <thread>

namespace sonvik::windows_hid {
namespace {

const wchar_t kPath[] =
    L"\\\\?\\HID#VID_0A12&PID_1004#7&1f2e3d4c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

constexpr UINT kHeldAndExited = 7;

TEST(DeviceClaim, TheNameIsOneObjectNameWhateverTheCaseOfThePath) {
    const std::wstring name = ClaimName(kPath);
    EXPECT_EQ(name.rfind(L"Local\\Sonvik-dongle-", 0), 0u);
    EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);  // no namespace past "Local\"
    std::wstring upper = kPath;
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(towupper(c));
    }
    EXPECT_EQ(ClaimName(upper), name);
}

TEST(DeviceClaim, ASecondClaimantFindsTheDongleTakenUntilTheFirstLetsGo) {
    EXPECT_FALSE(IsInterfaceClaimed(kPath));
    const HANDLE hFirst = ClaimInterface(kPath);
    ASSERT_NE(hFirst, nullptr);
    EXPECT_TRUE(IsInterfaceClaimed(kPath));
    // Another instance: a claim from another thread fares no better than one from here.
    HANDLE hSecond = INVALID_HANDLE_VALUE;
    std::thread([&] { hSecond = ClaimInterface(kPath); }).join();
    EXPECT_EQ(hSecond, nullptr);
    EXPECT_NE(ClaimInterface(L"\\\\?\\HID#VID_0A12&PID_1004#other"), nullptr);  // another dongle

    ReleaseClaim(hFirst);
    EXPECT_FALSE(IsInterfaceClaimed(kPath));
    const HANDLE hThird = ClaimInterface(kPath);
    EXPECT_NE(hThird, nullptr);
    ReleaseClaim(hThird);
}

// The claim goes with the process that held it, however it ended.
TEST(DeviceClaim, AClaimGoesWithItsProcess) {
    wchar_t szSelf[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    std::wstring command =
        std::wstring(L"\"") + szSelf +
        L"\" --gtest_filter=DeviceClaim.DISABLED_HoldAndExit --gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, 30000);
    DWORD nExitCode = 0;
    GetExitCodeProcess(process.hProcess, &nExitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(nExitCode, kHeldAndExited);  // it did claim
    EXPECT_FALSE(IsInterfaceClaimed(kPath));
}

// Run only by the case above, in a process of its own: claims, and exits without letting go.
TEST(DeviceClaim, DISABLED_HoldAndExit) {
    ExitProcess(ClaimInterface(kPath) != nullptr ? kHeldAndExited : 1);
}

}  // namespace
}  // namespace sonvik::windows_hid
