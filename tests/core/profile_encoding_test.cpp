// Settings.ini saved as UTF-16 is read as the UTF-8 text that a Profile counts as Windows does, and
// the address finder writes its rewrite back in the file's own encoding: a file decoded and
// encoded again is the same file, byte for byte.
#include "settings/profile.h"

#include <gtest/gtest.h>

namespace {

using settings::FileEncoding;
using namespace std::string_literals;

TEST(ProfileEncodingTest, TellsTheEncodingByTheByteOrderMark) {
    const std::pair<std::string, FileEncoding> cases[] = {
        {"\xFF\xFE[\0"s, FileEncoding::Utf16LittleEndian},
        {"\xFE\xFF\0["s, FileEncoding::Utf16BigEndian},
        {"\xEF\xBB\xBF[", FileEncoding::Utf8},
        {"[A]\r\n", FileEncoding::CodePage},
        {"\xFF", FileEncoding::CodePage},
        {"", FileEncoding::CodePage},
    };
    for (const auto& [bytes, encoding] : cases)
        EXPECT_EQ(settings::EncodingOf(bytes), encoding) << bytes;
}

// "[A]" then é, 東 and 🏎 (a pair of surrogates), in UTF-16 of either byte order.
const std::string kLittleEndian = "\xFF\xFE[\0A\0]\0\xE9\0\x71\x67\x3C\xD8\xCE\xDF"s;
const std::string kBigEndian = "\xFE\xFF\0[\0A\0]\0\xE9\x67\x71\xD8\x3C\xDF\xCE"s;
const std::string kUtf8 = "\xEF\xBB\xBF[A]\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x8F\x8E";

TEST(ProfileEncodingTest, Utf16BecomesUtf8AndGoesBackByteForByte) {
    for (const auto& [file, encoding] : {std::pair{kLittleEndian, FileEncoding::Utf16LittleEndian},
                                         std::pair{kBigEndian, FileEncoding::Utf16BigEndian}}) {
        const std::optional<std::string> text = settings::ProfileText(file);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, kUtf8);
        EXPECT_EQ(settings::FileBytes(*text, encoding), file);
        // A Profile reads it as UTF-8: its section is found.
        const settings::Profile profile(*text);
        EXPECT_TRUE(profile.Utf8());
        EXPECT_NE(profile.FindSection("A"), nullptr);
    }
    // Only a UTF-16 file changes.
    for (const std::string& file : {kUtf8, "[A]\r\nK=\xE9\r\n"s})
        for (FileEncoding encoding : {FileEncoding::CodePage, FileEncoding::Utf8}) {
            EXPECT_EQ(settings::ProfileText(file), file);
            EXPECT_EQ(settings::FileBytes(file, encoding), file);
        }
}

// Windows would read broken characters as some other character, which the finder could not write
// back as they were.
TEST(ProfileEncodingTest, Utf16ThatIsNoUtf16TextIsNotDecoded) {
    const std::string cases[] = {
        kLittleEndian + "x",          // an odd number of bytes
        "\xFF\xFE\x3C\xD8["s + "\0"s, // a high surrogate without its low one
        "\xFE\xFF\xDF\xCE"s,          // a low surrogate alone
        "\xFF\xFE\x3C\xD8"s,          // a high surrogate at the end
    };
    for (const std::string& file : cases)
        EXPECT_EQ(settings::ProfileText(file), std::nullopt);
}

} // namespace
