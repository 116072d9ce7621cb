/*
 * Reads the text of an INI profile and answers lookups in it by the rules of the Windows profile
 * functions. File bytes first pass through ProfileText, which turns UTF-16 into UTF-8 behind a
 * byte order mark; FileBytes takes the text back to the file's encoding. The Profile constructor
 * splits the text into lines and sorts them into sections and entries, which Lookup then searches.
 * Profile views the text instead of copying it, so the text must outlive the profile.
 */
#include "settings/profile.h"

#include "platform/ascii_case.h"

#include <algorithm>

namespace settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDefault = "0";

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The lookup's blanks: ASCII white space and ^Z, an end of file of old.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1A';
}

} // namespace

namespace {

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Each further byte carries six bits, and the lead byte takes what remains: U+20AC becomes E2 82
// AC.
void AppendUtf8(std::string& text, char32_t c) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        text += byte(c);
    } else if (c < 0x800) {
        text += byte(0xC0 | c >> 6);
        text += byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += byte(0xE0 | c >> 12);
        text += byte(0x80 | (c >> 6 & 0x3F));
        text += byte(0x80 | (c & 0x3F));
    } else {
        text += byte(0xF0 | c >> 18);
        text += byte(0x80 | (c >> 12 & 0x3F));
        text += byte(0x80 | (c >> 6 & 0x3F));
        text += byte(0x80 | (c & 0x3F));
    }
}

// The UTF-16 units of a file's bytes after its byte order mark, in its byte order.
class Utf16Units {
  public:
    Utf16Units(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}
    // Rounds an odd byte count down; Utf8FromUtf16 turns such text away before it counts units.
    std::size_t size() const { return bytes_.size() / 2; }
    char32_t operator[](std::size_t index) const {
        // Without the unsigned type a byte from 0x80 up could be sign-extended and spoil the
        // combined unit.
        const auto first = static_cast<unsigned char>(bytes_[2 * index]);
        const auto second = static_cast<unsigned char>(bytes_[2 * index + 1]);
        return bigEndian_ ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    }

  private:
    std::string_view bytes_;
    bool bigEndian_;
};

// Gives nullopt for an odd byte count or an unpaired surrogate. The result opens with the UTF-8
// mark, though the source's own mark is already removed: the mark is what lets FileBytes turn the
// text into UTF-16 again.
std::optional<std::string> Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    const Utf16Units units(bytes, bigEndian);
    std::string text(kByteOrderMark);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (IsLowSurrogate(c)) return std::nullopt;
        if (IsHighSurrogate(c)) {
            if (i + 1 == units.size() || !IsLowSurrogate(units[i + 1])) return std::nullopt;
            // The increment also consumes the low surrogate, so the loop does not meet it alone.
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        AppendUtf8(text, c);
    }
    return text;
}

// 0 for a byte that starts no character: a continuation byte, or the start of an overlong form or
// of one beyond U+10FFFF.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead < 0xF5 ? 4 : 0;
}

// The next character of UTF-8 text, and how many bytes it took; a byte that starts no character
// is the replacement character.
std::pair<char32_t, std::size_t> NextCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || length > text.size()) return {kReplacement, 1};
    // The mask strips the length bits from the lead byte: 0x1F, 0x0F and 0x07 for lengths 2, 3 and
    // 4. A single byte skips it, since 0x7F >> 1 would cut a bit from ASCII letters.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        // Only the lead byte is given up, so the byte that broke the sequence is read again as a
        // start: E2 41 gives the replacement character, then "A".
        if ((next & 0xC0) != 0x80) return {kReplacement, 1};
        c = c << 6 | (next & 0x3F);
    }
    return {c, length};
}

void AppendUtf16(std::string& bytes, char32_t unit, bool bigEndian) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
}

// Expects text without its byte order mark and writes the UTF-16 one itself. NextCharacter takes
// at least one byte each time, so the loop ends on malformed text too.
std::string Utf16FromUtf8(std::string_view text, bool bigEndian) {
    std::string bytes(bigEndian ? kUtf16BigEndianMark : kUtf16LittleEndianMark);
    while (!text.empty()) {
        const auto [c, length] = NextCharacter(text);
        text.remove_prefix(length);
        if (c < 0x10000) {
            AppendUtf16(bytes, c, bigEndian);
            continue;
        }
        // The 20 bits above 0x10000 are split into two tens: U+1F600 leaves 0xF600, which gives
        // D83D and DE00.
        AppendUtf16(bytes, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        AppendUtf16(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    }
    return bytes;
}

} // namespace

FileEncoding EncodingOf(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) return FileEncoding::Utf8;
    if (bytes.starts_with(kUtf16LittleEndianMark)) return FileEncoding::Utf16LittleEndian;
    if (bytes.starts_with(kUtf16BigEndianMark)) return FileEncoding::Utf16BigEndian;
    return FileEncoding::CodePage;
}

