// SNMPv3 discovery and time synchronisation (RFC 3414 §4) across a restart of
// the running agent: a manager that knew the agent before the restart must be
// able to recover through the reports, as Net-SNMP's tools and pysnmp do,
// while a message captured before the restart is refused: snmpEngineBoots
// grows at every start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../snmp/v3_manager.h"
#include "agent_sandbox.h"
#include "snmp/udp_socket.h"
#include "snmp/usm_crypto.h"
#include "snmp_tools.h"

namespace e2e {
namespace {

using Snmp_pp::Counter32;
using Snmp_pp::OctetStr;
using Snmp_pp::UdpAddress;
using Snmp_pp::UdpSocket;
using Snmp_pp::UsmHash;
using Snmp_pp::UsmSecret;
using Snmp_pp::v3_test::ManagerMessage;
using Snmp_pp::v3_test::Reply;

using Clock = std::chrono::steady_clock;

constexpr const char* SYS_DESCR = "1.3.6.1.2.1.1.1.0";
constexpr const char* SYS_LOCATION = "1.3.6.1.2.1.1.6.0";
constexpr const char* UNKNOWN_ENGINE_IDS = "1.3.6.1.6.3.15.1.1.4.0";
constexpr const char* NOT_IN_TIME_WINDOWS = "1.3.6.1.6.3.15.1.1.2.0";

constexpr unsigned char FLAG_AUTH = 0x01;
constexpr unsigned char FLAG_PRIV = 0x02;
constexpr unsigned char FLAG_REPORTABLE = 0x04;

// RFC 3414 §3.2 step 7: the receiver accepts ±150 s.
constexpr std::int32_t TIME_WINDOW_SECONDS = 150;
// Engine time the first agent must have run before it is restarted, so that
// a clock that carried on over the restart could not pass for a fresh one.
constexpr std::int32_t RUN_BEFORE_RESTART_SECONDS = 3;
// A lone request waits this long for its reply; a loaded machine may be slow.
constexpr int REPLY_TIMEOUT_SECONDS = 5;

std::string localHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// RFC 3411 §5 text format under enterprise 60000: 80 00 EA 60, format 04,
// then "<port>@<host name>" cut to 27 octets (32 in all).
OctetStr expectedEngineId(int port) {
  const std::string head("\x80\x00\xEA\x60\x04", 5);
  return OctetStr(head + (std::to_string(port) + "@" + localHostName()).substr(0, 27));
}

std::int64_t secondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
}

std::string hexOf(const OctetStr& octets) {
  return hexKey(std::vector<unsigned char>(octets.data(), octets.data() + octets.len()));
}

// The one binding of a report: its OID and Counter32 value (-1 when it is
// not a single Counter32).
struct ReportBinding {
  std::string oid;
  long long count = -1;
};

ReportBinding reportBinding(const Reply& reply) {
  ReportBinding binding;
  if (reply.pdu.vbs.size() != 1) return binding;
  binding.oid = reply.pdu.vbs[0].get_oid().get_printable();
  const auto* counter = dynamic_cast<const Counter32*>(&reply.pdu.vbs[0].get_value());
  if (counter != nullptr) binding.count = counter->value();
  return binding;
}

std::string textValue(const Reply& reply) {
  if (reply.pdu.vbs.size() != 1) return std::string();
  const auto* text = dynamic_cast<const OctetStr*>(&reply.pdu.vbs[0].get_value());
  return text != nullptr ? text->str() : std::string();
}

class V3RestartE2e : public testing::Test {
 protected:
  void SetUp() override {
    config_.port = freeUdpPort();
    sandbox_.writeConfig(config_);
    ASSERT_TRUE(startAgent());
    ASSERT_EQ(manager_.bind_any(0), Snmp_pp::UDP_OK);
    engineId_ = expectedEngineId(config_.port);
    ASSERT_TRUE(Snmp_pp::usm_localized_key(UsmHash::sha1, OctetStr(config_.adminAuth), engineId_,
                                           authKey_));
    ASSERT_TRUE(Snmp_pp::usm_localized_key(UsmHash::sha1, OctetStr(config_.adminPriv), engineId_,
                                           privKey_));
  }
  void TearDown() override {
    if (sandbox_.running()) {
      EXPECT_EQ(sandbox_.stop(SIGTERM).code, 0);
    }
  }

  bool startAgent() {
    startedAt_ = Clock::now();
    return sandbox_.start() && sandbox_.waitUntilListening(config_.port);
  }

