/*
 * Checks the binary record of a car preset: its exact bytes, how decoding copes with cut, overlong
 * and random input, and which decoded members the editor's controls can take. Encoding and
 * decoding are tested against fixed byte tables first, then against each other. Decoding reports a
 * short record through its complete flag and still returns the members it could read. Whether
 * indexes are in range is a separate question, put to MembersFit.
 */
#include "car_editor/car_preset.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using car_editor::CarPreset;
using car_editor::DecodeCarPreset;
using car_editor::EncodeCarPreset;
using Bytes = std::vector<std::uint8_t>;

// Floats compare by their bits, so that NaNs and -0 count as what they are.
void ExpectSameRecord(const CarPreset& actual, const CarPreset& expected) {
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    EXPECT_EQ(actual.carCode, expected.carCode);
    EXPECT_EQ(actual.driveTrainIndex, expected.driveTrainIndex);
    EXPECT_EQ(bits(actual.engineSize), bits(expected.engineSize));
    EXPECT_EQ(bits(actual.power), bits(expected.power));
    EXPECT_EQ(bits(actual.torque), bits(expected.torque));
    EXPECT_EQ(bits(actual.powerband), bits(expected.powerband));
    EXPECT_EQ(actual.cylinderIndex, expected.cylinderIndex);
    EXPECT_EQ(actual.engineLayoutIndex, expected.engineLayoutIndex);
    EXPECT_EQ(actual.turbo, expected.turbo);
    EXPECT_EQ(actual.comment, expected.comment);
}

const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

// One record and its stored form, used in both directions; the name only labels failures.
struct LayoutCase {
    const char* name;
    CarPreset preset;
    Bytes bytes;
};

// Each text is a two-byte length, low byte first, followed by its bytes. Between the two texts lie
// one drive-train byte, four little-endian floats and three single bytes. For example, 1950.0f is
// 0x44F3C000 and is stored as 00 C0 F3 44. Strings with an embedded NUL are built with an explicit
// length, since the literal alone would end at the first zero.
const LayoutCase kLayouts[] = {
    {"empty comment",
     {"XFG", 2, 1950.0f, 150.0f, 0.5f, -2.0f, 5, 1, 0, ""},
     {0x03, 0x00, 'X',  'F',  'G',  0x02, 0x00, 0xC0, 0xF3, 0x44, 0x00, 0x00, 0x16, 0x43,
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x05, 0x01, 0x00, 0x00, 0x00}},
    {"NUL and high bytes, NaN and -0",
     {std::string("R\0\x80", 3), 0, kQuietNaN, -0.0f, std::bit_cast<float>(0x7FC12345u), 1.0f, 11,
      2, 1, std::string("a\0\xE9\r\n", 5)},
     {0x03, 0x00, 'R',  0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0x7F, 0x00,
      0x00, 0x00, 0x80, 0x45, 0x23, 0xC1, 0x7F, 0x00, 0x00, 0x80, 0x3F,
      0x0B, 0x02, 0x01, 0x05, 0x00, 'a',  0x00, 0xE9, '\r', '\n'}},
    {"code of another length",
     {"", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 1, "ok"},
     {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 'o',  'k'}},
};

TEST(CarPresetLayout, EncodesAndDecodesByteForByte) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeCarPreset(c.preset), c.bytes);
        const auto file = DecodeCarPreset(c.bytes);
        EXPECT_TRUE(file.complete);
        ExpectSameRecord(file.preset, c.preset);
    }
}

TEST(CarPresetLayout, IgnoresBytesAfterTheRecord) {
    const LayoutCase& c = kLayouts[1];
    Bytes longer = c.bytes;
    // The stored comment length of 5 ends the record, so these bytes must neither join the comment
    // nor make the record incomplete.
    longer.insert(longer.end(), {0x07, 0x00, 0xFF, 'Z'});
    const auto file = DecodeCarPreset(longer);
    EXPECT_TRUE(file.complete);
    ExpectSameRecord(file.preset, c.preset);
}

