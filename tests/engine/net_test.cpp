/*
 * Sends HTTP requests to a local test server and checks how they end. httpGet hands back a request
 * object that may still be under way, so a test polls it with Finish before reading the outcome.
 * Status, body and error stay readable after a failure, and the tests use them to tell one failure
 * from another. The last tests drop a request in flight and wait for held ones with settleAll.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/http.h"
#include "tests/support/http_server.h"

namespace {

using engine::net::httpGet;
using engine::net::HttpLimits;
using engine::net::HttpRequest;

// Asks the request once a millisecond, as frames would, until it ends (or plainly never will).
void Finish(HttpRequest& request) {
  // Sixty thousand sleeps of a millisecond give a request at least a minute, well above the 200 ms
  // timeout one test sets.
  for (int i = 0; i < 60000 && !request.isDone(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A failed assertion here ends just this helper; the calling test runs on with the unfinished
  // request.
  ASSERT_TRUE(request.isDone()) << request.url();
}

class Http : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no two tests share a server. Requests held
  // in a test's body are destroyed before this member is.
  test_support::LocalHttpServer server;
};

TEST_F(Http, FetchesTheBodyOfAnOkAnswer) {
  auto request = httpGet(server.Url("/switch"));
  Finish(*request);
  EXPECT_TRUE(request->succeeded()) << request->error();
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->body(), "0");
}

TEST_F(Http, FollowsARedirectOnTheSameServer) {
  auto request = httpGet(server.Url("/redirect"));
  Finish(*request);
  EXPECT_TRUE(request->succeeded()) << request->error();
  EXPECT_EQ(request->body(), "0");
}

TEST_F(Http, FailsOnAnErrorStatusNamingIt) {
  const struct {
    const char* path;
    long status;
  } cases[] = {{"/missing", 404}, {"/broken", 500}, {"/missing-long", 404}};
  HttpLimits limits;
  // The status message is expected even with this small cap, so an error status has to win over
  // the too-long message where an error page exceeds 256 bytes.
  limits.maxBodyBytes = 256;
  for (const auto& c : cases) {
    auto request = httpGet(server.Url(c.path), limits);
    Finish(*request);
    EXPECT_FALSE(request->succeeded()) << c.path;
    EXPECT_EQ(request->status(), c.status) << c.path;
    EXPECT_EQ(request->error(), "HTTP status " + std::to_string(c.status)) << c.path;
  }
}

TEST_F(Http, RefusesEverySchemeButHttpAndHttps) {
  const std::string urls[] = {"ftp://127.0.0.1/switch", "file:///etc/passwd", "gopher://127.0.0.1/",
                              "127.0.0.1:" + std::to_string(server.Port()), ""};
  for (const std::string& url : urls) {
    auto request = httpGet(url);
    // There is no Finish here: the refusal must be complete when httpGet returns.
    EXPECT_TRUE(request->isDone()) << url;
    EXPECT_FALSE(request->succeeded()) << url;
    EXPECT_NE(request->error().find("only http and https"), std::string::npos) << url;
  }
}

TEST_F(Http, TakesTheSchemeInAnyCase) {
  const std::string address = "://127.0.0.1:" + std::to_string(server.Port()) + "/switch";
  for (const char* scheme : {"HTTP", "Http", "hTtP"}) {
    auto request = httpGet(scheme + address);
    Finish(*request);
    EXPECT_TRUE(request->succeeded()) << scheme << ": " << request->error();
    EXPECT_EQ(request->body(), "0") << scheme;
  }
}

TEST_F(Http, RefusesARedirectToAnotherScheme) {
  auto request = httpGet(server.Url("/redirect-to-ftp"));
  Finish(*request);
  EXPECT_FALSE(request->succeeded());
  // The status stays that of the redirect answer, while the error names the scheme that was
  // refused.
  EXPECT_EQ(request->status(), 302);
  EXPECT_NE(request->error().find("ftp"), std::string::npos) << request->error();
}

TEST_F(Http, FailsOnABodyLongerThanTheCapWhetherAnnouncedOrNot) {
  HttpLimits limits;
  limits.maxBodyBytes = 4096;
  for (const char* path : {"/big-unannounced", "/big-announced"}) {
    auto request = httpGet(server.Url(path), limits);
    Finish(*request);
    EXPECT_FALSE(request->succeeded()) << path;
    EXPECT_EQ(request->error(), "the body is longer than 4096 bytes") << path;
    EXPECT_LE(request->body().size(), 4096u) << path;
  }
}

TEST_F(Http, GivesUpOnAServerThatNeverAnswers) {
  HttpLimits limits;
  limits.timeoutMs = 200;
  auto request = httpGet(server.Url("/silent"), limits);
  Finish(*request);
  EXPECT_FALSE(request->succeeded());
  // Status 0 means that no answer came before the 200 ms ran out.
  EXPECT_EQ(request->status(), 0);
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

TEST(HttpWithoutServer, FailsWhenNothingListens) {
  int port = 0;
  {
    // The inner scope destroys the server before the request starts, leaving a port number that
    // was in use a moment ago.
    test_support::LocalHttpServer gone;
    port = gone.Port();
  }
  auto request = httpGet("http://127.0.0.1:" + std::to_string(port) + "/switch");
  Finish(*request);
  EXPECT_FALSE(request->succeeded());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(Http, DroppingARequestInFlightEndsItsTransfer) {
  auto request = httpGet(server.Url("/silent"));
  EXPECT_FALSE(request->isDone());
  request.reset();  // ASan reports the transfer if anything of it is left behind
}

TEST_F(Http, SettlingWaitsForTheRequestsHeldAndGivesUpOnOnesThatNeverEnd) {
  auto answered = httpGet(server.Url("/switch"));
  auto dropped = httpGet(server.Url("/silent"));
  dropped.reset();
  EXPECT_TRUE(engine::net::settleAll(10000)) << "a dropped request is not waited for";
  EXPECT_TRUE(answered->isDone());
  EXPECT_EQ(answered->body(), "0");

  auto silent = httpGet(server.Url("/silent"));
  // Giving up leaves the request pending instead of failing it, so a false result says nothing
  // about how it will end.
  EXPECT_FALSE(engine::net::settleAll(50));
  EXPECT_FALSE(silent->isDone());
}

}  // namespace
