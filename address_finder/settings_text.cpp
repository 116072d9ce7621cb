#include "address_finder/settings_text.h"

#include "address_finder/address_keys.h"
#include "address_finder/snapshot_search.h"
#include "game_link/game_monitor.h"
#include "game_link/hex_address.h"
#include "settings/profile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace address_finder {

namespace {

using settings::Profile;

constexpr std::string_view kSettingsSection = "Settings";
constexpr std::string_view kFormerNameKey = "FormerName";

// What a lookup gives for a key of a section: its value, or "0" when the key or section is
// missing.
std::string Lookup(const Profile& profile, const Profile::Section* section, std::string_view key) {
    const Profile::Entry* entry = section ? profile.FindEntry(*section, key) : nullptr;
    return entry ? profile.Value(*entry) : "0";
}

std::optional<std::uint32_t> ParseAddress(const std::string& text) {
    try {
        return game_link::ParseHexAddress(text);
    } catch (const game_link::AddressError&) {
        return std::nullopt;
    }
}

CarSection ReadCarSection(const Profile& profile, const Profile::Section& section) {
    CarSection car{std::string(section.name),
                   Lookup(profile, &section, "Name"),
                   {},
                   {},
                   Lookup(profile, &section, kFormerNameKey)};
    const auto keys = AddressKeys();
    for (std::size_t key = 0; key < keys.size(); ++key) {
        const std::string text = Lookup(profile, &section, keys[key].name);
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

// The changes to the old file, gathered first and made as it is written out line by line. Each
// changes the line that the lookup takes the value from, and no other.
class Edits {
  public:
    explicit Edits(const Profile& profile) : profile_(profile) {}

    // A key line without "=" gives no value: it gets one.
    void ReplaceValue(const Profile::Entry& entry, std::string value) {
        values_[entry.line] = {entry.valueStart, entry.valueEnd,
                               entry.hasValue ? std::move(value) : "=" + value};
    }

    // Sets a key of a section: its value where it is given, else a new line at the section's end.
    void SetKey(const Profile::Section& section, std::string_view key, std::string value) {
        if (const Profile::Entry* entry = profile_.FindEntry(section, key))
            return ReplaceValue(*entry, std::move(value));
        after_[section.lastLine].push_back(std::string(key) + "=" + value);
    }

    void RemoveLine(const Profile::Entry& entry) { removed_.insert(entry.line); }

    void AddFirst(std::string line) { first_.push_back(std::move(line)); }

    // A new section goes before the first one: lines in front of every section belong to none,
    // and would belong to it if it came first.
    void AddSection(std::vector<std::string> lines) {
        auto& before = before_[profile_.FirstHeaderLine()];
        before.insert(before.end(), lines.begin(), lines.end());
    }

    std::string Write() const {
        const std::string lineEnd(LineEnd());
        std::string text(profile_.ByteOrderMark());
        for (const std::string& line : first_)
            text += line + lineEnd;
        const auto& lines = profile_.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            WriteLine(text, i, lineEnd);
        if (const auto last = before_.find(lines.size()); last != before_.end()) {
            if (!lines.empty() && profile_.Ending(lines.back()).empty()) text += lineEnd;
            for (const std::string& line : last->second)
                text += line + lineEnd;
        }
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
        for (const Profile::Line& line : profile_.Lines()) {
            const std::string_view ending = profile_.Ending(line);
            if (ending.starts_with("\r\n")) return "\r\n";
            if (!ending.empty()) return ending.substr(0, 1);
        }
        return "\r\n";
    }

    void WriteLine(std::string& text, std::size_t i, const std::string& lineEnd) const {
        const Profile::Line& line = profile_.Lines()[i];
        if (const auto before = before_.find(i); before != before_.end())
            for (const std::string& extra : before->second)
                text += extra + lineEnd;
        if (removed_.contains(i)) {
            if (const auto after = after_.find(i); after != after_.end())
                for (const std::string& extra : after->second)
                    text += extra + lineEnd;
            return;
        }
        const std::string_view content = profile_.Content(line);
        const auto change = values_.find(i);
        if (change == values_.end()) {
            text += content;
        } else {
            const ValueChange& value = change->second;
            text += content.substr(0, value.start - line.start);
            text += value.value;
            text += content.substr(value.end - line.start);
        }
        // A last line without a line end gets one, and the added lines take its place at the end.
        if (const auto after = after_.find(i); after != after_.end())
            for (const std::string& extra : after->second)
                text += lineEnd + extra;
        text += profile_.Ending(line);
    }

    const Profile& profile_;
    std::vector<std::string> first_;
    std::map<std::size_t, ValueChange> values_;
    std::map<std::size_t, std::vector<std::string>> before_;
    std::map<std::size_t, std::vector<std::string>> after_;
    std::set<std::size_t> removed_;
};

// A text that must stay on one line of the file and read back as written.
std::string OneLine(std::string text) {
    std::ranges::replace(text, '\r', ' ');
    std::ranges::replace(text, '\n', ' ');
    return std::string(settings::TrimBlanks(text));
}

// A value as the file writes it, quotes included, so that another key given it reads the same.
std::string RawValue(const Profile& profile, const Profile::Entry& entry) {
    const Profile::Line& line = profile.Lines()[entry.line];
    return std::string(profile.Content(line).substr(entry.valueStart - line.start,
                                                    entry.valueEnd - entry.valueStart));
}

void MoveCar(const Profile& profile, Edits& edits, const CarOutcome& car) {
    const Profile::Section* section = profile.FindSection(car.section);
    if (!section) return;
    const Profile::Entry* name = profile.FindEntry(*section, "Name");
    const Profile::Entry* formerName = profile.FindEntry(*section, kFormerNameKey);
    const std::string oldName = Lookup(profile, section, "Name");
    if (!car.Found()) {
        // A missing Name already reads as unsupported; a section left out before keeps the name
        // it was left out with.
        if (name) edits.ReplaceValue(*name, "0");
        if (oldName != "0") edits.SetKey(*section, kFormerNameKey, RawValue(profile, *name));
        return;
    }
    if (oldName == "0" && formerName && Lookup(profile, section, kFormerNameKey) != "0") {
        edits.SetKey(*section, "Name", RawValue(profile, *formerName));
        edits.RemoveLine(*formerName);
    }
    const auto keys = AddressKeys();
    for (const CarAddress& address : car.addresses)
        if (const Profile::Entry* entry = profile.FindEntry(*section, keys[address.key].name))
            edits.ReplaceValue(*entry, AddressText(address.address));
}

} // namespace

platform::Result<PreviousBuild> ParseSettings(std::string_view text) {
    const Profile profile(text);
    const Profile::Section* settings = profile.FindSection(kSettingsSection);
    PreviousBuild build;
    build.versionTitle = Lookup(profile, settings, "VersionTitle");
    const std::string versionOffset = Lookup(profile, settings, "VersionOffset");
    const auto version = ParseAddress(versionOffset);
    if (!version)
        return platform::Failure{game_link::BadAddressMessage("VersionOffset", versionOffset)};
    build.versionOffset = *version;
    const std::string carCodeOffset = Lookup(profile, settings, "CarCodeOffset");
    const auto carCode = ParseAddress(carCodeOffset);
    if (!carCode)
        return platform::Failure{game_link::BadAddressMessage("CarCodeOffset", carCodeOffset)};
    // The lookup cannot tell a missing key from "0": both mean the old builds' address.
    if (*carCode != 0) build.carCodeOffset = *carCode;
    for (const Profile::Section* section : profile.NamedSections())
        if (section != settings) build.cars.push_back(ReadCarSection(profile, *section));
    return build;
}

std::string RewriteSettings(const std::string& oldText, const FoundAddresses& found,
                            std::uint32_t carCodeAddress, const std::string& newTitle,
                            const std::string& madeFrom) {
    const Profile profile(oldText);
    const Profile::Section* settings = profile.FindSection(kSettingsSection);
    Edits edits(profile);
    edits.AddFirst("; Made by Pitwright's address finder from " + OneLine(madeFrom) + ", patch " +
                   OneLine(Lookup(profile, settings, "VersionTitle")) + ".");
    const std::pair<std::string_view, std::string> settingsKeys[] = {
        {"VersionOffset", AddressText(found.versionOffset)},
        {"VersionTitle", OneLine(newTitle)},
        {"CarCodeOffset", AddressText(carCodeAddress)}};
    if (settings) {
        for (const auto& [key, value] : settingsKeys)
            edits.SetKey(*settings, key, value);
    } else {
        std::vector<std::string> section = {"[" + std::string(kSettingsSection) + "]"};
        for (const auto& [key, value] : settingsKeys)
            section.push_back(std::string(key) + "=" + value);
        edits.AddSection(std::move(section));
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
