#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// What an operation that can fail gives back: its value, or why it failed, in words fit for the
// log or the user. Every fallible operation uses this one shape, so a caller never has to learn
// whether a function reports failure by false, an empty value, an out-parameter or a status.
//
// - Result<T> holds a T on success; Result<void> holds nothing (`return {};` is success).
// - fail(error) makes a failure that converts to any Result with the same kind, so a failure
//   passes up unchanged: `if (!r) return fail(r.error());`.
// - Where callers act on why it failed, the second parameter is an enum of reasons and the
//   failure is fail(kind, error). The enum's zero value means "did not fail": kind() gives it
//   on success, and no failure may carry it.
// - A success may carry a warning: the operation happened, but something worth logging or
//   showing did not (a folder not flushed after its file was replaced). A failure has none.
// - value() of a failure is a programming error.

// The kind of results whose callers need only the message.
enum class NoKind { None };

// A failure on its way into a Result; made by fail().
template <typename Kind = NoKind> struct Failed {
    Kind kind;
    QString error;
};

inline Failed<> fail(QString error)
{
    return {NoKind::None, std::move(error)};
}

template <typename Kind> Failed<Kind> fail(Kind kind, QString error)
{
    return {kind, std::move(error)};
}

template <typename T = void, typename Kind = NoKind> class [[nodiscard]] Result {
    // Result<void> holds an empty value, so that success is "has a value" for every T.
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    template <typename U>
    using IfValue = std::enable_if_t<std::is_convertible_v<U &&, Stored> &&
                                     !std::is_same_v<std::remove_cvref_t<U>, Result>>;

public:
    // Success without a value.
    Result() requires std::is_void_v<T> : m_value(std::in_place) {}

    // Success with a value (anything that converts to T implicitly).
    template <typename U = Stored, typename = IfValue<U>>
    Result(U &&value) : m_value(std::in_place, std::forward<U>(value))
    {}

    Result(Failed<Kind> failed) : m_kind(failed.kind), m_error(std::move(failed.error))
    {
        Q_ASSERT((std::is_same_v<Kind, NoKind> || m_kind != Kind{}));
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const Stored &value() const &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    Stored &value() &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    Stored &&value() &&
    {
        Q_ASSERT(ok());
        return std::move(*m_value);
    }
    const Stored &operator*() const & { return value(); }
    Stored &&operator*() && { return std::move(*this).value(); }
    const Stored *operator->() const { return &value(); }

    // Empty on success.
    const QString &error() const { return m_error; }
    Kind kind() const { return m_kind; }

    // Empty unless the operation succeeded with something worth reporting.
    const QString &warning() const { return m_warning; }
    void setWarning(QString warning)
    {
        Q_ASSERT(ok());
        m_warning = std::move(warning);
    }

    // As std::expected compares: a failure equals no value.
    template <typename U, typename = std::enable_if_t<!std::is_same_v<U, Result>>>
    friend bool operator==(const Result &result, const U &value)
    {
        return result.ok() && *result.m_value == value;
    }

private:
    std::optional<Stored> m_value;
    Kind m_kind{};
    QString m_error;
    QString m_warning;
};
