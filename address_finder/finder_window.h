#pragma once

#include "address_finder/finder.h"
#include "address_finder/finder_controls.h"
#include "ui/controls.h"
#include "ui/window.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace address_finder {

// The window that finds a new game build's addresses: it reads the game, asks the player to
// select a car or change car while the car code's place is not certain, shows what it found and
// saves the new Settings.ini on the player's word. It exists at most once. Nothing that it meets
// leaves it as an exception: what stopped it is shown in the window.
class FinderWindow : public ui::Window {
  public:
    // Creates the window if need be, brings it forward and searches the game of that process (the
    // one whose build the main window reports; 0 for none) as it is now.
    void Show(std::uint32_t gameProcessId);
    bool IsShown() const;
    void Close();

    HWND Control(FinderControl control) const;

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Search(std::uint32_t gameProcessId);
    bool Waiting() const;
    void ShowSearch();
    void OnLookAgain();
    void OnSave();
    void SaveAs(const std::string& path, const std::string& title);
    void SetStatus(const std::string& text);
    void Stop(const std::exception& error) noexcept;

    std::optional<Finder> finder_;
    ui::ControlCache controls_;
};

} // namespace address_finder
