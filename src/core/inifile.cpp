#include "inifile.h"

// Placeholder until the INI work lands: reads nothing, writes nothing.
namespace inifile {

std::string readValue(const std::string&, const std::string&, const std::string&,
                      const std::string& fallback) {
    return fallback;
}

std::string withValue(const std::string& content, const std::string&, const std::string&,
                      const std::string&) {
    return content;
}

std::string IniFile::readString(const std::string&, const std::string&,
                                const std::string& fallback) const {
    return fallback;
}

bool IniFile::writeString(const std::string&, const std::string&, const std::string&) {
    return true;
}

} // namespace inifile
