// sonvik.exe's own resources, read back as Windows reads them: the version resource that fills
// the Details tab of its Properties, the manifest that picks the common controls, the DPI
// awareness and the execution level, and the icon's images.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The program built beside the tests, as a Windows path (Wine maps the build machine's root
// to drive Z:).
std::wstring ProgramPath() {
    std::string path = SONVIK_EXE;
    if (!path.empty() && path.front() == '/') {
        path = "Z:" + path;
    }
    std::wstring wide(path.begin(), path.end());
    for (wchar_t& c : wide) {
        c = c == L'/' ? L'\\' : c;
    }
    return wide;
}

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(ProgramResources, TheVersionResourceCarriesTheProjectsVersionAndLicence) {
    const std::wstring path = ProgramPath();
    DWORD nHandle = 0;
    const DWORD nSize = GetFileVersionInfoSizeW(path.c_str(), &nHandle);
    ASSERT_GT(nSize, 0u) << "no version resource";
    std::vector<BYTE> info(nSize);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, nSize, info.data()));

    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nLength));
    EXPECT_EQ(HIWORD(pFixed->dwFileVersionMS), SONVIK_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(pFixed->dwFileVersionMS), SONVIK_VERSION_MINOR);
    EXPECT_EQ(HIWORD(pFixed->dwFileVersionLS), SONVIK_VERSION_PATCH);
    EXPECT_EQ(pFixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct {
        const wchar_t* pszName;
        std::wstring expected;
    } values[] = {
        {L"ProductName", L"Sonvik"},
        {L"ProductVersion", Widen(SONVIK_VERSION_TEXT)},
        {L"FileVersion", Widen(SONVIK_VERSION_TEXT)},
        {L"OriginalFilename", L"sonvik.exe"},
        {L"LegalCopyright", L"Copyright the Sonvik authors. MIT licence."},
    };
    for (const auto& value : values) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + value.pszName;
        wchar_t* pszValue = nullptr;
        ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&pszValue),
                                   &nLength))
            << std::string(query.begin(), query.end());
        EXPECT_EQ(std::wstring(pszValue), value.expected);
    }
    wchar_t* pszDescription = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&pszDescription), &nLength));
    EXPECT_NE(std::wstring(pszDescription).find(L"hands-free dongle"), std::wstring::npos);
}

TEST(ProgramResources, TheManifestAsksForCommonControls6PerMonitorDpiAndNoElevation) {
    const HMODULE hProgram = LoadLibraryExW(
        ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(hProgram, nullptr);
    const HRSRC hResource = FindResourceW(hProgram, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(hResource, nullptr) << "no manifest";
    const auto* pText = static_cast<const char*>(LockResource(LoadResource(hProgram, hResource)));
    const std::string manifest(pText, SizeofResource(hProgram, hResource));
    FreeLibrary(hProgram);
    for (const char* pszPart :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "<requestedExecutionLevel level=\"asInvoker\"", "PerMonitorV2", "true/pm",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
          "version=\"" SONVIK_VERSION_TEXT ".0\""}) {
        EXPECT_NE(manifest.find(pszPart), std::string::npos) << pszPart;
    }
}

// The icon group holds an image drawn for each side Windows asks for at 100 % and 200 %; the
// others are drawn down from the next larger.
TEST(ProgramResources, TheIconHasImagesOf32And64Pixels) {
    const HMODULE hProgram = LoadLibraryExW(
        ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(hProgram, nullptr);
    // RT_GROUP_ICON and RT_ICON, as wide names.
    const HRSRC hGroup = FindResourceW(hProgram, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14));
    ASSERT_NE(hGroup, nullptr) << "no icon";
    auto* pDirectory = static_cast<BYTE*>(LockResource(LoadResource(hProgram, hGroup)));
    for (const int nSide : {32, 64}) {
        SCOPED_TRACE(nSide);
        const int nId =
            LookupIconIdFromDirectoryEx(pDirectory, TRUE, nSide, nSide, LR_DEFAULTCOLOR);
        const HRSRC hImage = FindResourceW(hProgram, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(3));
        ASSERT_NE(hImage, nullptr);
        const auto* pInfo =
            static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(hProgram, hImage)));
        EXPECT_EQ(pInfo->biWidth, nSide);
        EXPECT_EQ(pInfo->biHeight, 2 * nSide);  // the colours and the mask
    }
    FreeLibrary(hProgram);
}

}  // namespace
