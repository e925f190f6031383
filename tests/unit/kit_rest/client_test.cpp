/*
 * Tests of `kit::rest::Client` against a `FakeTransport` whose queued replies are consumed in
 * order, one for each `Do`. The tests cover several behaviours: how default and per-request
 * headers merge, which statuses count as success, and the text of failure errors. They also cover
 * how `Into` decodes bodies into a result record or an error record, how transport and build
 * errors pass through, and how `Location` resolves a relative header. The fixture's client carries
 * a default Authorization header, so each test can see when a request overrides it.
 */
#include <gtest/gtest.h>

#include "kit/rest/client.hpp"
#include "kit/rest/fake_transport.hpp"

namespace kit::rest {
namespace {

struct Record {
  std::string name;
  int count = 0;
};

// Only keys present in the body are assigned, so fields the body lacks keep their earlier values;
// `get_to` on a value of the wrong type fails, which the tests expect to surface as a Decode
// error.
void from_json(const json::Value& value, Record& record) {
  if (value.contains("name")) value.at("name").get_to(record.name);
  if (value.contains("count")) value.at("count").get_to(record.count);
}

class ClientTest : public ::testing::Test {
 protected:
  // Shared so that the test can queue replies and read `lastRequest` while the client holds the
  // same transport.
  std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
  Client client{fake, Header{{"Authorization", {"Bearer default"}}}};
};

TEST_F(ClientTest, EveryRequestCarriesAcceptAndContentTypeAndTheDefaultHeaders) {
  // Three replies, one for each of the three `Do` calls below.
  fake->Reply(200).Reply(200).Reply(200);
  ASSERT_TRUE(client.Do(DeleteRequest("http://h/x")));
  const Header& sent = fake->lastRequest().header;
  EXPECT_EQ(sent.Values("Accept"), (std::vector<std::string>{"application/json"}));
  EXPECT_EQ(sent.Values("Content-Type"), (std::vector<std::string>{"application/json"}));
  EXPECT_EQ(sent.Values("Authorization"), (std::vector<std::string>{"Bearer default"}));
  EXPECT_EQ(fake->lastRequest().method, "DELETE");
  EXPECT_EQ(fake->lastRequest().body, "");

  // A header set on the request replaces the client default of the same name.
  ASSERT_TRUE(client.Do(
      GetRequest("http://h/x").Set("Authorization", "Bearer own").Set("Accept", "text/plain")));
  EXPECT_EQ(fake->lastRequest().header.Values("Authorization"),
            (std::vector<std::string>{"Bearer own"}));
  EXPECT_EQ(fake->lastRequest().header.Get("Accept"), "text/plain");

  // An empty value does not replace the default: both go out, the request's empty value first.
  ASSERT_TRUE(client.Do(GetRequest("http://h/x").Set("Authorization", "")));
  EXPECT_EQ(fake->lastRequest().header.Values("Authorization"),
            (std::vector<std::string>{"", "Bearer default"}));
}

TEST_F(ClientTest, SuccessAndFailureStatuses) {
  struct Case {
    int status;
    bool success;
  };
  // The bounds are 199 and 300: only 200 through 299 succeed, and redirect statuses fail when no
  // error record is given.
  for (Case c : {Case{199, false}, Case{200, true}, Case{204, true}, Case{299, true},
                 Case{300, false}, Case{303, false}, Case{404, false}, Case{500, false}}) {
    fake->Reply(c.status, "{\"name\":\"n\"}");
    json::Value body;
    auto response = client.Do(GetRequest("http://h/x"), Into(body));
    EXPECT_EQ(bool(response), c.success) << c.status;
    if (c.success) {
      EXPECT_EQ(response->statusCode, c.status);
      EXPECT_EQ(body["name"], "n");
    } else {
      EXPECT_EQ(response.error().message,
                "Error response from server. Status code: " + std::to_string(c.status) +
                    "; message: {\"name\":\"n\"}");
      EXPECT_EQ(response.error().status, c.status);
      EXPECT_TRUE(body.is_null()) << "a failure body never reaches the result record";
    }
  }
}

TEST_F(ClientTest, FailureWithEmptyBodyEndsTheMessageAfterTheLabel) {
  fake->Reply(500, "");
  json::Value errorBody;
  // The third argument is the error sink; an empty failure body is not decoded into it, and
  // `AsErrorResponse` still recovers status 500 with an empty message.
  auto response = client.Do(GetRequest("http://h/x"), nullptr, Into(errorBody));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, "Error response from server. Status code: 500; message: ");
  auto asError = AsErrorResponse(response.error());
  ASSERT_TRUE(asError);
  EXPECT_EQ(asError->statusCode, 500);
  EXPECT_EQ(asError->message, "");
}

TEST_F(ClientTest, FailureBodyThatFitsTheErrorRecordIsNoError) {
  // A failure body that decodes into the error record turns the answer into a success that keeps
  // status 404, while the result record stays as it was.
  fake->Reply(404, R"({"name":"missing","count":4})");
  Record result{"untouched", 1};
  Record error;
  auto response = client.Do(GetRequest("http://h/x"), Into(result), Into(error));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode, 404);
  EXPECT_EQ(error.name, "missing");
  EXPECT_EQ(error.count, 4);
  EXPECT_EQ(result.name, "untouched");
}

