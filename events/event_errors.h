#pragma once
// Exceptions raised by event actions, the emitter and its helper types.
#include <exception>
#include <stdexcept>
#include <string>

namespace ardel {

// A value (listener or argument) that is not of the type the event expects.
class InvalidCastException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation the object does not offer (writing to a read-only view).
class NotSupportedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key that a dictionary does not hold.
class KeyNotFoundException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A listener failed during Emit. The message is "Error emit event ", the
// listener's message, a blank and its stack trace (when it carries one); the
// listener's exception itself stays reachable as the nested exception. A
// listener's failure that is already such a message (it came from an emission
// nested inside the listener) is passed on as it is.
// Must be constructed inside the handler that caught the listener's failure.
class EmitEventException : public std::runtime_error, public std::nested_exception {
public:
    explicit EmitEventException(const std::string& message) : std::runtime_error(message) {}
    std::exception_ptr cause() const { return nested_ptr(); }
};

namespace events {

// Builds the Emit wrapper for the exception currently being handled.
[[noreturn]] void ThrowEmitError();

}  // namespace events
}  // namespace ardel
