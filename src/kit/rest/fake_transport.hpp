// Test double of Transport: answers from a queue of prepared replies (or a
// handler) and records every request it was given, with the options of the
// transport that carried it. Factory() plugs it into Environment::transports.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/environment.hpp"
#include "kit/rest/transport.hpp"

namespace kit::rest {

class FakeTransport : public Transport {
 public:
  using Handler = std::function<Result<Response>(const WireRequest&)>;

  struct Exchange {
    WireRequest request;
    TransportOptions options;
  };

  struct State {
    std::deque<Result<Response>> replies;
    Handler handler;
    std::vector<Exchange> exchanges;
    std::vector<TransportOptions> created;  // one entry per transport made by Factory()
  };

  FakeTransport() : state_(std::make_shared<State>()) {}

  // Queues an answer with the status, body and headers.
  FakeTransport& Reply(int status, std::string body = "", Header header = {}) {
    Response response;
    response.statusCode = status;
    response.status = std::to_string(status) + " " + StatusText(status);
    if (response.status.back() == ' ') response.status.pop_back();
    response.header = std::move(header);
    response.body = std::move(body);
    state_->replies.push_back(std::move(response));
    return *this;
  }
  // Queues a transport failure with this message.
  FakeTransport& ReplyError(std::string message) {
    state_->replies.push_back(Fail(std::move(message), Error::Kind::Transport));
    return *this;
  }
  // Answers requests once the queue is empty.
  FakeTransport& Handle(Handler handler) {
    state_->handler = std::move(handler);
    return *this;
  }

  Result<Response> RoundTrip(const WireRequest& request) override {
    return answer(request, TransportOptions{});
  }

  // A factory whose transports share this fake's replies and records.
  TransportFactory Factory() const {
    auto state = state_;
    return [state](const TransportOptions& options) -> std::unique_ptr<Transport> {
      state->created.push_back(options);
      return std::make_unique<SharedHandle>(state, options);
    };
  }

  const std::vector<Exchange>& exchanges() const { return state_->exchanges; }
  const WireRequest& lastRequest() const { return state_->exchanges.back().request; }
  const std::vector<TransportOptions>& created() const { return state_->created; }
  std::size_t pendingReplies() const { return state_->replies.size(); }

 private:
  class SharedHandle : public Transport {
   public:
    SharedHandle(std::shared_ptr<State> state, TransportOptions options)
        : state_(std::move(state)), options_(std::move(options)) {}
    Result<Response> RoundTrip(const WireRequest& request) override {
      return answerWith(*state_, request, options_);
    }

   private:
    std::shared_ptr<State> state_;
    TransportOptions options_;
  };

  static Result<Response> answerWith(State& state, const WireRequest& request,
                                     const TransportOptions& options) {
    state.exchanges.push_back({request, options});
    Result<Response> reply =
        Fail("no reply prepared for " + request.method + " " + request.url, Error::Kind::Transport);
    if (!state.replies.empty()) {
      reply = std::move(state.replies.front());
      state.replies.pop_front();
    } else if (state.handler) {
      reply = state.handler(request);
    }
    if (reply && reply->url.empty()) reply->url = request.url;
    return reply;
  }

  Result<Response> answer(const WireRequest& request, const TransportOptions& options) {
    return answerWith(*state_, request, options);
  }

  std::shared_ptr<State> state_;
};

}  // namespace kit::rest
