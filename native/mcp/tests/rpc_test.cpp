#include "rpc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "json_writer.h"
#include "server_fixture.h"
#include "support/allocation_counter.h"

namespace velmora::mcp {
namespace {

// The response line for one input line, or "" when nothing is written.
std::string response_line(const std::string& text, bool over_limit = false) {
  // None of these requests changes the state, so one serves them all.
  static ServerState state = test_server_state();
  auto response = respond_to_line(state, InputLine{text, over_limit});
  return response ? dump_compact(*response) : "";
}

constexpr const char* INITIALIZE_TAIL =
    R"("jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
    R"("instructions":"Use run_command for the exact terminal grammar, then step for )"
    R"(deterministic observation.","protocolVersion":)";

TEST(RespondToLine, ErrorTableAndEdgeCases) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"({"error":{"code":-32700,"message":"invalid JSON: EOF while parsing a value at )"
           R"(line 1 column 0"},"id":null,"jsonrpc":"2.0"})"},
      {"{} {}", R"({"error":{"code":-32700,"message":"invalid JSON: trailing characters at line )"
                R"(1 column 4"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"ping")", R"({"error":{"code":-32700,"message":"invalid JSON: EOF )"
                                     R"(while parsing an object at line 1 column 23"},)"
                                     R"("id":null,"jsonrpc":"2.0"})"},
      {"[1]", R"({"error":{"code":-32600,"message":"request is missing method"},"id":null,)"
              R"("jsonrpc":"2.0"})"},
      {R"([{"id":1,"method":"ping"}])",
       R"({"error":{"code":-32600,"message":"request is missing method"},"id":null,)"
       R"("jsonrpc":"2.0"})"},
      {R"({"jsonrpc":"2.0"})", R"({"error":{"code":-32600,"message":"request is missing )"
                               R"(method"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":7})", R"({"error":{"code":-32600,"message":"request is missing method"},)"
                      R"("id":7,"jsonrpc":"2.0"})"},
      {R"({"id":7,"method":3})", R"({"error":{"code":-32600,"message":"request is missing )"
                                 R"(method"},"id":7,"jsonrpc":"2.0"})"},
      {R"({"method":null})", R"({"error":{"code":-32600,"message":"request is missing )"
                             R"(method"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":"a","method":"nope"})",
       R"({"error":{"code":-32601,"message":"unsupported MCP method: nope"},"id":"a",)"
       R"("jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"Ping"})",
       R"({"error":{"code":-32601,"message":"unsupported MCP method: Ping"},"id":1,)"
       R"("jsonrpc":"2.0"})"},
      // Notifications: nothing is written, whatever the method.
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
      {R"({"method":"ping"})", ""},
      {R"({"method":"nope","params":[1]})", ""},
      {R"({"method":"tools/call","params":{"name":"step"}})", ""},
      // An id that is null is present.
      {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":1,"method":"ping","params":"ignored","extra":true})",
       R"({"id":1,"jsonrpc":"2.0","result":{}})"},
      // A later duplicate member counts.
      {R"({"id":1,"method":3,"method":"ping","id":2})", R"({"id":2,"jsonrpc":"2.0","result":{}})"},
      {"  {\"id\":1,\"method\":\"ping\"}\t\r", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(response_line(c.in), c.out);
  }
}

