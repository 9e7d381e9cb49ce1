// Error kinds raised by the framework and the launcher. Every kind carries its message;
// the kinds without a message of their own use a fixed default text.
#pragma once

#include <stdexcept>
#include <string>

namespace Tarnwick::Core {

// A plain error carrying its message (misuse such as "Duplicate set state: {0}").
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    const std::string Message() const { return what(); }
};

// An argument of the wrong kind.
class ArgumentError : public Error {
public:
    ArgumentError() : Error("Value does not fall within the expected range.") {}
    explicit ArgumentError(const std::string& message) : Error(message) {}
};

// A required argument (a key, a handler) was not given.
class ArgumentNullError : public ArgumentError {
public:
    ArgumentNullError() : ArgumentError("Value cannot be null.") {}
    explicit ArgumentNullError(const std::string& paramName)
        : ArgumentError("Value cannot be null. (Parameter '" + paramName + "')") {}
};

// A value of the wrong type was handed over or asked for.
class InvalidCastError : public Error {
public:
    InvalidCastError() : Error("Specified cast is not valid.") {}
    explicit InvalidCastError(const std::string& message) : Error(message) {}
};

// An operation needed an object that is not there.
class NullReferenceError : public Error {
public:
    NullReferenceError() : Error("Object reference not set to an instance of an object.") {}
    explicit NullReferenceError(const std::string& message) : Error(message) {}
};

// A position outside a list.
class IndexOutOfRangeError : public Error {
public:
    IndexOutOfRangeError() : Error("Index was outside the bounds of the array.") {}
    explicit IndexOutOfRangeError(const std::string& message) : Error(message) {}
};

// A static initialiser failed; every later use of the type fails with this error,
// which carries the first failure's message as its inner message.
class TypeInitializationError : public Error {
public:
    TypeInitializationError(const std::string& typeName, const std::string& innerMessage)
        : Error("The type initializer for '" + typeName + "' threw an exception."),
          m_TypeName(typeName), m_InnerMessage(innerMessage) {}
    const std::string& TypeName() const { return m_TypeName; }
    const std::string& InnerMessage() const { return m_InnerMessage; }

private:
    std::string m_TypeName;
    std::string m_InnerMessage;
};

}  // namespace Tarnwick::Core
