#pragma once

#include <QObject>
#include <QPointer>

// A non-owning reference to a delegate interface (an abstract class, not itself a QObject). When
// the object behind it is a QObject, the reference notices its destruction and reads as null from
// then on; any other delegate must outlive the reference, as with a plain pointer.
template <class T> class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(T *delegate) { *this = delegate; } // NOLINT: stands where a pointer stood

    WeakDelegate &operator=(T *delegate)
    {
        m_delegate = delegate;
        QObject *object = dynamic_cast<QObject *>(delegate);
        m_guard = object;
        m_isObject = object != nullptr;
        return *this;
    }

    T *get() const { return m_isObject && !m_guard ? nullptr : m_delegate; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_isObject = false;
};
