// `moxsupply queues`: what the print server knows of all queues, without asking a printer.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "tests/queue/QueueTest.h"
#include "tests/support/Models.h"
#include "tests/support/SimulatedPrinter.h"

namespace moxsupply::testing {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

class Queues : public QueueTest {
 protected:
  void addQueue(const std::string& name, const std::string& uri) const {
    const Ran ran = server().run({"lpadmin", "-p", name, "-E", "-v", uri, "-L", "2nd floor"});
    ASSERT_EQ(ran.exitStatus, 0) << ran.errors;
  }

  [[nodiscard]] static Json queues() {
    const Ran ran = server().moxsupply({"queues", "--format", "json"});
    EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
    return Json::parse(ran.output);
  }

  [[nodiscard]] static Json entryOf(const std::string& name) {
    for (const Json& entry : queues()) {
      if (entry["queue"] == name) return entry;
    }
    return {};
  }
};

TEST_F(Queues, TellWhatWasReported) {
  addEnabledQueue("laser");
  {
    const SimulatedPrinter printer(port(), laserPrinter({{"Cyan Toner", 62}, {"Black Toner", 7}}));
    report();
  }
  const Json entry = entryOf(queue());
  EXPECT_EQ(entry["uri"], port().uri());
  EXPECT_EQ(entry["enabled"], true);
  EXPECT_LE(entry["age"].get<int>(), 30);
  EXPECT_EQ(entry["supplies"], Json::parse(R"([
    {"name":"Cyan Toner","type":"toner","color":"Cyan","level":62,"attention":"none"},
    {"name":"Black Toner","type":"toner","color":"Black","level":7,"attention":"low"}])"));

  const Ran table = server().moxsupply({"queues"});
  EXPECT_EQ(table.exitStatus, 0);
  EXPECT_NE(table.output.find(queue() + "  now  Black Toner low (7 %)\n"), std::string::npos)
      << table.output;
}

TEST_F(Queues, KnowNothingOfAQueueThatNobodySetUp) {
  addQueue("plain", "socket://127.0.0.1:1");
  const Json entry = entryOf("plain");
  EXPECT_EQ(entry["enabled"], false);
  EXPECT_TRUE(entry["age"].is_null());
  EXPECT_EQ(entry["supplies"], Json::array());
  const Ran table = server().moxsupply({"queues"});
  EXPECT_NE(table.output.find("plain"), std::string::npos);
  EXPECT_NE(table.output.find("no levels\n"), std::string::npos) << table.output;
}

TEST_F(Queues, AreAListForTheExporter) {
  addEnabledQueue("laser");
  addQueue("second-for-the-same", port().uri());
  addQueue("cable", "usb://Example/Printer");
  const Ran ran = server().moxsupply({"queues", "--format", "list"});
  EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
  int count = 0;
  for (const Json& group : Json::parse(ran.output)) {
    EXPECT_NE(group["labels"]["name"], "cable") << "it has no levels, and nothing asks for them";
    if (group["targets"] != Json::array({port().uri()})) continue;
    ++count;
    EXPECT_EQ(group["labels"],
              Json::parse(fmt::format(R"({{"name":"{}","printer_type":"laser"}})", queue())));
  }
  EXPECT_EQ(count, 1) << ran.output;
}

// Nothing tells yet what its printer has, but something asks.
TEST_F(Queues, AreInTheListBeforeTheirFirstReport) {
  moxsupply::testing::addQueue(server(), "asked", "usb://Example/Printer", postScriptDriver());
  ASSERT_EQ(server().moxsupply({"enable", "asked", "--type", "laser"}).exitStatus, 0);
  const Ran ran = server().moxsupply({"queues", "--format", "list"});
  EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
  const Json list = Json::parse(ran.output);
  EXPECT_EQ(std::ranges::count_if(
                list, [](const Json& group) { return group["labels"]["name"] == "asked"; }),
            1)
      << ran.output;
}

TEST_F(Queues, ShowNoPasswords) {
  addQueue("secret", "socket://jane:pass@127.0.0.1:1");
  for (const char* format : {"table", "json", "list"}) {
    const Ran ran = server().moxsupply({"queues", "--format", format});
    EXPECT_EQ(ran.exitStatus, 0) << ran.errors;
    EXPECT_EQ(ran.output.find("jane"), std::string::npos) << ran.output;
  }
}

}  // namespace
}  // namespace moxsupply::testing