TEST(CarPresetLayout, TakesTextsUpToSixteenBitsAndRefusesLonger) {
    CarPreset preset{"XRT", 0, 0, 0, 0, 0, 0, 0, 0, std::string(car_editor::kMaxTextBytes, 'c')};
    const Bytes bytes = EncodeCarPreset(preset);
    // The 27 bytes are 2 + 3 for the code, 1 for the drive train, 16 for the floats, 3 for the
    // single bytes and 2 for the comment's length. The assertion also keeps the indexing below
    // within bounds.
    ASSERT_EQ(bytes.size(), 27u + car_editor::kMaxTextBytes);
    EXPECT_EQ(bytes[25], 0xFF);
    EXPECT_EQ(bytes[26], 0xFF);
    EXPECT_EQ(DecodeCarPreset(bytes).preset.comment, preset.comment);

    // One byte more makes 65536, which a two-byte length can't hold, so encoding must throw
    // instead of storing a wrapped length of 0.
    preset.comment.push_back('c');
    EXPECT_THROW(EncodeCarPreset(preset), std::length_error);
}

// Where each member of a record with a three-byte code lies, and how to copy it.
struct MemberSpan {
    // Half-open range: end is the offset just past the member and equals the begin of the next.
    std::size_t begin, end;
    void (*copy)(const CarPreset& from, CarPreset& to);
};

// Only the comment's end varies. Its span starts at its length bytes, so a cut inside the length
// counts as a cut through the comment. A code that isn't three bytes long would shift every later
// offset.
std::vector<MemberSpan> MemberSpans(std::size_t commentBytes) {
    return {
        {0, 5, [](const CarPreset& f, CarPreset& t) { t.carCode = f.carCode; }},
        {5, 6, [](const CarPreset& f, CarPreset& t) { t.driveTrainIndex = f.driveTrainIndex; }},
        {6, 10, [](const CarPreset& f, CarPreset& t) { t.engineSize = f.engineSize; }},
        {10, 14, [](const CarPreset& f, CarPreset& t) { t.power = f.power; }},
        {14, 18, [](const CarPreset& f, CarPreset& t) { t.torque = f.torque; }},
        {18, 22, [](const CarPreset& f, CarPreset& t) { t.powerband = f.powerband; }},
        {22, 23, [](const CarPreset& f, CarPreset& t) { t.cylinderIndex = f.cylinderIndex; }},
        {23, 24,
         [](const CarPreset& f, CarPreset& t) { t.engineLayoutIndex = f.engineLayoutIndex; }},
        {24, 25, [](const CarPreset& f, CarPreset& t) { t.turbo = f.turbo; }},
        {25, 27 + commentBytes, [](const CarPreset& f, CarPreset& t) { t.comment = f.comment; }},
    };
}

TEST(CarPresetDecode, EveryTruncationIsIncompleteWithLaterMembersEmpty) {
    const CarPreset original{"FZR", 1, 1950.0f, 150.0f, 200.0f, 0.75f, 7, 2, 1, "wet setup"};
    const Bytes full = EncodeCarPreset(original);
    const auto spans = MemberSpans(original.comment.size());
    // Catches a span table that no longer matches the encoder; here both ends are 27 + 9 = 36.
    ASSERT_EQ(spans.back().end, full.size());
    EXPECT_TRUE(DecodeCarPreset(full).complete);

    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto file = DecodeCarPreset(std::span(full).first(cut));
        EXPECT_FALSE(file.complete);
        // Members before the cut read as stored, those beyond it as 0 or ""; a member that the
        // cut runs through may read as anything.
        CarPreset expected;
        for (const MemberSpan& m : spans) {
            if (m.end <= cut) m.copy(original, expected);
            // Taking the decoded value as the expected one accepts whatever a split member holds.
            // With a cut at 8, engineSize (6 to 10) is exempt, while power and all later members
            // must still be empty. With a cut at 10 no member is split, and engineSize must be
            // exact.
            if (m.begin < cut && cut < m.end) m.copy(file.preset, expected);
        }
        ExpectSameRecord(file.preset, expected);
    }
}

