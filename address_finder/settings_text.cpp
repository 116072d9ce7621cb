#include "address_finder/settings_text.h"

#include "address_finder/address_search.h"
#include "address_finder/car_values.h"
#include "game_link/game_monitor.h"
#include "game_link/hex_address.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace address_finder {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kSettingsSection = "Settings";
// The profile lookup hands back at most this many characters of a value.
constexpr std::size_t kLongestValue = 254;

// One line of the file, without its line end.
struct Line {
    std::string_view content;
    std::string_view ending; // "\r\n", "\n", or "" for a last line without one
};

// A key of a section: the first line that gives it.
struct Entry {
    std::string key;
    std::size_t line = 0;
    // Where the value stands in the line, quotes included, so that it can be replaced.
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    std::string value; // as the lookup gives it
};

// A section: the first one of its name; later ones of the same name are never read.
struct Section {
    std::string name;
    std::size_t lastLine = 0; // the last line that is not blank before the next section
    std::vector<Entry> entries;
};

// The file as the profile lookup sees it.
struct Profile {
    std::string_view byteOrderMark;
    std::vector<Line> lines;
    std::vector<Section> sections;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        const std::size_t contentEnd = end > 0 && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(
            {text.substr(0, contentEnd), text.substr(contentEnd, end + 1 - contentEnd)});
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A value as the lookup gives it: without a pair of matching quotes around it, and cut.
std::string LookupValue(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, kLongestValue));
}

// The name of a section header line, or nullopt for any other line.
std::optional<std::string_view> SectionHeader(std::string_view trimmed) {
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// A key line: the key and where its value stands in the line.
std::optional<Entry> KeyLine(std::string_view content, std::size_t line) {
    const std::string_view trimmed = Trim(content);
    const std::size_t equals = trimmed.find('=');
    if (trimmed.empty() || trimmed.front() == ';' || equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = Trim(trimmed.substr(0, equals));
    if (key.empty()) return std::nullopt;
    const std::string_view value = Trim(trimmed.substr(equals + 1));
    const std::size_t start =
        value.empty() ? content.size() : static_cast<std::size_t>(value.data() - content.data());
    return Entry{std::string(key), line, start, start + value.size(), LookupValue(value)};
}

const Section* FindSection(const std::vector<Section>& sections, std::string_view name) {
    const auto found = std::ranges::find_if(
        sections, [&](const Section& section) { return SameName(section.name, name); });
    return found == sections.end() ? nullptr : &*found;
}

const Entry* FindEntry(const Section& section, std::string_view key) {
    const auto found = std::ranges::find_if(
        section.entries, [&](const Entry& entry) { return SameName(entry.key, key); });
    return found == section.entries.end() ? nullptr : &*found;
}

Profile ReadProfile(std::string_view text) {
    Profile profile;
    if (text.starts_with(kByteOrderMark)) {
        profile.byteOrderMark = text.substr(0, kByteOrderMark.size());
        text.remove_prefix(kByteOrderMark.size());
    }
    profile.lines = SplitLines(text);
    // Keys of a repeated section, or before any section, land nowhere.
    Section* current = nullptr;
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        const std::string_view content = profile.lines[i].content;
        if (const auto name = SectionHeader(Trim(content))) {
            const bool repeated = FindSection(profile.sections, *name) != nullptr;
            if (!repeated) profile.sections.push_back({std::string(*name), i, {}});
            current = repeated ? nullptr : &profile.sections.back();
            continue;
        }
        if (!current) continue;
        if (!Trim(content).empty()) current->lastLine = i;
        if (auto entry = KeyLine(content, i); entry && !FindEntry(*current, entry->key))
            current->entries.push_back(std::move(*entry));
    }
    return profile;
}

// What a lookup gives for a key: its value, or "0" when the key or section is missing.
std::string Lookup(const Section* section, std::string_view key) {
    const Entry* entry = section ? FindEntry(*section, key) : nullptr;
    return entry ? entry->value : "0";
}

std::optional<std::uint32_t> ParseAddress(const std::string& text) {
    try {
        return game_link::ParseHexAddress(text);
    } catch (const game_link::AddressError&) {
        return std::nullopt;
    }
}

CarSection ReadCarSection(const Section& section) {
    CarSection car{section.name, Lookup(&section, "Name"), {}, {}};
    const auto keys = AddressKeys();
    for (std::size_t key = 0; key < keys.size(); ++key) {
        const std::string text = Lookup(&section, keys[key].name);
        const auto address = ParseAddress(text);
        if (!address) {
            if (car.fault.empty())
                car.fault = "its " + std::string(keys[key].name) + " '" + text +
                            "' is not a hexadecimal address";
            continue;
        }
        // Address 0 is how the file says that a car lacks the value.
        if (*address != 0) car.addresses.push_back({key, *address});
    }
    return car;
}

// The changes to the old file, gathered first and made as it is written out line by line.
class Edits {
  public:
    explicit Edits(const Profile& profile) : profile_(profile) {}

    void ReplaceValue(const Entry& entry, std::string value) {
        values_[entry.line] = {entry.valueStart, entry.valueEnd, std::move(value)};
    }

    // Sets a key of a section: its value where it is given, else a new line at the section's end.
    void SetKey(const Section& section, std::string_view key, std::string value) {
        if (const Entry* entry = FindEntry(section, key))
            return ReplaceValue(*entry, std::move(value));
        added_[section.lastLine].push_back(std::string(key) + "=" + value);
    }

    void AddFirst(std::string line) { first_.push_back(std::move(line)); }

    std::string Write() const {
        const std::string lineEnd(LineEnd());
        std::string text(profile_.byteOrderMark);
        for (const std::string& line : first_)
            text += line + lineEnd;
        for (std::size_t i = 0; i < profile_.lines.size(); ++i)
            WriteLine(text, i, lineEnd);
        return text;
    }

  private:
    struct ValueChange {
        std::size_t start = 0;
        std::size_t end = 0;
        std::string value;
    };

    // The file's own line end for added lines; CRLF, the Windows one, for a file of one line.
    std::string_view LineEnd() const {
        for (const Line& line : profile_.lines)
            if (!line.ending.empty()) return line.ending;
        return "\r\n";
    }

    void WriteLine(std::string& text, std::size_t i, const std::string& lineEnd) const {
        const Line& line = profile_.lines[i];
        const auto change = values_.find(i);
        if (change == values_.end()) {
            text += line.content;
        } else {
            const ValueChange& value = change->second;
            text += line.content.substr(0, value.start);
            text += value.value;
            text += line.content.substr(value.end);
        }
        const auto added = added_.find(i);
        if (added == added_.end()) {
            text += line.ending;
            return;
        }
        // A last line without a line end gets one, and the added lines take its place at the end.
        for (const std::string& extra : added->second)
            text += lineEnd + extra;
        text += line.ending;
    }

    const Profile& profile_;
    std::vector<std::string> first_;
    std::map<std::size_t, ValueChange> values_;
    std::map<std::size_t, std::vector<std::string>> added_;
};

// A text that must stay on one line of the file and read back as written.
std::string OneLine(std::string text) {
    std::ranges::replace(text, '\r', ' ');
    std::ranges::replace(text, '\n', ' ');
    return std::string(Trim(text));
}

void MoveCar(const Profile& profile, Edits& edits, const CarOutcome& car) {
    const Section* section = FindSection(profile.sections, car.section);
    if (!section) return;
    if (!car.Found()) {
        // A missing Name already reads as unsupported.
        if (const Entry* name = FindEntry(*section, "Name")) edits.ReplaceValue(*name, "0");
        return;
    }
    const auto keys = AddressKeys();
    for (const CarAddress& address : car.addresses)
        if (const Entry* entry = FindEntry(*section, keys[address.key].name))
            edits.ReplaceValue(*entry, AddressText(address.address));
}

} // namespace

