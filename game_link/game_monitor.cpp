#include "game_link/game_monitor.h"

#include "game_link/hex_address.h"
#include "settings/settings_file.h"

namespace game_link {

std::string VersionMessage(std::string_view versionTitle) {
    return "Invalid Live for Speed Version, Patch '" + std::string(versionTitle) + "' is required.";
}

std::string UnsupportedCarMessage(std::string_view carCode) {
    std::string shown(carCode);
    std::erase(shown, '\0');
    return "The Car '" + shown + "' is not supported yet.";
}

std::string BadAddressMessage(std::string_view key, std::string_view value) {
    return std::string(key) + " '" + std::string(value) +
           "' in Settings.ini is not a hexadecimal address.";
}

std::uint32_t CarCodeAddress(std::string_view setting) {
    const std::uint32_t address = ParseHexAddress(setting);
    // The profile lookup gives "0" for a missing key, and no game keeps the code at address 0:
    // both mean the usual place, so every Settings.ini without the key works as it always did.
    return address != 0 ? address : settings::kDefaultCarCodeAddress;
}

std::string CleanCarCode(std::string_view code) {
    std::string cleaned;
    for (char c : code)
        if (c != '\0') cleaned += c;
    const auto first = cleaned.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
}

platform::Result<void> GameAttached(const AttachmentState& state) {
    if (state.process) return {};
    return platform::Failure{std::string(kNotRunning)};
}

Selection SelectionOf(const AttachmentState& state) {
    return {state.process ? state.processId : 0, state.carCode};
}

platform::Result<void> SelectionKept(const Selection& before, const AttachmentState& now,
                                     const platform::Result<void>& mayWrite) {
    // A car read again says so in its own words, whichever command found the file changed.
    if (!mayWrite && mayWrite.Reason() == kSettingsChanged) return mayWrite;
    if (!mayWrite && mayWrite.Reason() != kNotRunning)
        return platform::Failure{"The preset was not loaded: " + mayWrite.Reason()};
    const Selection after = SelectionOf(now);
    if (!after.processId || after.processId != before.processId)
        return platform::Failure{
            "The preset was not loaded: Live for Speed closed while the dialog was open."};
    if (after.carCode != before.carCode)
        return platform::Failure{"The preset was not loaded: another car was selected in Live for "
                                 "Speed while the dialog was open."};
    return {};
}

namespace {

void Detach(AttachmentState& state, MonitorPlatform& platform) {
    platform.CloseProcess(state.process);
    state.process = nullptr;
    state.processId = 0;
    state.carCodeAddress = 0;
}

// Its Apply and Load would write nothing and say nothing.
void CloseShownRimEditor(MonitorView& view) {
    if (view.RimEditorShown()) view.CloseRimEditor();
}

// A returning game is a new process: its car must be read afresh.
void ForgetGame(AttachmentState& state, MonitorPlatform& platform) {
    if (state.process) Detach(state, platform);
    state.shownCarCode.clear();
}

void OnGameMissing(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    ForgetGame(state, platform);
    view.ShowError(std::string(kNotRunning));
    CloseShownRimEditor(view);
}

// Why an opened game cannot be followed: another build than Settings.ini describes, whose
// addresses the player may find, or a Settings.ini that cannot tell.
struct GameProblem {
    std::string message;
    bool wrongBuild = false;
};

// Whether the opened game is the build that Settings.ini describes, and where it keeps the car
// code: the problem, or nullopt once it can be followed.
std::optional<GameProblem> CheckGame(AttachmentState& state, MonitorPlatform& platform) {
    try {
        if (!platform.CheckGameVersion(state.process))
            return GameProblem{VersionMessage(platform.LookupSetting("VersionTitle")), true};
    } catch (const AddressError& error) {
        return GameProblem{BadAddressMessage("VersionOffset", error.text())};
    }
    try {
        state.carCodeAddress = CarCodeAddress(platform.LookupSetting("CarCodeOffset"));
    } catch (const AddressError& error) {
        return GameProblem{BadAddressMessage("CarCodeOffset", error.text())};
    }
    return std::nullopt;
}

void ShowProblem(const GameProblem& problem, std::uint32_t processId, MonitorView& view) {
    if (problem.wrongBuild)
        view.ShowWrongBuild(problem.message, processId);
    else
        view.ShowError(problem.message);
}

// Every lookup in a file that cannot be read gives "0": without this the game would read as
// another build, "Patch '0'", and no search could find its addresses. Whether the game may be
// followed. The settings panel waits for the car: until it is read from this process, its boxes
// hold what an earlier game showed, which Enter or a dropped preset would write into this one.
bool Attach(AttachmentState& state, MonitorPlatform& platform, MonitorView& view,
            std::uint32_t processId) {
    if (const auto readable = platform.SettingsFileReadable(); !readable) {
        view.ShowSettingsProblem(readable.Reason());
        return false;
    }
    state.process = platform.OpenGameProcess(processId);
    if (!state.process) {
        view.ShowError(std::string(kNoAccess));
        return false;
    }
    state.processId = processId;
    // Taken before the check, so that a file replaced during it is checked again.
    state.settingsStamp = platform.SettingsStamp();
    if (const auto problem = CheckGame(state, platform)) {
        ShowProblem(*problem, state.processId, view);
        Detach(state, platform);
        return false;
    }
    return true;
}

// The game is followed no more until a tick attaches to it again; its car is then read anew.
void LetGo(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    ForgetGame(state, platform);
    CloseShownRimEditor(view);
}

void FollowCar(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    state.carCode = platform.ReadCarCode(state.process, state.carCodeAddress);
    if (CleanCarCode(state.carCode).empty()) {
        state.shownCarCode.clear();
        view.ShowError(std::string(kSelectCar));
        CloseShownRimEditor(view);
        return;
    }
    if (state.carCode == state.shownCarCode) return;
    const std::string name = platform.LookupCarSetting(state.carCode, "Name");
    if (name == "0") {
        state.shownCarCode.clear();
        view.ShowError(UnsupportedCarMessage(state.carCode));
        CloseShownRimEditor(view);
        return;
    }
    state.shownCarCode = state.carCode;
    view.ShowCarValues(state.carCode);
    view.SetSettingsCaption("Settings - " + name);
    view.ShowSettings();
}

} // namespace

platform::Result<void> ConfirmSettings(AttachmentState& state, MonitorPlatform& platform,
                                       MonitorView& view) {
    const settings::FileStamp stamp = platform.SettingsStamp();
    if (stamp == state.settingsStamp) return {};
    state.settingsStamp = stamp;
    if (auto readable = platform.SettingsFileReadable(); !readable) {
        view.ShowSettingsProblem(readable.Reason());
        LetGo(state, platform, view);
        return readable;
    }
    if (const auto problem = CheckGame(state, platform)) {
        ShowProblem(*problem, state.processId, view);
        LetGo(state, platform, view);
        return platform::Failure{problem->message};
    }
    // The car code too may have moved: the car is found where the file now says, then read.
    state.shownCarCode.clear();
    FollowCar(state, platform, view);
    return platform::Failure{std::string(kSettingsChanged)};
}

void TimerTick(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    const WindowId window = platform.FindGameWindow();
    // A window that closes between the two lookups has no process any more.
    const std::uint32_t processId = window ? platform.WindowProcessId(window) : 0;
    if (!processId) {
        OnGameMissing(state, platform, view);
        return;
    }
    // The window found is another game's: the player may have brought a second game to the top,
    // or the held one ended and another (or the same one, restarted) took its place. The held one
    // is kept while it still runs with its window, so that the window keeps what the player edits.
    if (state.process && processId != state.processId &&
        !platform.StillShown(state.process, state.processId)) {
        ForgetGame(state, platform);
        CloseShownRimEditor(view);
    }
    if (state.process) {
        // A changed file has had the car read again, or let the game go.
        if (!ConfirmSettings(state, platform, view)) return;
    } else if (!Attach(state, platform, view, processId)) {
        return;
    }
    FollowCar(state, platform, view);
}

void ReleaseGame(AttachmentState& state, MonitorPlatform& platform) {
    if (state.process) Detach(state, platform);
}

} // namespace game_link