// Text in UTF-8 or a code page comes back byte for byte, with any mark kept; nullopt means
// malformed UTF-16.
std::optional<std::string> ProfileText(std::string_view bytes) {
    const FileEncoding encoding = EncodingOf(bytes);
    if (encoding != FileEncoding::Utf16LittleEndian && encoding != FileEncoding::Utf16BigEndian)
        return std::string(bytes);
    // Both UTF-16 marks are two bytes long, so the size of one serves for either.
    return Utf8FromUtf16(bytes.substr(kUtf16LittleEndianMark.size()),
                         encoding == FileEncoding::Utf16BigEndian);
}

// Text without the UTF-8 mark is returned unchanged even when a UTF-16 encoding is asked for.
std::string FileBytes(std::string_view profileText, FileEncoding encoding) {
    if ((encoding != FileEncoding::Utf16LittleEndian && encoding != FileEncoding::Utf16BigEndian) ||
        !profileText.starts_with(kByteOrderMark))
        return std::string(profileText);
    return Utf16FromUtf8(profileText.substr(kByteOrderMark.size()),
                         encoding == FileEncoding::Utf16BigEndian);
}

// The result still points into the given text, which ReadLine relies on to work out offsets.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Names count up to a NUL, on both sides.
bool SameName(std::string_view a, std::string_view b) {
    return platform::SameIgnoringAsciiCase(UpToNul(a), UpToNul(b));
}

// Windows counts a text in UTF-16 units: one for each UTF-8 character, two for one beyond the
// basic plane (of four bytes).
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The number of leading bytes that fit in count units. A four-byte character is not split: with
// one unit left, the cut falls in front of it. The minimum keeps a character truncated at the end
// of the text from carrying the result past it.
std::size_t Utf8BytesOfUnits(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(text[at]));
        const std::size_t units = length == 4 ? 2 : 1;
        if (units > count) break;
        count -= units;
        at = std::min(text.size(), at + length);
    }
    return at;
}

std::size_t Utf8Units(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(text[at]));
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

} // namespace

// The name asked for is cut at its NUL and then trimmed, while the section's is only cut. A header
// whose name has a blank in front of a NUL is therefore not reached.
bool LookupReaches(std::string_view name, std::string_view sectionName) {
    return SameName(sectionName, TrimBlanks(UpToNul(name)));
}

Profile::Profile(std::string_view text) : text_(text) {
    if (text_.starts_with(kByteOrderMark)) byteOrderMark_ = text_.substr(0, kByteOrderMark.size());
    // A nameless section stands first and takes the lines in front of the first header. ReadLine
    // needs it, as it adds to the last section, and FirstHeaderLine counts on its place.
    sections_.push_back({});
    for (std::size_t at = byteOrderMark_.size(); at < text_.size();) {
        Line line{at, at, at};
        while (line.contentEnd < text_.size() && !IsLineEnd(text_[line.contentEnd]))
            ++line.contentEnd;
        line.end = line.contentEnd;
        // A whole run of line ends closes one line, so empty lines get no Line of their own:
        // "a\r\n\r\nb" makes two lines, the first ending at offset 5.
        while (line.end < text_.size() && IsLineEnd(text_[line.end]))
            ++line.end;
        lines_.push_back(line);
        ReadLine(lines_.size() - 1);
        at = line.end;
    }
}