TEST(RespondToLine, EchoesTheIdInTheFormItIsHeld) {
  const struct {
    std::string id;
    std::string echoed;
  } cases[] = {
      {"0", "0"},
      {"-5", "-5"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {R"("x\u00e9")", "\"x\xC3\xA9\""},
      {"true", "true"},
      {R"([1,{"b":2,"a":1}])", R"([1,{"a":1,"b":2}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(response_line(R"({"method":"ping","id":)" + c.id + "}"),
              R"({"id":)" + c.echoed + R"(,"jsonrpc":"2.0","result":{}})");
  }
}

TEST(RespondToLine, InitializeEchoesOnlyAStringProtocolVersion) {
  const struct {
    std::string params;
    std::string version;
  } cases[] = {
      {"", R"("2025-06-18")"},
      {R"(,"params":null)", R"("2025-06-18")"},
      {R"(,"params":{})", R"("2025-06-18")"},
      {R"(,"params":{"protocolVersion":20250618})", R"("2025-06-18")"},
      {R"(,"params":["2025-11-25"])", R"("2025-06-18")"},
      {R"(,"params":{"protocolVersion":"2025-11-25"})", R"("2025-11-25")"},
      {R"(,"params":{"protocolVersion":""})", R"("")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    // Appended rather than added: GCC 12 reports an out-of-bounds copy, which cannot happen,
    // inside std::string's operator+ here when this file is compiled in a batch.
    EXPECT_EQ(response_line(R"({"id":1,"method":"initialize")" + c.params + "}"),
              std::string(R"({"id":1,)")
                  .append(INITIALIZE_TAIL)
                  .append(c.version)
                  .append(R"(,"serverInfo":{"name":"velmora-native","version":"0.1.2-a"}}})"));
  }
}

TEST(RespondToLine, OverLongLineIsRefusedWhateverItHolds) {
  EXPECT_EQ(response_line(R"({"id":1,"method":"ping"})", /*over_limit=*/true),
            R"({"error":{"code":-32600,"message":"request exceeds 1 MiB"},"id":null,)"
            R"("jsonrpc":"2.0"})");
}

// Memory running out in the middle of a request ends that request with an internal error; the
// server goes on serving the next one.
TEST(RespondToLine, RunningOutOfMemoryEndsOnlyTheRequest) {
  ServerState state = test_server_state();
  const std::string snapshot =
      R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"snapshot","arguments":{}}})";
  std::optional<Json> refused;
  {
    // The snapshot's reply alone is several times this.
    const test::AllocationLimit limit(16 * 1024);
    refused = respond_to_line(state, InputLine{snapshot, false});
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(dump_compact(*refused),
            R"({"error":{"code":-32603,"message":"internal error: out of memory"},"id":7,)"
            R"("jsonrpc":"2.0"})");
  const auto served = respond_to_line(state, InputLine{snapshot, false});
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->contains("result")) << dump_compact(*served);
}

// What a pipe holds once `response` is written to it, with the allocation requests the write
// alone made as `fault` counts them, and whether the fault fired in it; the fault is disarmed
// after the write.
struct Written {
  std::string line;
  size_t requests = 0;
  bool fired = false;
};
Written written(const Json& response, test::AllocationFault& fault) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const bool ok = static_cast<bool>(write_response(fds[1], response));
  const size_t requests = fault.requests();
  const bool fired = fault.fired();
  fault.arm(0);
  EXPECT_TRUE(ok);
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  return {out, requests, fired};
}

// Memory running out while a response's line is made, wherever it runs out, answers the request
// with its internal error rather than ending the server.
TEST(WriteResponse, RunningOutOfMemoryWritesTheInternalError) {
  const Json response = rpc_success(7, Json{{"text", std::string(300, 'a')}});
  test::AllocationFault fault;
  fault.arm(0);
  const auto [line, requests, fired] = written(response, fault);
  EXPECT_EQ(line, dump_compact(response) + "\n");
  EXPECT_FALSE(fired);
  ASSERT_GT(requests, 0u);
  for (size_t nth = 1; nth <= requests; ++nth) {
    SCOPED_TRACE(testing::Message() << "request " << nth << " of " << requests);
    fault.arm(nth);
    const Written refused = written(response, fault);
    EXPECT_TRUE(refused.fired);
    EXPECT_EQ(refused.line,
              R"({"error":{"code":-32603,"message":"internal error: out of memory"},"id":7,)"
              R"("jsonrpc":"2.0"})"
              "\n");
  }
}

}  // namespace
}  // namespace velmora::mcp
