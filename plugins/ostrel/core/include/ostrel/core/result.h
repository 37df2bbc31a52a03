#pragma once

// Errors as values: an operation returns its value or a static message text.
// Nothing in the engine throws.

#include <optional>
#include <utility>

namespace ostrel {

/// Success, or failure with a static message.
class [[nodiscard]] Status {
  public:
    static Status success() { return Status(nullptr); }
    static Status failure(const char* message) { return Status(message); }

    bool ok() const { return message_ == nullptr; }
    /// The failure message; null on success.
    const char* error() const { return message_; }

  private:
    explicit Status(const char* message) : message_(message) {}
    const char* message_;
};

/// A value, or failure with a static message.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
    static Result failure(const char* message) { return Result(message); }

    bool ok() const { return value_.has_value(); }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    /// The failure message; null on success.
    const char* error() const { return message_; }

  private:
    explicit Result(const char* message) : message_(message) {}
    std::optional<T> value_;
    const char* message_ = nullptr;
};

}  // namespace ostrel
