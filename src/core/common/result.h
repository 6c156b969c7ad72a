#pragma once
// Failure as a value. Expected failures (a missing file, a card that cannot be
// read, a template beyond the model's limits) travel as `Failure`; they are never
// thrown. `Result<T>` has the shape of std::expected<T, Failure>.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tallyon {

enum class FailureCode {
    None,
    // files
    FileNotFound,
    ReadFailed,
    WriteFailed,
    BadFormat,
    Unsupported,
    TooLarge,
    InvalidName,
    // templates and keys
    LimitExceeded,
    // recognition
    NoFrame,          // a side search left the image without finding the frame
    SideNotConfirmed, // a side failed its 11 fitting attempts
    CornersOutside,   // a corner lies outside the image
    ParallelLines,    // two corner lines are parallel
    UniformImage,     // the middle row has no contrast (Gmax = Gmin)
    ZeroDivisor,      // the frame or template makes a table divisor zero
    OutsideGrid,      // a template or frame would index outside -20..100
    // devices
    DeviceUnavailable,
    Cancelled,
    Other,
};

struct Failure {
    FailureCode code = FailureCode::Other;
    std::string languageKey; // what the user is shown, looked up by the app ("" = none)
    std::string detail;      // file name, line, value: for logs, tests and the batch tool
};

inline Failure MakeFailure(FailureCode code, std::string detail, std::string languageKey = {})
{
    return Failure{code, std::move(languageKey), std::move(detail)};
}

// Readable name of a failure code, for messages of the batch tool and tests.
const char* FailureCodeName(FailureCode code);

template <class T>
class [[nodiscard]] Result {
public:
    Result(const T& value) : m_value(value) {}
    Result(T&& value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_value(std::move(failure)) {}

    bool has_value() const { return m_value.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { assert(has_value()); return std::get<0>(m_value); }
    const T& value() const& { assert(has_value()); return std::get<0>(m_value); }
    T&& value() && { assert(has_value()); return std::get<0>(std::move(m_value)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& error() const { assert(!has_value()); return std::get<1>(m_value); }

private:
    std::variant<T, Failure> m_value;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_failure(std::move(failure)) {}

    bool has_value() const { return !m_failure.has_value(); }
    explicit operator bool() const { return has_value(); }
    const Failure& error() const { assert(!has_value()); return *m_failure; }

private:
    std::optional<Failure> m_failure;
};

} // namespace tallyon
