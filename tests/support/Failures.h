#pragma once

#include <string>

#include "platform/Failure.h"

namespace orvanta::test {

/** The text of libjpeg's failure with this message code. */
inline std::string jpegError(int code)
{
    return "JPEG error #" + std::to_string(code);
}

/** The message of the Failure that `action` throws, or "(no failure)". */
template <typename Action> std::string failureOf(Action&& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

} // namespace orvanta::test