ParsedSettings ParseSettings(std::string_view text) {
    Profile profile = ReadProfile(text);
    const Section* settings = FindSection(profile.sections, kSettingsSection);
    PreviousBuild build;
    build.versionTitle = Lookup(settings, "VersionTitle");
    const std::string versionOffset = Lookup(settings, "VersionOffset");
    const auto version = ParseAddress(versionOffset);
    if (!version)
        return {std::nullopt, game_link::BadAddressMessage("VersionOffset", versionOffset)};
    build.versionOffset = *version;
    const std::string carCodeOffset = Lookup(settings, "CarCodeOffset");
    const auto carCode = ParseAddress(carCodeOffset);
    if (!carCode)
        return {std::nullopt, game_link::BadAddressMessage("CarCodeOffset", carCodeOffset)};
    // The lookup cannot tell a missing key from "0": both mean the old builds' address.
    if (*carCode != 0) build.carCodeOffset = *carCode;
    for (const Section& section : profile.sections)
        if (!SameName(section.name, kSettingsSection))
            build.cars.push_back(ReadCarSection(section));
    return {std::move(build), {}};
}

std::string RewriteSettings(const std::string& oldText, const FoundAddresses& found,
                            std::uint32_t carCodeAddress, const std::string& newTitle,
                            const std::string& madeFrom) {
    const Profile profile = ReadProfile(oldText);
    const Section* settings = FindSection(profile.sections, kSettingsSection);
    Edits edits(profile);
    edits.AddFirst("; Made by Pitwright's address finder from " + OneLine(madeFrom) + ", patch " +
                   OneLine(Lookup(settings, "VersionTitle")) + ".");
    const std::pair<std::string_view, std::string> settingsKeys[] = {
        {"VersionOffset", AddressText(found.versionOffset)},
        {"VersionTitle", OneLine(newTitle)},
        {"CarCodeOffset", AddressText(carCodeAddress)}};
    if (!settings) edits.AddFirst("[Settings]");
    for (const auto& [key, value] : settingsKeys) {
        if (settings)
            edits.SetKey(*settings, key, value);
        else
            edits.AddFirst(std::string(key) + "=" + value);
    }
    for (const CarOutcome& car : found.cars)
        MoveCar(profile, edits, car);
    return edits.Write();
}

std::string BackupName(const std::string& oldTitle,
                       const std::function<bool(const std::string&)>& exists) {
    std::string title = oldTitle.empty() ? "old" : oldTitle;
    for (char& c : title)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    std::string name = "Settings-" + title + ".ini";
    for (int number = 2; exists(name); ++number)
        name = "Settings-" + title + "-" + std::to_string(number) + ".ini";
    return name;
}

std::string AddressText(std::uint32_t address) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(address));
    return digits;
}

} // namespace address_finder