void Profile::ReadLine(std::size_t index) {
    const std::string_view trimmed = TrimBlanks(Content(lines_[index]));
    if (trimmed.empty()) return;
    if (trimmed.front() == '[') {
        // The last bracket closes the name: "[a]b] c" names "a]b", and what follows is dropped. A
        // line with no closing bracket falls through and becomes an entry.
        const std::size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            sections_.push_back({TrimBlanks(trimmed.substr(1, close - 1)), index, index, {}});
            return;
        }
    }
    Section& section = sections_.back();
    // Blank lines return earlier, so lastLine stays on the section's last line with content.
    section.lastLine = index;
    const std::size_t equals = trimmed.find('=');
    const auto offset = [&](std::string_view part) {
        return static_cast<std::size_t>(part.data() - text_.data());
    };
    if (equals == std::string_view::npos) {
        const std::size_t end = offset(trimmed) + trimmed.size();
        // A line without "=" is an entry named by the whole line. Its empty value sits at the
        // line's end, and Value answers it with the default.
        section.entries.push_back({trimmed, index, end, end, false});
        return;
    }
    const std::string_view value = TrimBlanks(trimmed.substr(equals + 1));
    // An empty value is placed at the end of the trimmed line, right behind the "=". For "a = b"
    // at the start of the text, the value runs from 4 to 5.
    const std::size_t valueStart = value.empty() ? offset(trimmed) + trimmed.size() : offset(value);
    section.entries.push_back({TrimBlanks(trimmed.substr(0, equals)), index, valueStart,
                               valueStart + value.size(), true});
}

std::string_view Profile::Content(const Line& line) const {
    return text_.substr(line.start, line.contentEnd - line.start);
}

std::string_view Profile::Ending(const Line& line) const {
    return text_.substr(line.contentEnd, line.end - line.contentEnd);
}

std::size_t Profile::FirstHeaderLine() const {
    return sections_.size() > 1 ? sections_[1].headerLine : lines_.size();
}

// Where several sections share a name, the first one answers, and later ones stay hidden from
// lookups.
const Profile::Section* Profile::FindSection(std::string_view name) const {
    const auto found = std::ranges::find_if(
        sections_, [&](const Section& section) { return LookupReaches(name, section.name); });
    return found == sections_.end() ? nullptr : &*found;
}

const Profile::Entry* Profile::FindEntry(const Section& section, std::string_view key) const {
    key = TrimBlanks(UpToNul(key));
    const auto found = std::ranges::find_if(
        section.entries, [&](const Entry& entry) { return SameName(entry.name, key); });
    return found == section.entries.end() ? nullptr : &*found;
}

// Text that is not UTF-8 counts one unit for each byte.
std::size_t Profile::Units(std::string_view text) const {
    return Utf8() ? Utf8Units(text) : text.size();
}

std::string_view Profile::Prefix(std::string_view text, std::size_t units) const {
    return text.substr(0, Utf8() ? Utf8BytesOfUnits(text, units) : units);
}

// The lookup copies a value into a buffer of 255 characters. A quoted one loses its opening quote
// before the copy and its last character after it, which is the closing quote unless the copy
// has cut the value.
std::string Profile::Cut(std::string_view value) const {
    // Two characters at least, so that a lone quote does not serve as both opening and closing
    // one.
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value.remove_prefix(1);
    std::string_view copied = Prefix(value, kLongestValue);
    // The value still holds its closing quote here: "abc" in quotes has four units left and loses
    // the last. With exactly kLongestValue characters between the quotes, the copy has already
    // dropped the closing quote, so this takes the last real character as well. Anything longer
    // keeps the full copy.
    if (quoted && Units(value) <= kLongestValue + 1) copied = Prefix(copied, Units(copied) - 1);
    return std::string(copied);
}

std::string Profile::Value(const Entry& entry) const {
    if (!entry.hasValue) return std::string(kDefault);
    // The NUL cut comes before the quotes are judged: a value whose closing quote lies behind a
    // NUL counts as unquoted and keeps its opening quote.
    return Cut(UpToNul(text_.substr(entry.valueStart, entry.valueEnd - entry.valueStart)));
}

// A missing section, a missing key and a key without "=" all give "0"; a key with nothing behind
// its "=" gives an empty string.
std::string Profile::Lookup(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    const Entry* entry = found ? FindEntry(*found, key) : nullptr;
    return entry ? Value(*entry) : std::string(kDefault);
}

// Lists the sections that a lookup by their own name reaches, in file order, which leaves out
// nameless ones and later duplicates. The pointers lead into sections_ and are valid no longer
// than the profile.
std::vector<const Profile::Section*> Profile::NamedSections() const {
    std::vector<const Section*> named;
    for (const Section& section : sections_)
        if (!UpToNul(section.name).empty() && FindSection(section.name) == &section)
            named.push_back(&section);
    return named;
}

} // namespace settings