TEST_F(ClientTest, FailureBodyThatDoesNotFitTheErrorRecordIsAnErrorResponse) {
  // The three bodies are not JSON, have a wrong field type, or have data after the object; unlike
  // success bodies, trailing data here makes the error record not fit.
  for (std::string body : {"not json", R"({"count":"four"})", R"({"name":"a"} trailing)"}) {
    fake->Reply(422, body);
    Record error;
    auto response = client.Do(GetRequest("http://h/x"), nullptr, Into(error));
    ASSERT_FALSE(response) << body;
    EXPECT_EQ(response.error().message,
              "Error response from server. Status code: 422; message: " + body);
  }
}

TEST_F(ClientTest, SuccessBodyDecoding) {
  // The five replies are consumed by the five `Do` calls below, in this order.
  fake->Reply(204)
      .Reply(204)
      .Reply(200, " \n")
      .Reply(200, "{\"name\":")
      .Reply(200, R"({"count":"four"})");
  Record record;
  auto empty = client.Do(GetRequest("http://h/x"), Into(record));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "empty response body");
  EXPECT_TRUE(IsEmptyResponseBody(empty.error()));
  // A 204 with no record requested succeeds, because nothing has to be decoded.
  EXPECT_TRUE(client.Do(GetRequest("http://h/x"))) << "no record expected, no body needed";
  // The third reply's body is only whitespace and counts as empty as well.
  EXPECT_TRUE(IsEmptyResponseBody(client.Do(GetRequest("http://h/x"), Into(record)).error()));

  auto truncated = client.Do(GetRequest("http://h/x"), Into(record));
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().kind, Error::Kind::Decode);
  EXPECT_FALSE(IsEmptyResponseBody(truncated.error()));
  // The decode message must not carry the JSON library's raw exception prefix.
  EXPECT_EQ(truncated.error().message.find("[json.exception"), std::string::npos);

  auto wrongType = client.Do(GetRequest("http://h/x"), Into(record));
  ASSERT_FALSE(wrongType);
  EXPECT_EQ(wrongType.error().kind, Error::Kind::Decode);
}

TEST_F(ClientTest, RecordsKeepFieldsTheBodyLacksAndIgnoreTrailingData) {
  // The first body has an unknown key and a second document after the object, and both are
  // ignored; the second reply is a JSON null, which leaves the record unchanged.
  fake->Reply(200, R"({"count":3,"unknown":true} {"more":1})").Reply(200, "null");
  Record record{"kept", 0};
  ASSERT_TRUE(client.Do(GetRequest("http://h/x"), Into(record)));
  EXPECT_EQ(record.name, "kept");
  EXPECT_EQ(record.count, 3);
  ASSERT_TRUE(client.Do(GetRequest("http://h/x"), Into(record)));
  EXPECT_EQ(record.count, 3);
}

TEST_F(ClientTest, TransportAndBuildErrorsAreReturnedAsTheyAre) {
  fake->ReplyError("Get \"http://h/x\": connection refused");
  auto failed = client.Do(GetRequest("http://h/x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "Get \"http://h/x\": connection refused");
  EXPECT_EQ(failed.error().kind, Error::Kind::Transport);

  // The invalid percent escape stops the request from being built, so the exchange count stays at
  // the single earlier one.
  auto unbuilt = client.Do(GetRequest("http://h/%zz").Query("a", "b"));
  ASSERT_FALSE(unbuilt);
  EXPECT_EQ(fake->exchanges().size(), 1u) << "nothing is sent when the request cannot be built";
}

TEST_F(ClientTest, ResponseCarriesStatusHeadersAndBody) {
  fake->Reply(303, R"({"task":{}})", Header{{"Location", {"/v4/tasks/9"}}});
  json::Value error;
  // The same value serves as both result and error sink; the 303 body decodes into it, so `Do`
  // succeeds with status 303.
  auto response = client.Do(GetRequest("http://h/v4/tasks/1"), Into(error), Into(error));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode, 303);
  EXPECT_EQ(response->body, R"({"task":{}})");
  EXPECT_EQ(*Location(*response), "http://h/v4/tasks/9");
  // A default `Response` has no headers, so `Location` fails.
  Response noLocation;
  EXPECT_EQ(Location(noLocation).error().message, "http: no Location header in response");
}

}  // namespace
}  // namespace kit::rest