  // Ends the agent by its pid and starts it again on the same port and folder.
  bool restartAgent() {
    const ExitStatus stopped = sandbox_.stop(SIGTERM);
    return stopped.exited && stopped.code == 0 && startAgent();
  }

  // The same, ended without notice: nothing runs at its end.
  bool killAndRestartAgent() {
    const ExitStatus killed = sandbox_.stop(SIGKILL);
    return killed.signaled && killed.signal == SIGKILL && startAgent();
  }

  std::vector<unsigned char> exchange(const ManagerMessage& message) {
    return exchange(Snmp_pp::v3_test::encode(message), message.msg_id);
  }

  // Sends request and waits for the reply with msgId; replies to earlier
  // messages still in the socket are passed over.
  std::vector<unsigned char> exchange(const std::vector<unsigned char>& request, std::int32_t msgId) {
    if (manager_.send(request.data(), request.size(),
                      UdpAddress::loopback(static_cast<std::uint16_t>(config_.port))) < 0) {
      return {};
    }
    std::vector<unsigned char> buffer(Snmp_pp::kUdpReceiveBufferSize);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(REPLY_TIMEOUT_SECONDS);
    while (Clock::now() < deadline) {
      std::size_t length = 0;
      UdpAddress from;
      if (manager_.receive(1, buffer.data(), buffer.size(), length, from) != Snmp_pp::UDP_DATAGRAM) {
        continue;
      }
      std::vector<unsigned char> reply(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
      if (Snmp_pp::v3_test::decode_reply(reply).msg_id == msgId) return reply;
    }
    return {};
  }

  // RFC 3414 §4: noAuthNoPriv, reportable, no engine ID, no user, no bindings.
  Reply discover() {
    ManagerMessage message;
    message.msg_id = nextMsgId_++;
    message.flags = {FLAG_REPORTABLE};
    message.pdu.type = Snmp_pp::sNMP_PDU_GET;
    message.pdu.request_id = message.msg_id;
    return Snmp_pp::v3_test::decode_reply(exchange(message));
  }

  // A message as admin at authPriv (SHA/DES) with the given clock.
  ManagerMessage adminMessage(std::int32_t boots, std::int32_t time) {
    ManagerMessage message;
    message.msg_id = nextMsgId_++;
    message.flags = {FLAG_AUTH | FLAG_PRIV | FLAG_REPORTABLE};
    message.engine_id = engineId_;
    message.engine_boots = boots;
    message.engine_time = time;
    message.user_name = OctetStr("admin");
    message.context_engine_id = engineId_;
    message.pdu = Snmp_pp::v3_test::get_pdu(message.msg_id, SYS_DESCR);
    message.auth_key = &authKey_;
    message.priv_key = &privKey_;
    message.salt_counter = static_cast<std::uint32_t>(message.msg_id);
    return message;
  }

  // A get of sysDescr.0 as admin at authPriv with the given clock.
  Reply adminGet(std::int32_t boots, std::int32_t time) {
    return decodeAdminReply(exchange(adminMessage(boots, time)));
  }

  Reply decodeAdminReply(const std::vector<unsigned char>& reply) {
    return Snmp_pp::v3_test::decode_reply(reply, &authKey_, &privKey_);
  }

  // sysLocation.0 as Net-SNMP's snmpget and pysnmp read it as admin, each
  // discovering the agent afresh: "<Net-SNMP's line>|<pysnmp's line>".
  std::string locationAsBothManagersRead() {
    const RunResult netSnmp = SnmpTools(config_.port)
                                  .run("snmpget", adminOptions({"-Oq", "-Ot"}), {SYS_LOCATION}, REPLY_TIMEOUT_SECONDS);
    const RunResult python = pysnmp(config_.port, "usm:admin:" + config_.adminAuth + ":" + config_.adminPriv,
                                    "get", {SYS_LOCATION});
    EXPECT_EQ(netSnmp.status.code, 0) << netSnmp.output;
    EXPECT_EQ(python.status.code, 0) << python.output;
    return bindingLine(netSnmp.output) + "|" + bindingLine(python.output);
  }

  std::vector<std::string> adminOptions(std::vector<std::string> options) const {
    const std::vector<std::string> admin = usmAuthPriv("admin", config_.adminAuth, config_.adminPriv);
    options.insert(options.end(), admin.begin(), admin.end());
    return options;
  }

  // The line of the binding, without the notes of Net-SNMP's first run in a
  // fresh home ("Created directory: ...").
  static std::string bindingLine(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind('.', 0) == 0) return line;
    }
    return text;
  }