TEST(CarPresetDecode, RandomBytesDecodeSafelyAndCompleteOnesReencodeToTheirPrefix) {
    // The fixed seed makes the engine yield the same sequence on every run, so a failing round can
    // be repeated.
    std::mt19937 random(20240611);
    // The distributions use int because the standard doesn't allow 8-bit types for them; results
    // are narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> size(0, 64);
    std::uniform_int_distribution<int> shortText(0, 12);
    int completeCount = 0;
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes(static_cast<std::size_t>(size(random)));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        // Half the buffers get short text lengths, so that many hold a whole record.
        if (round % 2 == 0 && bytes.size() >= 2) {
            bytes[0] = static_cast<std::uint8_t>(shortText(random));
            bytes[1] = 0;
            // The comment's length follows the code's 2 length bytes, the code itself and 20 bytes
            // of fixed members, so a three-byte code puts it at 25.
            const std::size_t commentLength = 22u + bytes[0];
            // A buffer too short to hold the comment's length is left as it is and decodes as
            // incomplete.
            if (bytes.size() >= commentLength + 2) {
                bytes[commentLength] = static_cast<std::uint8_t>(shortText(random));
                bytes[commentLength + 1] = 0;
            }
        }
        const auto file = DecodeCarPreset(bytes);
        if (!file.complete) continue;
        ++completeCount;
        const Bytes again = EncodeCarPreset(file.preset);
        // Random bytes may run on after the record, so only a prefix has to match. This check must
        // come first, as std::equal would otherwise read past the end of the buffer.
        ASSERT_LE(again.size(), bytes.size());
        ASSERT_TRUE(std::equal(again.begin(), again.end(), bytes.begin())) << "round " << round;
    }
    // Keeps the test from passing emptily if decoding were to call nearly every buffer incomplete.
    EXPECT_GT(completeCount, 500);
}

// The four range-limited members of a preset and the expected reason for refusing them.
struct FitCase {
    std::uint8_t driveTrain, cylinder, engine, turbo;
    const char* unfit; // nullptr: every member fits
};

TEST(CarPresetFit, NamesTheFirstMemberThatNoControlCanTake) {
    // The second row holds the highest values that fit: 2, 11, 2 and 1. The last rows have several
    // bad members, and the reason must name the first in record order: {1, 20, 9, 7} reports the
    // cylinder index, not the engine layout or turbo.
    const FitCase cases[] = {
        {0, 0, 0, 0, nullptr},
        {2, 11, 2, 1, nullptr},
        {3, 0, 0, 0, "the drive-train index 3"},
        {0, 12, 0, 0, "the cylinder index 12"},
        {0, 14, 0, 0, "the cylinder index 14"},
        {0, 0, 3, 0, "the engine-layout index 3"},
        {0, 0, 0, 2, "the turbo state 2"},
        {0, 0, 0, 255, "the turbo state 255"},
        {255, 255, 255, 255, "the drive-train index 255"},
        {1, 20, 9, 7, "the cylinder index 20"},
        {1, 11, 9, 7, "the engine-layout index 9"},
    };
    for (const FitCase& c : cases) {
        CarPreset preset;
        preset.driveTrainIndex = c.driveTrain;
        preset.cylinderIndex = c.cylinder;
        preset.engineLayoutIndex = c.engine;
        preset.turbo = c.turbo;
        const auto fit = car_editor::MembersFit(preset);
        // The null reason of a fitting case is replaced by a text, so the trace never gets a null
        // pointer.
        SCOPED_TRACE(c.unfit ? c.unfit : "fits");
        if (c.unfit) {
            ASSERT_FALSE(fit);
            EXPECT_EQ(fit.Reason(), c.unfit);
        } else {
            EXPECT_TRUE(fit);
        }
    }
}

} // namespace
