#pragma once

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <windows.h>

// Plain Win32 controls laid out in twips, in the look that both windows share.
namespace ui {

// A rectangle in twips, relative to the control's container.
struct Twips {
    int left, top, width, height;
};

enum class Kind {
    Label,
    Edit,
    MultiLineEdit,
    DropDownList,
    CheckBox, // its window turns a click into a tick; it can also show no choice
    Button,
    DefaultButton,
    HorizontalSlider,
    Picture,
    Bitmap,
};

// A control's id as Windows takes it, from the window's own enum of its controls.
template <typename ControlEnum> constexpr int ControlId(ControlEnum control) {
    return static_cast<int>(control);
}

// One row of a window's layout table. Rows are created in table order, which is the tab order.
struct ControlSpec {
    template <typename ControlEnum>
    constexpr ControlSpec(ControlEnum control, Kind controlKind, const char* text, Twips place)
        : id(ControlId(control)), kind(controlKind), caption(text), rect(place) {}

    int id;
    Kind kind;
    const char* caption;
    Twips rect;
};

int PixelsX(int twips);
int PixelsY(int twips);
HFONT WindowFont();
// The same font in bold: what marks a caption.
HFONT BoldWindowFont();
// Shows a label's caption in bold or in the window's font, asking for a repaint only when that
// changes anything.
void SetBold(HWND label, bool bold);
bool IsBold(HWND label);

HWND CreateControl(HWND container, const ControlSpec& spec);

// Changes made by the program go through these, so that the control notifies its parent exactly
// as it does when the user makes the same change.
void SetText(HWND control, const std::string& text);
void SelectIndex(HWND list, int index);

// Sets the text of a control whose text no handler follows (a label, a caption) unless it shows
// that text already: each setting is a request to the window system and a repaint.
void SetCaption(HWND control, const std::string& text);

// The same for a text in UTF-8, such as a message that names a path (platform/text.h).
void SetUtf8Caption(HWND control, const std::string& text);

std::string Text(HWND control);
// A control's text in UTF-8, for a box whose text may be written in a UTF-8 message or a path.
std::string Utf8Text(HWND control);
int SelectedIndex(HWND list);
std::string SelectedText(HWND list);
std::string ItemText(HWND list, int index);
// A check box's three states: off, on, and no choice (shown greyed).
enum class Tick { Off, On, None };
Tick TickOf(HWND checkBox);
// Sets the state without a notification: a check box's click is the user's, not the program's.
void SetTick(HWND checkBox, Tick tick);
bool IsChecked(HWND checkBox);
void Enable(HWND control, bool enabled);
// Shows or hides a control, asking the window system only when that changes anything.
void SetVisible(HWND control, bool visible);

// Answers WM_CTLCOLORSTATIC: the text colour on the window's face.
LRESULT StaticColour(HDC dc, COLORREF text);
// Answers DM_GETDEFID: Enter presses the push button that has the focus, and the default otherwise.
LRESULT DefaultButtonId(HWND window, int defaultId);

// A window's controls by id, each looked up once: GetDlgItem asks the window system at every call
// (under Wine, a request to the wineserver), and reading or applying a car uses dozens.
class ControlCache {
  public:
    // The control with this id among the containers' children; nullptr when there is none.
    template <typename ControlEnum>
    HWND Find(std::initializer_list<HWND> containers, ControlEnum control) const {
        return FindId(containers, ControlId(control));
    }
    // The window is gone, and its controls with it.
    void Clear() { found_.clear(); }

  private:
    HWND FindId(std::initializer_list<HWND> containers, int id) const;

    mutable std::unordered_map<int, HWND> found_;
};

void SetClientSize(HWND window, int widthTwips, int heightTwips);
void CentreOnScreen(HWND window);

} // namespace ui
