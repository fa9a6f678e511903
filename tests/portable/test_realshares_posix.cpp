// Kestrin on real network shares: a private Samba server mounted through smbnetfs and a
// private sshd mounted through sshfs (support/realshares.h).
#include "core/doKestrinUnit.h"
#include "realshares.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using testfiles::patternBytes;
using testfiles::readFile;
using testfiles::RealShare;
using testfiles::writeFile;

namespace {

std::string kindName(const ::testing::TestParamInfo<RealShare::Kind>& row) {
    return row.param == RealShare::Kind::Samba ? "Samba" : "sshfs";
}

class Shares : public ::testing::TestWithParam<RealShare::Kind> {};

TEST_P(Shares, ComeUpAndComeBackAfterADrop) {
    const std::string why = RealShare::unavailable(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    RealShare share(GetParam());
    ASSERT_TRUE(share.isMounted()) << share.error();
    ASSERT_TRUE(writeFile(share.file("a"), "through the share"));
    EXPECT_EQ(readFile(share.serverFile("a")), "through the share");
    EXPECT_TRUE(share.dropLink());
    EXPECT_EQ(share.sessions(), 0);
    EXPECT_TRUE(
        testfiles::waitUntil([&] { return readFile(share.file("a")) == "through the share"; },
                             std::chrono::seconds(30)));
    EXPECT_EQ(share.sessions(), 1);
}

INSTANTIATE_TEST_SUITE_P(, Shares,
                         ::testing::Values(RealShare::Kind::Samba, RealShare::Kind::Sshfs),
                         kindName);

} // namespace
