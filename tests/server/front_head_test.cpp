// The front's reading of header blocks, and the key an address is limited under.
#include "server/front_head.h"

#include <gtest/gtest.h>

#include <string>

#include "server/rate_limit.h"

namespace {

struct HeadCase {
  const char* what;
  std::string block;
  int status;  // 0: read whole
};

TEST(FrontHead, RefusesWhatCouldBeReadTwoWays) {
  const std::string post = "POST /api/v1/runs HTTP/1.1\r\nHost: x\r\n";
  const HeadCase cases[] = {
      {"a plain POST", post + "Content-Length: 2\r\n\r\n", 0},
      {"chunks", post + "Transfer-Encoding: chunked\r\n\r\n", 411},
      {"chunks and a length", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"chunks in any case", post + "transfer-encoding: identity\r\nContent-Length: 2\r\n\r\n",
       400},
      {"brotli", post + "Content-Encoding: br\r\nContent-Length: 2\r\n\r\n", 415},
      {"two lengths", post + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n", 400},
      {"a list of lengths", post + "Content-Length: 2,2\r\n\r\n", 400},
      {"a length with a sign", post + "Content-Length: +2\r\n\r\n", 400},
      {"a length padded", post + "Content-Length:  2\r\n\r\n", 400},
      {"a length over 1 MB", post + "Content-Length: 1048577\r\n\r\n", 413},
      {"a huge length", post + "Content-Length: 99999999999999999999999\r\n\r\n", 413},
      {"no length", post + "\r\n", 411},
      {"a name with a space", post + "Content-Length : 2\r\n\r\n", 400},
      {"a folded line", post + "Content-Length: 2\r\n X: y\r\n\r\n", 400},
      {"a lone LF", post + "X: y\nContent-Length: 2\r\n\r\n", 400},
      {"a lone CR", post + "X: y\rContent-Length: 2\r\n\r\n", 400},
      {"a NUL", post + "X: y" + std::string(1, '\0') + "\r\nContent-Length: 2\r\n\r\n", 400},
      {"another method", "PUT /x HTTP/1.1\r\nContent-Length: 2\r\n\r\n", 405},
      {"HTTP/2's preface", "PRI * HTTP/2.0\r\n\r\n", 505},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400},
      {"no target", "GET HTTP/1.1\r\n\r\n", 400},
      {"another Expect", post + "Expect: 200-ok\r\nContent-Length: 2\r\n\r\n", 417},
  };
  for (const HeadCase& c : cases) {
    Head head;
    const HeadResult read = ReadHead(c.block.data(), c.block.size(), 1 << 20, head);
    EXPECT_EQ(read.state, c.status == 0 ? HeadState::Complete : HeadState::Refused) << c.what;
    EXPECT_EQ(read.status, c.status) << c.what;
  }
}

TEST(FrontHead, KeepsOneRangeAndCheapEncodings) {
  const std::string block =
      "GET /play/a.mp3 HTTP/1.1\r\nRange: bytes=0-,0-\r\nAccept-Encoding: br, gzip\r\n"
      "Expect: 100-continue\r\nConnection: close\r\n\r\nNEXT";
  Head head;
  ASSERT_EQ(ReadHead(block.data(), block.size(), 1 << 20, head).state, HeadState::Complete);
  EXPECT_EQ(head.kept,
            "GET /play/a.mp3 HTTP/1.1\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.end, block.size() - 4);
  EXPECT_TRUE(head.close);
  EXPECT_TRUE(head.expect);
  const char* singles[] = {"bytes=0-", "bytes=10-20", "bytes=-500"};
  for (const char* range : singles) {
    const std::string one = std::string("GET / HTTP/1.1\r\nRange: ") + range + "\r\n\r\n";
    ASSERT_EQ(ReadHead(one.data(), one.size(), 1 << 20, head).state, HeadState::Complete);
    EXPECT_NE(head.kept.find(range), std::string::npos) << range;
  }
  const char* dropped[] = {"bytes=0-1,2-3", "bytes=%30-", "bytes=-", "items=0-1"};
  for (const char* range : dropped) {
    const std::string one = std::string("GET / HTTP/1.1\r\nRange: ") + range + "\r\n\r\n";
    ASSERT_EQ(ReadHead(one.data(), one.size(), 1 << 20, head).state, HeadState::Complete);
    EXPECT_EQ(head.kept.find("Range"), std::string::npos) << range;
  }
}

TEST(FrontHead, WaitsForTheBlankLineWithinItsSize) {
  Head head;
  const std::string part = "GET / HTTP/1.1\r\nHost: x\r\n";
  EXPECT_EQ(ReadHead(part.data(), part.size(), 1 << 20, head).state, HeadState::Partial);
  const std::string huge = part + "X: " + std::string(kMaxHead, 'a');
  const HeadResult read = ReadHead(huge.data(), huge.size(), 1 << 20, head);
  EXPECT_EQ(read.status, 431);
  std::string many = part;
  for (int i = 0; i < 101; ++i) many += "X: y\r\n";
  many += "\r\n";
  EXPECT_EQ(ReadHead(many.data(), many.size(), 1 << 20, head).status, 431);
  const std::string old = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(ReadHead(old.data(), old.size(), 1 << 20, head).state, HeadState::Complete);
  EXPECT_TRUE(head.close);
}

TEST(AddressKey, AnIpv6SlashSixtyFourIsOneAddress) {
  EXPECT_EQ(AddressKey("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(AddressKey("2001:db8:1:2:ffff:ffff:ffff:ffff"), "2001:db8:1:2::/64");
  EXPECT_NE(AddressKey("2001:db8:1:3::1"), AddressKey("2001:db8:1:2::1"));
  EXPECT_EQ(AddressKey("::ffff:192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(AddressKey("192.0.2.7"), "192.0.2.7");
  EXPECT_NE(AddressKey("192.0.2.7"), AddressKey("192.0.2.8"));
  RateLimit rate(2);
  EXPECT_TRUE(rate.Allow("2001:db8::1"));
  EXPECT_TRUE(rate.Allow("2001:db8::2"));
  EXPECT_FALSE(rate.Allow("2001:db8::ffff:3")) << "one /64's minute is used up";
  EXPECT_TRUE(rate.Allow("2001:db8:0:1::1")) << "the next /64 has its own";
}

TEST(ClaimLimit, ADayOfClaimsPerAddress) {
  ClaimLimit claims(2);
  const int64_t day = int64_t{24} * 3600 * 1000000;
  EXPECT_TRUE(claims.Take("2001:db8::1", 0));
  {
    ClaimHold tried(claims, "2001:db8::2", true, 1);
    EXPECT_FALSE(tried.Refused());
  }  // no claim was made: given back
  {
    ClaimHold made(claims, "2001:db8::3", true, 2);
    made.Keep(true);
  }
  ClaimHold third(claims, "2001:db8::4", true, 3);
  EXPECT_TRUE(third.Refused());
  ClaimHold withToken(claims, "2001:db8::4", false, 3);
  EXPECT_FALSE(withToken.Refused()) << "a name sent with its token claims nothing";
  EXPECT_TRUE(claims.Take("2001:db8::5", day + 1)) << "a day later";
}

}  // namespace
