/*
 * Parses the os-release key=value format and combines it with the kernel's uname identity into the
 * API's system-information record. parseOsRelease keeps each line whose key is a shell-style name
 * and whose value parses as one shell word, handling quotes and backslashes. readOsRelease parses
 * the first listed path that reads as a regular file, and makeSysInfo leaves any missing key's
 * field empty.
 */
#include "sysinfo/linux/os_release.h"

#include "platform/regular_file.h"
#include "sysinfo/fixed_text.h"
#include "sysinfo/linux/text_lines.h"

#include <optional>

namespace hp::sysinfo::linux_host {
namespace {

bool isKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

// A key is a letter or underscore followed by letters, digits or underscores: "VERSION_ID" passes,
// while "2X" and "A-B" do not.
bool isKey(std::string_view key) {
    if (key.empty() || !isKeyStart(key[0])) {
        return false;
    }
    for (char c : key) {
        if (!isKeyChar(c)) {
            return false;
        }
    }
    return true;
}

// Inside double quotes a backslash escapes only these; elsewhere it stays.
bool escapableInDoubleQuotes(char c) { return c == '"' || c == '\\' || c == '$' || c == '`'; }

// Appends the single-quoted part starting after the quote at `pos`; false when unterminated.
bool takeSingleQuoted(std::string_view text, std::size_t& pos, std::string& value) {
    // Single quotes take no escapes: the part runs to the next quote, so 'a\b' yields a\b.
    const std::size_t end = text.find('\'', pos);
    if (end == std::string_view::npos) {
        return false;
    }
    value.append(text.substr(pos, end - pos));
    pos = end + 1;
    return true;
}

bool takeDoubleQuoted(std::string_view text, std::size_t& pos, std::string& value) {
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"') {
            return true;
        }
        // A backslash before any other character is kept: "a\n" yields a\n, while "a\"" yields a".
        if (c == '\\' && pos < text.size() && escapableInDoubleQuotes(text[pos])) {
            value.push_back(text[pos++]);
        } else {
            value.push_back(c);
        }
    }
    return false;
}

// One shell word: quoted and unquoted pieces joined; an unquoted blank ends it
// (anything after it, such as a trailing comment, is ignored).
std::optional<std::string> parseValue(std::string_view text) {
    std::string value;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == ' ' || c == '\t') {
            break;
        }
        bool closed = true;
        if (c == '\'') {
            closed = takeSingleQuoted(text, pos, value);
        } else if (c == '"') {
            closed = takeDoubleQuoted(text, pos, value);
        } else if (c == '\\' && pos < text.size()) {
            value.push_back(text[pos++]);
        } else {
            value.push_back(c);
        }
        // An unterminated quote rejects the whole value, so the line sets no key.
        if (!closed) {
            return std::nullopt;
        }
    }
    return value;
}

std::string valueOf(const OsRelease& release, const char* key) {
    const auto found = release.find(key);
    return found == release.end() ? std::string() : found->second;
}

}  // namespace

OsRelease parseOsRelease(std::string_view text) {
    OsRelease release;
    std::string_view line;
    while (nextLine(text, line)) {
        line = trimBlanks(line);
        const std::size_t equals = line.find('=');
        // A key with blanks before '=' fails isKey, so a line such as "KEY = x" is skipped.
        if (line.empty() || line[0] == '#' || equals == std::string_view::npos ||
            !isKey(line.substr(0, equals))) {
            continue;
        }
        if (auto value = parseValue(line.substr(equals + 1))) {
            // A key repeated later in the text replaces the earlier value.
            release[std::string(line.substr(0, equals))] = std::move(*value);
        }
    }
    return release;
}

OsRelease readOsRelease(std::initializer_list<const char*> paths, std::string& buffer) {
    for (const char* path : paths) {
        // A path that does not read as a regular file within kMaxOsReleaseBytes moves on to the
        // next path.
        if (platform::readRegularFile(path, kMaxOsReleaseBytes, buffer) == platform::RegularFileRead::kRead) {
            return parseOsRelease(buffer);
        }
    }
    return {};
}

sigar_sys_info_t makeSysInfo(const KernelIdentity& kernel, const OsRelease& release) {
    sigar_sys_info_t info{};
    copyText(info.name, kernel.sysname);
    copyText(info.version, kernel.release);
    copyText(info.arch, kernel.machine);
    // The kernel's machine string fills both arch and machine, and NAME fills both vendor and
    // vendor_name.
    copyText(info.machine, kernel.machine);
    copyWholeCharacters(info.description, valueOf(release, "PRETTY_NAME"));
    copyWholeCharacters(info.vendor, valueOf(release, "NAME"));
    copyWholeCharacters(info.vendor_version, valueOf(release, "VERSION_ID"));
    copyWholeCharacters(info.vendor_name, valueOf(release, "NAME"));
    copyWholeCharacters(info.vendor_code_name, valueOf(release, "VERSION_CODENAME"));
    return info;
}

}  // namespace hp::sysinfo::linux_host