  // Checks the discovery report; the agent's engine time must not exceed the
  // seconds since this agent process was started.
  void expectDiscoveryReport(const Reply& reply, std::int32_t boots) {
    ASSERT_TRUE(reply.decoded);
    EXPECT_EQ(reply.pdu.type, Snmp_pp::sNMP_PDU_REPORT);
    EXPECT_EQ(reply.flags, 0) << "noAuthNoPriv, reportable clear";
    EXPECT_EQ(hexOf(reply.engine_id), hexOf(engineId_));
    EXPECT_EQ(hexOf(reply.context_engine_id), hexOf(engineId_));
    EXPECT_EQ(reply.engine_boots, boots);
    EXPECT_GE(reply.engine_time, 0);
    EXPECT_LE(reply.engine_time, secondsSince(startedAt_) + 1);
    const ReportBinding binding = reportBinding(reply);
    EXPECT_EQ(binding.oid, UNKNOWN_ENGINE_IDS);
    EXPECT_GE(binding.count, 1);
  }

  void expectSysDescr(const Reply& reply) {
    ASSERT_TRUE(reply.decoded);
    EXPECT_EQ(reply.pdu.type, Snmp_pp::sNMP_PDU_RESPONSE);
    EXPECT_EQ(reply.flags, FLAG_AUTH | FLAG_PRIV);
    EXPECT_TRUE(reply.digest_ok);
    EXPECT_EQ(reply.pdu.error_status, 0);
    EXPECT_EQ(textValue(reply), "Agent of ZEPHO");
  }

  // Discovers until the agent's engine time reaches seconds; the last report.
  Reply discoverUntilEngineTime(std::int32_t seconds) {
    Reply reply = discover();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds + 20);
    while (reply.decoded && reply.engine_time < seconds && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reply = discover();
    }
    return reply;
  }

  AgentConfig config_;
  AgentSandbox sandbox_;
  UdpSocket manager_;
  Clock::time_point startedAt_;
  OctetStr engineId_;
  UsmSecret authKey_;
  UsmSecret privKey_;
  std::int32_t nextMsgId_ = 1001;
};

TEST_F(V3RestartE2e, ManagersRediscoverAndResynchroniseAfterARestart) {
  SCOPED_TRACE("port " + std::to_string(config_.port) + ", host " + localHostName());

  // Discovery, then a private read with the discovered clock.
  const Reply first = discover();
  ASSERT_TRUE(first.decoded);
  expectDiscoveryReport(first, first.engine_boots);
  EXPECT_GE(first.engine_boots, 1);
  expectSysDescr(adminGet(first.engine_boots, first.engine_time));

  // Let the first agent's clock run, so a restarted clock is told apart.
  const Reply beforeRestart = discoverUntilEngineTime(RUN_BEFORE_RESTART_SECONDS);
  ASSERT_TRUE(beforeRestart.decoded);
  ASSERT_GE(beforeRestart.engine_time, RUN_BEFORE_RESTART_SECONDS);
  const Clock::time_point lastSynchronised = Clock::now();
  // What a manager's copy of the old agent's clock reads after the restart.
  const auto oldClockNow = [&] {
    return static_cast<std::int32_t>(beforeRestart.engine_time + secondsSince(lastSynchronised));
  };

  ASSERT_TRUE(restartAgent());

  // Same engine ID, one more boot (kept beside the executable: there is no
  // saved-data folder); the clock starts again from 0.
  EXPECT_TRUE(std::filesystem::is_regular_file(sandbox_.binDir() + "/snmpEngineBoots.txt"));
  const Reply rediscovered = discover();
  expectDiscoveryReport(rediscovered, first.engine_boots + 1);
  EXPECT_LT(rediscovered.engine_time, oldClockNow() - 1);

  // A clock far outside the window: the authenticated report with the
  // current boots and time.
  const std::int32_t staleTime = oldClockNow() + 2 * TIME_WINDOW_SECONDS;
  const Reply notInWindow = adminGet(rediscovered.engine_boots, staleTime);
  ASSERT_TRUE(notInWindow.decoded);
  EXPECT_EQ(notInWindow.pdu.type, Snmp_pp::sNMP_PDU_REPORT);
  EXPECT_EQ(notInWindow.flags, FLAG_AUTH) << "authNoPriv, reportable clear";
  EXPECT_TRUE(notInWindow.digest_ok);
  EXPECT_EQ(notInWindow.user_name.str(), "admin");
  EXPECT_EQ(hexOf(notInWindow.engine_id), hexOf(engineId_));
  EXPECT_EQ(notInWindow.engine_boots, rediscovered.engine_boots);
  EXPECT_GE(notInWindow.engine_time, rediscovered.engine_time);
  EXPECT_LE(notInWindow.engine_time, secondsSince(startedAt_) + 1);
  const ReportBinding binding = reportBinding(notInWindow);
  EXPECT_EQ(binding.oid, NOT_IN_TIME_WINDOWS);
  EXPECT_GE(binding.count, 1);

  // The manager's recovery: retry with the clock the report carried.
  expectSysDescr(adminGet(notInWindow.engine_boots, notInWindow.engine_time));

  // Net-SNMP discovers and synchronises on its own before each command.
  const RunResult tool = SnmpTools(config_.port)
                             .run("snmpget", usmAuthPriv("admin", config_.adminAuth, config_.adminPriv),
                                  {SYS_DESCR}, REPLY_TIMEOUT_SECONDS);
  EXPECT_EQ(tool.status.code, 0) << tool.output;
  EXPECT_NE(tool.output.find("Agent of ZEPHO"), std::string::npos) << tool.output;
}

