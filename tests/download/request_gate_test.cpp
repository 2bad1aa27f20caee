// The one gate of a book's requests on its own: room handed on as requests
// leave, the lowest page first, the limit moved by the answers, and a stop
// that ends every wait.
#include "download/request_gate.h"
#include "download/request_gate_for_tests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace pagora {
namespace {

using namespace std::chrono_literals;

TransferResult answer(long status)
{
    TransferResult result;
    result.status = status;
    return result;
}

TransferResult fault(TransferFault fault)
{
    TransferResult result;
    result.fault = fault;
    return result;
}

// Waits until `count` pages wait at the gate.
bool wait_until_waiting(const RequestGate& gate, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (RequestGateState::waiting(gate) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Two requests leave at the same moment while two pages wait: both go, and
// the gate is at its limit again the moment the second has left, before the
// waiting threads have even woken.
TEST(RequestGate, RequestsLeavingTogetherLetAsManyWaitingPagesGo)
{
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        RequestGate gate(3);
        for (int page = 1; page <= 3; ++page) ASSERT_TRUE(gate.enter(page));
        auto fourth = std::async(std::launch::async, [&] { return gate.enter(4); });
        auto fifth = std::async(std::launch::async, [&] { return gate.enter(5); });
        ASSERT_TRUE(wait_until_waiting(gate, 2));
        ASSERT_EQ(RequestGateState::on_the_wire(gate), 3);

        std::thread other([&] { gate.leave(answer(200)); });
        gate.leave(answer(200));
        other.join();

        EXPECT_EQ(RequestGateState::waiting(gate), 0) << "a page waits while there is room on the wire";
        EXPECT_EQ(RequestGateState::on_the_wire(gate), 3);
        EXPECT_TRUE(fourth.get());
        EXPECT_TRUE(fifth.get());
    }
}

TEST(RequestGate, TheLowestWaitingPageGoesFirst)
{
    RequestGate gate(1);
    ASSERT_TRUE(gate.enter(1));
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int page : {7, 3, 5}) {
        threads.emplace_back([&, page] {
            if (!gate.enter(page)) return;
            {
                std::lock_guard lock(mutex);
                order.push_back(page);
            }
            gate.leave(answer(200));
        });
        ASSERT_TRUE(wait_until_waiting(gate, static_cast<int>(threads.size())));
    }
    gate.leave(answer(200));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(order, (std::vector<int>{3, 5, 7}));
}

// The back-off, answer by answer, at ten connections: what the limit is after
// each sequence of answers.
TEST(RequestGate, EachRefusalCostsOneAndEveryTenPagesWinOneBack)
{
    struct Row {
        const char* name;
        std::vector<TransferResult> answers;
        int limit;
    };
    const auto times = [](int count, const TransferResult& result) { return std::vector<TransferResult>(count, result); };
    const auto then = [](std::vector<TransferResult> first, const std::vector<TransferResult>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const Row rows[] = {
        {"ALone503CostsOne", {answer(503)}, 9},
        {"ALone429CostsOne", {answer(429)}, 9},
        {"ASiteThatTookTwoOfTen", times(8, answer(429)), 2},
        {"NeverBelowOne", times(25, answer(503)), 1},
        {"TenPagesWinOneBack", then({answer(503)}, times(10, answer(200))), 10},
        {"NineAreNotEnough", then({answer(503)}, times(9, answer(200))), 9},
        // Every tenth page: one refusal in every ten pages costs nothing for long.
        {"ARefusalEveryTenPages",
         then(then(then(then({answer(503)}, times(9, answer(200))), {answer(503)}), times(9, answer(200))),
              {answer(200), answer(503), answer(200)}),
         9},
        {"TheCountGoesOnAcrossARefusal", then(then(times(5, answer(200)), {answer(503)}), times(5, answer(200))), 10},
        {"NeverAboveTheConnections", times(30, answer(200)), 10},
        {"TwentyPagesWinTwo", then(times(4, answer(503)), times(20, answer(200))), 8},
        // Neither a refusal nor a page: a 404, a fault.
        {"OtherAnswersLeaveItAlone",
         then(then({answer(503)}, times(9, answer(200))), {answer(404), fault(TransferFault::reset)}), 9},
        {"OtherAnswersCountNoPage",
         then(then(then({answer(503)}, times(5, answer(200))), {answer(404), fault(TransferFault::timed_out)}),
              times(4, answer(200))),
         9},
        {"AFaultWithA503StatusIsNoRefusal", {TransferResult{{}, 503, TransferFault::cut_short, {}}}, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RequestGate gate(10);
        for (const auto& result : row.answers) {
            ASSERT_TRUE(gate.enter(1));
            gate.leave(result);
        }
        EXPECT_EQ(RequestGateState::limit(gate), row.limit);
        EXPECT_EQ(RequestGateState::on_the_wire(gate), 0);
    }
}

// A lowered limit holds back the requests past it until enough have left.
TEST(RequestGate, ALoweredLimitHoldsTheNextRequestsBack)
{
    RequestGate gate(3);
    for (int page = 1; page <= 3; ++page) ASSERT_TRUE(gate.enter(page));
    auto fourth = std::async(std::launch::async, [&] { return gate.enter(4); });
    ASSERT_TRUE(wait_until_waiting(gate, 1));
    gate.leave(answer(429)); // limit 2, two on the wire: no room
    EXPECT_EQ(RequestGateState::limit(gate), 2);
    EXPECT_EQ(RequestGateState::waiting(gate), 1);
    gate.leave(answer(200)); // one on the wire: room for page 4
    EXPECT_TRUE(fourth.get());
    EXPECT_EQ(RequestGateState::on_the_wire(gate), 2);
}

TEST(RequestGate, AStopEndsEveryWaitAtOnceAndLetsNothingOut)
{
    RequestGate gate(1);
    ASSERT_TRUE(gate.enter(1));
    auto waiting = std::async(std::launch::async, [&] { return gate.enter(2); });
    auto pausing = std::async(std::launch::async, [&] { return gate.pause(60s); });
    ASSERT_TRUE(wait_until_waiting(gate, 1));

    const auto start = std::chrono::steady_clock::now();
    gate.stop();
    EXPECT_FALSE(waiting.get()) << "a waiting request went out after the stop";
    EXPECT_FALSE(pausing.get()) << "a pause outlived the stop";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    EXPECT_FALSE(gate.enter(3));
    EXPECT_FALSE(gate.pause(0ms));
    gate.leave(answer(200)); // the request that was on the wire ends as usual
    EXPECT_EQ(RequestGateState::on_the_wire(gate), 0);
    EXPECT_TRUE(RequestGateState::stopped(gate));
}

TEST(RequestGate, APauseWithoutAStopLastsItsTime)
{
    RequestGate gate(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(gate.pause(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

} // namespace
} // namespace pagora
