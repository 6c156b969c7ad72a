// The bound on all threads' decodes together: bookings past the budget wait
// for the others, a thread's own bookings never make it wait, and a scope
// keeps a decoded picture counted until the card is read.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/decode_limits.h"

namespace tallyon {
namespace {

TEST(DecodeBudget, ThreadsTogetherStayWithinTheBudget)
{
    constexpr std::int64_t kBooking = kDecodeBudget / 3 + 1; // two fit, three do not
    std::atomic<std::int64_t> highest{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const DecodeBooking booking(kBooking);
                const std::int64_t now = DecodeBooking::BookedBytes();
                std::int64_t seen = highest.load();
                while (now > seen && !highest.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(highest.load(), kDecodeBudget);
    EXPECT_GE(highest.load(), kBooking);
    EXPECT_EQ(DecodeBooking::BookedBytes(), 0);
}

TEST(DecodeBudget, AScopeKeepsItsBookingsAndOwnBookingsNeverWait)
{
    {
        const DecodeBudgetScope scope;
        {
            const DecodeBooking first(kDecodeBudget);
        }
        EXPECT_EQ(DecodeBooking::BookedBytes(), kDecodeBudget); // the picture is still in use
        const auto start = std::chrono::steady_clock::now();
        {
            const DecodeBooking second(kDecodeBudget); // past the budget, but only this thread holds any
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(DecodeBooking::BookedBytes(), 2 * kDecodeBudget);
    }
    EXPECT_EQ(DecodeBooking::BookedBytes(), 0);
}

} // namespace
} // namespace tallyon
