#include "mib_reading.h"

#include <boost/crc.hpp>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace e2e {
namespace fs = std::filesystem;

namespace {

// "a\"b\\c" as printed, with its quotes: a"b\c.
std::string unquoted(const std::string& printed) {
  if (printed.size() < 2 || printed.front() != '"' || printed.back() != '"') return printed;
  std::string text;
  for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
    if (printed[i] == '\\' && i + 2 < printed.size()) ++i;
    text += printed[i];
  }
  return text;
}

// "41 42 \n43" -> "ABC"
std::string fromHex(const std::string& printed) {
  std::istringstream pairs(printed);
  std::string text;
  std::string pair;
  while (pairs >> pair) text += static_cast<char>(std::strtoul(pair.c_str(), nullptr, 16));
  return text;
}

Binding decoded(const std::string& oid, const std::string& printed) {
  if (printed == "\"\"") return {oid, "STRING", ""};
  const std::size_t colon = printed.find(": ");
  const std::string head = printed.substr(0, colon);
  if (colon == std::string::npos || head.find_first_of(" \"") != std::string::npos) {
    return {oid, "", printed};
  }
  const std::string rest = printed.substr(colon + 2);
  if (head == "STRING") return {oid, head, unquoted(rest)};
  if (head == "Hex-STRING") return {oid, head, fromHex(rest)};
  return {oid, head, rest};
}

// ".1.3.6 = ..." starts a binding; returns the OID and the printed value.
bool startsBinding(const std::string& line, std::string& oid, std::string& printed) {
  const std::size_t equals = line.find(" = ");
  if (line.size() < 2 || line[0] != '.' || !std::isdigit(static_cast<unsigned char>(line[1])) ||
      equals == std::string::npos || line.find_first_not_of(".0123456789") != equals) {
    return false;
  }
  oid = line.substr(1, equals - 1);
  printed = line.substr(equals + 3);
  return true;
}

}  // namespace

std::vector<Binding> parseBindings(const std::string& output) {
  std::vector<std::pair<std::string, std::string>> raw;
  std::istringstream lines(output);
  std::string line, oid, printed;
  while (std::getline(lines, line)) {
    if (startsBinding(line, oid, printed)) {
      raw.emplace_back(oid, printed);
    } else if (!raw.empty()) {
      raw.back().second += "\n" + line;
    }
  }
  std::vector<Binding> bindings;
  for (const auto& [name, value] : raw) bindings.push_back(decoded(name, value));
  return bindings;
}

long long integerOf(const Binding& binding, long long fallback) {
  if (binding.type.empty() || binding.type == "STRING" || binding.type == "Hex-STRING") {
    return fallback;
  }
  char* end = nullptr;
  const long long number = std::strtoll(binding.value.c_str(), &end, 10);
  return end == binding.value.c_str() ? fallback : number;
}

std::vector<std::uint64_t> arcsBelow(const std::string& oid, const std::string& prefix) {
  if (oid.size() <= prefix.size() + 1 || oid.compare(0, prefix.size(), prefix) != 0 ||
      oid[prefix.size()] != '.') {
    return {};
  }
  std::vector<std::uint64_t> arcs;
  std::istringstream parts(oid.substr(prefix.size() + 1));
  std::string part;
  while (std::getline(parts, part, '.')) arcs.push_back(std::strtoull(part.c_str(), nullptr, 10));
  return arcs;
}

std::uint32_t crc32Of(const std::string& text) {
  boost::crc_32_type crc;
  crc.process_bytes(text.data(), text.size());
  return crc.checksum();
}

Answer ask(const SnmpTools& tools, const std::string& tool, const std::vector<std::string>& options,
           const std::vector<std::string>& operands, int timeoutSeconds) {
  Answer answer;
  answer.run = tools.run(tool, options, operands, timeoutSeconds);
  answer.bindings = parseBindings(answer.run.output);
  return answer;
}

bool pollEvery(std::chrono::milliseconds interval, std::chrono::milliseconds timeout,
               const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

bool startAgent(AgentSandbox& sandbox, AgentConfig& config, const std::vector<std::string>& launcher) {
  config.port = freeUdpPort();
  sandbox.writeConfig(config);
  return sandbox.startWith(launcher) && sandbox.waitUntilListening(config.port);
}

std::set<long> psPids() {
  TempDir workDir;
  const RunResult ps =
      runProgram({"/bin/ps", "-e", "-o", "pid="}, workDir.path(), std::chrono::seconds(30));
  std::set<long> pids;
  std::istringstream numbers(ps.output);
  long pid = 0;
  while (numbers >> pid) pids.insert(pid);
  return pids;
}

pid_t pidOfExecutable(const std::string& path) {
  std::error_code error;
  const fs::path wanted = fs::canonical(path, error);
  if (error) return -1;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(entry.path() / "exe", gone) == wanted) return std::stoi(name);
  }
  return -1;
}

}  // namespace e2e
