// No password or network key an application gives through the settings API
// is found in the clear in any file of the machine afterwards: kvdlapp sets
// the job and stored passwords of the printing method, the authentication
// password and the network key with distinctive values, then reads the
// status items and writes its DEVMODE (outside the machine folder), and
// every file under the machine folder is searched for each secret.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvdlapp_fixture.h"

namespace {

namespace fs = std::filesystem;

class KvdlAppSecretsTest : public kvdltest::KvdlAppTest {
 protected:
  // The forms a text takes in a stored file: ANSI, UTF-16LE, and the hex
  // text of both (the registry hives keep value data as hex).
  static std::vector<std::pair<std::string, std::string>> Forms(const std::string& text) {
    std::string wide;
    for (char c : text) wide += std::string{c, '\0'};
    const auto hex = [](const std::string& bytes) {
      static const char* digits = "0123456789abcdef";
      std::string h;
      for (unsigned char b : bytes) h += std::string{digits[b >> 4], digits[b & 15]};
      return h;
    };
    return {{"ANSI", text}, {"UTF-16LE", wide}, {"hex of ANSI", hex(text)}, {"hex of UTF-16LE", hex(wide)}};
  }
  // For each text, "file (form)" of every file under the machine folder
  // holding it. Each file is read once for all the texts, into one buffer
  // kept from file to file: the machine holds the driver DLLs (tens of MB),
  // and reading it whole for every text cost more than the program runs.
  std::vector<std::vector<std::string>> FilesHolding(const std::vector<std::string>& texts) const {
    std::vector<std::vector<std::pair<std::string, std::string>>> forms;
    for (const std::string& text : texts) forms.push_back(Forms(text));
    std::vector<std::vector<std::string>> found(texts.size());
    std::string bytes;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(machine_.root())) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      bytes.resize(static_cast<std::size_t>(e.file_size()));
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bytes.resize(static_cast<std::size_t>(in.gcount()));
      for (std::size_t t = 0; t < texts.size(); ++t)
        for (const auto& [form, needle] : forms[t])
          if (Holds(bytes, needle, ShortNumber(texts[t]) && form.rfind("hex", 0) != 0))
            found[t].push_back(fs::relative(e.path(), machine_.root()).string() + " (" + form + ")");
    }
    return found;
  }
  // A text of at most four digits turns up by chance inside the long numbers
  // the machine's files hold (inode numbers in the file attribute table, times
  // in the registry hives); stored in the clear it stands as a value of its
  // own. So its plain forms count only where no digit adjoins them.
  static bool ShortNumber(const std::string& text) {
    return text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
  }
  // Whether bytes hold needle; when delimited, only where neither neighbour
  // is a digit in the needle's form (a byte, or a UTF-16LE unit of two).
  static bool Holds(const std::string& bytes, const std::string& needle, bool delimited) {
    if (!delimited) return bytes.find(needle) != std::string::npos;
    const std::size_t unit = needle.size() > 1 && needle[1] == '\0' ? 2 : 1;
    const auto digitAt = [&](std::size_t at) {
      return at + unit <= bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && (unit == 1 || bytes[at + 1] == '\0');
    };
    for (std::size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
      const bool before = at >= unit && digitAt(at - unit);
      const bool after = digitAt(at + needle.size());
      if (!before && !after) return true;
    }
    return false;
  }
  static std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
  }
};

// The sample's password form is 8 digits, so the printing method's records
// are of version 2. The sample offers neither the authentication data (59)
// nor the mode with its network key (60): those sets are refused, but the
// texts were handed over and must not be stored either. The user ID, no
// secret, is found where the job-control library keeps it, which shows the
// search reaches that store.
TEST_F(KvdlAppSecretsTest, NoSecretIsStoredInTheClear) {
  const char* userId = "Qz7usr9";
  const std::vector<std::string> secrets = {"39517284", "62840597", "7315", "4821", "Pw59-Qx7Secret",
                                            "Nk60-Zr4Secret"};
  // The secrets, then the user ID.
  std::vector<std::string> texts = secrets;
  texts.push_back(userId);
  const std::vector<std::vector<std::string>> fresh = FilesHolding(texts);
  for (std::size_t t = 0; t < texts.size(); ++t) ASSERT_TRUE(fresh[t].empty()) << texts[t] << " is in the fresh machine";

  const std::string id = std::string(" 12:") + userId;
  struct Set {
    std::string args;
    const char* answer;
  };
  const Set sets[] = {
      {"set 10.2 4=1 8=129" + id + " 390:39517284", "= 0; last error 0;"},  // job password, 8 digits
      {"set 10.2 4=1 8=3" + id + " 21:4821", "= 0; last error 0;"},         // job password, 4 digits
      {"set 10.2 4=3 8=257" + id + " 399:62840597", "= 0; last error 0;"},  // stored password, 8 digits
      {"set 10.2 4=3 8=5" + id + " 26:7315", "= 0; last error 0;"},         // stored password, 4 digits
      {"set 59 8:apiuser 265:Pw59-Qx7Secret", "= -1; last error 7;"},
      {"set 60 4=2 8:Nk60-Zr4Secret", "= -1; last error 7;"},
  };
  for (const Set& s : sets) {
    std::string out;
    ASSERT_EQ(App("Office " + s.args, out), 0) << s.args << "\n" << out;
    const std::string line = LineOf(out, "KVDLDrvSetStatus(");
    EXPECT_NE(line.find(s.answer), std::string::npos) << s.args << "\n" << out;
    for (const std::string& secret : secrets) EXPECT_EQ(out.find(secret), std::string::npos) << out;
  }
  // The status items read (the job-control texts come back into the
  // settings) and the DEVMODE of a handle written outside the machine.
  const std::string devmode = machine_.root() + "/../secrets-devmode.bin";
  std::string out;
  EXPECT_EQ(App("Office status", out), 0) << out;
  EXPECT_EQ(App("Office road --out '" + devmode + "'", out), 0) << out;
  std::remove(devmode.c_str());

  const std::vector<std::vector<std::string>> after = FilesHolding(texts);
  for (std::size_t t = 0; t < secrets.size(); ++t)
    EXPECT_TRUE(after[t].empty()) << secrets[t] << " found in\n" << Joined(after[t]);
  EXPECT_FALSE(after.back().empty()) << "the user ID was not stored";
}

}  // namespace
