#pragma once

// Choosing among several dongles, run against every binding that can have several present. A
// binding's test supplies a bench of two dongles, "PELKO Dongle" with serial numbers AAA111 and
// BBB222, found in that order:
//   struct Bench {
//       struct Instance;                            // a DongleInstance made from the bench
//       std::string PathOf(int nDongle) const;      // 0 or 1, as the listing gives it
//       std::string LocationOf(int nDongle) const;
//   };
// and instantiates INSTANTIATE_TYPED_TEST_SUITE_P(Name, DongleChoiceContract, Bench).
#include <gtest/gtest.h>

#include <string>

#include "support/dongle_instance.h"

namespace sonvik::test {

template <typename Bench>
class DongleChoiceContract : public ::testing::Test {
  protected:
    using Instance = typename Bench::Instance;
    static constexpr std::uint32_t kVendor = DongleInstanceIds::kVendor;
    static constexpr std::uint32_t kProduct = DongleInstanceIds::kProduct;

    Bench m_bench;
};

TYPED_TEST_SUITE_P(DongleChoiceContract);

// A second instance passes over the first's dongle to the next free one, a third finds none,
// and a dongle given up is free again.
TYPED_TEST_P(DongleChoiceContract, EachInstanceClaimsItsOwnDongleUntilItGivesItUp) {
    const auto& bench = this->m_bench;
    typename TestFixture::Instance first(bench);
    typename TestFixture::Instance second(bench);
    typename TestFixture::Instance third(bench);
    EXPECT_EQ(first.Open(), bench.PathOf(0));
    EXPECT_EQ(second.Open(), bench.PathOf(1));
    EXPECT_EQ(third.Open(), "");

    const auto listed = third.transport.ListDongles(this->kVendor, this->kProduct);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].bClaimed && listed[1].bClaimed);

    first.Close();
    EXPECT_FALSE(third.transport.ListDongles(this->kVendor, this->kProduct)[0].bClaimed);
    EXPECT_EQ(third.Open(), bench.PathOf(0));
}

TYPED_TEST_P(DongleChoiceContract, ListingGivesEachDonglesPathIdsNameSerialAndLocation) {
    typename TestFixture::Instance instance(this->m_bench);
    const auto listed = instance.transport.ListDongles(this->kVendor, this->kProduct);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].path, this->m_bench.PathOf(1));
    EXPECT_EQ(listed[1].nVendorId, this->kVendor);
    EXPECT_EQ(listed[1].nProductId, this->kProduct);
    EXPECT_EQ(listed[1].productName, "PELKO Dongle");
    EXPECT_EQ(listed[1].serialNumber, "BBB222");
    EXPECT_EQ(listed[1].location, this->m_bench.LocationOf(1));
    EXPECT_FALSE(listed[1].bClaimed);
    EXPECT_EQ(listed[0].serialNumber, "AAA111");
    EXPECT_TRUE(instance.transport.ListDongles(this->kVendor, 0x1005).empty());
}

TYPED_TEST_P(DongleChoiceContract, TheWantedDeviceIsTakenBySerialPathOrLocationAndNoOther) {
    const auto& bench = this->m_bench;
    for (const std::string& id : {std::string("BBB222"), bench.PathOf(1), bench.LocationOf(1)}) {
        typename TestFixture::Instance instance(bench);
        instance.transport.SetWantedDevice(id);
        EXPECT_EQ(instance.Open(), bench.PathOf(1)) << id;
    }
    typename TestFixture::Instance holder(bench);
    holder.transport.SetWantedDevice("BBB222");
    ASSERT_EQ(holder.Open(), bench.PathOf(1));
    // Held by another: the wanted dongle is waited for, not swapped for the free one.
    typename TestFixture::Instance instance(bench);
    instance.transport.SetWantedDevice("BBB222");
    EXPECT_EQ(instance.Open(), "");
    instance.transport.SetWantedDevice("CCC333");
    EXPECT_EQ(instance.Open(), "");
}

REGISTER_TYPED_TEST_SUITE_P(DongleChoiceContract, EachInstanceClaimsItsOwnDongleUntilItGivesItUp,
                            ListingGivesEachDonglesPathIdsNameSerialAndLocation,
                            TheWantedDeviceIsTakenBySerialPathOrLocationAndNoOther);

}  // namespace sonvik::test
