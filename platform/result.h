#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

// How code that must not throw says that something did not happen: it returns a Result, which
// holds what was asked for or the reason why not, in words for the player (UTF-8, as a message
// that may name a path). Code that may throw throws an exception with such a text instead (see
// docs/design.md, "Failures"). Modelled on C++23's std::expected, which C++20 lacks.
namespace platform {

// Why something did not happen: the player's words.
struct Failure {
    std::string reason;
};

template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}

    bool Ok() const { return state_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    // Only when Ok().
    const T& operator*() const& { return std::get<0>(state_); }
    T& operator*() & { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    const T* operator->() const { return &std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    // Only when not Ok().
    const std::string& Reason() const { return std::get<1>(state_); }

  private:
    std::variant<T, std::string> state_;
};

// What an action or a check that gives nothing back says: done, or why not.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : reason_(std::move(failure.reason)) {}

    bool Ok() const { return !reason_; }
    explicit operator bool() const { return Ok(); }
    // Only when not Ok().
    const std::string& Reason() const { return *reason_; }

  private:
    std::optional<std::string> reason_;
};

} // namespace platform
