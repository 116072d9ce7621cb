#include "app/finder_command.h"

#include "address_finder/finder.h"
#include "address_finder/settings_save.h"
#include "files/file_access.h"
#include "platform/owned_handle.h"
#include "platform/result.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "settings/settings_file.h"
#include "ui/system_library.h"

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <windows.h>
// CommandLineToArgvW; after windows.h, which it needs.
#include <shellapi.h>

namespace app {

namespace {

enum ExitCode : int {
    kWritten = 0,
    kBadUsage = 1,
    kRefused = 2,
};

constexpr std::string_view kUsage = "Usage: pitwright.exe --find-addresses OUT.ini [--title PATCH]";

// Without a window no change of car can be watched: the car code's place is found only where the
// old build's place, moved as the cars moved, alone holds the selected car's code.
constexpr std::string_view kCarCodeNeedsACarChange =
    "Only a change of car can confirm where the game keeps the selected car's code: Find "
    "Addresses... in Pitwright's window watches you change car. No addresses were written.";
constexpr std::string_view kNoCarSelected =
    "No place holds a car's code: select a car in Live for Speed first. No addresses were "
    "written.";

struct Request {
    std::string out;
    std::optional<std::string> title; // the old file's VersionTitle when not given
};

// The request, or what keeps the arguments from being one.
platform::Result<Request> ParseRequest(std::span<const std::string> arguments) {
    using platform::Failure;
    Request request;
    bool outGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string argument = arguments[i];
        if (argument == "--title") {
            if (i + 1 == arguments.size()) return Failure{"--title needs the patch's name."};
            if (request.title) return Failure{"--title is given twice."};
            request.title = arguments[++i];
        } else if (argument.starts_with("--")) {
            return Failure{"Unknown option " + argument + "."};
        } else if (outGiven) {
            return Failure{"One file is written; " + argument + " is one too many."};
        } else {
            request.out = argument;
            outGiven = true;
        }
    }
    if (!outGiven || request.out.empty()) return Failure{"OUT.ini, the file to write, is missing."};
    return request;
}

// Where the command's lines go. A program of the Windows subsystem has the standard handles that
// its starter gave it (a pipe, a file), or none: started from a console, it then writes there.
class StandardStreams {
  public:
    StandardStreams()
        : out_(GetStdHandle(STD_OUTPUT_HANDLE)), error_(GetStdHandle(STD_ERROR_HANDLE)) {
        if (platform::IsHandle(out_) && platform::IsHandle(error_)) return;
        console_ = ParentConsole();
        if (!platform::IsHandle(out_)) out_ = console_.get();
        if (!platform::IsHandle(error_)) error_ = console_.get();
    }
    // out_ and error_ may be the console's handle: the streams stay where they were made.
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    bool Out(const std::vector<std::string>& lines) const { return Write(out_, lines); }
    bool Error(const std::vector<std::string>& lines) const { return Write(error_, lines); }

  private:
    // The console of the program that started this one; none when it has none, and the exit
    // code is all that tells the outcome.
    static platform::OwnedHandle ParentConsole() {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return {};
        return platform::OwnedHandle(CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr),
                                     CloseHandle);
    }

