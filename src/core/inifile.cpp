#include "core/inifile.h"

#include "core/platform/wholefiles.h"

#include <string_view>

namespace inifile {

namespace {

// ---- Reading the text ------------------------------------------------------------------

// A stray CR (a line that ends in CR CR LF, or a last line ending in a lone CR) counts as a
// blank too, as it does for the Windows calls.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the text: its bytes without the line ending, and where the next line starts.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // before the line ending (LF or CR LF)
    std::size_t next = 0; // after the line ending; equals end when the text ends without one
};

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(Line* line) {
        if (pos_ >= text_.size())
            return false;
        line->begin = pos_;
        const std::size_t lf = text_.find('\n', pos_);
        if (lf == std::string_view::npos) {
            line->end = line->next = text_.size();
        } else {
            line->end = (lf > pos_ && text_[lf - 1] == '\r') ? lf - 1 : lf;
            line->next = lf + 1;
        }
        pos_ = line->next;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

enum class LineKind { Section, Key };

struct Parsed {
    LineKind kind = LineKind::Key;
    std::string_view name;  // section or key name, without surrounding blanks
    std::string_view value; // key lines only, without surrounding blanks
};

// Editors that save as UTF-8 may put a byte order mark before the first section.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Parsed parse(std::string_view text, const Line& line) {
    std::string_view content = text.substr(line.begin, line.end - line.begin);
    if (line.begin == 0 && content.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        content.remove_prefix(kByteOrderMark.size());
    content = trimmed(content);

    Parsed parsed;
    if (!content.empty() && content.front() == '[') {
        // As the Windows calls do: the name runs to the last closing bracket of the line.
        const std::size_t close = content.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = trimmed(content.substr(1, close - 1));
            return parsed;
        }
    }
    // Any other line is a key; one without an equals sign is a key with an empty value.
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        parsed.name = content;
    } else {
        parsed.name = trimmed(content.substr(0, equals));
        parsed.value = trimmed(content.substr(equals + 1));
    }
    return parsed;
}

bool isBlankLine(std::string_view text, const Line& line) {
    return trimmed(text.substr(line.begin, line.end - line.begin)).empty();
}

std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Where `key` of the first section called `section` stands, if anywhere. Only the first
// such section is searched: a key in a later section of the same name is never seen.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;
    Line lastFilledLine; // the section's last non-blank line (its header if nothing else)
    Parsed key;
};

Location locate(std::string_view text, std::string_view section, std::string_view key) {
    Location where;
    Lines lines(text);
    Line line;
    while (lines.next(&line)) {
        const Parsed parsed = parse(text, line);
        if (parsed.kind == LineKind::Section) {
            if (where.sectionFound)
                break;
            if (sameName(parsed.name, section)) {
                where.sectionFound = true;
                where.lastFilledLine = line;
            }
            continue;
        }
        if (!where.sectionFound)
            continue;
        if (!isBlankLine(text, line))
            where.lastFilledLine = line;
        if (sameName(parsed.name, key)) {
            where.keyFound = true;
            where.keyLine = line;
            where.key = parsed;
            break;
        }
    }
    return where;
}

std::string_view lineEndingOf(std::string_view text) {
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r')
        return "\r\n";
    return "\n";
}

} // namespace

std::string readValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& fallback) {
    const Location where = locate(content, section, key);
    if (!where.keyFound)
        return fallback;
    const std::string_view value = withoutQuotes(where.key.value);
    return std::string(value.substr(0, kMaxValueLength));
}

std::string withValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& value) {
    const std::string_view text = content;
    const std::string_view eol = lineEndingOf(text);

    const Location where = locate(text, section, key);

    // A key that is there keeps the spelling it has in the file, as the private-profile
    // calls keep it; only a new key takes the spelling asked for.
    std::string keyLine(where.keyFound ? where.key.name : std::string_view(key));
    keyLine += '=';
    keyLine.append(value, 0, value.find_first_of(std::string_view("\r\n\0", 3)));

    std::string result;
    result.reserve(content.size() + section.size() + keyLine.size() + 8);

    if (where.keyFound) {
        result.append(text.substr(0, where.keyLine.begin));
        result += keyLine;
        result.append(text.substr(where.keyLine.end));
        return result;
    }

    if (where.sectionFound) {
        const Line& after = where.lastFilledLine;
        result.append(text.substr(0, after.next));
        if (after.next == after.end) // the text ends on this line without a line ending
            result += eol;
        result += keyLine;
        result += eol;
        result.append(text.substr(after.next));
        return result;
    }

    result = content;
    if (!result.empty() && result.back() != '\n')
        result += eol;
    result += '[';
    result += section;
    result += ']';
    result += eol;
    result += keyLine;
    result += eol;
    return result;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
    std::string content;
    if (platform::readWholeFile(path_, &content) != platform::WholeFileRead::Read)
        return fallback;
    return readValue(content, section, key, fallback);
}

bool IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    return platform::rewriteWholeFile(
        path_, [&](const std::string& content) { return withValue(content, section, key, value); });
}

} // namespace inifile
