#pragma once

// The transport's contract, run against every binding. A binding's test supplies a harness:
//   struct Harness {
//       static constexpr std::chrono::milliseconds kWait;  // how long its read waits
//       static constexpr bool kShortReports;               // whether a report can come short
//       ITransport& Transport();
//       DongleDevice Open();              // a dongle made present and opened through it
//       void SendInput(const std::vector<std::uint8_t>& bytes);  // the dongle sends a report
//       void Break();                     // the dongle goes, its handle left open
//       void Close(DongleDevice device);  // the handle closed, the dongle's side released
//       std::size_t CountHandles();       // what the process holds, for comparison only
//   };
// and instantiates INSTANTIATE_TYPED_TEST_SUITE_P(Name, TransportContract, Harness).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "hid/transport.h"

namespace sonvik::test {

template <typename Harness>
class TransportContract : public ::testing::Test {
  protected:
    using Clock = std::chrono::steady_clock;

    // An event the transport must leave as it is when it reads nothing.
    static DongleEvent MarkedEvent() {
        DongleEvent event;
        event.Command = 77;
        event.Payload.fill(55);
        return event;
    }

    static void ExpectMarked(const DongleEvent& event) {
        EXPECT_EQ(event.Command, 77);
        EXPECT_EQ(event.PayloadCount, 0);
        EXPECT_EQ(event.Payload[16], 55);
    }

    // A whole report from its leading bytes, the rest zero.
    static std::vector<std::uint8_t> Whole(std::initializer_list<std::uint8_t> leading) {
        // Filled byte by byte: GCC 12 at -O3 warns falsely on a list resized (-Warray-bounds).
        std::vector<std::uint8_t> bytes(kReportSize, 0);
        std::size_t nAt = 0;
        for (const std::uint8_t nByte : leading) {
            bytes.at(nAt++) = nByte;
        }
        return bytes;
    }

    static std::chrono::milliseconds Since(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }

    // Runs fn on another thread after a pause, while the test reads.
    template <typename Fn>
    std::thread After(std::chrono::milliseconds pause, Fn fn) {
        return std::thread([pause, fn] {
            std::this_thread::sleep_for(pause);
            fn();
        });
    }

