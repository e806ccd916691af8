#include "support/fixture_tools.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "sys/files.h"

namespace fs = std::filesystem;

namespace {
#ifdef _WIN32
constexpr char pathListSeparator = ';';
#else
constexpr char pathListSeparator = ':';
#endif

std::string withPath(const fs::path& first) {
    const char* old = std::getenv("PATH");
    std::string value = fromFsPath(first);
    if (old && *old) value += pathListSeparator + std::string(old);
    return value;
}
}  // namespace

fixtureTools::fixtureTools(bool onPath)
    : fixtureDir_("VELMORA_FIXTURE_DIR", fromFsPath(dir_.path() / "fixtures")),
      log_("VELMORA_FIXTURE_LOG", fromFsPath(dir_.path() / "calls.log")) {
    fs::create_directories(toolsDir());
    fs::create_directories(dir_.path() / "fixtures");
    if (onPath) path_.emplace("PATH", withPath(toolsDir()));
}

void fixtureTools::copyToolTo(const fs::path& file) {
    fs::create_directories(file.parent_path());
    fs::copy_file(toolPath("fixture-tool"), file, fs::copy_options::overwrite_existing);
}

fs::path fixtureTools::addTool(const std::string& name) {
#ifdef _WIN32
    const fs::path file = toolsDir() / toFsPath(name + ".exe");
#else
    const fs::path file = toolsDir() / toFsPath(name);
#endif
    copyToolTo(file);
    return file;
}

void fixtureTools::setScript(const std::string& name, const std::string& script) {
    writeFile(dir_.path() / "fixtures" / toFsPath(name + ".fixture"), script);
}

void fixtureTools::setFile(const std::string& fileName, const std::string& bytes) {
    writeFile(dir_.path() / "fixtures" / toFsPath(fileName), bytes);
}

std::vector<fixtureCall> fixtureTools::calls() const {
    std::vector<fixtureCall> calls;
    std::istringstream lines(readFile(dir_.path() / "calls.log"));
    std::string line;
    while (std::getline(lines, line)) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        fixtureCall call;
        call.name = j.value("name", "");
        call.args = j.value("args", std::vector<std::string>{});
        call.pid = j.value("pid", 0u);
        call.cmdline = j.value("cmdline", "");
        calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<fixtureCall> fixtureTools::callsOf(const std::string& name) const {
    std::vector<fixtureCall> found;
    for (fixtureCall& call : calls())
        if (call.name == name) found.push_back(std::move(call));
    return found;
}

std::string fixtureText(std::string_view bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
