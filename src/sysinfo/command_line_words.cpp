#include "sysinfo/command_line_words.h"

namespace hp::sysinfo {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The program name is a path, which cannot hold a quote, so backslashes are
// never escapes there.
std::string takeProgramName(std::string_view text, std::size_t& pos) {
    std::string name;
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && isBlank(c)) {
            break;
        } else {
            name += c;
        }
    }
    return name;
}

std::size_t countBackslashes(std::string_view text, std::size_t pos) {
    std::size_t count = 0;
    while (pos + count < text.size() && text[pos + count] == '\\') {
        ++count;
    }
    return count;
}

std::string takeArgument(std::string_view text, std::size_t& pos) {
    std::string argument;
    bool quoted = false;
    while (pos < text.size()) {
        const std::size_t backslashes = countBackslashes(text, pos);
        pos += backslashes;
        if (pos < text.size() && text[pos] == '"') {
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"';
            } else if (quoted && pos + 1 < text.size() && text[pos + 1] == '"') {
                argument += '"';
                ++pos;
            } else {
                quoted = !quoted;
            }
            ++pos;
            continue;
        }
        argument.append(backslashes, '\\');
        if (pos >= text.size() || (!quoted && isBlank(text[pos]))) {
            break;
        }
        argument += text[pos++];
    }
    return argument;
}

void skipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
}

}  // namespace

std::vector<std::string> splitCommandLineWords(std::string_view commandLine) {
    std::vector<std::string> words;
    if (commandLine.empty()) {
        return words;
    }
    std::size_t pos = 0;
    words.push_back(takeProgramName(commandLine, pos));
    for (skipBlanks(commandLine, pos); pos < commandLine.size(); skipBlanks(commandLine, pos)) {
        words.push_back(takeArgument(commandLine, pos));
    }
    return words;
}

}  // namespace hp::sysinfo
