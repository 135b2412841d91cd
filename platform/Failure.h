#pragma once

#include <stdexcept>
#include <string>

namespace orvanta {

/**
 * A failure the user is told about. The message is the text of the error box, in the file
 * system's bytes (it may name a path), before the error reporting adds its final ".".
 * Handlers raise it and never catch it; the edge of each handler hands it to the reporter.
 */
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

} // namespace orvanta
