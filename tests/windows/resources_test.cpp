// sonvik.exe's own resources, read back as Windows reads them: the version resource that fills
// the Details tab of its Properties, the manifest that picks the common controls, the DPI
// awareness and the execution level, and the icon's images.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

// The program loaded for its resources only, as Explorer and the loader read them.
class ProgramImage {
  public:
    ProgramImage()
        : m_hProgram(LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ProgramImage() {
        if (m_hProgram != nullptr) {
            FreeLibrary(m_hProgram);
        }
    }
    ProgramImage(const ProgramImage&) = delete;
    ProgramImage& operator=(const ProgramImage&) = delete;

    // The resource's bytes; empty when the program has none of that type and ID.
    std::string_view Resource(int nType, int nId) const {
        const HRSRC hResource =
            m_hProgram != nullptr
                ? FindResourceW(m_hProgram, MAKEINTRESOURCEW(nId), MAKEINTRESOURCEW(nType))
                : nullptr;
        if (hResource == nullptr) {
            return {};
        }
        return {static_cast<const char*>(LockResource(LoadResource(m_hProgram, hResource))),
                SizeofResource(m_hProgram, hResource)};
    }

  private:
    HMODULE m_hProgram;
};

// Resource types, as numbers for the wide lookups.
constexpr int kIconImage = 3;   // RT_ICON
constexpr int kIconGroup = 14;  // RT_GROUP_ICON
constexpr int kManifest = 24;   // RT_MANIFEST

TEST(ProgramResources, TheManifestAsksForCommonControls6PerMonitorDpiAndNoElevation) {
    const ProgramImage program;
    const std::string_view manifest = program.Resource(kManifest, 1);
    ASSERT_FALSE(manifest.empty()) << "no manifest";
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
    const ProgramImage program;
    const std::string_view directory = program.Resource(kIconGroup, 128);
    ASSERT_FALSE(directory.empty()) << "no icon";
    for (const int nSide : {32, 64}) {
        SCOPED_TRACE(nSide);
        const int nId = LookupIconIdFromDirectoryEx(
            reinterpret_cast<BYTE*>(const_cast<char*>(directory.data())), TRUE, nSide, nSide,
            LR_DEFAULTCOLOR);
        const std::string_view image = program.Resource(kIconImage, nId);
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        const auto* pInfo = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
        EXPECT_EQ(pInfo->biWidth, nSide);
        EXPECT_EQ(pInfo->biHeight, 2 * nSide);  // the colours and the mask
    }
}

}  // namespace