    // False, with the reason as the last error, when the lines were not all written. The lines
    // name paths: a console shows them as they are, and a pipe or a file gets them in UTF-8.
    static bool Write(HANDLE stream, const std::vector<std::string>& lines) {
        if (!platform::IsHandle(stream)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        DWORD written = 0;
        DWORD mode = 0;
        if (GetConsoleMode(stream, &mode)) {
            const std::wstring wide = platform::WideFromUtf8(text);
            return WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written,
                                 nullptr) &&
                   written == wide.size();
        }
        return WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

    HANDLE out_;
    HANDLE error_;
    platform::OwnedHandle console_;
};

int Refuse(const StandardStreams& streams, const std::string& reason) {
    streams.Error({reason});
    return kRefused;
}

// The file is written whether or not the lines that say so can be shown, and whether or not the
// values of the cars found could be kept beside it.
int Written(const StandardStreams& streams, const address_finder::Finder& finder,
            std::vector<std::string>& lines, const std::string& title, const std::string& out,
            const std::string& kept) {
    try {
        lines.push_back("Wrote the settings for patch " + title + " to '" + out + "'.");
        if (!kept.empty()) lines.push_back("The file that was there is kept as '" + kept + "'.");
        lines.push_back(finder.SaveKnownValues(out, title));
        if (!streams.Out(lines))
            streams.Error(
                {"The summary could not be shown: " + platform::SystemReason(GetLastError())});
    } catch (const std::exception&) {
        // Only the exit code can tell it.
    }
    return kWritten;
}

// What stopped the command unforeseen ends it as a refusal before anything was written; its
// reason may be more than memory that has run out can show.
int Stopped(const StandardStreams& streams, const std::exception& error) noexcept {
    try {
        streams.Error({"Finding addresses stopped: " + std::string(error.what()) +
                       "; no addresses were written."});
    } catch (const std::exception&) {
        // Only the exit code can tell it.
    }
    return kRefused;
}

// Why GetFullPathNameW, which has just failed, makes no full path of path.
platform::Failure NoFileName(const std::string& path) {
    const DWORD error = GetLastError();
    return {"'" + path + "' is no file name: " + platform::SystemReason(error)};
}

// The path that the file is written at and its messages name: a relative one is taken from the
// current folder, as the starter's shell takes it.
platform::Result<std::string> FullPath(const std::string& path) {
    const std::wstring wide = platform::WideFromUtf8(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return NoFileName(path);
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return NoFileName(path);
    full.resize(length);
    return platform::Utf8FromWide(full);
}

int FindAndWrite(const Request& request, const StandardStreams& streams) {
    const platform::Result<std::string> out = FullPath(request.out);
    if (!out) return Refuse(streams, out.Reason());
    const address_finder::Finder finder(settings::SettingsPath(),
                                        address_finder::GameImage::ShownGameProcessId());
    if (!finder.Refusal().empty()) return Refuse(streams, finder.Refusal());
    switch (finder.CarCode()) {
    case address_finder::CarCodeStatus::NoCodeHeld:
        return Refuse(streams, std::string(kNoCarSelected));
    case address_finder::CarCodeStatus::NeedsCarChange:
        return Refuse(streams, std::string(kCarCodeNeedsACarChange));
    case address_finder::CarCodeStatus::Found:
        break;
    }
    const std::string title = request.title.value_or(finder.OldTitle());
    if (const auto fits = finder.TitleFits(title); !fits) return Refuse(streams, fits.Reason());
    std::vector<std::string> lines = finder.Summary();
    std::string kept;
    try {
        kept = address_finder::SaveSettings(*out, finder.NewSettings(title), finder.OldTitle());
    } catch (const files::FileError& error) {
        return Refuse(streams, error.what());
    }
    return Written(streams, finder, lines, title, *out, kept);
}

// The arguments after the program's name and the option, in UTF-8: OUT.ini may name a folder
// outside the system's code page. shell32, which splits the command line, is loaded for the
// command only. Else why the command line cannot be read.
platform::Result<std::vector<std::string>> CommandArguments() {
    const auto split =
        ui::SystemFunction<decltype(&CommandLineToArgvW)>("shell32.dll", "CommandLineToArgvW");
    int count = 0;
    wchar_t** words = split ? split(GetCommandLineW(), &count) : nullptr;
    if (!words)
        return platform::Failure{"The command line cannot be read: " +
                                 platform::SystemReason(GetLastError())};
    std::vector<std::string> arguments;
    for (int i = 2; i < count; ++i)
        arguments.push_back(platform::Utf8FromWide(words[i]));
    LocalFree(words);
    return arguments;
}

} // namespace

int RunFinderCommand(std::span<const std::string> arguments) {
    const StandardStreams streams;
    try {
        const platform::Result<Request> request = ParseRequest(arguments);
        if (!request) {
            streams.Error({request.Reason(), std::string(kUsage)});
            return kBadUsage;
        }
        return FindAndWrite(*request, streams);
    } catch (const std::exception& error) {
        return Stopped(streams, error);
    }
}

int RunFinderCommand() {
    try {
        const auto arguments = CommandArguments();
        if (arguments) return RunFinderCommand(*arguments);
        StandardStreams().Error({arguments.Reason()});
        return kBadUsage;
    } catch (const std::exception& error) {
        return Stopped(StandardStreams(), error);
    }
}

} // namespace app