    Harness m_harness;
};

TYPED_TEST_SUITE_P(TransportContract);

TYPED_TEST_P(TransportContract, AReadWithNothingToReadGivesUpAfterItsWaitAndLeavesTheEvent) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    ASSERT_NE(device.m_hDevice, kInvalidDeviceHandle);
    for (const DongleDevice& reader : {device, DongleDevice{}}) {
        DongleEvent event = this->MarkedEvent();
        const auto start = TestFixture::Clock::now();
        EXPECT_FALSE(harness.Transport().ReadDongleEvent(reader, event));
        const auto waited = this->Since(start);
        EXPECT_GE(waited, TypeParam::kWait - std::chrono::milliseconds(10));
        EXPECT_LT(waited, TypeParam::kWait + std::chrono::milliseconds(1500));
        this->ExpectMarked(event);
    }
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, AReportArrivingDuringTheWaitEndsItAndIsDecoded) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    std::thread dongle = this->After(TypeParam::kWait / 4, [&] {
        harness.SendInput(TestFixture::Whole({2, 1, 0, 0, 0, 0, 9}));
    });
    DongleEvent event = this->MarkedEvent();
    const auto start = TestFixture::Clock::now();
    const bool bRead = harness.Transport().ReadDongleEvent(device, event);
    const auto waited = this->Since(start);
    dongle.join();
    ASSERT_TRUE(bRead);
    EXPECT_LT(waited, TypeParam::kWait);
    EXPECT_EQ(event.Command, HandsFreeRequest);
    EXPECT_EQ(event.PayloadCount, kEventPayloadCount);
    EXPECT_EQ(event.Payload[0], HfAnswer);
    EXPECT_EQ(event.Payload[4], 9);
    EXPECT_EQ(event.Payload[5], 0);
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, AWakeEndsTheWaitAtOnceAndTheReadAnswersFalse) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    for (const DongleDevice& reader : {device, DongleDevice{}}) {
        std::thread waker =
            this->After(TypeParam::kWait / 4, [&] { harness.Transport().WakeRead(); });
        DongleEvent event = this->MarkedEvent();
        const auto start = TestFixture::Clock::now();
        EXPECT_FALSE(harness.Transport().ReadDongleEvent(reader, event));
        const auto waited = this->Since(start);
        waker.join();
        EXPECT_LT(waited, TypeParam::kWait * 3 / 4);
        this->ExpectMarked(event);
    }
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, WakesBeforeAReadEndThatOneReadOnly) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    harness.Transport().WakeRead();
    harness.Transport().WakeRead();
    DongleEvent event;
    const auto start = TestFixture::Clock::now();
    EXPECT_FALSE(harness.Transport().ReadDongleEvent(device, event));
    EXPECT_LT(this->Since(start), TypeParam::kWait / 2);
    // Had the second wake been kept, it would end this read before the report came.
    std::thread dongle = this->After(TypeParam::kWait / 4, [&] {
        harness.SendInput(TestFixture::Whole({2, 0, 4}));
    });
    EXPECT_TRUE(harness.Transport().ReadDongleEvent(device, event));
    dongle.join();
    EXPECT_EQ(event.Payload[0], 4);
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, AShortReportReadsAsZerosPastItsEnd) {
    if (!TypeParam::kShortReports) {
        GTEST_SKIP() << "this binding's reports are always whole";
    }
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    // A whole report of non-zero bytes first, so that a buffer kept between reads would show.
    std::vector<std::uint8_t> marked(kReportSize, 0xAB);
    marked[0] = kReportId;
    harness.SendInput(marked);
    DongleEvent event;
    ASSERT_TRUE(harness.Transport().ReadDongleEvent(device, event));
    EXPECT_EQ(event.Payload[16], 0xAB);
    harness.SendInput({2, 2, 2, 7});
    ASSERT_TRUE(harness.Transport().ReadDongleEvent(device, event));
    EXPECT_EQ(event.Command, AudioStateReport);
    EXPECT_EQ(event.Payload[0], 2);
    EXPECT_EQ(event.Payload[1], 7);
    for (std::size_t i = 2; i < event.Payload.size(); ++i) {
        EXPECT_EQ(event.Payload[i], 0) << i;
    }
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, AReadThatFailsAfterItWasIssuedAnswersFalse) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    std::thread unplug = this->After(TypeParam::kWait / 4, [&] { harness.Break(); });
    DongleEvent event = this->MarkedEvent();
    EXPECT_FALSE(harness.Transport().ReadDongleEvent(device, event));
    unplug.join();
    this->ExpectMarked(event);
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, ADeadHandleFailsEveryOperation) {
    auto& harness = this->m_harness;
    const DongleDevice device = harness.Open();
    harness.Break();
    for (const DongleDevice& dead : {device, DongleDevice{}}) {
        ITransport& transport = harness.Transport();
        EXPECT_FALSE(transport.SendReport(dead, DongleReport{2, 2, 3}));
        WideText name = u"kept";
        EXPECT_FALSE(transport.ReadProductString(dead, name));
        EXPECT_EQ(name, u"kept");
        DongleEvent event = this->MarkedEvent();
        EXPECT_FALSE(transport.ReadDongleEvent(dead, event));
        this->ExpectMarked(event);
    }
    harness.Close(device);
}

TYPED_TEST_P(TransportContract, NoHandleIsLeftBehind) {
    auto& harness = this->m_harness;
    const std::size_t nBefore = harness.CountHandles();
    for (int nRound = 0; nRound < 3; ++nRound) {
        const DongleDevice device = harness.Open();
        ITransport& transport = harness.Transport();
        DongleEvent event;
        for (int i = 0; i < 100; ++i) {
            harness.SendInput(TestFixture::Whole({2, 3, 1}));
            ASSERT_TRUE(transport.ReadDongleEvent(device, event)) << i;
        }
        EXPECT_FALSE(transport.ReadDongleEvent(device, event));  // one that times out
        transport.SendReport(device, DongleReport{2, 0, 1});
        WideText name;
        transport.ReadProductString(device, name);
        harness.Close(device);
    }
    EXPECT_EQ(harness.CountHandles(), nBefore);
}

REGISTER_TYPED_TEST_SUITE_P(TransportContract,
                            AReadWithNothingToReadGivesUpAfterItsWaitAndLeavesTheEvent,
                            AReportArrivingDuringTheWaitEndsItAndIsDecoded,
                            AWakeEndsTheWaitAtOnceAndTheReadAnswersFalse,
                            WakesBeforeAReadEndThatOneReadOnly, AShortReportReadsAsZerosPastItsEnd,
                            AReadThatFailsAfterItWasIssuedAnswersFalse,
                            ADeadHandleFailsEveryOperation, NoHandleIsLeftBehind);

}  // namespace sonvik::test
