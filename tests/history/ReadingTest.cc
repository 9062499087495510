#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "history/Reading.h"

namespace moxsupply::testing {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

const std::string kLine =
    R"({"time":"2026-11-21T08:00:00Z","printer":"socket://192.0.2.7","labels":{"place":"2nd floor"},)"
    R"("supplies":[{"number":1,"name":"Black Toner Cartridge","type":"toner","color":"Black",)"
    R"("level":62,"status":"ok","part":"24B6015","serial":"CAB0815",)"
    R"("pages":{"printed":7312,"capacity":20000}},{"number":2,"name":"Cyan Cartridge","type":"ink",)"
    R"("color":"Cyan","level":null,"why":"missing","status":"missing"}]})";

// The line with something else at a place.
std::string lineWith(const std::string& place, const Json& value) {
  Json line = Json::parse(kLine);
  line[Json::json_pointer(place)] = value;
  return line.dump();
}

std::string lineWithout(const std::string& place) {
  return Json::parse(kLine).patch({{{"op", "remove"}, {"path", place}}}).dump();
}

std::string wrongWith(const std::string& line) {
  const auto reading = readingFrom(line);
  if (reading) return "";
  EXPECT_TRUE(reading.error().isMisuse);
  return reading.error().what;
}

TEST(Reading, HasWhatTheLineSays) {
  const auto reading = readingFrom(kLine);
  ASSERT_TRUE(reading) << reading.error().what;
  EXPECT_EQ(reading->moment, momentFrom("2026-11-21T08:00:00Z"));
  EXPECT_EQ(reading->time, "2026-11-21T08:00:00Z");
  EXPECT_EQ(reading->printer, "socket://192.0.2.7");
  EXPECT_THAT(reading->labels, ElementsAre(Pair("place", "2nd floor")));
  ASSERT_EQ(reading->supplies.size(), 2U);
  const ReadSupply& toner = reading->supplies[0];
  EXPECT_EQ(toner.number, 1U);
  EXPECT_EQ(toner.name, "Black Toner Cartridge");
  EXPECT_EQ(toner.kind, SupplyKind::kToner);
  EXPECT_EQ(toner.color, Color::kBlack);
  EXPECT_EQ(toner.level, Level(62));
  EXPECT_EQ(toner.status, SupplyStatus::kCorrect);
  EXPECT_EQ(toner.part, "24B6015");
  EXPECT_EQ(toner.serial, "CAB0815");
  EXPECT_EQ(toner.pages.printed, 7312U);
  EXPECT_EQ(toner.pages.capacity, 20000U);
  const ReadSupply& ink = reading->supplies[1];
  EXPECT_EQ(ink.kind, SupplyKind::kInk);
  EXPECT_EQ(ink.level, Level(tl::unexpected(NoLevel::kMissing)));
  EXPECT_EQ(ink.status, SupplyStatus::kMissing);
  EXPECT_EQ(ink.part, "");
  EXPECT_EQ(ink.pages.printed, std::nullopt);
}

TEST(Reading, IsWrittenAsItWasRead) {
  auto reading = readingFrom(kLine).value();
  EXPECT_EQ(Json::parse(reading.json), Json::parse(kLine));
  EXPECT_EQ(Json::parse(asJson(reading)), Json::parse(kLine));
}

TEST(Reading, KeepsWhatIsNotUnderstood) {
  const std::string numbers = R"("x":[1.10,1e400,-0,123456789012345678901234567890,{"y":null}])";
  const std::string line = kLine.substr(0, kLine.size() - 1) + "," + numbers + "}";
  EXPECT_THAT(readingFrom(line).value().json, HasSubstr(numbers));
  const std::string within = lineWith("/supplies/0/pages/duplex", "\u00e4\n\"");
  EXPECT_EQ(Json::parse(readingFrom(within).value().json), Json::parse(within));
}

TEST(Reading, MayLeaveOutWhatIsOptional) {
  for (const auto* place :
       {"/labels", "/supplies/0/part", "/supplies/0/serial", "/supplies/0/pages",
        "/supplies/0/pages/printed", "/supplies/0/pages/capacity"}) {
    EXPECT_EQ(wrongWith(lineWithout(place)), "") << place;
  }
  EXPECT_EQ(wrongWith(lineWith("/supplies", Json::array())), "");
  EXPECT_EQ(readingFrom(lineWith("/supplies/0/serial", "")).value().supplies[0].serial, "");
}

TEST(Reading, LeavesOutNothingElse) {
  for (const auto* place : {"/time", "/printer", "/supplies", "/supplies/0/number",
                            "/supplies/0/name", "/supplies/0/type", "/supplies/0/color",
                            "/supplies/0/level", "/supplies/0/status", "/supplies/1/why"}) {
    const std::string key = std::string(place).substr(std::string(place).rfind('/') + 1);
    EXPECT_THAT(wrongWith(lineWithout(place)), HasSubstr("expected the key \"" + key + "\""));
  }
}

TEST(Reading, SaysWhatIsExpectedAndWhatStandsThere) {
  const auto mistakes = std::to_array<std::pair<std::string, Json>>({
      {"/time", "2026-11-21T08:00:00+01:00"},
      {"/time", "yesterday"},
      {"/time", 7},
      {"/printer", ""},
      {"/printer", nullptr},
      {"/labels", Json::array()},
      {"/labels/place", 2},
      {"/supplies", Json::object()},
      {"/supplies/0", 1},
      {"/supplies/0/number", 0},
      {"/supplies/0/number", 2},
      {"/supplies/0/number", "1"},
      {"/supplies/0/name", nullptr},
      {"/supplies/0/type", "drum"},
      {"/supplies/0/color", "black"},
      {"/supplies/0/level", 101},
      {"/supplies/0/level", -1},
      {"/supplies/0/level", 62.5},
      {"/supplies/0/level", "62"},
      {"/supplies/1/why", "unknwon"},
      {"/supplies/0/status", "Correct"},
      {"/supplies/0/part", 24},
      {"/supplies/0/serial", nullptr},
      {"/supplies/0/pages", 7312},
      {"/supplies/0/pages/printed", -1},
      {"/supplies/0/pages/capacity", 1.5},
  });
  for (const auto& [place, value] : mistakes) {
    EXPECT_THAT(wrongWith(lineWith(place, value)), HasSubstr("expected ")) << place << value;
  }
  EXPECT_EQ(wrongWith(lineWith("/supplies/0/level", 101)),
            "/supplies/0/level: expected a whole number from 0 to 100, not 101");
  EXPECT_EQ(wrongWith(lineWith("/supplies/0/number", 2)),
            "/supplies/1/number: expected each number once, not 2");
  EXPECT_EQ(wrongWith(lineWith("/supplies/0/status", "Correct")),
            "/supplies/0/status: expected one of \"ok\", \"empty\", \"missing\", \"invalid\", "
            "\"incorrect\", not \"Correct\"");
}

TEST(Reading, SaysWhereTheLineIsNoJson) {
  EXPECT_THAT(wrongWith("{\"time\" 1}"), HasSubstr("column 9: "));
  EXPECT_THAT(wrongWith("7"), HasSubstr("expected an object"));
  EXPECT_THAT(wrongWith(kLine + kLine), HasSubstr("column "));
  EXPECT_THAT(wrongWith(R"({"time":1,"time":1})"), HasSubstr("stands twice"));
}

TEST(Reading, IsBounded) {
  const auto padded = [](std::size_t size) {
    return kLine + std::string(size - kLine.size(), ' ');
  };
  EXPECT_EQ(wrongWith(padded(kLongestReading)), "");
  EXPECT_EQ(wrongWith(padded(kLongestReading + 1)), "expected a line of at most 1048576 bytes");
  const auto nested = [](std::size_t depth) {
    std::string line = lineWith("/x", "DEEP");
    return line.replace(line.find("\"DEEP\""), 6,
                        std::string(depth, '[') + std::string(depth, ']'));
  };
  EXPECT_EQ(wrongWith(nested(31)), "");
  EXPECT_THAT(wrongWith(nested(32)), HasSubstr("deeper than 32 levels"));
}

TEST(Reading, HasThePrintersOneNameAndNoPassword) {
  for (const auto* uri : {"192.0.2.7", "socket://jane:secret@192.0.2.7:9100/"}) {
    const auto reading = readingFrom(lineWith("/printer", uri)).value();
    EXPECT_EQ(reading.printer, "socket://192.0.2.7");
    EXPECT_EQ(Json::parse(reading.json), Json::parse(kLine));
  }
  EXPECT_EQ(wrongWith(lineWith("/printer", "jane:secret@")),
            "/printer: expected a device URI, such as socket://192.0.2.7");
}

TEST(Reading, IsEqualByItsValues) {
  const Reading reading = readingFrom(kLine).value();
  EXPECT_TRUE(areEqual(reading, readingFrom(" " + Json::parse(kLine).dump(3) + "\r").value()));
  EXPECT_TRUE(
      areEqual(reading, readingFrom(lineWith("/time", "2026-11-21T08:00:00.0+00:00")).value()));
  EXPECT_FALSE(areEqual(reading, readingFrom(lineWith("/time", "2026-11-21T08:00:01Z")).value()));
  EXPECT_FALSE(areEqual(reading, readingFrom(lineWith("/supplies/0/level", 61)).value()));
  EXPECT_FALSE(areEqual(reading, readingFrom(lineWith("/x", 1)).value()));
  EXPECT_FALSE(areEqual(readingFrom(lineWith("/x", 1)).value(), reading));
}

}  // namespace
}  // namespace moxsupply::testing
