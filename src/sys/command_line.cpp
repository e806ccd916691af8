#include "sys/command_line.h"

std::string quoteWindowsArg(std::string_view arg) {
    if (arg.empty()) return "\"\"";
    const bool enclose = arg.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    out.reserve(arg.size() + 2);
    if (enclose) out += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            out.append(backslashes + 1, '\\');  // double the run, then escape the quote
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    if (enclose) {
        out.append(backslashes, '\\');  // the closing quote must not be escaped
        out += '"';
    }
    return out;
}

std::string windowsCommandLine(std::string_view tool, const std::vector<std::string>& args) {
    std::string line = quoteWindowsArg(tool);
    for (const std::string& arg : args) {
        line += ' ';
        line += quoteWindowsArg(arg);
    }
    return line;
}
