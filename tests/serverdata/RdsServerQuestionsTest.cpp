// The loaders through the monitor's real proxy: the codes, sizes and answer forms of each
// interface generation, and the proxy's abort state.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/HexText.h"
#include "server/ProxyFixture.h"
#include "serverdata/ConnectionLoader.h"
#include "serverdata/LicenseDataLoader.h"
#include "serverdata/RdsServerQuestions.h"

namespace zor::test {
namespace {

TEST_F(ProxyFixture, Generation3WithWideTextsThroughTheProxy) {
  auto server = Host(u"srv01")->Serve(3);
  server->ScriptVersion({Value(0x7105)});  // build 5: wide texts
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  // The version answer scripted above is what makes the proxy report wide texts. Every later check
  // in this test relies on that.
  ASSERT_TRUE(proxy->WideTexts());
  CRdsServerQuestions questions(*proxy);

  // In this generation the packet list carries pool flags besides the numbers. Packet 7 comes back
  // as a pool and 9 does not. The trailing zero entry becomes a third packet with an empty name.
  server->Script(1501, {Text("0007000100090000")});
  // The names come as hex-coded UTF-16, one answer per packet in list order, so the non-ASCII name
  // arrives intact.
  server->Script(11500,
                 {Text(EncodeHexUtf16(u"Pool \u00e4")), Text(EncodeHexUtf16(u"Office")), Text("")});
  std::vector<CPacketData> packets;
  LoadPackets(questions, packets);
  const std::vector<CPacketData> expected{
      {7, true, u"Pool \u00e4"}, {9, false, u"Office"}, {0, false, u""}};
  EXPECT_EQ(packets, expected);
  // The name question is asked offering 256 for the answer.
  EXPECT_EQ(server->Last(11500)->offered, 256u);

  // There are two scripted answers, yet three 1605 questions are counted below. The last of them
  // carries 41, the value scripted with the second answer, as its input value.
  server->Script(1605, {Text("01000005000000030000000100000000000A", 40), Text("", 41)});
  CMapLicensePoolData pools;
  CMapLicenseItemData systems;
  CMapLicenseItemData modules;
  // The first load fills the maps keyed by packet and item. Packet 7, item 5 gets the borrow limit
  // 10, and pool 7 records 10 as its minimum.
  EXPECT_TRUE(LoadLicenseData(questions, nullptr, packets, pools, systems, modules));
  EXPECT_EQ(server->Count(1605), 3);
  EXPECT_EQ(server->Last(1605)->valueIn, 41);
  ASSERT_NE(systems.Lookup(7, 5), nullptr);
  EXPECT_EQ(systems.Lookup(7, 5)->borrowLimit, 10);
  EXPECT_EQ(pools.Lookup(7)->minBorrowLimit, 10);

  // The second load asks for the last change.
  server->Script(1612, {Text("1.1.2020.0.0.0")});
  // The same maps and packets are passed again. With the last change now scripted, this load
  // returns false.
  EXPECT_FALSE(LoadLicenseData(questions, nullptr, packets, pools, systems, modules));
  EXPECT_EQ(server->Count(1612), 1);

  // Connections: the wide variants of 1171 and 1172 answer hex-coded names.
  server->Script(1150, {Text("000003E9")});
  server->Script(1149, {Text("0000004D")});  // this monitor's session 77
  // Fields are separated by ';'. The texts are hex-coded one by one, while numbers and dates stay
  // plain. The user of the first entry decodes back with its umlaut.
  server->Script(11171, {Text(EncodeHexUtf16(u"PC1:!7") + ";" + EncodeHexUtf16(u"J\u00fcrg") + ";" +
                              EncodeHexUtf16(u"App") + ";" + EncodeHexUtf16(u"x") +
                              ";0;1.0;1.2.2023.8.0.0;HID;5.3.2023.0.0.0;0")});
  server->Script(11172, {Text(EncodeHexUtf16(u"PC17") + ";" + EncodeHexUtf16(u"user1") + ";" +
                              EncodeHexUtf16(u"ZorMonitor x64") + ";2.9.3;1.2.2023.8.0.0;H")});
  std::vector<_zoruserdata> connections;
  LoadConnections(questions, connections);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[0].user, u"J\u00fcrg");
  EXPECT_EQ(connections[0].kind, _zoruserdata::kBorrowingClient);
  // 77 is the session that 1149 answered, so this entry is marked as the monitor itself.
  EXPECT_EQ(connections[1].connectionId, 77);
  EXPECT_EQ(connections[1].kind, _zoruserdata::kThisMonitor);
  // These pin the second parameter of each wide connection question and the 2048 offered for the
  // 11171 answer.
  EXPECT_EQ(server->Last(11171)->parameter2, 1023);
  EXPECT_EQ(server->Last(11171)->offered, 2048u);
  EXPECT_EQ(server->Last(11172)->parameter2, 231);
}

// In generation 2, names are asked with 1500 as plain text, and each item's counters are asked one
// question at a time.
TEST_F(ProxyFixture, Generation2ItemByItemThroughTheProxy) {
  auto server = Host(u"srv01")->Serve(2);
  auto proxy = Proxy();
  ASSERT_EQ(Connect(*proxy), 0);
  ASSERT_EQ(proxy->Generation(), 2);
  CRdsServerQuestions questions(*proxy);

  server->Script(1501, {Text("00070009")});
  // Plain texts, one answer per packet in list order.
  server->Script(1500, {Text("Pool 7"), Text("Office"), Text("")});
  std::vector<CPacketData> packets;
  LoadPackets(questions, packets);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_FALSE(packets[0].isPool);  // this form has no pool flags
  EXPECT_EQ(packets[1].name, u"Office");

  // Entries "ppNNNN": packet, then item.
  server->Script(1502, {Text("07000509002A")});
  server->Script(1503, {Text("")});
  // The values of 1541 and 1547 become total and inUse of the item, as the checks below show.
  server->Script(1541, {Value(10)});
  server->Script(1547, {Value(3)});
  CMapLicensePoolData pools;
  CMapLicenseItemData systems;
  CMapLicenseItemData modules;
  LoadLicenseDataItemwise(questions, nullptr, packets, pools, systems, modules);
  // The two entries of 1502 give two systems. The empty 1503 answer leaves the modules empty.
  ASSERT_EQ(systems.GetCount(), 2u);
  ASSERT_NE(systems.Lookup(9, 42), nullptr);
  EXPECT_EQ(systems.Lookup(9, 42)->total, 10);
  EXPECT_EQ(systems.Lookup(9, 42)->inUse, 3);
  EXPECT_EQ(systems.Lookup(9, 42)->packetName, u"Office");
  // Counters are asked with the item as first parameter and its packet as second.
  EXPECT_EQ(server->Last(1541)->parameter1, 42);
  EXPECT_EQ(server->Last(1541)->parameter2, 9);
  EXPECT_TRUE(modules.IsEmpty());
}

TEST_F(ProxyFixture, ALostServerAbortsTheLoad) {
  auto server = Host(u"srv01")->Serve(3);
  auto proxy = Proxy();
  proxy->SetSilent(true);
  ASSERT_EQ(Connect(*proxy), 0);
  CRdsServerQuestions questions(*proxy);
  server->Script(1150, {Text("000003E9000003EA")});
  server->Script(1149, {Text("")});
  server->Script(1171, {Text("PC1;user1")});
  // The server is taken offline after the connect, so the load's first question finds it gone.
  TakeOffline(u"srv01");

  std::vector<_zoruserdata> connections;
  LoadConnections(questions, connections);
  // The abort shows through Aborted. The load ends with no connections and never asks 1171, even
  // though its answer was scripted.
  EXPECT_TRUE(questions.Aborted());
  EXPECT_TRUE(connections.empty());
  EXPECT_EQ(server->Count(1171), 0);
}

}  // namespace
}  // namespace zor::test
