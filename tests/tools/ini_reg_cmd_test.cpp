// kvdlhost ini and reg commands, run as a separate program on a test machine.
#include <cstdio>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

class IniRegCommandTest : public MachineTest {};

TEST_F(IniRegCommandTest, IniSetGetList) {
  std::string out;
  ASSERT_EQ(Host("ini set 'C:\\Windows\\a.ini' Sec Key 'two words'", out), 0) << out;
  ASSERT_EQ(Host("ini set 'C:\\Windows\\a.ini' Sec K2 2", out), 0) << out;
  EXPECT_EQ(Host("ini get 'C:\\Windows\\a.ini' sec key", out), 0);
  EXPECT_EQ(out, "two words\n");
  EXPECT_EQ(Host("ini list 'C:\\Windows\\a.ini' SEC", out), 0);
  EXPECT_EQ(out, "Key\nK2\n");
  EXPECT_EQ(Host("ini set 'C:\\Windows\\a.ini' Sec Key", out), 0);
  EXPECT_EQ(Host("ini get 'C:\\Windows\\a.ini' Sec", out), 0);
  EXPECT_EQ(out, "K2=2\n");
  EXPECT_EQ(Host("ini get 'C:\\Windows\\a.ini' Sec Key", out), 1);
  // A missing section is an error; an empty one that exists is not.
  EXPECT_EQ(Host("ini get 'C:\\Windows\\a.ini' Nope", out), 1);
  EXPECT_NE(out.find("no section Nope"), std::string::npos) << out;
  EXPECT_EQ(Host("ini list 'C:\\Windows\\a.ini' Nope", out), 1);
  ASSERT_EQ(Host("ini set 'C:\\Windows\\a.ini' Sec K2", out), 0) << out;
  EXPECT_EQ(Host("ini get 'C:\\Windows\\a.ini' sec", out), 0) << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Host("ini set 'C:\\Missing\\a.ini' s k v", out), 1);
  EXPECT_EQ(Host("ini frob x", out), 2);
}

TEST_F(IniRegCommandTest, RegSetGetListDelete) {
  std::string out;
  const std::string key = "'HKLM\\SOFTWARE\\TARVO\\KvdlDrv'";
  EXPECT_EQ(Host("--user user reg set " + key + " Dir REG_SZ 'C:\\x'", out), 1) << "not an administrator";
  ASSERT_EQ(Host("--user admin reg set " + key + " Dir REG_SZ 'C:\\x'", out), 0) << out;
  ASSERT_EQ(Host("--user admin reg set " + key + " N REG_DWORD 42", out), 0) << out;
  ASSERT_EQ(Host("--user admin reg set " + key + " M REG_MULTI_SZ 'a\\0b'", out), 0) << out;
  ASSERT_EQ(Host("--user admin reg set " + key + " B REG_BINARY 00ff", out), 0) << out;
  EXPECT_EQ(Host("reg get 'hklm\\software\\tarvo\\kvdldrv' dir", out), 0);
  EXPECT_EQ(out, "REG_SZ C:\\x\n");
  EXPECT_EQ(Host("reg list 'HKLM\\SOFTWARE\\TARVO'", out), 0);
  EXPECT_EQ(out, "KEY KvdlDrv\n");
  EXPECT_EQ(Host("reg list " + key, out), 0);
  EXPECT_EQ(out, "Dir REG_SZ C:\\x\nN REG_DWORD 0x2a\nM REG_MULTI_SZ a\\0b\nB REG_BINARY 00ff\n");
  EXPECT_EQ(Host("--user admin reg delete " + key + " N", out), 0) << out;
  EXPECT_EQ(Host("reg get " + key + " N", out), 1);
  EXPECT_EQ(Host("--user admin reg set " + key + " X REG_DWORD nope", out), 2);
}

}  // namespace
