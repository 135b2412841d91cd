#include "app/Title.h"

#include "platform/DisplayText.h"

namespace orvanta {

QString titleFromProgramFile(std::string_view programFile)
{
    std::string_view name = programFile;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);

    const QString text = displayText(name);
    if (text.isEmpty())
        return text;
    // Linux program files are lower case by convention, so the first letter is raised to make
    // the title read as a name, as it does for a program file spelt in capitals.
    return text.left(1).toUpper() + text.mid(1).toLower();
}

} // namespace orvanta
