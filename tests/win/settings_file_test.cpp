#include "platform/text.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"
#include "tests/win/file_stamp.h"

#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// The folder of this program as the system names its image, apart from the code under test.
std::string ImageFolder() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = sizeof path / sizeof path[0];
    if (!QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &length)) {
        ADD_FAILURE() << "no image name: error " << GetLastError();
        return "";
    }
    const std::string image = platform::Utf8FromWide(std::wstring_view(path, length));
    return image.substr(0, image.find_last_of('\\'));
}

class ReadIniTest : public testing::Test {
  protected:
    const std::string file = settings::ProgramFolder() + "\\lookup.ini";
    void SetUp() override {
        WriteText(file, "[XR]\r\nName=XR GT\r\nEmpty=\r\nZero=0\r\nLong=" + std::string(300, 'x') +
                            "\r\n[Settings]\r\nVersionTitle=0.7F\r\n");
        StampAsNew(file);
    }
    void TearDown() override { DeleteFileA(file.c_str()); }
};

TEST_F(ReadIniTest, GivesValuesAndZeroForWhatIsMissing) {
    struct Case {
        std::string section, key, expected;
    };
    const Case cases[] = {
        {"XR", "Name", "XR GT"},
        {"XR", "Empty", ""},
        {"XR", "Zero", "0"},
        {"XR", "Missing", "0"},
        {"XRT", "Name", "0"},
        {std::string("XR\0", 3), "Name", "XR GT"},
        {"XR", "Long", std::string(254, 'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::Lookup(c.section, c.key, file), c.expected) << c.key;
    EXPECT_EQ(settings::Lookup("XR", "Name", settings::ProgramFolder() + "\\missing.ini"), "0");
}

TEST_F(ReadIniTest, SeesASectionAddedWhileRunning) {
    ASSERT_EQ(settings::Lookup("FZR", "Name", file), "0");
    std::ofstream(file, std::ios::binary | std::ios::app) << "[FZR]\r\nName=FZ50 GTR\r\n";
    StampAsNew(file);
    EXPECT_EQ(settings::Lookup("FZR", "Name", file), "FZ50 GTR");
}

TEST(ReadSettingTest, ReadsTheSettingsFileNextToTheProgram) {
    const std::string folder = ImageFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(settings::ProgramFolder(), folder);
    const std::string path = folder + "\\Settings.ini";
    EXPECT_EQ(settings::SettingsPath(), path);
    WriteText(path, "[Settings]\r\nVersionTitle=0.7F\r\n");
    StampAsNew(path);
    EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0.7F");
    EXPECT_EQ(settings::LookupSetting("VersionOffset"), "0");
    DeleteFileA(path.c_str());
    EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0");
}

} // namespace
