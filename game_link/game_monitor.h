#pragma once

#include "platform/result.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace game_link {

using ProcessHandle = void*;
using WindowId = std::uintptr_t;

// The attachment state: written by the monitor alone, read by everyone else at the moment of use.
struct AttachmentState {
    ProcessHandle process = nullptr;
    std::string carCode;
    std::string shownCarCode;
    // The process that `process` opened: a game window of another process is another game.
    std::uint32_t processId = 0;
    // Where the attached game keeps the selected car's code. Settings.ini is asked once per
    // attachment, so that the steady tick makes no profile lookup.
    std::uint32_t carCodeAddress = 0;
    // Settings.ini as the attachment checked it: a file that changed since is checked again
    // before anything is read or written with its addresses.
    settings::FileStamp settingsStamp{};
};

inline constexpr std::string_view kNotRunning = "Live for Speed is not running.";
inline constexpr std::string_view kNoAccess = "Unable to access the Live for Speed process.";
inline constexpr std::string_view kSelectCar = "Please select a car.";
// A Settings.ini of the same build may have moved any address: what the windows showed was read
// at the old ones, and a write of it would put one place's value at another.
inline constexpr std::string_view kSettingsChanged =
    "Settings.ini changed: the car was read again. Check the values and apply again.";

std::string VersionMessage(std::string_view versionTitle);
// Names the car by its code without NULs: a label would end the text at the first one.
std::string UnsupportedCarMessage(std::string_view carCode);
// A Settings.ini value that should be a game address and is not.
std::string BadAddressMessage(std::string_view key, std::string_view value);

// The address of the selected car's code that the CarCodeOffset setting gives. Throws
// game_link::AddressError when the setting is not a hexadecimal address.
std::uint32_t CarCodeAddress(std::string_view setting);

// The car code without NULs and without blanks at either end; empty means no car is selected.
std::string CleanCarCode(std::string_view code);

// What a tick asks of the operating system and of Settings.ini.
class MonitorPlatform {
  public:
    virtual ~MonitorPlatform() = default;
    virtual WindowId FindGameWindow() = 0;
    virtual std::uint32_t WindowProcessId(WindowId window) = 0;
    virtual ProcessHandle OpenGameProcess(std::uint32_t processId) = 0;
    virtual void CloseProcess(ProcessHandle process) = 0;
    // The held game has not ended and still has a game window of its own.
    virtual bool StillShown(ProcessHandle process, std::uint32_t processId) = 0;
    // Throws game_link::AddressError when VersionOffset is not a hexadecimal address.
    virtual bool CheckGameVersion(ProcessHandle process) = 0;
    // The three bytes at address, NULs included.
    virtual std::string ReadCarCode(ProcessHandle process, std::uint32_t address) = 0;
    virtual settings::FileStamp SettingsStamp() = 0;
    virtual std::string LookupSetting(const std::string& key) = 0;
    virtual std::string LookupCarSetting(const std::string& car, const std::string& key) = 0;
    // Whether Settings.ini can be read; else why not, naming its folder.
    virtual platform::Result<void> SettingsFileReadable() = 0;
};

// What a tick does to the windows.
class MonitorView {
  public:
    virtual ~MonitorView() = default;
    // The two states of the main window: one message, or the selected car's values.
    virtual void ShowError(const std::string& message) = 0;
    virtual void ShowSettings() = 0;
    // The error state for a game of another build than Settings.ini describes, whose addresses
    // the player may find: the game of that process, and no other that may run beside it.
    virtual void ShowWrongBuild(const std::string& message, std::uint32_t processId) = 0;
    // The error state for a Settings.ini that cannot be read. The message names its folder, and
    // is UTF-8 as every path; the other messages are texts of the system's code page.
    virtual void ShowSettingsProblem(const std::string& message) = 0;
    virtual void ShowCarValues(const std::string& carCode) = 0;
    virtual void SetSettingsCaption(const std::string& caption) = 0;
    virtual bool RimEditorShown() = 0;
    virtual void CloseRimEditor() = 0;
};

// A command that reads or writes the game needs one attached: until the first tick has found it,
// both panels show and their buttons can be pressed. Done when one is, else the message that says
// why not.
platform::Result<void> GameAttached(const AttachmentState& state);

// Settings.ini is read at every use, so it may have been replaced under the held game (a new
// build's file saved, a hand edit, a file copied over). When it changed since the attachment
// checked it, the build is checked again and CarCodeOffset read anew; a file that no longer
// describes the game is shown as at attachment, and the game is let go until one does. A file
// that still describes it has the selected car read again from its addresses, in both windows,
// and gives kSettingsChanged: the values that a command was about to write were read at the old
// ones. Done while the game may be read and written with what the windows show, else the message
// that says why not.
platform::Result<void> ConfirmSettings(AttachmentState& state, MonitorPlatform& platform,
                                       MonitorView& view);

// The game and the car that a window showed when the player started a command.
struct Selection {
    std::uint32_t processId = 0;
    std::string carCode;
};
Selection SelectionOf(const AttachmentState& state);

// A preset that the player chose in a dialog opened on `before` is loaded only onto the same car
// of the same game: done when it still is selected, else the message that says why the preset was
// not loaded. mayWrite is what the windows' check before a write says now: a game let go for
// another reason than closing (a Settings.ini that no longer fits it) is named by that reason.
platform::Result<void> SelectionKept(const Selection& before, const AttachmentState& now,
                                     const platform::Result<void>& mayWrite);

// One tick of the 100 ms game monitor.
void TimerTick(AttachmentState& state, MonitorPlatform& platform, MonitorView& view);

// The main window closes: releases the game process if one is held.
void ReleaseGame(AttachmentState& state, MonitorPlatform& platform);

} // namespace game_link
