#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The longest value that a lookup gives, in characters.
inline constexpr std::size_t kLongestValue = 254;

// How the lookup tells a file's encoding: by its byte order mark, if it has one.
enum class FileEncoding { CodePage, Utf8, Utf16LittleEndian, Utf16BigEndian };

FileEncoding EncodingOf(std::string_view bytes);

// The text that a Profile reads for a file's bytes. A UTF-16 file becomes UTF-8 after a UTF-8 byte
// order mark, which a Profile counts in UTF-16 units as the lookup counts the file's characters;
// any other file is its own bytes. nullopt for a file that starts as UTF-16 and is no UTF-16 text
// (an odd number of bytes, half of a surrogate pair alone): Windows would read its broken
// characters as some other character, and the finder could not write the file back as it was.
std::optional<std::string> ProfileText(std::string_view bytes);

// A text that ProfileText gave, or the finder's rewrite of one, in the file's encoding again:
// after a UTF-8 byte order mark, the text goes back to UTF-16 of the file's byte order with its
// byte order mark; any other text stays as it is.
std::string FileBytes(std::string_view profileText, FileEncoding encoding);

// The text without the lookup's blanks (ASCII white space and ^Z) at either end.
std::string_view TrimBlanks(std::string_view text);

// Whether a lookup by `name` (a car code, say) reaches a section of the file named `sectionName`.
bool LookupReaches(std::string_view name, std::string_view sectionName);

// A profile (INI) file read as Windows' profile lookup, GetPrivateProfileString, reads it: the one
// reading of Settings.ini for the game monitor, both editors and the address finder, so that the
// finder searches for and rewrites exactly the values that the program uses. Measured against
// Wine's lookup, key for key:
// - a line ends at every CR or LF; blanks (and ^Z) around a line are dropped, and a blank line
//   is nothing;
// - "[" opens a section whose name runs to the line's last "]", blanks around it dropped; a "["
//   line without "]" is a key line;
// - a key line's name runs to its first "=", its value from there, blanks around both dropped; a
//   line without "=" is a key without a value, which reads as missing; ';' lines are keys too,
//   named with their ';', and there is no comment at a line's end;
// - lines before the first section belong to a section without a name;
// - names compare in either case, the first section and the first key of a name counting: a key
//   of a later section of the same name is never read;
// - a value loses a pair of quotes around it, and is cut to 254 characters (a quoted one of 254
//   characters to 253, as Windows cuts it), and at a NUL;
// - after a UTF-8 byte order mark the text is UTF-8, otherwise of the system's code page; both
//   are read byte for byte, and a UTF-8 value is cut by characters. A UTF-16 file is read as the
//   UTF-8 text that ProfileText makes of it.
// Names compare in either case for ASCII letters only: the lookup also takes other letters of the
// code page in either case.
class Profile {
  public:
    // A line of the file without its line ends, and the run of line ends after it (blank lines
    // included), as offsets into the text.
    struct Line {
        std::size_t start = 0;
        std::size_t contentEnd = 0;
        std::size_t end = 0;
    };
    // A key line of a section.
    struct Entry {
        std::string_view name;
        std::size_t line = 0;
        // Where the value stands in the text, quotes included; without "=", both are where a
        // value would be added: after the key.
        std::size_t valueStart = 0;
        std::size_t valueEnd = 0;
        bool hasValue = false;
    };
    struct Section {
        std::string_view name;
        std::size_t headerLine = 0; // 0 for the section without a name, which has no header
        std::size_t lastLine = 0;   // its last line that holds anything
        std::vector<Entry> entries;
    };

    // Reads the text, which must outlive the profile.
    explicit Profile(std::string_view text);

    // What the lookup gives for key in section: its value, or "0" when the section or the key is
    // missing or the key has no value. Each name counts up to a NUL, without blanks around it.
    std::string Lookup(std::string_view section, std::string_view key) const;

    // The section and the entry that a lookup takes a value from; nullptr when there is none.
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(const Section& section, std::string_view key) const;
    // The value of an entry as the lookup gives it; "0" for an entry without a value.
    std::string Value(const Entry& entry) const;

    // The named sections that a lookup reaches, the first of each name, in the file's order.
    std::vector<const Section*> NamedSections() const;

    bool Utf8() const { return !byteOrderMark_.empty(); }
    std::string_view ByteOrderMark() const { return byteOrderMark_; }
    const std::vector<Line>& Lines() const { return lines_; }
    std::string_view Content(const Line& line) const;
    std::string_view Ending(const Line& line) const;
    // The first line that opens a section; Lines().size() when there is none.
    std::size_t FirstHeaderLine() const;

  private:
    void ReadLine(std::size_t index);
    // Counts and cuts texts as the lookup does: in characters.
    std::size_t Units(std::string_view text) const;
    std::string_view Prefix(std::string_view text, std::size_t units) const;
    std::string Cut(std::string_view value) const;

    std::string_view text_;
    std::string_view byteOrderMark_;
    std::vector<Line> lines_;
    std::vector<Section> sections_; // the first has no name
};

} // namespace settings
