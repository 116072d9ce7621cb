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

bool LookupReaches(std::string_view name, std::string_view sectionName) {
    return SameName(sectionName, TrimBlanks(UpToNul(name)));
}

Profile::Profile(std::string_view text) : text_(text) {
    if (text_.starts_with(kByteOrderMark)) byteOrderMark_ = text_.substr(0, kByteOrderMark.size());
    sections_.push_back({});
    for (std::size_t at = byteOrderMark_.size(); at < text_.size();) {
        Line line{at, at, at};
        while (line.contentEnd < text_.size() && !IsLineEnd(text_[line.contentEnd]))
            ++line.contentEnd;
        line.end = line.contentEnd;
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
        const std::size_t close = trimmed.rfind(']');
        if (close != std::string_view::npos) {
            sections_.push_back({TrimBlanks(trimmed.substr(1, close - 1)), index, index, {}});
            return;
        }
    }
    Section& section = sections_.back();
    section.lastLine = index;
    const std::size_t equals = trimmed.find('=');
    const auto offset = [&](std::string_view part) {
        return static_cast<std::size_t>(part.data() - text_.data());
    };
    if (equals == std::string_view::npos) {
        const std::size_t end = offset(trimmed) + trimmed.size();
        section.entries.push_back({trimmed, index, end, end, false});
        return;
    }
    const std::string_view value = TrimBlanks(trimmed.substr(equals + 1));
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
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value.remove_prefix(1);
    std::string_view copied = Prefix(value, kLongestValue);
    if (quoted && Units(value) <= kLongestValue + 1) copied = Prefix(copied, Units(copied) - 1);
    return std::string(copied);
}

std::string Profile::Value(const Entry& entry) const {
    if (!entry.hasValue) return std::string(kDefault);
    return Cut(UpToNul(text_.substr(entry.valueStart, entry.valueEnd - entry.valueStart)));
}

std::string Profile::Lookup(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    const Entry* entry = found ? FindEntry(*found, key) : nullptr;
    return entry ? Value(*entry) : std::string(kDefault);
}

std::vector<const Profile::Section*> Profile::NamedSections() const {
    std::vector<const Section*> named;
    for (const Section& section : sections_)
        if (!UpToNul(section.name).empty() && FindSection(section.name) == &section)
            named.push_back(&section);
    return named;
}

} // namespace settings