const std::string LOCATION_LINES = ".1.3.6.1.2.1.1.6.0 \"rack-42\"|.1.3.6.1.2.1.1.6.0 \"rack-42\"";

// With a saved-data folder: a SET is kept through kill -9, the boot count
// grows at every start, and a SET captured in an earlier run is refused.
TEST_F(V3RestartE2e, ACapturedSetIsRefusedAfterARestartAndKilledRunsKeepTheirSets) {
  ASSERT_EQ(sandbox_.stop(SIGTERM).code, 0);
  makeDirs(sandbox_.root() + "/config");
  std::filesystem::remove(sandbox_.binDir() + "/snmpEngineBoots.txt");
  ASSERT_TRUE(startAgent());

  const Reply first = discover();
  ASSERT_TRUE(first.decoded);
  ManagerMessage captured = adminMessage(first.engine_boots, first.engine_time);
  captured.pdu.type = Snmp_pp::sNMP_PDU_SET;
  captured.pdu.vbs = {Snmp_pp::Vb(Snmp_pp::Oid(SYS_LOCATION), OctetStr("captured"))};
  const std::vector<unsigned char> capturedBytes = Snmp_pp::v3_test::encode(captured);
  const Reply accepted = decodeAdminReply(exchange(capturedBytes, captured.msg_id));
  ASSERT_TRUE(accepted.decoded);
  ASSERT_EQ(accepted.pdu.type, Snmp_pp::sNMP_PDU_RESPONSE);
  ASSERT_EQ(accepted.pdu.error_status, 0);

  const RunResult set = SnmpTools(config_.port)
                            .run("snmpset", usmAuthPriv("admin", config_.adminAuth, config_.adminPriv),
                                 {SYS_LOCATION, "s", "rack-42"}, REPLY_TIMEOUT_SECONDS);
  ASSERT_EQ(set.status.code, 0) << set.output;

  ASSERT_TRUE(killAndRestartAgent());
  const Reply second = discover();
  ASSERT_TRUE(second.decoded);
  EXPECT_EQ(second.engine_boots, first.engine_boots + 1);
  EXPECT_EQ(locationAsBothManagersRead(), LOCATION_LINES);

  const Reply replayed = decodeAdminReply(exchange(capturedBytes, captured.msg_id));
  ASSERT_TRUE(replayed.decoded);
  EXPECT_EQ(replayed.pdu.type, Snmp_pp::sNMP_PDU_REPORT);
  EXPECT_EQ(reportBinding(replayed).oid, NOT_IN_TIME_WINDOWS);
  EXPECT_EQ(replayed.engine_boots, second.engine_boots);
  EXPECT_EQ(locationAsBothManagersRead(), LOCATION_LINES);

  ASSERT_TRUE(restartAgent());
  const Reply third = discover();
  ASSERT_TRUE(third.decoded);
  EXPECT_EQ(third.engine_boots, first.engine_boots + 2);
  EXPECT_TRUE(std::filesystem::is_regular_file(sandbox_.root() + "/config/snmpEngineBoots.txt"));
  EXPECT_FALSE(std::filesystem::exists(sandbox_.binDir() + "/snmpEngineBoots.txt"));
}

}  // namespace
}  // namespace e2e
