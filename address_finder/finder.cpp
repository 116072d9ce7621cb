#include "address_finder/finder.h"

#include "address_finder/known_values_file.h"
#include "address_finder/summary.h"
#include "files/file_access.h"
#include "platform/result.h"
#include "platform/text.h"
#include "settings/profile.h"

#include <new>
#include <utility>
#include <windows.h>

namespace address_finder {

namespace {

// Far more than any Settings.ini: a file this long is not one.
constexpr std::size_t kLongestSettings = 16 * 1024 * 1024;

// Reading the writable memory again for new places of the car code takes long on a large image:
// it is read again only after this many times as long as the last reading took, so that it keeps
// the program busy a quarter of the time at most.
constexpr std::uint64_t kWaitPerLook = 3;

// After why the values found could not be kept.
constexpr char kValuesNotKept[] =
    "\r\nThe values of the cars found were not kept; the settings are saved all the same.";

// The file's text, or why not: a file longer than any Settings.ini is never read in part.
platform::Result<std::string> ReadText(const std::string& path) {
    try {
        const std::vector<std::uint8_t> bytes = files::ReadFileStart(path, kLongestSettings + 1);
        if (bytes.size() > kLongestSettings)
            return platform::Failure{"'" + path +
                                     "' is larger than 16 MiB, more than any Settings.ini holds; "
                                     "no addresses were written."};
        return std::string(bytes.begin(), bytes.end());
    } catch (const files::FileError& error) {
        return platform::Failure{error.what()};
    }
}

// Runs a step of the search: what it throws is why the search stopped.
template <class Step> platform::Result<void> Guarded(Step&& step) {
    try {
        step();
        return {};
    } catch (const std::bad_alloc&) {
        return platform::Failure{
            "Pitwright ran out of memory while finding addresses; no addresses were written."};
    } catch (const std::exception& error) {
        return platform::Failure{"Finding addresses stopped: " + std::string(error.what()) +
                                 "; no addresses were written."};
    }
}

} // namespace

// The profile lookup reads a file after a UTF-8 byte order mark as UTF-8, and any other in the
// system's code page; oldText_ holds a UTF-16 file as UTF-8 after a byte order mark.
bool Finder::Utf8File() const {
    return oldText_.starts_with("\xEF\xBB\xBF");
}

// The known values name a build by its title as the program's lookups give it: in the system's
// code page, whatever the file's encoding, so that the finder keeps and finds values under the
// build that the main window kept them under.
std::string Finder::LookupText(const std::string& text) const {
    return Utf8File() ? platform::AnsiFromUtf8(text) : text;
}

std::string Finder::Utf8FromFileText(const std::string& text) const {
    return Utf8File() ? text : platform::Utf8FromAnsi(text);
}

std::string Finder::FileTextFromUtf8(const std::string& text) const {
    return Utf8File() ? text : platform::AnsiFromUtf8(text);
}

Finder::Finder(std::string settingsPath, std::uint32_t gameProcessId)
    : settingsPath_(std::move(settingsPath)) {
    if (const auto done = Guarded([&] { Search(gameProcessId); }); !done) refusal_ = done.Reason();
}

void Finder::Search(std::uint32_t gameProcessId) {
    platform::Result<std::string> text = ReadText(settingsPath_);
    if (!text) {
        refusal_ = text.Reason();
        return;
    }
    encoding_ = settings::EncodingOf(*text);
    std::optional<std::string> decoded = settings::ProfileText(*text);
    if (!decoded) {
        refusal_ = "'" + settingsPath_ +
                   "' starts as a Unicode (UTF-16) file but is not one: its text cannot be "
                   "decoded; no addresses were written.";
        return;
    }
    oldText_ = std::move(*decoded);
    platform::Result<PreviousBuild> parsed = ParseSettings(oldText_);
    if (!parsed) {
        refusal_ = Utf8FromFileText(parsed.Reason());
        return;
    }
    previous_ = std::move(*parsed);
    ReadKnownCars();
    platform::Result<GameImage> game = GameImage::Open(gameProcessId);
    if (!game) {
        refusal_ = game.Reason();
        return;
    }
    game_ = std::move(*game);
    platform::Result<Snapshot> snapshot = game_->TakeSnapshot(GameImage::Regions::All);
    if (!snapshot) {
        refusal_ = snapshot.Reason();
        return;
    }
    snapshot_ = std::move(*snapshot);
    platform::Result<FoundAddresses> found = SearchSnapshot(snapshot_, previous_, knownCars_);
    if (!found) {
        refusal_ = found.Reason();
        return;
    }
    found_ = std::move(*found);
}

// Known values that cannot be read are none: the search goes on by plausibility, and says why.
void Finder::ReadKnownCars() {
    const platform::Result<std::string> text = ReadKnownValues(KnownValuesPath(settingsPath_));
    if (!text) {
        knownValuesUnread_ = text.Reason();
        return;
    }
    knownCars_ = KnownCarsOf(*text, {LookupText(previous_.versionTitle), previous_.versionOffset});
}

CarCodeStatus Finder::CarCode() const {
    return found_->carCode.State().status;
}

void Finder::LookAgain() {
    if (!refusal_.empty()) return;
    if (!game_->Running()) {
        refusal_ = "Live for Speed has closed; no addresses were written.";
        return;
    }
    if (const auto done = Guarded([&] { Look(); }); !done) refusal_ = done.Reason();
}

void Finder::Look() {
    found_->carCode.Narrow([&](std::uint32_t address) { return game_->ReadCarCode(address); });
    if (CarCode() != CarCodeStatus::Found && GetTickCount64() >= nextLookForNewPlaces_)
        LookForNewPlaces();
}

void Finder::LookForNewPlaces() {
    const std::uint64_t start = GetTickCount64();
    const platform::Result<Snapshot> writable = game_->TakeSnapshot(GameImage::Regions::Writable);
    if (!writable) {
        refusal_ = writable.Reason();
        return;
    }
    found_->carCode.TakeNewPlaces(*writable);
    const std::uint64_t end = GetTickCount64();
    nextLookForNewPlaces_ = end + kWaitPerLook * (end - start);
}

std::uint32_t Finder::CarCodeAddress() const {
    return found_->carCode.State().address;
}

std::vector<std::string> Finder::Summary() const {
    std::vector<std::string> lines =
        SummaryLines(*found_, CarCodeAddress(), game_->ReadCarCode(CarCodeAddress()), snapshot_);
    for (std::string& line : lines)
        line = Utf8FromFileText(line);
    // A path, and so UTF-8 already.
    if (!knownValuesUnread_.empty())
        lines.insert(lines.begin() + 1, knownValuesUnread_ + "\r\nNo known values were used.");
    return lines;
}

platform::Result<void> Finder::TitleFits(const std::string& title) const {
    if (Utf8File() || platform::FitsAnsi(title)) return {};
    return platform::Failure{"The patch name '" + title +
                             "' holds characters that Settings.ini, a file of the system's code "
                             "page, cannot hold."};
}

// The first line names the file it was made from; a character of its path that the code page
// lacks shows there as '?'.
std::string Finder::NewSettingsText(const std::string& title) const {
    return RewriteSettings(oldText_, *found_, CarCodeAddress(), FileTextFromUtf8(title),
                           FileTextFromUtf8(settingsPath_));
}

// A UTF-16 file is written in UTF-16 again, in its byte order.
std::string Finder::NewSettings(const std::string& title) const {
    return settings::FileBytes(NewSettingsText(title), encoding_);
}

std::string Finder::OldTitle() const {
    return Utf8FromFileText(previous_.versionTitle);
}

// What the search read at the new addresses of each car found.
std::vector<KnownCar> Finder::ValuesFound() const {
    std::vector<KnownCar> cars;
    for (const CarOutcome& car : found_->cars) {
        const std::optional<std::string> code = CarCodeOf(car.section);
        if (!car.Found() || !code) continue;
        KnownCar values{*code, {}};
        for (const CarAddress& address : car.addresses)
            if (const auto bytes =
                    snapshot_.Bytes(address.address, ValueWidth(AddressKeys()[address.key].kind)))
                values.values.push_back({address.key, {bytes->begin(), bytes->end()}});
        cars.push_back(std::move(values));
    }
    return cars;
}

std::string Finder::SaveKnownValues(const std::string& settingsPath,
                                    const std::string& title) const {
    const std::string path = KnownValuesPath(settingsPath);
    try {
        const platform::Result<PreviousBuild> written = ParseSettings(NewSettingsText(title));
        if (!written) return Utf8FromFileText(written.Reason()) + kValuesNotKept;
        const BuildName build{LookupText(written->versionTitle), written->versionOffset};
        const std::vector<KnownCar> cars = ValuesFound();
        if (cars.empty()) return "No car was found: no values were kept.";
        if (game_->WrittenByPitwright())
            return "No values were kept: Pitwright wrote into this game, so its values may not "
                   "be the game's own.";
        const platform::Result<Addition> kept = AddKnownCarsToFile(path, build, cars);
        if (!kept) return kept.Reason() + kValuesNotKept;
        if (*kept == Addition::NothingNew)
            return "'" + path + "' already holds the values of the cars found.";
        return "The values of the cars found are kept in '" + path + "' for patch " +
               Utf8FromFileText(written->versionTitle) +
               ", so that the next patch finds them by their values.";
    } catch (const std::exception& error) {
        return std::string(error.what()) + kValuesNotKept;
    }
}

} // namespace address_finder
