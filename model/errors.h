#pragma once
// The program's error classes. Each carries its message as its text; ClassName() names the
// class for the start-up failure report. Plain C++, so the model can raise them without Qt.

#include <stdexcept>
#include <string>

namespace rsn {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string& Message() const { return message_; }
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string message_{what()};
};

class EExternal : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EExternal"; }
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
    const char* ClassName() const override { return "EMathError"; }
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
    const char* ClassName() const override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
    const char* ClassName() const override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
    const char* ClassName() const override { return "EOverflow"; }
};

class EOutOfResources : public Exception {
public:
    explicit EOutOfResources(const std::string& message = "Not enough timers available")
        : Exception(message) {}
    const char* ClassName() const override { return "EOutOfResources"; }
};

// The text an error report shows: the message, with "." appended when it is not empty and its
// last character's code is above that of "." (so "!" and ")" are left as they are).
std::string ReportText(const std::string& message);

} // namespace rsn
