#include "settings/settings_file.h"
#include "tests/win/file_stamp.h"

#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

std::string TestFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string file(path, length);
    return file.substr(0, file.find_last_of('\\'));
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    StampAsNew(path);
}

class ReadIniTest : public testing::Test {
  protected:
    const std::string file = TestFolder() + "\\lookup.ini";
    void SetUp() override {
        WriteFile(file, "[XR]\r\nName=XR GT\r\nEmpty=\r\nZero=0\r\nLong=" + std::string(300, 'x') +
                            "\r\n[Settings]\r\nVersionTitle=0.7F\r\n");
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
    EXPECT_EQ(settings::Lookup("XR", "Name", TestFolder() + "\\missing.ini"), "0");
}

TEST_F(ReadIniTest, SeesASectionAddedWhileRunning) {
    ASSERT_EQ(settings::Lookup("FZR", "Name", file), "0");
    std::ofstream(file, std::ios::binary | std::ios::app) << "[FZR]\r\nName=FZ50 GTR\r\n";
    StampAsNew(file);
    EXPECT_EQ(settings::Lookup("FZR", "Name", file), "FZ50 GTR");
}

TEST(ReadSettingTest, ReadsTheSettingsFileNextToTheProgram) {
    const std::string path = TestFolder() + "\\Settings.ini";
    EXPECT_EQ(settings::SettingsPath(), path);
    WriteFile(path, "[Settings]\r\nVersionTitle=0.7F\r\n");
    EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0.7F");
    EXPECT_EQ(settings::LookupSetting("VersionOffset"), "0");
    DeleteFileA(path.c_str());
    EXPECT_EQ(settings::LookupSetting("VersionTitle"), "0");
}

} // namespace
